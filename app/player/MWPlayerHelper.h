#pragma once
// MWPlayerHelper: the one door through which the rest of the application starts, stops and asks about
// playback. Normal use:
//
//     MWPlayerHelper::playStories(list, chosen, storyType, screen);   // any story list: video or audio
//     MWPlayerHelper::pause();              // before another player takes the audio
//     MWPlayerHelper::otherPlayerBegin();   // a non-story player holds the remote controls ...
//     MWPlayerHelper::otherPlayerEnd();     // ... and gives them back
//     if (MWPlayerHelper::isCurrentPlaying()) { ... }
//
// Everything is reached through class operations; behind them stands one shared object (shared()) that
// keeps the players other parts register (the two course players, the story-list radio player, the live
// radio screen) and the state of the now-playing information (lock screen). A video story goes to the
// video player (ClipDeck) after the eye-care limit; an audio story goes to the playing-screen container,
// which plays it with the shared story player.
//
// The one rule: a story list is handed over at most once per 2.0 s (the play guard, on the clock). A
// second hand-over inside that window is dropped silently, so a double tap never restarts the list.
//
// isCurrentPlaying and pauseAllPlayer walk the same players in the same order: the shared story player,
// the video player (pause-all only), the good-sound page's record player, the course page's own player,
// the course item-list player, the story-list radio player, the live radio screen. Pause-all takes the
// good-sound page from the registry (creating it, and stopping the riddle and local-record pages, which
// are in no other row); isCurrentPlaying only looks at a page that exists, so asking changes nothing.
//
// Thread contract: main thread only, except shared(), otherPlayerBegin(), otherPlayerEnd() and
// isOtherPlayerWorking(), which may be called from any thread (they take the class lock).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/MWNetImageView.h"
#include "platform/core/Timer.h"

class MWAStory;
class MWCourse;
class MWStoryPlayerAction;
class MWStreamingRadioController;
class MWPlayingViewController;
class MWTabBarController;
class VideoPlayerDelegate;

namespace ui {
class ViewController;
}

inline constexpr const char* kMWNewRadioStopNotification = "MWNewRadioStopNotification";

class MWPlayerHelper : public MWNetImageViewDelegate, public std::enable_shared_from_this<MWPlayerHelper> {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;

    // How long the play guard stays up after a hand-over, seconds of core::Clock.
    static constexpr double kPlayGuardSeconds = 2.0;

    // The shared facade object (a core::SharedSlot), created on first use; lives for the whole run.
    static std::shared_ptr<MWPlayerHelper> shared();
    // Tests, between cases: forgets the shared object (registered players, now-playing state), lowers
    // the play guard and the other-player flag. Main thread.
    static void resetForTesting();

    // ---- Story-list entry (the "Video" category) ----
    // Forwards with fullScreen true.
    static void playStories(const Stories& list, const std::shared_ptr<MWAStory>& currentStory,
                            int32_t storyType, const std::shared_ptr<ui::ViewController>& controller);
    // A video story (isVideo present and true): nothing without a high-quality video address; at the
    // daily eye-care limit only the eye-care alert; otherwise every story player pauses, the video player
    // is configured with the whole list and plays the story, and "MWNewRadioStopNotification" is posted.
    // An audio story: playStories(list, index of the story in the list). A story not in the list counts
    // as index 0.
    static void playStories(const Stories& list, const std::shared_ptr<MWAStory>& currentStory,
                            int32_t storyType, const std::shared_ptr<ui::ViewController>& controller,
                            bool fullScreen);
    // The course video entry: nothing for an audio-only course; otherwise pause, then the video player
    // plays the course video (video id "-<courseID>"), embedded unless fullScreen. No eye-care limit.
    // `unused` is not read.
    static void playEducationVideo(const std::shared_ptr<void>& unused,
                                   const std::shared_ptr<MWCourse>& course, int32_t storyType,
                                   const std::shared_ptr<ui::ViewController>& controller,
                                   const std::shared_ptr<VideoPlayerDelegate>& eduController, bool fullScreen,
                                   const std::optional<std::string>& strUrl);
    // "file://" + Documents/daduZudod/<-courseID>.mp4 when that file exists, else the course's strAudio.
    static std::optional<std::string> getVideoURL(const MWCourse& course);

    // ---- Audio hand-over ----
    // Dropped while the play guard is up. Otherwise raises the guard (lowered by releaseForce after
    // kPlayGuardSeconds), hands the list to the playing-screen container, makes the tab bar show the
    // playing view (which starts the shared player) and posts "MWNewRadioStopNotification".
    static void playStories(const Stories& list, uint32_t index);
    // Lowers the play guard (the delayed call of playStories).
    void releaseForce();
    // Whether the play guard is up.
    static bool isPlayGuardRaised();

    // ---- The playing page ----
    static void playNewRadioWithID();
    static void playRadioWithID(const std::string& radioID, const std::string& title); // does nothing
    static void setBackButtonHidden(bool hidden);
    static void closePlayingView();
    static void playPause();
    static void next();
    static void previous();

    // ---- All players ----
    // Posts "MWAllPlayersShouldPauseNotification" (kMWAllPlayersShouldPauseNotification of the story
    // player, no object): every story player instance pauses.
    static void pause();
    // Pauses or stops every player (the walk above): each story player that plays or loads gets pause, the
    // video player quits, the good-sound page's playing record player pauses, the live radio stops.
    static void pauseAllPlayer();
    // Whether any player of the walk plays (the video player is not asked). Has no side effects.
    static bool isCurrentPlaying();
    // Sends the registered story-list radio player `pause` when it plays or loads.
    static void pauseRadioPlayer();
    // The shared story player's current story, or null.
    static std::shared_ptr<MWAStory> currentStoryData();
    // The root tab bar and its playing page, through playingScreenOpener(); null while it is unset.
    static std::shared_ptr<MWTabBarController> sharedTabBarController();
    static std::shared_ptr<MWPlayingViewController> sharedPlayingController();

    // ---- The playing screen: the root's tab bar holds the playing page and slides it in and out ----
    // The root sets these at launch (installPlayerHooks in app/shell/wiring). While a slot is unset its
    // question has no answer: no tab bar, no playing page, and a hand-over or close slides nothing (the
    // list is still handed to no one, the play guard still rises). Main thread.
    struct PlayingScreenOpener {
        std::function<std::shared_ptr<MWTabBarController>()> tabBarController;
        std::function<std::shared_ptr<MWPlayingViewController>()> playingController;
        std::function<void()> showPlayingView;
        std::function<void()> hidePlayingView;
    };
    static PlayingScreenOpener& playingScreenOpener();

    // ---- The listening history (the library's) ----
    // Where a story that starts playing on the playing screen and a video that starts are recorded. The
    // root sets these at launch (installPlayerHooks in app/shell/wiring); unset, nothing is recorded. Main
    // thread.
    struct PlayHistory {
        std::function<void(const std::shared_ptr<MWAStory>&)> addPlayHistory;
        std::function<void(const std::shared_ptr<MWAStory>&)> addVideoHistory;
    };
    static PlayHistory& playHistory();

    // ---- Remote controls: a single flag, not a count (the first End lowers it). Any thread. ----
    static void otherPlayerBegin();
    static void otherPlayerEnd();
    static bool isOtherPlayerWorking();

    // ---- Registered players (null unregisters) ----
    static void setLarkPlayer(std::shared_ptr<MWStoryPlayerAction> player);
    static void setLarkOtherPlayer(std::shared_ptr<MWStoryPlayerAction> player);
    static void setRadioPlayer(std::shared_ptr<MWStoryPlayerAction> player);
    static void setStreamerRadioController(std::shared_ptr<MWStreamingRadioController> controller);

    // ---- Now-playing information ----
    // The story's name as title with its default picture, then loads the story's large picture; null
    // clears the story (the title then falls back to radioTitle, which this also clears).
    static void setMediaWithStory(const std::shared_ptr<MWAStory>& story);
    // A radio's name as title (kept as radioTitle, so it stays the title when the picture arrives) with
    // its default picture, then loads the picture address.
    static void setRadioWithStory(const std::optional<std::string>& name,
                                  const std::optional<std::string>& url);
    // Sets the album title (radioTitle when the title is missing or empty) and the artwork when given:
    // the centre is cleared, then given the new information.
    static void setMediaTitle(const std::optional<std::string>& title, const ui::ImagePtr& image);

    // ---- Fields of the shared object ----
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
    const ui::ImagePtr& image() const { return image_; }
    void setImage(ui::ImagePtr v) { image_ = std::move(v); }
    const std::optional<std::string>& artist() const { return artist_; }
    void setArtist(std::optional<std::string> v) { artist_ = std::move(v); }
    const std::shared_ptr<MWNetImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<MWAStory>& story() const { return story_; }
    const std::shared_ptr<MWStoryPlayerAction>& larkPlayer() const { return larkPlayer_; }
    const std::shared_ptr<MWStoryPlayerAction>& larkOtherPlayer() const { return larkOtherPlayer_; }
    const std::shared_ptr<MWStoryPlayerAction>& radioPlayer() const { return radioPlayer_; }
    const std::shared_ptr<MWStreamingRadioController>& streamerRadioController() const {
        return streamerRadioController_;
    }
    const std::optional<std::string>& radioTitle() const { return radioTitle_; }

    // MWNetImageViewDelegate: the picture arrived; setMediaTitle with the stored story's name.
    void netImageViewDidLoadImage(MWNetImageView& view, const ui::ImagePtr& image) override;
    void netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) override;

    MWPlayerHelper() = default;
    ~MWPlayerHelper() override;

private:
    void replaceImageView(const std::optional<std::string>& url);

    std::optional<std::string> title_;
    ui::ImagePtr image_;
    std::optional<std::string> artist_;
    std::shared_ptr<MWNetImageView> imageView_;
    std::shared_ptr<MWAStory> story_;
    std::shared_ptr<MWStoryPlayerAction> larkPlayer_;
    std::shared_ptr<MWStoryPlayerAction> larkOtherPlayer_;
    std::shared_ptr<MWStoryPlayerAction> radioPlayer_;
    std::shared_ptr<MWStreamingRadioController> streamerRadioController_;
    std::optional<std::string> radioTitle_;
    core::Timer releaseForceTimer_;
};
