#pragma once
// MWRecordBgMusicManager: the background musics of recordings. The list side fetches the server's list at
// start-up (MWRecordBgMusicAction, command 535) into Documents/daduZudod/bgmusic/musics.plist and tells the
// confirm screen where a chosen music lives; the conversion side decodes a downloaded music to PCM
// (mp3ToPcm) and mixes a recording with it, the music looping under the recording (StartmixAudio).
//
//     auto manager = MWRecordBgMusicManager::shareInstance();
//     manager->start();                                   // at start-up, under the splash
//     if (!manager->startDownLoadMusic(n)) { download manager->audioURL() to playMusicPath() + ".mp3";
//                                            manager->mp3ToPcm(manager->playMusicPath()); }
//     MWRecordConvertOp::create(listener)->beganWithLocal(stamp, manager->playMusicPath(), stamp);
//
// Files: bgmusic/NAME.mp3 (downloaded), bgmusic/NAME (the music as PCM), recorders/<stamp>bg (the mix). PCM
// files are WAVE files of 16-bit little-endian samples starting at byte 4096. NAME is the server's name: a
// name that is not a safe single file name ("/", "..", control characters, empty) never becomes a path
// (the entry keeps no files and cannot be chosen).
//
// Thread contract: main thread, except StartmixAudio (the mix operation's thread, or any one thread at a
// time), mp3ToPcm, getFileSize and setDefaultAudioFormat (any thread). The listener and the delegate are
// called on the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/Json.h"

class MWRecordBgMusicAction;

// The receiver of a mix while it is made (the story loader plays it at once). All optional.
class MWRecordConvertDelegate {
public:
    virtual ~MWRecordConvertDelegate() = default;
    // A piece of the mixed file: first its header, then one piece per block (copies).
    virtual void recordDidConvertData(std::string_view data) { (void)data; }
    virtual void recordFinishConvert() {}
    virtual void recordDidConvertProgress(float progress) { (void)progress; }
};

// Start and end of a mix. All optional.
class MWRecordBgMusicDelegate {
public:
    virtual ~MWRecordBgMusicDelegate() = default;
    virtual void compositionStart() {}
    virtual void compositionSuccess() {}
    virtual void compositionFailed() {}
};

// A plain PCM stream description (16-bit signed, packed, interleaved).
struct MWAudioFormat {
    double sampleRate = 0;
    int channels = 0;
    int bitsPerChannel = 16;
    int bytesPerFrame = 0;
    int bytesPerPacket = 0;
    int framesPerPacket = 1;
};

class MWRecordBgMusicManager : public MWBaseActionDelegate,
                               public std::enable_shared_from_this<MWRecordBgMusicManager> {
public:
    // Status of an input with more than two channels (the platform's invalid-data-format code).
    static constexpr long kStatusBadFormat = -66566;
    // Status when a file cannot be opened, read or written.
    static constexpr long kStatusFileError = -43;
    static constexpr int kBlockBytes = 1024;

    static std::shared_ptr<MWRecordBgMusicManager> shareInstance();
    static void destroyInstance();
    // The instance when one exists (never creates it).
    static std::shared_ptr<MWRecordBgMusicManager> instanceIfExists();

    MWRecordBgMusicManager();
    ~MWRecordBgMusicManager() override;

    // ---- List side (main thread) ----
    static std::string bgMusicFolder();   // Documents/daduZudod/bgmusic
    static std::string musicsPlistPath(); // bgmusic/musics.plist
    // Drops a running list request and sends a new one.
    void start();
    void stop();
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    // Looks the music up in musics.plist: sets audioURL and playMusicPath and answers whether its PCM file
    // exists. NO (paths unchanged) without a list; NO with audioURL cleared for an unknown number or a name
    // that is not a safe file name.
    bool startDownLoadMusic(int number);
    int bgMusicID() const { return bgMusicID_; }
    void setBgMusicID(int id) { bgMusicID_ = id; }
    const std::optional<std::string>& playMusicPath() const { return playMusicPath_; }
    const std::optional<std::string>& audioURL() const { return audioURL_; }
    const std::shared_ptr<MWRecordBgMusicAction>& listAction() const { return listAction_; }

    // ---- Conversion side ----
    // Decodes "<path>.mp3" (mpg123) to a PCM file at `path`: 11025 Hz, the mono decode copied to two
    // channels. The file appears whole (written aside, then renamed) or not at all. NO for an empty path, a
    // missing file, or a file from which no audio decodes.
    static bool mp3ToPcm(const std::string& path);
    // Mixes recorders/<sourceName> with the background PCM file into recorders/<targetName>bg at the given
    // rate (0: the larger of the two files' rates), the background looping. Answers 0, a file status or
    // kStatusBadFormat. Empty names answer 0 at once with no callback.
    long StartmixAudio(float sampleRate, const std::string& sourceName, const std::string& backgroundName,
                       const std::string& targetName);
    // Tests: called on the mixing thread as each mix starts (a test learns where mixes run, or parks one
    // there). Empty: nothing is called.
    static void setMixStartHookForTesting(std::function<void()> hook);
    static MWAudioFormat setDefaultAudioFormat(double sampleRate, int numChannels);
    static int getFileSize(const std::string& path);
    // The mix of one sample pair (saturating, never -32768).
    static int16_t mix(int16_t a, int16_t b);

    bool bConFinish() const { return bConFinish_.load(); }
    std::weak_ptr<MWRecordConvertDelegate> convertAndPlayDelegate() const;
    void setConvertAndPlayDelegate(std::weak_ptr<MWRecordConvertDelegate> d);
    void setDelegate(std::weak_ptr<MWRecordBgMusicDelegate> d) { delegate_ = std::move(d); }

private:
    void dropListAction();
    void tellListener(std::function<void(MWRecordConvertDelegate&)> message);
    long mixFiles(float sampleRate, const std::string& sourcePath, const std::string& backgroundPath,
                  const std::string& targetPath);

    int bgMusicID_ = 0;
    std::optional<std::string> playMusicPath_;
    std::optional<std::string> audioURL_;
    std::shared_ptr<MWRecordBgMusicAction> listAction_;
    std::atomic<bool> bConFinish_{true};
    mutable std::mutex delegateMutex_;
    std::weak_ptr<MWRecordConvertDelegate> convertAndPlayDelegate_;
    std::weak_ptr<MWRecordBgMusicDelegate> delegate_;
};
