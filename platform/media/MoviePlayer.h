#pragma once
// The movie player of this platform, used for live streams. Nothing is fetched or decoded: a player
// records what the app asks of it (calls()), and its stream is stood in for: once prepared, the stream of
// an http(s) or file address becomes playable (load state kMovieLoadStatePlayable |
// kMovieLoadStatePlaythroughOK) a turn of the run loop after the notices of the call that prepared it, unless
// a failure was injected or the address has another scheme, in which case the player stops and reports a
// playback error. Later changes of the stream (a stall, a recovery, a failure) are injected with
// simulateLoadState() and simulateFailure().
//
// Notifications, on the default centre with the player (std::shared_ptr<MoviePlayer>) as object, each
// posted on the next turn of the run loop of the thread that caused the change (never from inside the
// app's own call), and only while the player still exists:
// - kMoviePlayerLoadStateDidChangeNotification when loadState() changes;
// - kMoviePlayerPlaybackStateDidChangeNotification when playbackState() changes;
// - kMoviePlayerPlaybackDidFinishNotification when the stream fails, with user info
//   {kMoviePlayerPlaybackDidFinishReasonUserInfoKey: 1 (playback error), "error": message} and the
//   core::Error as user object.
// The getters answer the new state at once.
//
// Threads: a player belongs to one thread with a run loop (the main thread); call it only there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"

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
    void postLater(const char* name, std::optional<core::Error> error = std::nullopt);

    std::string contentURL_;
    MovieSourceType sourceType_ = MovieSourceType::Unknown;
    bool prepared_ = false;
    uint64_t generation_ = 0; // bumped by stop(): a pending stream result of an earlier prepare is dropped
    MoviePlaybackState playbackState_ = MoviePlaybackState::Stopped;
    uint32_t loadState_ = kMovieLoadStateUnknown;
    std::optional<core::Error> injectedFailure_;
    std::optional<core::Error> error_;
    std::vector<std::string> calls_;
};

} // namespace media
