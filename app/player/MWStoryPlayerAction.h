#pragma once
// MWStoryPlayerAction: the story play engine. It plays a list of stories one at a time: it owns the
// playlist and the current index, drives one story loader (AudioModel) for the current story, maps the
// loader's states onto four player states, picks where the audio comes from (a downloaded file, a play-cache
// file, or the high- or low-quality address chosen by the network), refreshes a story's addresses from the
// server when its information is 15 days old, reports play-time statistics and announces everything it does
// through notifications.
//
//     auto player = MWStoryPlayerAction::sharedPlayer();      // flag 1; or create() for a private one
//     player->setShouldSaveCacheWhenPlaying(true);
//     player->setPlaylist(stories, 2, true);                  // drops the old loader, plays story 2
//     ...  observe kMWPlayerStateChangedNotification (shared) / kMWOtherPlayerStateChangedNotification
//     player->listenIntegrity(); player->next(); player->play();
//
// The engine never decides what happens when a story ends: it posts the end-of-file notification and its
// owner moves on (next + play, repeat, or stop).
//
// Notifications: on the default centre, on the main thread, with no object; the user object (the
// platform's user info {"player": the instance}) is the posting instance as
// std::shared_ptr<MWStoryPlayerAction>. The shared instance posts the plain names, every other instance the
// "Other" names; the index and radio-bar notifications come only from the shared instance, the half-way
// notification from every instance under the one name.
//
// Thread contract: main thread only (asserted). Postings made from another thread are moved to the main
// thread, which the caller then waits for. sharedPlayer() may be called from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Timer.h"

class AudioModel;
class MWAStory;
class MWCompatibilityAction;

// Posted by the shared instance.
inline constexpr const char* kMWPlayerStateChangedNotification = "MWPlayerStateChangedNotification";
inline constexpr const char* kMWPlayerStartPlayingOneStoryNotification =
    "MWPlayerStartPlayingOneStoryNotification";
inline constexpr const char* kMWPlayingEOFNotification = "MWPlayingEOFNotification";
inline constexpr const char* kMWPlayerTimeChangedNotification = "MWPlayerTimeChangedNotification";
inline constexpr const char* kMWPlayerPlaylistIndexChangedNotification =
    "MWPlayerPlaylistIndexChangedNotification";
// (and kMWRadioPlaylistChangedNotification, declared with the live radio in MWStreamingRadioController.h)
// Posted by every other instance.
inline constexpr const char* kMWOtherPlayerStateChangedNotification = "MWOtherPlayerStateChangedNotification";
inline constexpr const char* kMWOtherPlayerStartPlayingOneStoryNotification =
    "MWOtherPlayerStartPlayingOneStoryNotification";
inline constexpr const char* kMWOtherPlayingEOFNotification = "MWOtherPlayingEOFNotification";
inline constexpr const char* kMWOtherPlayerTimeChangedNotification = "MWOtherPlayerTimeChangedNotification";
// Posted by every instance, once per play, when the play position first passes half of the story.
inline constexpr const char* kMWPlayerOneStoryPlayedProgressOver50PercentNotification =
    "MWPlayerOneStoryPlayedProgressOver50PercentNotification";
// Observed: every instance pauses on it.
inline constexpr const char* kMWAllPlayersShouldPauseNotification = "MWAllPlayersShouldPauseNotification";

// Statistics events the engine reports.
inline constexpr const char* kMWStatAudioPlayTotalTimes = "MWStat_4_3_audio_play_total_times";
inline constexpr const char* kMWTimeStatNormalAudioPlayedTime = "MWTimeStat_4_4_NormalAudioPlayedTime";
inline constexpr const char* kMWTimeStatNormalRadioPlayedTime = "MWTimeStat_4_5_NormalRadioPlayedTime";

class MWStoryPlayerAction : public MWBaseActionDelegate,
                            public std::enable_shared_from_this<MWStoryPlayerAction> {
    struct Token {};

public:
    enum State : int32_t { StateStopped = 0, StatePlaying = 1, StateLoading = 2, StatePaused = 3 };
    enum Mode : int32_t { ModeListCycle = 0, ModeRandom = 2, ModeSingleRepeat = 4 };
    enum Flag : int32_t { FlagShared = 1, FlagCourseAudio = 2, FlagCourseItems = 3, FlagStoryRadio = 4 };
    // Result of the last loader creation (errorCode()).
    enum ErrorCode : int32_t { ErrorNone = 0, ErrorNoSource = 1, ErrorLoaderExists = 3 };

    // The time-update period of the engine's timer, seconds.
    static constexpr double kTimeUpdateInterval = 0.2;

    // The shared instance (flag 1), created on first use; any thread.
    static std::shared_ptr<MWStoryPlayerAction> sharedPlayer();
    // Cancels and forgets the shared instance when it exists (tests, between cases). Main thread.
    static void clearPlayer();
    // A private instance (flag 0 until set), observing "MWAllPlayersShouldPauseNotification".
    static std::shared_ptr<MWStoryPlayerAction> create();

    // The source of the random steps of mode 2: an unsigned 32-bit number per call. Null (the default)
    // is the system's cryptographic generator. Tests install a repeatable one.
    using RandomSource = std::function<uint32_t()>;
    static void setRandomSource(RandomSource source);

    explicit MWStoryPlayerAction(Token);
    ~MWStoryPlayerAction() override;
    MWStoryPlayerAction(const MWStoryPlayerAction&) = delete;
    MWStoryPlayerAction& operator=(const MWStoryPlayerAction&) = delete;

    // ---- Properties ----
    int32_t flag() const { return flag_; }
    void setFlag(int32_t flag) { flag_ = flag; }
    int32_t state() const { return state_; }
    int32_t mode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    int32_t errorCode() const { return errorCode_; }
    bool shouldSaveCacheWhenPlaying() const { return shouldSaveCacheWhenPlaying_; }
    void setShouldSaveCacheWhenPlaying(bool save) { shouldSaveCacheWhenPlaying_ = save; }
    // Seconds: the current story's length as the loader reports it, the play position, and the seconds of
    // audio the loader holds. Sampled every 0.2 s while a story loads or plays.
    double duration() const { return duration_; }
    double playedTime() const { return playedTime_; }
    double cachedTime() const { return cachedTime_; }
    uint32_t radioListenCount() const { return radioListenCount_; }
    void setRadioListenCount(uint32_t count) { radioListenCount_ = count; }
    // The loader of the current story, or null.
    const std::shared_ptr<AudioModel>& audioModel() const { return audioModel_; }
    // Whether a re-pull of the current story's addresses runs.
    bool isRePulling() const { return action_ != nullptr; }

    // ---- Playlist ----
    const std::vector<std::shared_ptr<MWAStory>>& playlist() const { return playlist_; }
    uint32_t currentIndex() const { return currentIndex_; }
    // Stores the index (not checked against the list); the shared instance posts the index notification.
    void setCurrentIndex(uint32_t index);
    // clearPlaylist, keep the list, setCurrentIndex(index), then play() when playImmediately.
    void setPlaylist(std::vector<std::shared_ptr<MWAStory>> list, uint32_t index, bool playImmediately);
    // Drops the loader and the list.
    void clearPlaylist();
    void appendPlaylist(const std::vector<std::shared_ptr<MWAStory>>& list);
    // The playlist item at the current index, else null.
    std::shared_ptr<MWAStory> currentStory() const;

    // ---- Playback ----
    // Starts the current story: re-pulls a stale story's addresses first (state 2; when the re-pull fails
    // the story plays with the addresses it has), else drops the old loader, creates one for the story's
    // source and starts it (the start notification). A loader that fetches is started by its own first
    // bytes, and the story shows as loading (state 2) until then. No source: error 1, nothing started,
    // nothing posted.
    void play();
    // State 2: stops the loader; state 1: pauses it. The new state arrives through the loader's status.
    void pause();
    // State 3: resumes the loader.
    void resume();
    // Drops the loader (and a running re-pull), then state 0.
    void stop();
    // 0 → play, 1 → pause, 2 → stop, 3 → resume.
    void playPause();
    // Move the index only (the caller then plays): reports the integrity of the story being left, then
    // steps by one (wrapping) or, in mode 2, by a random offset. Nothing on an empty list.
    void next();
    void previous();
    // Stores the position, then asks the loader to seek.
    void seek(double seconds);
    // The shared instance posts "MWRadioPlaylistChangedNotification"; others nothing.
    void postRadioBar();
    // stop, stop observing, stop the timer.
    void cancel();
    // Reports the share heard of the shared player's current story (shared instance only, duration > 1 s).
    void listenIntegrity();

    // Where the current story's audio comes from, by its local files and the network status: the address
    // to fetch (empty: none) and the file to play first or to keep the fetch in (empty: none). A downloaded
    // file wins, then a complete high-quality cache file; then Wi-Fi streams the high-quality address, mobile
    // data plays a complete low-quality file or streams the low-quality address, and offline plays a complete
    // low-quality file, or resumes a partial high-quality one, or tries the low-quality address.
    void getURL(std::string& url, std::string& cachePath) const;

    // ---- Callbacks ----
    // The re-pull's answer (MWCompatibilityReport) or failure.
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    // "MWAllPlayersShouldPauseNotification": pause.
    void onPauseNotification(const core::Notification& notification);

private:
    void init();
    void setState(int32_t state);
    // next (+1) and previous (-1): the new index by the play mode.
    void step(int direction);
    void releaseAction();
    void startAction();
    void clearAudioModel();
    int32_t createAudioModel();
    void listenPlayerStatusChanged();
    void playerStatusChanged(const core::Notification& notification);
    void listenPlayerTimeChanged();
    void cancelListenPlayerTimeChanged();
    void updateTime();
    void tryAddStoryPlayedCount();
    void playEOF();
    void postNotificationName(const char* name);
    const char* nameFor(const char* sharedName, const char* otherName) const;
    bool isShared() const;

    std::shared_ptr<MWCompatibilityAction> action_;
    std::shared_ptr<AudioModel> audioModel_;
    core::Timer updateTimer_;
    bool storyPlayedCountHasRecord_ = false;
    bool shouldSaveCacheWhenPlaying_ = false;
    int32_t flag_ = 0;
    int32_t state_ = StateStopped;
    int32_t mode_ = ModeListCycle;
    int32_t errorCode_ = ErrorNone;
    std::vector<std::shared_ptr<MWAStory>> playlist_;
    uint32_t currentIndex_ = 0;
    uint32_t radioListenCount_ = 0;
    double duration_ = 0;
    double playedTime_ = 0;
    double cachedTime_ = 0;

    core::ObserverToken pauseObserver_;
    core::ObserverToken statusObserver_;
};
