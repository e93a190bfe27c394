#pragma once
// The video player of this platform: a player item for one address (a local file or an http address), a
// player that plays one current item at a time, and the layer that shows a player on screen.
//
//     auto player = media::Player::create(media::PlayerItem::withUrl("http://host/clip.mp4"));
//     auto token = player->currentItem()->observe(media::kItemKeyStatus, onStatus); // ready or failed
//     player->play();
//     layer.setPlayer(player);  ...  auto frame = layer.currentFrame();           // RGBA to draw
//
// The player's time is paced by core::Clock: it moves with the clock at the player's rate while the
// current item is ready and has data, so with a ManualClock, advancing the clock by n seconds plays n
// seconds (at rate 1). Pictures and sound follow that time; they never drive it.
//
// How an item learns its media depends on its loading (PlayerItem::Loading, Decode by default):
// - Decode: the address (a local file, "file://", http or https) is opened and decoded with FFmpeg on a
//   worker thread of the item's (FfmpegSource). The item becomes ready with the media's duration
//   (indefinite for a live stream) or fails: kErrorIo for a missing file, an address that cannot be read
//   or a download that breaks off; kErrorUnsupportedFormat for bytes that are not a playable video (a text
//   file, a truncated MP4 without its index). An http item's loaded range grows as the media is read, and
//   the player stalls at its end; a local file counts as loaded whole once ready. Frames are decoded a few
//   ahead of the player's time and handed to the layer on request (currentFrame()); sound is decoded only
//   while the player has an audio sink, and written to it as the time passes.
//   A local file with a stand-in duration (setStandInDuration(), or the seconds written in the sidecar
//   file "<path>.duration") is not decoded: it plays as a stand-in of that duration (below).
// - StandIn (tests of the time model; setDefaultLoading()): nothing is decoded.
//   - a local file (a plain path or a "file://" address): it fails when the file does not exist; its
//     duration is the one given by setStandInDuration(), else the number of seconds written in the
//     sidecar file, else unknown (invalid); once ready the whole duration is loaded.
//   - an http(s) address: nothing is fetched. The item stays unknown until whoever serves the address
//     reports through deliverReady(), deliverLoaded() and deliverFailure(); the player plays only what has
//     been loaded and stalls at its end (the item's buffer is then empty) until more is loaded.
// - any other address fails at once when loaded (kErrorUnsupportedFormat).
//
// Loading begins when the item first becomes a player's current item, on the next turn of that thread's
// run loop (or later, when the worker answers), so that observers added right after replaceCurrentItem()
// see the status change.
//
// Threads: items, players and layers belong to one thread with a run loop (the main thread); every call,
// observer, time observer, seek completion and notification happens there. Decoding never runs there: the
// main thread only takes finished frames and samples from a queue.
//
// Notifications: kPlayerItemDidPlayToEndTimeNotification is posted on the default centre, with the item
// (std::shared_ptr<PlayerItem>) as object, when the player's time reaches the duration of its current
// item; the player then pauses (rate 0). Items that are not a player's current item never post it.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/media/AudioSink.h"
#include "platform/media/FfmpegSource.h"

namespace media {

inline constexpr const char* kPlayerItemDidPlayToEndTimeNotification =
    "AVPlayerItemDidPlayToEndTimeNotification";

// Observable properties of an item (PlayerItem::observe).
inline constexpr const char* kItemKeyStatus = "status";
inline constexpr const char* kItemKeyPlaybackBufferEmpty = "playbackBufferEmpty";
inline constexpr const char* kItemKeyPlaybackLikelyToKeepUp = "playbackLikelyToKeepUp";
inline constexpr const char* kItemKeyLoadedTimeRanges = "loadedTimeRanges";

inline constexpr const char* kLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* kLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* kLayerVideoGravityResize = "AVLayerVideoGravityResize";

// A media time: a number of seconds, indefinite (a live stream) or invalid (not known).
struct Time {
    enum class Kind { Invalid, Numeric, Indefinite };
    Kind kind = Kind::Invalid;
    double value = 0;

    static Time invalid() { return {}; }
    static Time indefinite() { return {Kind::Indefinite, 0}; }
    static Time seconds(double s) { return std::isfinite(s) ? Time{Kind::Numeric, s} : Time{}; }

    bool isValid() const { return kind != Kind::Invalid; }
    bool isIndefinite() const { return kind == Kind::Indefinite; }
    bool isNumeric() const { return kind == Kind::Numeric; }
    // NaN when invalid, infinity when indefinite.
    double toSeconds() const {
        if (kind == Kind::Numeric) return value;
        return kind == Kind::Indefinite ? std::numeric_limits<double>::infinity()
                                        : std::numeric_limits<double>::quiet_NaN();
    }
    bool operator==(const Time&) const = default;
};

struct TimeRange {
    double start = 0;
    double duration = 0;
    double end() const { return start + duration; }
    bool operator==(const TimeRange&) const = default;
};

enum class ItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };
enum class PlayerStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

class Player;

class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    using PropertyHandler = std::function<void(PlayerItem& item, const std::string& key)>;
    static constexpr const char* kDurationSidecarSuffix = ".duration";
    enum class Loading { Decode, StandIn };

    // The loading of items made from now on (Decode at start). Any thread; tests of the time model set
    // StandIn and restore Decode.
    static void setDefaultLoading(Loading loading);
    static Loading defaultLoading();

    // A plain path counts as a local file.
    static std::shared_ptr<PlayerItem> withUrl(const std::string& url);
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    const std::string& url() const { return url_; }
    bool isRemote() const { return remote_; }

    ItemStatus status() const { return status_; }
    // Why the item failed, when it did.
    const std::optional<core::Error>& error() const { return error_; }
    // Invalid until the item is ready (and for a local file of unknown duration).
    Time duration() const { return duration_; }
    std::vector<TimeRange> loadedTimeRanges() const;
    bool playbackBufferEmpty() const { return bufferEmpty_; }
    bool playbackLikelyToKeepUp() const { return likelyToKeepUp_; }

    // Calls the handler after each change of the property `key` (every property when empty) while the
    // token lives. The handler may drop its own token.
    [[nodiscard]] core::ObserverToken observe(const std::string& key, PropertyHandler handler);

    // Local files: the duration to report instead of the sidecar's; call before loading begins. Such a file
    // is never decoded.
    void setStandInDuration(double seconds) { standInDuration_ = seconds; }

    Loading loading() const { return loading_; }
    // Call before loading begins.
    void setLoading(Loading loading) { loading_ = loading; }
    // Whether the media is decoded (known once the item is ready or failed; false before).
    bool isDecoded() const { return source_ != nullptr; }
    // The size of the decoded pictures (0×0 without video or before ready).
    int presentationWidth() const { return info_.width; }
    int presentationHeight() const { return info_.height; }
    // What was learnt of the decoded media when it opened.
    const SourceInfo& sourceInfo() const { return info_; }
    // For tests and benchmarks: waits, bounded by `timeout` of real time, until the frame for the media
    // time `seconds` is decoded (or cannot be). Answers whether it is. False for items not decoded.
    bool waitForFrame(double seconds, std::chrono::milliseconds timeout);
    // The same for decoded sound, while the item's player has an audio sink.
    bool waitForAudio(double seconds, std::chrono::milliseconds timeout);

    // StandIn http items, reported by whoever serves the address. Ignored once the item has failed, and
    // for decoded items.
    // The item becomes ready with this duration (a number or indefinite).
    void deliverReady(Time duration);
    // The first `seconds` of the media are loaded (never shrinks).
    void deliverLoaded(double seconds);
    void deliverFailure(core::Error error);

private:
    friend class Player;
    explicit PlayerItem(std::string url);
    void beginLoading();
    void loadLocal();
    void startDecoding(const std::string& address);
    void onSourceOpened(const SourceInfo& info);
    void onSourceLoaded(double start, double end);
    void setAudioEnabled(bool enabled);
    void fail(core::Error error);
    void setBuffer(bool empty);
    void changed(const std::string& key);

    std::string url_;
    std::string path_; // local files
    bool remote_ = false;
    bool loadingBegun_ = false;
    ItemStatus status_ = ItemStatus::Unknown;
    std::optional<core::Error> error_;
    Time duration_;
    std::optional<double> standInDuration_;
    double loadedStart_ = 0;
    double loaded_ = 0;
    Loading loading_;
    std::unique_ptr<FfmpegSource> source_;
    SourceInfo info_;
    bool audioEnabled_ = false;
    bool bufferEmpty_ = false;
    bool likelyToKeepUp_ = false;
    core::NotificationCenter changes_;
};

class Player : public std::enable_shared_from_this<Player> {
public:
    using TimeObserverToken = uint64_t; // 0 is never a token
    using TimeObserver = std::function<void(double seconds)>;
    using SeekCompletion = std::function<void(bool finished)>;

    static std::shared_ptr<Player> create(std::shared_ptr<PlayerItem> item = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // A player without a decoding pipeline cannot fail: it is ready to play from the start.
    PlayerStatus status() const { return PlayerStatus::ReadyToPlay; }

    std::shared_ptr<PlayerItem> currentItem() const { return item_; }
    // The new item (or nothing) starts at time 0; the rate is kept. A pending seek finishes unfinished.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);

    // Playing from the very end of the item reaches the end again on the next turn (posted again).
    void play() { setRate(1); }
    void pause() { setRate(0); }
    // Negative rates are taken as 0 (this player does not play backwards).
    void setRate(float rate);
    float rate() const { return rate_; }
    // Seconds into the current item (0 without one).
    double currentTime() const;

    // Moves to `seconds`, kept within 0..duration. The completion runs on the next turn of the run loop:
    // finished when the seek took place, unfinished when the item is not ready or another seek or a new
    // item came first. A periodic time observer is told the new time with the completion.
    void seekToTime(double seconds, SeekCompletion completion = nullptr);

    // Calls `observer` with the current time each time the item's time reaches a whole multiple of
    // `interval` while the time moves, and after each finished seek, until the token is removed (or the
    // player goes). Ticks that come late are not made up.
    TimeObserverToken addPeriodicTimeObserver(double interval, TimeObserver observer);
    void removeTimeObserver(TimeObserverToken token);
    size_t timeObserverCount() const { return observers_.size(); }

    // The current item's picture for the player's time: the latest decoded frame at or before it. Null
    // for items that are not decoded, have no video, or before the first frame is decoded.
    std::shared_ptr<const VideoFrame> currentFrame() const;

    // Where the sound of decoded items goes (none by default: sound is not decoded). The samples are
    // written on this thread as the player's time passes, converted to signed 16-bit at the media's rate,
    // one or two channels: every kAudioInterval seconds of the clock, the sound up to kAudioInterval +
    // kAudioLead seconds ahead of the time. A sink with a device then still holds kAudioLead seconds when
    // the next turn comes, and at most 0.13 s plus a codec frame (1024 samples, 0.05 s at 22 kHz): less
    // than the device sink's 0.2-s buffer, so a write does not wait for the device.
    static constexpr double kAudioInterval = 0.08;
    static constexpr double kAudioLead = 0.05;
    void setAudioSink(std::shared_ptr<AudioSink> sink);
    const std::shared_ptr<AudioSink>& audioSink() const { return audioSink_; }

    // External (AirPlay) playback settings, recorded only.
    void setAllowsExternalPlayback(bool allows) { allowsExternalPlayback_ = allows; }
    bool allowsExternalPlayback() const { return allowsExternalPlayback_; }
    void setUsesExternalPlaybackWhileExternalScreenIsActive(bool uses) { usesExternalWhileScreen_ = uses; }
    bool usesExternalPlaybackWhileExternalScreenIsActive() const { return usesExternalWhileScreen_; }

private:
    struct PeriodicObserver {
        TimeObserverToken token = 0;
        TimeObserver callback;
        double interval = 1;
        core::Timer timer;
    };
    struct PendingSeek {
        uint64_t id = 0;
        SeekCompletion completion;
    };

    Player() = default;
    // Sets the observer's timer for its next tick (see addPeriodicTimeObserver).
    void armPeriodicObserver(PeriodicObserver& entry, double interval);
    void attach(const std::shared_ptr<PlayerItem>& item);
    // Where the time stands now, taking the running stretch into account.
    double positionNow() const;
    // Folds the running stretch into the stored time and decides again whether the time moves; schedules
    // the moment it reaches the end of the playable media.
    void resettle();
    double playableEnd() const;
    void onEdge();
    void onItemChanged(const std::string& key);
    void finishPendingSeek(bool finished);
    void notifyObservers();
    void pumpAudio();

    std::shared_ptr<PlayerItem> item_;
    core::ObserverToken itemToken_;
    float rate_ = 0;
    double base_ = 0; // the time at since_
    core::TimePoint since_ = 0;
    bool running_ = false;  // the time moves with the clock since since_
    double runningEnd_ = 0; // ... up to here (the end of what was playable when it started)
    core::Timer edgeTimer_;
    std::vector<std::unique_ptr<PeriodicObserver>> observers_;
    TimeObserverToken nextToken_ = 1;
    std::optional<PendingSeek> pendingSeek_;
    uint64_t nextSeekId_ = 1;
    bool allowsExternalPlayback_ = true;
    bool usesExternalWhileScreen_ = false;
    std::shared_ptr<AudioSink> audioSink_;
    core::Timer audioTimer_;
    std::vector<int16_t> audioBuffer_;
    int sinkRate_ = 0;
    int sinkChannels_ = 0;
};

// The layer that shows a player's picture: records the player and how the picture fills it, and hands the
// renderer the picture to draw.
class PlayerLayer {
public:
    // The player's current frame (Player::currentFrame), or null.
    std::shared_ptr<const VideoFrame> currentFrame() const {
        return player_ ? player_->currentFrame() : nullptr;
    }
    void setPlayer(std::shared_ptr<Player> player) { player_ = std::move(player); }
    const std::shared_ptr<Player>& player() const { return player_; }
    void setVideoGravity(std::string gravity) { videoGravity_ = std::move(gravity); }
    const std::string& videoGravity() const { return videoGravity_; }

private:
    std::shared_ptr<Player> player_;
    std::string videoGravity_ = kLayerVideoGravityResizeAspect;
};

} // namespace media
