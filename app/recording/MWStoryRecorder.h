#pragma once
// MWStoryRecorder: the one recorder of the app. It owns the recordings folder (Documents/daduZudod/recorders)
// and the names of the files of a recording, drives the platform recorder for the recording screen, and
// converts a saved recording to MP3 (LAME, ID3v2 artist "Mowlo") on a thread of its own.
//
//     auto recorder = MWStoryRecorder::sharedInstance();
//     recorder->initRecorder(recorder->newRecordFileName());   // prepare (no recorder when refused)
//     recorder->beginRecord();  ...  recorder->endRecord();     // the raw file stays for saving
//     recorder->beginToConvertMp3(record);                      // after the record was saved
//
// Files of one recording, all in the recordings folder:
// - the raw recording "<STAMP>": a WAVE file of 16-bit little-endian stereo at 11025 Hz whose samples start
//   at byte 4096 (the converter and the mixer read from there);
// - its mix with a background music "<STAMP>bg" (MWRecordBgMusicManager), same layout;
// - the MP3 "<name><YYYYMMddHHmmss>.mp3" named by the saving screen (mp3FileName(): the date formatter's
//   week-based year).
// STAMP is the local time with milliseconds on the 24-hour clock, made unique against the folder.
//
// A conversion finishes a record (hasConvertMp3 saved, then the raw files removed, then
// "cellUpdateNotification" and "MWRecordDecodeFinishNotification") only after the whole MP3 was written,
// closed and moved into place and the record was saved; on any failure (the save's included) the raw files
// stay, hasConvertMp3 stays NO and "MWRecordConvertFailedNotification" tells the pages, so that the
// conversion can be started again. A cancelled conversion (a deleted recording) leaves no MP3, however late
// the cancel comes: the main thread, which cancels, also decides at the end whether the MP3 stays. A
// conversion cut by the end of the process is done again at the next launch (resumeUnfinishedConversions).
//
// Thread contract: main thread only. Each conversion reads its files on its own thread and hands its
// progress and its end to the main thread; it never touches a record off the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/AudioRecorder.h"

class CDRecord;

inline constexpr const char* kRecordBeginInterruptionNotification = "recordBeginInterruption";
// Posted when the disk filled during a recording: the recording stopped, its file keeps what was recorded
// before. User information {"currentTime": seconds kept}.
inline constexpr const char* kRecordWriteFailedNotification = "recordWriteFailedNotification";
inline constexpr const char* kCellUpdateNotification = "cellUpdateNotification";
inline constexpr const char* kMWRecordDecodeFinishNotification = "MWRecordDecodeFinishNotification";
// Object: the record (std::shared_ptr<CDRecord> as the user object); posted when a conversion failed.
inline constexpr const char* kMWRecordConvertFailedNotification = "MWRecordConvertFailedNotification";
// Object: the record; posted on the main thread each time its pcmConvertToMp3Progress moved.
inline constexpr const char* kMWRecordConvertProgressNotification = "MWRecordConvertProgressNotification";

class MWStoryRecorder : public media::AudioRecorderDelegate,
                        public std::enable_shared_from_this<MWStoryRecorder> {
public:
    // Byte where the samples of the raw and mixed recordings start.
    static constexpr uint32_t kPcmHeaderBytes = 4096;
    static constexpr int kChannels = 2;
    static constexpr const char* kMp3Artist = "Mowlo";
    static constexpr const char* kMicrophoneRefusedMessage =
        "App需要访问您的麦克风。\n请启用麦克风-设置/隐私/麦克风";
    // The refusal of a machine without a microphone: no setting can help, a microphone must be plugged in.
    static constexpr const char* kNoMicrophoneMessage =
        "这台电脑上没有找到麦克风，暂时不能录音。\n请接上麦克风后再试。";

    // Made on first use (thread-safe) and kept for the whole run.
    static std::shared_ptr<MWStoryRecorder> sharedInstance();
    // Tests: forgets the instance (a running conversion keeps what it needs).
    static void destroyInstanceForTesting();

    MWStoryRecorder();
    ~MWStoryRecorder() override;

    float sampleRate() const { return sampleRate_; }
    int quality() const { return quality_; }
    unsigned pcmBitDepth() const { return pcmBitDepth_; }

    // The recordings folder, made when missing.
    static std::string recordsPath();
    static void createRecordsFolder();

    // The microphone permission: the platform's answer when decided; YES while the user is still asked (a
    // later refusal shows the alert only). A refusal shows the alert "App需要访问您的麦克风。…" / "关闭",
    // or, on a machine with no microphone at all, kNoMicrophoneMessage / "关闭".
    bool canRecord();

    // A fresh raw-recording name: the local time as "yyyyMMddHHmmssSSS" (24-hour clock, milliseconds),
    // with "-1", "-2", … added while a file of that name (or its mix) exists in the folder.
    std::string newRecordFileName() const;
    // The MP3's file name "<name><YYYYMMddHHmmss>.mp3" for a recording saved at `savedAt` (local time). The
    // stamp comes from the date formatter (core::formatDate), as every "YYYYMMddHHmmss" stamp of the app
    // does (a renamed recording's, the cloud store's picture names): its "YYYY" is the formatter's
    // week-based year (weeks from Sunday, week 1 holds 1 January), so the last days of December can carry
    // the next year (2024-12-29 gives 2025) while January's days keep theirs. MWLibraryRecovery reads it
    // back.
    static constexpr const char* kMp3StampPattern = "YYYYMMddHHmmss";
    static std::string mp3FileName(const std::string& name, core::TimePoint savedAt);

    // Prepares a recording into the folder under `stamp` (a single, safe file name). With the permission
    // refused, isContinueRecord() becomes YES and no recorder is made.
    void initRecorder(const std::string& stamp);
    void beginRecord();
    void pauseRecord();
    void resumeRecord();
    // Completes the raw file; it stays for saving.
    void endRecord();
    // Deletes the raw file, and its mix when the raw file was there.
    void giveUpToRecord();
    // The current recording was saved: its files now belong to the saved record, so giving up (at the next
    // recording's start) must leave them alone. Forgets the current file names; the recorder must be ended.
    void releaseRecordedFile();

    // The current platform recorder; null between recordings or when making one failed.
    const std::shared_ptr<media::AudioRecorder>& recorder() const { return recorder_; }
    // Seconds recorded so far (0 without a recorder).
    double currentTime() const;
    const std::string& recordedFile() const { return recordedFile_; }
    const std::string& pcmFileName() const { return pcmFileName_; }
    bool recording() const { return recording_; }
    bool isContinueRecord() const { return isContinueRecord_; }
    void setIsContinueRecord(bool v) { isContinueRecord_ = v; }

    // Bytes of the file, or -1 when it does not exist (or is larger than an int holds).
    static int getFileSize(const std::string& path);

    // Starts the MP3 conversion of a saved record on a new thread and returns at once. The source is the
    // mix "<pcm_fileName>bg" when the background-music manager holds a chosen music (bgMusicID ≥ 1) and the
    // mix exists, else the raw recording. Nothing happens when the source is missing. A record already
    // converting is not started twice.
    void beginToConvertMp3(const std::shared_ptr<CDRecord>& record);
    // At launch: a saved record whose MP3 was never completed (the app was stopped during its conversion)
    // is converted again from its raw file, or from its mix when the cut conversion was reading the mix
    // (the aside file "<audio_path>.converting-mix" tells; "<audio_path>.converting" for the raw file).
    // What the cut conversion left aside is removed first. Records without their raw file are left alone.
    // Answers the number of conversions started.
    int resumeUnfinishedConversions();
    // At launch, before any recording starts: the raw recordings and mixes that no record names (a
    // recording the app ended with unsaved, on the confirm screen) are removed, so they do not fill the
    // folder for good. Only the recorder's own names count ("<STAMP>", "<STAMP>bg"); a saved recording's
    // files (its raw file and mix while it converts, its MP3) and anything else stay, and nothing is
    // removed when the records cannot be read. Answers the number of files removed.
    int removeUnsavedRecordings();
    // Conversions started and not yet ended (main thread).
    int conversionsRunning() const { return conversionsRunning_; }
    // Stops the record's running conversion (a deleted recording): nothing is reported for it any more, its
    // thread stops at its next block and leaves no MP3 behind (neither the partial file nor, when the
    // encoder had just finished, the completed one). Answers whether a conversion was running.
    bool cancelConvertMp3(const std::shared_ptr<CDRecord>& record);
    // Conversion threads still alive, cancelled ones included (any thread; tests wait on it).
    static int conversionThreadsAlive();
    // Tests: called on a converting thread once its encoding has ended, just before it hands its end to the
    // main thread (a test parks the thread there to cancel at that moment). Empty: nothing is called.
    static void setConversionEndHookForTesting(std::function<void()> hook);

    // The platform recorder's interruption: posts "recordBeginInterruption" {"currentTime": seconds}.
    void audioRecorderBeginInterruption(media::AudioRecorder& recorder) override;
    // The platform recorder could not write (a full disk): posts "recordWriteFailedNotification"
    // {"currentTime": seconds kept}.
    void audioRecorderEncodeErrorDidOccur(media::AudioRecorder& recorder, const core::Error& error) override;

    // The conversion itself (any thread): the stereo samples of `source` after its 4096-byte header become a
    // complete MP3 (constant bit rate, ID3v2 artist "Mowlo", exact length in its Info frame) at
    // `destination`, written aside and renamed into place only when whole and closed; on failure nothing is
    // left at the destination. `progress` hears consumed bytes ÷ size once per 32 KB read. Once `cancelled`
    // (when given) is set, the encoding stops at the next block with an error, as a failure does.
    static core::Status encodeRecording(const std::string& source, const std::string& destination,
                                        int sampleRate, const std::function<void(float)>& progress,
                                        const std::atomic<bool>* cancelled = nullptr);
    // The source a conversion would read for the record (see beginToConvertMp3); empty without a name.
    static std::string conversionSourceFor(const std::string& pcmFileName);

private:
    struct Conversion;
    void startConversion(const std::shared_ptr<CDRecord>& record, const std::string& source);
    void convertMp3Finish(const std::shared_ptr<CDRecord>& record);
    void convertMp3Failed(const std::shared_ptr<CDRecord>& record);

    float sampleRate_ = 11025.0f;
    int quality_ = 32;
    unsigned pcmBitDepth_ = 16;
    std::shared_ptr<media::AudioRecorder> recorder_;
    std::string recordedFile_;
    std::string pcmFileName_;
    bool recording_ = false;
    bool isContinueRecord_ = false;
    std::optional<core::TimePoint> createDate_;
    int conversionsRunning_ = 0;
};
