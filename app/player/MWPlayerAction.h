#pragma once
// MWPlayerAction: the older simple list player. It plays a list of stories, one at a time, through one story
// loader of its own (AudioModel), choosing the audio source by the story type and the network: a downloaded
// "<id>.mp3" in the story folder, an older-style play-cache file ("cache_<q>_<id>.mp3") or the high- or
// low-quality address. The story engine (MWStoryPlayerAction) replaced it; nothing in the application
// creates one.
//
//     auto player = MWPlayerAction::create();
//     player->setPlayList(stories);
//     player->setPlayingStoryIndex(0);
//     player->setStoryType(1);
//     player->playStory();
//     player->playButtonPressed();        // pause / resume / play again after the end
//     player->destroyStreamer();          // before dropping it: saves what arrived to the play cache
//
// Thread contract: main thread only. The retry of playStory runs on a main-loop timer owned by the player.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Image.h"

class AudioModel;
class MWAStory;

// Posted when a story starts, with the story id as the (text) object.
inline constexpr const char* kPlayStoryNotification = "playStory";
// Posted by the sharing kit when a Weibo share finished, {"weiboType": the sharer title}.
inline constexpr const char* kMWPlayerActionWeiboShareSuccessNotification = "weibo_share_success";
// The loader's end-of-fetch notice, observed and ignored.
inline constexpr const char* kAudioStreamPlayerAudioDidFinishLoadingNotification =
    "AudioStreamPlayerAudioDidFinishLoadingNotification";

class MWPlayerAction : public std::enable_shared_from_this<MWPlayerAction> {
public:
    // The play-cache files of one story: the file to write and the file to read first; either may be none.
    struct SavingPaths {
        std::optional<std::string> savingPath;
        std::optional<std::string> cachePath;
    };
    // Saved traffic is capped at this many megabytes a month.
    static constexpr double kMaxSavedFlowMegabytes = 1024000;

    // isRightPlay set, observing the loader's end-of-fetch notice.
    static std::shared_ptr<MWPlayerAction> create();
    MWPlayerAction();
    ~MWPlayerAction();
    MWPlayerAction(const MWPlayerAction&) = delete;
    MWPlayerAction& operator=(const MWPlayerAction&) = delete;

    // Plays the story at playingStoryIndex with a new loader (the old one is dropped after its held bytes
    // are counted as saved traffic). While isRightPlay is clear it tries again every 1.0 s instead. An index
    // outside the list, or a story with no source, plays nothing.
    void playStory();
    // A playing loader, or one paused because the data ran out, is paused; a stopping one is left; after the
    // end the story is played again; otherwise the loader is started.
    void playButtonPressed();
    // Stops following the loader, writes what arrived to the play cache, pauses, stops and drops it.
    void destroyStreamer();

    // The older play-cache files for the story, by the network: Wi-Fi resumes the high-quality file (and
    // deletes a low-quality one), mobile data keeps to the low-quality file, offline gives none. Deletes
    // files as it decides (see the .cpp).
    static SavingPaths tmpSavingPath(const MWAStory& story);
    // Where the story plays from for this player's story type: the downloaded "<id>.mp3" when present, else
    // an address (types 1 and 4: high on Wi-Fi, low otherwise; type 3: high); none for other types.
    std::optional<std::string> playUrlPath(MWAStory& story) const;

    // Adds megabytes to this month's saved-traffic record (restarting it in a new month, capped).
    static void addSavedFlow(double megabytes);
    // Moves the id to the end of the play-cache list, when the list exists and holds it.
    static void updateCacheStoryOrder(const std::string& storyId);

    // The share text for the current story, and the WeChat share of it with the story's picture; answers
    // whether the message was handed to WeChat.
    std::string shareText() const;
    bool clickWeixinItem();

    // Weibo. The sharing kit sits on a higher floor, so the player reaches it through two hooks that the
    // composition root sets at launch (unset: nothing is shared, no campaign shows).
    // - weiboSharer(): hands one share to a Weibo sharer of the kit ("RelaySina", "RelayTencent") and
    //   answers whether a sharer took it;
    // - weiboCampaignShower(): shows the campaign pop-up running now for a sharer title ("新浪微博",
    //   "腾讯微博"), when one runs.
    struct WeiboShare {
        std::string text;       // the promotional text naming the story
        std::string pictureURL; // the story's picture address (empty: none)
        ui::ImagePtr picture;   // the story's picture when it is held (wins over the address)
    };
    using WeiboSharer = std::function<bool(const std::string& sharerId, const WeiboShare& share)>;
    static WeiboSharer& weiboSharer();
    using WeiboCampaignShower = std::function<void(const std::string& weiboType)>;
    static WeiboCampaignShower& weiboCampaignShower();
    static constexpr const char* kSinaSharer = "RelaySina";
    static constexpr const char* kTencentSharer = "RelayTencent";

    // The current story's share to Tencent Weibo or Sina Weibo; false when there is no story or no sharer
    // took it.
    bool clickTencentItem();
    bool clickSinaItem();
    // A Weibo share finished ("weibo_share_success", {"weiboType": the sharer title}): the running campaign
    // of that Weibo, if any, pops up.
    void weiboShareSuc(const core::Notification& notification);
    // What a Weibo share of the current story carries (none without a story).
    std::optional<WeiboShare> weiboShare() const;

    // The end-of-fetch notice: nothing to do.
    void CMAudioPlayerAudioDidFinishLoading(const core::Notification&) {}

    // ---- Fields ----
    const std::shared_ptr<AudioModel>& player() const { return player_; }
    const std::vector<std::shared_ptr<MWAStory>>& playList() const { return playList_; }
    void setPlayList(std::vector<std::shared_ptr<MWAStory>> list) { playList_ = std::move(list); }
    int32_t playingStoryIndex() const { return playingStoryIndex_; }
    void setPlayingStoryIndex(int32_t index) { playingStoryIndex_ = index; }
    int32_t storyType() const { return storyType_; }
    void setStoryType(int32_t type) { storyType_ = type; }
    const std::string& shareImageUrl() const { return shareImageUrl_; }
    void setShareImageUrl(std::string url) { shareImageUrl_ = std::move(url); }
    bool isFinishPlaying() const { return isFinishPlaying_; }
    void setIsFinishPlaying(bool v) { isFinishPlaying_ = v; }
    bool bIsReadyToPlay() const { return bIsReadyToPlay_; }
    void setBIsReadyToPlay(bool v) { bIsReadyToPlay_ = v; }
    const ui::ImagePtr& sharePicImage() const { return sharePicImage_; }
    void setSharePicImage(ui::ImagePtr image) { sharePicImage_ = std::move(image); }
    bool isRightPlay() const { return isRightPlay_; }
    void setIsRightPlay(bool v) { isRightPlay_ = v; }

private:
    std::shared_ptr<MWAStory> currentStory() const;
    void playerStatusChanged();

    std::shared_ptr<AudioModel> player_;
    std::vector<std::shared_ptr<MWAStory>> playList_;
    int32_t playingStoryIndex_ = 0;
    int32_t storyType_ = 0;
    std::string shareImageUrl_;
    bool isFinishPlaying_ = false;
    bool bIsReadyToPlay_ = false;
    ui::ImagePtr sharePicImage_;
    bool isRightPlay_ = true;

    core::Timer retryTimer_;
    core::ObserverToken finishLoadingObserver_;
    core::ObserverToken weiboShareObserver_;
    core::ObserverToken statusObserver_;
};
