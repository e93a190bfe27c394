#pragma once
// AudioModel: the story loader. A SoundPipe that fetches its one audio file itself: over HTTP (streamed,
// resumed with a byte range after a cut), from a local file, or from a play-cache file; it deciphers story
// data chunk by chunk through a pluggable decipher hook (MWStoryEncryAndDec::decryptData), appends the
// playable bytes to the player's held buffer, starts and restarts the player by the feeding contract of
// SoundPipe, writes the play cache (MWPlayCache) when the fetch ends, and asks the download engine to hold
// back ("pauseDownloadQueue" / "resumeDownloadQueue") while a stream loads.
//
//     auto loader = std::make_shared<AudioModel>();
//     loader->setAllowCache(true);
//     loader->setDecryptMethod([](std::string_view bytes, const core::Json& settings) {
//         return MWStoryEncryAndDec::decryptData(bytes, settings);  // enciphered stories only
//     });
//     loader->setURL(story->highAudioDownLoadUrl(), story->highIncompleteCachePath(), false);
//     ...  observe kSPStatusChangedNotification with the loader as object
//     loader->stop();                                               // always before dropping it
//
// Configure (hooks, flags) before calling exactly one entry operation.
//
// Fetching: a response continues the held bytes only when it is a 206 whose "Content-Range" starts at the
// raw length held, or a 200 (the held bytes, raw and playable, are then dropped and the file starts over,
// deciphered from its own header); anything else (an error page, a range elsewhere) is a failure and is
// never appended, played or cached. A failed fetch is asked again from the raw length held after a growing
// pause (kRetryDelays: 2 s, 4 s, 8 s, 16 s, then 30 s); progress resets the pauses, and after
// kMaxRetryAttempts failures in a row the loader gives up and the player ends with an error (state 8, stop
// reason 3, NetworkConnectionFailed). The pauses run on core timers of the main run loop.
// fileLength counts only playable bytes: the 20-byte container header of an enciphered file is left out.
// A reply without "Content-Length" keeps the length open (INT32_MAX) until the fetch ends. A play-cache entry
// is marked complete only when every byte of the server file is held.
// "pauseDownloadQueue" is posted when an entry starts a fetch, and "resumeDownloadQueue" once when that
// fetch ends: finished, given up, or cut short by stop().
//
// The converter entry (playLocal) plays a recording while the recording mixer mixes it with a background
// music: the mixer's pieces arrive through the converter callbacks below, and the loader posts
// "OneAudioConvertFinish" when the mix has ended.
//
// Threads: entry operations, stop() and the network callbacks run on the main thread; the held buffer is
// appended under the player's object lock, which the feeding thread takes to read it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/player/stream/SoundPipe.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace net {
class HttpRequest;
} // namespace net

inline constexpr const char* kPauseDownloadQueueNotification = "pauseDownloadQueue";
inline constexpr const char* kResumeDownloadQueueNotification = "resumeDownloadQueue";
inline constexpr const char* kOneAudioConvertFinishNotification = "OneAudioConvertFinish";
inline constexpr const char* kSaveRecordCacheFileSuccessfulNotification =
    "SaveRecordCacheFileSuccessfulNotification";

class AudioModel : public SoundPipe {
public:
    // The decipher hook (the platform's class and selector pair as one callable): (raw chunk, settings
    // {"algorithm", "a", "b", "c", and "length": raw bytes before the chunk}) → plain bytes or an error.
    using DecryptMethod = std::function<core::Result<std::string>(std::string_view, const core::Json&)>;
    // The encipher hook: bytes → bytes.
    using EncryptMethod = std::function<std::string(std::string_view)>;

    // Retry pauses, in seconds, one per failure in a row (the last repeats); the loader gives up after
    // kMaxRetryAttempts of them.
    static constexpr double kRetryDelays[] = {2.0, 4.0, 8.0, 16.0, 30.0};
    static constexpr int kMaxRetryAttempts = 8;
    // Seconds of silence after which a fetch fails (and is retried).
    static constexpr double kTimeOutSeconds = 20.0;

    AudioModel();
    ~AudioModel() override;

    // --- Entry operations (main thread, one per loader) ------------------------------------------------
    // Main story entry: a play-cache file at cachePath is played first and the fetch resumes after it.
    void setURL(const std::string& url, const std::string& cachePath, bool playImmediately);
    // Older entry: an http address (with an optional play-cache file name) or a local file path.
    void setURLString(const std::string& url, const std::string& fileName, bool playImmediately);
    void setURLString(const std::string& url, const std::string& fileName);
    void setRecordURLString(const std::string& url, const std::string& fileName);
    // Recording entry: plays the file at savePath when it exists and is not empty, else fetches url.
    bool startWithZazizUvuzoURL(const std::string& url, const std::string& cookie,
                                const std::string& savePath);
    // Holds the bytes as the whole file and starts.
    void playWithStoryData(std::string data);
    // The recording mixer, handed in by the recording screen that plays a mix (the mixer belongs to the
    // recording floor): it starts mixing recorders/<recordName> with the background at `bgPath` into
    // recorders/<saveName>bg, tells the listener each piece of the mixed file and its end (on the mixer's
    // thread), and answers the running mix: dropping that cancels the mix and joins its thread.
    struct MixListener {
        std::function<void(std::string_view data)> didConvertData;
        std::function<void()> finishConvert;
    };
    using RecordMixer = std::function<std::shared_ptr<void>(
        const std::string& recordName, const std::string& bgPath, const std::string& saveName, MixListener)>;
    // Converter entry: mixes recorders/<recordName> with the background PCM file at `bgPath` into
    // recorders/<saveName>bg on the mixer's own thread and plays the mix as it grows (11025 Hz, length open
    // until the mix ends). The loader listens to the mix until it ends or stop() is called.
    void playLocal(const std::string& recordName, const std::string& bgPath, const std::string& saveName,
                   const RecordMixer& mixer);

    // --- Converter callbacks (the recording mixer's thread) ---------------------------------------------
    // A mix of more than 5120 bytes starts the player (on the main thread); recordFinishConvert fixes
    // fileLength and posts kOneAudioConvertFinishNotification on the main thread with the loader as the
    // user object (std::shared_ptr<AudioModel>), standing for {"audioModel": loader}.
    void recordDidConvertData(std::string_view data);
    void recordFinishConvert();
    void recordDidConvertProgress(double progress);

    // --- Operations -----------------------------------------------------------------------------------
    // Cancels the pending retry, the fetch and the converter, then stops the player.
    void stop() override;
    void releaseConnection();
    // Seconds of audio held: duration x held / fileLength; 0 while fileLength is 0.
    float loadingProgress() const;
    uint32_t getTmpDataLength() const;
    bool isConverting() const;
    // Whether a request is out (main thread): false between a failure and its retry, and once loaded.
    bool isFetching() const;

    static bool isNetUrl(std::string_view string);
    static bool isNewDesAlgorithm(std::string_view data);
    static core::Json composeDicWithData(std::string_view data);
    static core::Json transportWithDic(const core::Json& dic, uint64_t length);

    // --- Accessors --------------------------------------------------------------------------------------
    const std::string& url() const;
    const std::string& savingPath() const;
    void setSavingPath(const std::string& path);
    const DecryptMethod& decryptMethod() const;
    void setDecryptMethod(DecryptMethod method);
    const EncryptMethod& encryptMethod() const;
    void setEncryptMethod(EncryptMethod method);
    bool isFinishLoading() const;
    // A copy of the raw bytes received (as the server sent them).
    std::string cacheData() const;
    size_t cacheDataLength() const;
    bool dataReceive() const;
    void setDataReceive(bool received);
    bool startPause() const;
    void setStartPause(bool startPause);
    core::Json algorithmDic() const;
    void setAlgorithmDic(core::Json dic);
    bool allowCache() const;
    void setAllowCache(bool allow);
    bool isSavingWhenPlaying() const;
    void setIsSavingWhenPlaying(bool saving);
    // Copies `path` into savingPath, only while isSavingWhenPlaying is set (the owner's way of naming the
    // file that saveToFile writes).
    void savingPath(const std::string& path);
    // Stored for the owner; the loader does not read it.
    std::string convertData() const;
    void setConvertData(std::string_view data);

    // --- Saving what plays (main thread) ----------------------------------------------------------------
    // While isSavingWhenPlaying is set: writes the playable bytes held so far to savingPath, atomically,
    // passed through the encipher hook when one is set (the counterpart of the decipher hook on read), else
    // as they are. False when saving is off, no path is set, or the write failed (an earlier file is then
    // left as it was).
    bool saveToFile();

private:
    struct Loading;

    std::weak_ptr<AudioModel> weakSelf();
    // Reads a play-cache or local file into the raw and held buffers; false when its header cannot be
    // deciphered (nothing is held then).
    bool holdFile(const std::string& path, bool dropShortHeader);
    void startFetch(const std::string& url, bool ranged, bool postPause);
    void onResponse(const std::shared_ptr<net::HttpRequest>& request);
    void onData(const std::shared_ptr<net::HttpRequest>& request, const std::string& chunk);
    void onFinished(const std::shared_ptr<net::HttpRequest>& request);
    void onFailed(const std::shared_ptr<net::HttpRequest>& request);
    void finishLoading();
    void scheduleRetry();
    void reAskConnect();
    void giveUp(int32_t code);
    // Ends the player with an error (state 8, stop reason 3), whether or not it had started.
    void endWithError(int32_t code);
    // Turns the raw bytes not yet deciphered into playable bytes (object lock held); false when the file's
    // header cannot be deciphered.
    bool decipherHeld(bool atEnd);
    void updateFileLength();
    void reserveFor(uint64_t rawTotal);
    void startPlayer(bool queued);
    void postResumeDownloadQueueOnce();

    std::unique_ptr<Loading> l_;
};
