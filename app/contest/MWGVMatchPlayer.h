#pragma once
// MWGVMatchPlayer: plays one contest audio (a contest's introduction or a reference recording) in a list
// row. A SoundPipe that fetches the file itself over net's client, keeps a cache file per audio in the
// picture cache's disk folder, resumes a partial file with a byte range and plays as soon as the first bytes
// arrive.
//
//     auto player = std::make_shared<MWGVMatchPlayer>();
//     player->setAudioWith({"http://…/intro.mp3", 12, MWNetAudioData::kTypeContest});
//     ...  observe kSPStatusChangedNotification with the player as object
//     player->stop();                                   // always before dropping it
//
// Cache files ("%d" the audio id; the network kind is read once, when the audio is set):
//   type 0, any network:  "matchAudio_%d.mp3"    → "matchAudio_%d_complete.mp3"
//   type 1, Wi-Fi:        "hotAudio_%d.mp3"      → "hotAudio_%d_complete.mp3"
//   type 1, mobile data:  "hotAudio_low_%d.mp3"  → "hotAudio_low_%d_complete.mp3"
//   type 1 without network, other types: no cache file.
// A complete file plays alone, without a request. Otherwise the held part of the file is read and the rest
// asked with "Range: bytes=<held>-". The answer continues the held bytes only when it is a 206 whose
// "Content-Range" starts at the held length, or a 200 (the held bytes are dropped, the file starts over);
// anything else (an error page, a range elsewhere) is a failure and never reaches the buffer or the file.
// A fetch that ends before the announced length is a failure too. A 416 ("bytes */<total>") to the resume
// of a file whose held length is that total means the file is whole: it plays, with no further request,
// and takes its complete name; a 416 naming another total drops the held bytes and asks from byte 0.
// A failure is asked again from the held length after a growing pause (kRetryDelays); progress resets the
// pauses, and after kMaxRetryAttempts failures in a row the player ends with an error (state 8, stop
// reason 3, NetworkConnectionFailed).
// stop() keeps what was received in the incomplete file; a finished fetch writes the file and renames it
// to its complete name when every announced byte is held, on any network.
//
// Addresses: setAudioWith() takes network addresses only; an address that does not start with "http"
// (an outside value naming a local path) ends the player with an error and reads nothing. Internal callers
// that hold a file of their own use playLocalFile().
//
// Threads: entry operations, stop() and the network callbacks run on the main thread; the buffer is
// appended under the player's object lock, which the feeding thread takes to read it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/player/stream/SoundPipe.h"
#include "platform/core/Clock.h"

namespace net {
class HttpRequest;
} // namespace net
struct ContentRange;

// What a list row plays.
struct MWNetAudioData {
    static constexpr int32_t kTypeContest = 0;   // a contest's introduction (contest list)
    static constexpr int32_t kTypeReference = 1; // a reference recording (reference tab)

    std::string audioUrl; // address of the audio
    int32_t audioId = 0;  // contest id (type 0) or reference recording id (type 1); names the cache file
    int32_t audioType = kTypeContest;
};

class MWGVMatchPlayer : public SoundPipe {
public:
    static constexpr double kRetryDelays[] = {2.0, 4.0, 8.0, 16.0, 30.0};
    static constexpr int kMaxRetryAttempts = 6;
    // Seconds of silence after which a fetch fails (and is retried).
    static constexpr double kTimeOutSeconds = 20.0;

    MWGVMatchPlayer();
    ~MWGVMatchPlayer() override;

    // --- Entry operations (main thread, one per player) -------------------------------------------------
    void setAudioWith(const MWNetAudioData& audio);
    // Internal callers only: plays the file at path whole (no cache file, no request). An unreadable or
    // empty file ends the player with an error.
    void playLocalFile(const std::string& path);

    // Cancels the pending retry and the fetch, keeps the partial cache file, then stops the player.
    void stop() override;
    // Drops a scheduled retry that has not run yet.
    void cancel();

    // --- Cache files ------------------------------------------------------------------------------------
    // The complete file's path when it exists, else the incomplete file's; empty without a cache file.
    // `network` is a net::NetworkStatus value (0 none, 1 mobile, 2 Wi-Fi).
    static std::string audioSavePath(const MWNetAudioData& audio, int network);
    static std::string incompletePath(const MWNetAudioData& audio, int network);
    static std::string completePath(const MWNetAudioData& audio, int network);
    static bool isMatchAudioCacheComplete(const MWNetAudioData& audio, int network);
    static bool isNetUrl(std::string_view string);

    // Writes the held bytes atomically to savingPath; false without a path or bytes, or when it fails.
    bool saveTempDataToFile();
    // After a finished fetch: moves savingPath to its complete name when every announced byte is held.
    bool reNameCacheFile();

    // --- Accessors ----------------------------------------------------------------------------------------
    const MWNetAudioData& audio() const;
    const std::string& savingPath() const;
    bool isFinishLoading() const;
    bool isLoading() const; // stream state 0, 1, 2, 4 or 6
    // Whether a request is out (false between a failure and its retry, and once loaded).
    bool isFetching() const;
    size_t cacheDataLength() const;
    // When the scheduled retry runs (nothing when none is scheduled).
    std::optional<core::TimePoint> retryDate() const;

private:
    struct Loading;

    std::weak_ptr<MWGVMatchPlayer> weakSelf();
    void startFetch(bool ranged);
    void onResponse(const std::shared_ptr<net::HttpRequest>& request);
    void onData(const std::shared_ptr<net::HttpRequest>& request, const std::string& chunk);
    void onFinished(const std::shared_ptr<net::HttpRequest>& request);
    void onFailed(const std::shared_ptr<net::HttpRequest>& request);
    // A 416 to a resumed fetch: held bytes as long as the whole the server names are complete; other held
    // bytes are dropped and the file is asked for from its start; nothing held is a failure.
    void answerUnsatisfiedRange(const ContentRange* range);
    // Every byte is held: the fetch ends, the player starts if it waits, and the cache file is written and
    // takes its complete name.
    void finishLoading();
    void scheduleRetry();
    void reAskConnect();
    void releaseConnection();
    void giveUp(int32_t code);
    void askStart();

    std::unique_ptr<Loading> l_;
};
