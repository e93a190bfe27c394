#pragma once
// The movie player of this platform, used for live streams (an endless MP3 stream over http, an HLS
// playlist, or any media address FFmpeg reads). It records what the app asks of it (calls()).
//
// Loading (Loading::Decode by default): once prepared, the address is opened and decoded with FFmpeg on a
// worker thread (FfmpegSource). When it opens the load state becomes kMovieLoadStatePlayable |
// kMovieLoadStatePlaythroughOK. While playing, the playback time moves with core::Clock (so a ManualClock
// drives it) over what has been read: when it reaches the end of what was read (once some was) the load
// state becomes
// kMovieLoadStatePlayable | kMovieLoadStateStalled, and it is playable through again once kResumeAhead
// seconds beyond the time have been read. A stream that ended (everything read, or a live stream whose
// server closed it) finishes when the time reaches its end: the player stops and posts the finish notice
// with reason PlaybackEnded. An address that cannot be opened or is not a stream (a text file, an HTTP
// error, nobody listening) or a read that breaks off stops the player with a playback error (kErrorIo or
// kErrorUnsupportedFormat). Sound goes to the audio sink set with setAudioSink(), else to one of the
// program's default maker (makeDefaultSink: the speakers in the desktop program, a NullSink otherwise),
// written by a feeding thread of the player's own (MovieAudioFeeder), never by the player's thread.
//
// The cost on the player's thread while a stream plays: the worker's progress (what it has read) is kept
// where the player reads it when it needs it, not posted for every piece read; the worker posts only what
// changes the player's state (opened, ended, failed, and more read while the player waits at the end of
// what was read). So a playing stream wakes the player's thread about once per stretch it had read ahead,
// not many times a second.
//
// Loading::StandIn (tests of the app's reactions; setDefaultLoading()): nothing is fetched or decoded:
// the stream of an http(s) or file address becomes playable a turn of the run loop after the notices of
// the call that prepared it.
//
// In both: a failure injected with setFailureForNewPlayers() or an address of another scheme stops the
// player with a playback error a turn after the preparing call's notices; later changes of the stream (a
// stall, a recovery, a failure) can be injected with simulateLoadState() and simulateFailure().
//
// Notifications, on the default centre with the player (std::shared_ptr<MoviePlayer>) as object, each
// posted on the next turn of the run loop of the thread that caused the change (never from inside the
// app's own call), and only while the player still exists:
// - kMoviePlayerLoadStateDidChangeNotification when loadState() changes;
// - kMoviePlayerPlaybackStateDidChangeNotification when playbackState() changes;
// - kMoviePlayerPlaybackDidFinishNotification when the stream fails, with user info
//   {kMoviePlayerPlaybackDidFinishReasonUserInfoKey: 1 (playback error), "error": message} and the
//   core::Error as user object; or when a decoded stream ended, with user info
//   {kMoviePlayerPlaybackDidFinishReasonUserInfoKey: 0 (playback ended)} and no error.
// The getters answer the new state at once.
//
// Threads: a player belongs to one thread with a run loop (the main thread); call it only there (the test
// waits waitUntilLoaded and waitUntilAudioFed excepted: they block the caller). Decoding runs on the
// player's worker, feeding the sink on the feeding thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Timer.h"
#include "platform/media/AudioSink.h"
#include "platform/media/FfmpegSource.h"
#include "platform/media/MovieAudioFeeder.h"

namespace media {

inline constexpr const char* kMoviePlayerLoadStateDidChangeNotification =
    "MPMoviePlayerLoadStateDidChangeNotification";
inline constexpr const char* kMoviePlayerPlaybackStateDidChangeNotification =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification =
    "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* kMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

enum class MovieSourceType { Unknown = 0, File = 1, Streaming = 2 };

enum class MoviePlaybackState {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Interrupted = 3,
    SeekingForward = 4,
    SeekingBackward = 5,
};

// Load state: a bit mask, as the platform numbers it.
inline constexpr uint32_t kMovieLoadStateUnknown = 0;
inline constexpr uint32_t kMovieLoadStatePlayable = 1;
inline constexpr uint32_t kMovieLoadStatePlaythroughOK = 2;
inline constexpr uint32_t kMovieLoadStateStalled = 4;

enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
public:
    enum class Loading { Decode, StandIn };
    // Seconds read beyond the playback time that end a stall.
    static constexpr double kResumeAhead = 0.5;

    // The loading of players created from now on (Decode at start). Any thread.
    static void setDefaultLoading(Loading loading);
    static Loading defaultLoading();

    static std::shared_ptr<MoviePlayer> create(std::string contentURL = {});
    // The player created last, while it exists (for tests that reach a player the app made).
    static std::shared_ptr<MoviePlayer> lastCreated();
    // Players created while a failure is set fail when their stream is prepared. nullopt clears it.
    static void setFailureForNewPlayers(std::optional<core::Error> error);

    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void setContentURL(std::string url);
    const std::string& contentURL() const { return contentURL_; }
    void setMovieSourceType(MovieSourceType type);
    MovieSourceType movieSourceType() const { return sourceType_; }

    void prepareToPlay();
    bool isPreparedToPlay() const { return prepared_; }
    // Prepares first when needed.
    void play();
    void pause();
    // Stops and unloads the stream: playback state stopped, load state unknown. play() starts it again.
    void stop();

    MoviePlaybackState playbackState() const { return playbackState_; }
    uint32_t loadState() const { return loadState_; }
    // The failure that stopped the stream, if any (cleared by the next play()).
    const std::optional<core::Error>& error() const { return error_; }

    Loading loading() const { return loading_; }
    // Before the first prepareToPlay().
    void setLoading(Loading loading) { loading_ = loading; }
    // Seconds played since the stream was prepared (decoded streams; 0 for stand-ins).
    double currentPlaybackTime() const;
    // Seconds of the stream read so far, from its start (decoded streams; 0 for stand-ins), as the player
    // last heard from its worker: at the latest when its time reaches what it knew of, and on every read
    // while it waits at that end.
    double playableDuration() const { return loadedEnd_; }
    // What the decoded stream turned out to hold (valid once playable).
    const SourceInfo& sourceInfo() const { return info_; }
    void setAudioSink(std::shared_ptr<AudioSink> sink);
    const std::shared_ptr<AudioSink>& audioSink() const { return audioSink_; }

    // For tests that drive the clock, each bounded by `timeout` and answering whether it held in time:
    // until the worker has read the stream up to `seconds` (what it has, not what the player has heard);
    // until the feeding thread has written the sound up to playback time `seconds` (false when no sound is
    // being fed).
    bool waitUntilLoaded(double seconds, std::chrono::milliseconds timeout) const;
    bool waitUntilAudioFed(double seconds, std::chrono::milliseconds timeout) const;
    // until the decoder has the sound up to `seconds` ready (false before the stream is opened).
    bool waitUntilAudioDecoded(double seconds, std::chrono::milliseconds timeout) const;

    // What the app asked, in order: "setContentURL", "setMovieSourceType", "prepareToPlay", "play",
    // "pause", "stop".
    const std::vector<std::string>& calls() const { return calls_; }

    // The stream's load state changes (a stall: kMovieLoadStatePlayable | kMovieLoadStateStalled).
    // Ignored while nothing is prepared.
    void simulateLoadState(uint32_t state);
    // The stream fails: stopped, load state unknown, finish notification with the error.
    void simulateFailure(core::Error error);

private:
    explicit MoviePlayer(std::string contentURL);
    void setLoadState(uint32_t state);
    void setPlaybackState(MoviePlaybackState state);
    void fail(core::Error error);
    void postLater(const char* name, std::optional<core::Error> error = std::nullopt,
                   std::optional<MovieFinishReason> reason = std::nullopt);
    void startDecoding(uint64_t generation);
    void unload();
    double positionNow() const;
    // Folds the running stretch into the time and works out the load state, a stall or the end.
    void resettle();
    // Makes (or drops) the feeding thread for the stream and sink now set.
    void updateFeeder();

    // What the worker has read, shared with it: it stores the end and, when the player asked for it
    // (`waiting`), posts a resettle.
    struct Progress {
        std::atomic<double> end{0};
        std::atomic<bool> waiting{false};
        std::mutex mutex; // for waitUntilLoaded
        std::condition_variable changed;
    };

    std::string contentURL_;
    MovieSourceType sourceType_ = MovieSourceType::Unknown;
    bool prepared_ = false;
    uint64_t generation_ = 0; // bumped by stop(): a pending stream result of an earlier prepare is dropped
    MoviePlaybackState playbackState_ = MoviePlaybackState::Stopped;
    uint32_t loadState_ = kMovieLoadStateUnknown;
    std::optional<core::Error> injectedFailure_;
    std::optional<core::Error> error_;
    std::vector<std::string> calls_;

    Loading loading_;
    std::unique_ptr<FfmpegSource> source_;
    SourceInfo info_;
    bool opened_ = false;
    bool sourceEnded_ = false;
    double loadedEnd_ = 0;
    double base_ = 0;
    core::TimePoint since_ = 0;
    bool running_ = false;
    core::Timer edgeTimer_;
    std::shared_ptr<AudioSink> audioSink_;
    std::shared_ptr<AudioSink> defaultSink_;   // made on first need when none is set
    std::shared_ptr<Progress> progress_;       // of the running source
    std::unique_ptr<MovieAudioFeeder> feeder_; // reads source_: declared after it, so it goes first
};

} // namespace media
