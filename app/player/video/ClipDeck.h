#pragma once
// ClipDeck: the application's one video player. So far it keeps only what its callers hand it (the
// configuration setters and the last playVideo call) and a playing flag: no video is decoded or shown.
// The player facade configures it and starts it; pause-all quits it.
//
//     auto deck = ClipDeck::videoPlayerWithContainingViewController(screen, nullptr, true);
//     deck->setPlayList(list);
//     deck->playVideoWithTitle(title, url, videoID, std::nullopt, false, true);
//
// Thread contract: main thread only. There is one instance for the life of the process, made by the
// first videoPlayerWithContainingViewController; shared() answers it (null before).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MWAStory;

// Posted (no object) each time a video starts playing, so that a course page stops its story player.
inline constexpr const char* kEducationAudioStopNotification = "education_audio_stop";

namespace ui {
class View;
class ViewController;
} // namespace ui

// What a page hosting the video player is told; every operation is optional.
class VideoPlayerDelegate {
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void trackEvent(const std::string& /*event*/, const std::string& /*videoID*/,
                            const std::string& /*title*/) {}
    virtual void videoQuit() {}
    virtual void videoDidShow(const std::shared_ptr<ui::ViewController>& /*fullScreenController*/) {}
    virtual void fullScreenToggled() {}
    virtual void setFullScreenToggled(bool /*toggled*/) {}
};

class ClipDeck {
public:
    // The one instance, created on first use; each call records the containing page (not retained), the
    // optional top view (not retained) and the flag.
    static std::shared_ptr<ClipDeck> videoPlayerWithContainingViewController(
        const std::shared_ptr<ui::ViewController>& containingViewController,
        const std::shared_ptr<ui::View>& optionalTopView, bool hideTopViewWithControls);
    // The instance when one was made, else null.
    static std::shared_ptr<ClipDeck> shared();
    // Tests, between cases: forgets the instance.
    static void destroyForTesting();

    // Configuration.
    int32_t storyType() const { return storyType_; }
    void setStoryType(int32_t v) { storyType_ = v; }
    bool allowPortraitFullscreen() const { return allowPortraitFullscreen_; }
    void setAllowPortraitFullscreen(bool v) { allowPortraitFullscreen_ = v; }
    bool allowCacheData() const { return allowCacheData_; }
    void setAllowCacheData(bool v) { allowCacheData_ = v; }
    // Null in course mode.
    const std::optional<std::vector<std::shared_ptr<MWAStory>>>& playList() const { return playList_; }
    void setPlayList(std::optional<std::vector<std::shared_ptr<MWAStory>>> v) { playList_ = std::move(v); }
    int32_t playingStoryIndex() const { return playingStoryIndex_; }
    void setPlayingStoryIndex(int32_t v) { playingStoryIndex_ = v; }
    bool playInFullScreen() const { return playInFullScreen_; }
    void setPlayInFullScreen(bool v) { playInFullScreen_ = v; }
    bool isEducation() const { return isEducation_; }
    void setIsEducation(bool v) { isEducation_ = v; }
    bool allowCyclePlay() const { return allowCyclePlay_; }
    void setAllowCyclePlay(bool v) { allowCyclePlay_ = v; }
    bool isNeedPlay() const { return isNeedPlay_; }
    void setIsNeedPlay(bool v) { isNeedPlay_ = v; }
    const std::optional<std::string>& strUrl() const { return strUrl_; }
    void setStrUrl(std::optional<std::string> v) { strUrl_ = std::move(v); }
    std::shared_ptr<VideoPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VideoPlayerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ui::ViewController> containingViewController() const {
        return containingViewController_.lock();
    }
    std::shared_ptr<ui::View> topView() const { return topView_.lock(); }
    bool hideTopViewWithControls() const { return hideTopViewWithControls_; }

    // Starts a video: records what it was given, raises the playing flag and posts
    // kEducationAudioStopNotification.
    void playVideoWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& url,
                            const std::string& videoID, const std::optional<std::string>& shareURL,
                            bool isStreaming, bool playInFullScreen);
    // Quits the video: lowers the playing flag and tells the delegate videoQuit. `sender` is not read.
    void quitVideoClicked(const std::shared_ptr<void>& sender);

    // Pauses a playing video and shows the controls (the course pages call it before anything else sounds).
    void pauseEducationButton(const std::shared_ptr<void>& sender = nullptr);
    // The full-screen button: switches to full screen; the page that reappears afterwards sees
    // isClickBigButton and does not restart the video. `sender` is not read.
    void bigBtnClicked(const std::shared_ptr<void>& sender = nullptr);
    bool isClickBigButton() const { return isClickBigButton_; }
    void setIsClickBigButton(bool v) { isClickBigButton_ = v; }
    // Whether the player shows full screen only (it then has no inline view to leave).
    bool isAlwaysFullscreen() const { return isAlwaysFullscreen_; }
    void setIsAlwaysFullscreen(bool v) { isAlwaysFullscreen_ = v; }
    bool isFullScreen() const { return isFullScreen_; }

    bool isPlaying() const { return isPlaying_; }
    // What the last playVideoWithTitle was given.
    struct VideoRequest {
        std::optional<std::string> title;
        std::optional<std::string> url;
        std::string videoID;
        std::optional<std::string> shareURL;
        bool isStreaming = false;
        bool playInFullScreen = false;
    };
    const std::optional<VideoRequest>& lastRequest() const { return lastRequest_; }
    int playCount() const { return playCount_; }

    ClipDeck() = default;

private:
    int32_t storyType_ = 0;
    bool allowPortraitFullscreen_ = false;
    bool allowCacheData_ = false;
    std::optional<std::vector<std::shared_ptr<MWAStory>>> playList_;
    int32_t playingStoryIndex_ = 0;
    bool playInFullScreen_ = false;
    bool isEducation_ = false;
    bool allowCyclePlay_ = false;
    bool isNeedPlay_ = false;
    std::optional<std::string> strUrl_;
    std::weak_ptr<VideoPlayerDelegate> delegate_;
    std::weak_ptr<ui::ViewController> containingViewController_;
    std::weak_ptr<ui::View> topView_;
    bool hideTopViewWithControls_ = false;
    bool isPlaying_ = false;
    bool isClickBigButton_ = false;
    bool isAlwaysFullscreen_ = false;
    bool isFullScreen_ = false;
    std::optional<VideoRequest> lastRequest_;
    int playCount_ = 0;
};
