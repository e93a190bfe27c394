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
//     loader->setDecryptMethod(&MWStoryEncryAndDec::decryptData);   // enciphered stories only
//     loader->setURL(story->highAudioDownLoadUrl(), story->highIncompleteCachePath(), false);
//     ...  observe kSPStatusChangedNotification with the loader as object
//     loader->stop();                                               // always before dropping it
//
// Configure (hooks, flags) before calling exactly one entry operation.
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

    // --- Converter callbacks (the recording mixer's thread) ---------------------------------------------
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

private:
    struct Loading;
    std::unique_ptr<Loading> l_;
};
