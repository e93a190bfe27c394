#include "app/recording/MWStoryRecorder.h"

#include <cstdio>
#include <limits>
#include <regex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSession.h"
#include "platform/media/Mp3Encoder.h"
#include "platform/ui/Alert.h"

namespace {

core::SharedSlot<MWStoryRecorder>& storyRecorderSlot() {
    static auto* slot = new core::SharedSlot<MWStoryRecorder>();
    return *slot;
}

// Records whose conversion runs, by a token the converting thread carries instead of the record (records
// live on the main thread only), with the flag that stops that thread. Main thread only.
struct RecorderRunningConversion {
    std::shared_ptr<CDRecord> record;
    std::shared_ptr<std::atomic<bool>> cancelled;
};
std::unordered_map<uint64_t, RecorderRunningConversion>& runningRecords() {
    static auto* m = new std::unordered_map<uint64_t, RecorderRunningConversion>;
    return *m;
}

std::atomic<int>& recorderThreadsAlive() {
    static std::atomic<int> alive{0};
    return alive;
}

// Tests' hook at the end of a converting thread (see setConversionEndHookForTesting).
struct ConversionEndHook {
    std::mutex mutex;
    std::function<void()> hook;
};
ConversionEndHook& conversionEndHook() {
    static auto* hook = new ConversionEndHook;
    return *hook;
}

uint64_t nextToken() {
    static uint64_t token = 0;
    return ++token;
}

constexpr size_t kReadFrames = 8192; // 32,768 bytes of stereo 16-bit frames
constexpr size_t kFrameBytes = 4;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool isMixSource(const std::string& source) {
    return source.size() >= 2 && source.compare(source.size() - 2, 2, "bg") == 0;
}

// Raw names are local times ("yyyyMMddHHmmssSSS[-n]"), so only a mix ends in "bg".
std::string temporarySuffix(const std::string& source) {
    return isMixSource(source) ? ".converting-mix" : ".converting";
}

} // namespace

core::Status MWStoryRecorder::encodeRecording(const std::string& source, const std::string& destination,
                                              int sampleRate, const std::function<void(float)>& progress,
                                              const std::atomic<bool>* cancelled) {
    const int size = getFileSize(source);
    if (size < 0) return core::Error{"MWStoryRecorder", 1, "missing source"};
    File in(std::fopen(source.c_str(), "rb"));
    if (!in || std::fseek(in.get(), MWStoryRecorder::kPcmHeaderBytes, SEEK_SET) != 0) {
        return core::Error{"MWStoryRecorder", 2, "cannot read the recording"};
    }
    media::Mp3EncoderSettings settings;
    settings.inSampleRate = sampleRate;
    settings.channels = MWStoryRecorder::kChannels;
    settings.writeId3 = true;
    settings.tags.artist = MWStoryRecorder::kMp3Artist;
    auto encoder = media::Mp3Encoder::create(settings);
    if (!encoder) return encoder.error();

    // The aside name tells which source was read (see resumeUnfinishedConversions).
    const std::string temporary = destination + temporarySuffix(source);
    File out(core::files::openFile(temporary, "wb"));
    if (!out) return core::Error{"MWStoryRecorder", 3, "cannot create the MP3"};
    auto fail = [&](core::Error error) -> core::Status {
        out.reset();
        core::files::remove(temporary);
        return error;
    };

    std::vector<int16_t> samples(kReadFrames * MWStoryRecorder::kChannels);
    std::vector<uint8_t> mp3;
    uint64_t itemsRead = 0;
    size_t bytesWritten = 0;
    size_t firstFrameAt = std::numeric_limits<size_t>::max();
    for (;;) {
        if (cancelled && cancelled->load()) return fail(core::Error{"MWStoryRecorder", 6, "cancelled"});
        const size_t n = std::fread(samples.data(), kFrameBytes, kReadFrames, in.get());
        if (n < kReadFrames && std::ferror(in.get())) {
            return fail(core::Error{"MWStoryRecorder", 4, "read error"});
        }
        itemsRead += n;
        progress(float(double(MWStoryRecorder::kPcmHeaderBytes + kFrameBytes * itemsRead) / double(size)));
        mp3.clear();
        auto status = n > 0 ? (*encoder)->encode(samples.data(), n, mp3) : (*encoder)->flush(mp3);
        if (!status) return fail(status.error());
        if (firstFrameAt == std::numeric_limits<size_t>::max() && !mp3.empty()) {
            firstFrameAt = bytesWritten + media::id3v2TagSize(mp3.data(), mp3.size());
        }
        if (!core::files::writeFile(out.get(), mp3.data(), mp3.size())) {
            return fail(core::Error{"MWStoryRecorder", 5, "write error"});
        }
        bytesWritten += mp3.size();
        if (n == 0) break;
    }
    // The Info frame with the final counts, so that players know the exact length.
    const auto info = (*encoder)->infoTagFrame();
    if (!info.empty() && firstFrameAt + info.size() <= bytesWritten) {
        if (std::fseek(out.get(), long(firstFrameAt), SEEK_SET) != 0 ||
            !core::files::writeFile(out.get(), info.data(), info.size())) {
            return fail(core::Error{"MWStoryRecorder", 5, "write error"});
        }
    }
    if (!core::files::flushFile(out.get())) return fail(core::Error{"MWStoryRecorder", 5, "write error"});
    if (std::fclose(out.release()) != 0) {
        core::files::remove(temporary);
        return core::Error{"MWStoryRecorder", 5, "close error"};
    }
    if (!core::files::rename(temporary, destination)) {
        core::files::remove(temporary);
        return core::Error{"MWStoryRecorder", 6, "cannot move the MP3 into place"};
    }
    return {};
}

std::shared_ptr<MWStoryRecorder> MWStoryRecorder::sharedInstance() {
    return storyRecorderSlot().get();
}

void MWStoryRecorder::destroyInstanceForTesting() {
    storyRecorderSlot().reset();
}

MWStoryRecorder::MWStoryRecorder() {
    createRecordsFolder();
}

MWStoryRecorder::~MWStoryRecorder() {
    if (recorder_) recorder_->setDelegate({});
}

std::string MWStoryRecorder::recordsPath() {
    return MWUtilityClass::fileWithPath("recorders");
}

void MWStoryRecorder::createRecordsFolder() {
    const std::string folder = recordsPath();
    if (!core::files::isDirectory(folder)) core::files::createFolders(folder);
}

bool MWStoryRecorder::canRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto answer = std::make_shared<bool>(true);
    media::AudioSession::sharedInstance()->requestRecordPermission([answer](bool granted) {
        *answer = granted;
        if (!granted) {
            const bool noDevice = !media::AudioSession::sharedInstance()->hasInputDevice();
            auto show = [noDevice] {
                auto alert = std::make_shared<ui::AlertView>(
                    "", noDevice ? kNoMicrophoneMessage : kMicrophoneRefusedMessage,
                    std::weak_ptr<ui::AlertViewDelegate>{}, "关闭");
                alert->show();
            };
            if (core::isMainThread()) {
                show();
            } else {
                core::RunLoop::main()->post(show);
            }
        }
    });
    return *answer;
}

std::string MWStoryRecorder::newRecordFileName() const {
    const std::string base = core::formatDate(core::Clock::current(), "yyyyMMddHHmmssSSS");
    const std::string folder = recordsPath();
    std::string name = base;
    for (int n = 1;
         core::files::exists(folder + "/" + name) || core::files::exists(folder + "/" + name + "bg"); ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

std::string MWStoryRecorder::mp3FileName(const std::string& name, core::TimePoint savedAt) {
    return name + core::formatDate(savedAt, kMp3StampPattern) + ".mp3";
}

void MWStoryRecorder::initRecorder(const std::string& stamp) {
    STORYAPP_DCHECK_MAIN_THREAD();
    createRecordsFolder();
    createDate_.reset();
    if (!canRecord()) {
        isContinueRecord_ = true;
        return;
    }
    auto session = media::AudioSession::sharedInstance();
    (void)session->setCategory(media::kCategoryPlayAndRecord);
    (void)session->setActive(true);
    if (recorder_) recorder_->setDelegate({});
    recorder_.reset();
    if (!core::files::isSafeName(stamp)) {
        // Never a path outside the folder; nor a stale name that giving up would delete.
        recordedFile_.clear();
        pcmFileName_.clear();
        return;
    }
    recordedFile_ = recordsPath() + "/" + stamp;
    pcmFileName_ = stamp;
    media::RecorderSettings settings;
    settings.sampleRate = int(sampleRate_);
    settings.channels = kChannels;
    settings.headerBytes = kPcmHeaderBytes;
    auto made = media::AudioRecorder::create(recordedFile_, settings);
    if (!made) {
        core::Log::write(core::LogLevel::Warning, "recorder",
                         "cannot make a recorder: " + made.error().message);
        return;
    }
    recorder_ = made.value();
    recorder_->setDelegate(weak_from_this());
}

void MWStoryRecorder::beginRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    recording_ = true;
    if (!recorder_) return;
    recorder_->prepareToRecord();
    recorder_->setMeteringEnabled(true);
    recorder_->record();
}

void MWStoryRecorder::pauseRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    recording_ = false;
    if (recorder_) recorder_->pause();
}

void MWStoryRecorder::resumeRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    recording_ = true;
    if (recorder_) recorder_->record();
}

void MWStoryRecorder::endRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    recording_ = false;
    if (!recorder_) return;
    recorder_->stop();
    recorder_->setDelegate({});
    recorder_.reset();
}

void MWStoryRecorder::giveUpToRecord() {
    STORYAPP_DCHECK_MAIN_THREAD();
    recording_ = false;
    if (recorder_) {
        recorder_->deleteRecording();
        recorder_->setDelegate({});
        recorder_.reset();
    }
    if (!recordedFile_.empty() && core::files::exists(recordedFile_)) {
        if (core::files::remove(recordedFile_) && core::files::exists(recordedFile_ + "bg")) {
            core::files::remove(recordedFile_ + "bg");
        }
    }
}

void MWStoryRecorder::releaseRecordedFile() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (recorder_) return;
    recordedFile_.clear();
    pcmFileName_.clear();
}

double MWStoryRecorder::currentTime() const {
    return recorder_ ? recorder_->currentTime() : 0.0;
}

int MWStoryRecorder::getFileSize(const std::string& path) {
    const auto size = core::files::fileSize(path);
    if (!size || *size > uint64_t(std::numeric_limits<int>::max())) return -1;
    return int(*size);
}

std::string MWStoryRecorder::conversionSourceFor(const std::string& pcmFileName) {
    if (pcmFileName.empty() || !core::files::isSafeName(pcmFileName)) return {};
    const std::string raw = recordsPath() + "/" + pcmFileName;
    auto manager = MWRecordBgMusicManager::instanceIfExists();
    if (manager && manager->bgMusicID() >= 1 && core::files::exists(raw + "bg")) {
        return raw + "bg";
    }
    return raw;
}

void MWStoryRecorder::beginToConvertMp3(const std::shared_ptr<CDRecord>& record) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!record || record->isConvertingMp3()) return;
    startConversion(record, conversionSourceFor(record->pcm_fileName().value_or("")));
}

int MWStoryRecorder::resumeUnfinishedConversions() {
    STORYAPP_DCHECK_MAIN_THREAD();
    int started = 0;
    for (const auto& record : CDRecord::getOrderedByCreateTime()) {
        if (record->hasConvertMp3().value_or(false) || record->isConvertingMp3()) continue;
        const std::string pcm = record->pcm_fileName().value_or("");
        const std::string destination = record->audio_path().value_or("");
        if (pcm.empty() || !core::files::isSafeName(pcm) || destination.empty()) continue;
        const std::string raw = recordsPath() + "/" + pcm;
        // What a cut conversion left aside says whether it read the mix; a complete MP3 at the destination
        // is not trusted either (the record never said so), the encoding is done again from the start.
        const bool readMix = core::files::exists(destination + ".converting-mix");
        core::files::remove(destination + ".converting-mix");
        core::files::remove(destination + ".converting");
        std::string source = readMix && getFileSize(raw + "bg") >= 0 ? raw + "bg" : raw;
        if (getFileSize(source) < 0) {
            // The raw file goes only once the record has said converted, and the MP3 takes its place only
            // whole: an MP3 there without its source is a conversion whose record lost its word with the
            // store's log (a kill before the log reached the file). It says so again.
            if (getFileSize(destination) > 0) {
                LOG_INFO("recorder", "a converted recording whose record lost its converted state");
                record->setHasConvertMp3(true);
                if (auto saved = CDRecord::saveCurrentContext(); !saved) {
                    LOG_WARN("recorder", "cannot save the converted recording: " << saved.error().message);
                    record->setHasConvertMp3(false);
                }
            }
            continue; // otherwise only a server copy or nothing: nothing to convert here
        }
        LOG_INFO("recorder", "converting a recording cut before its MP3 was complete");
        startConversion(record, source);
        if (record->isConvertingMp3()) ++started;
    }
    return started;
}

int MWStoryRecorder::removeUnsavedRecordings() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto records = CDRecord::findAllWithError();
    if (!records) {
        LOG_WARN("recorder", "the records cannot be read: no recording is taken for unsaved");
        return 0;
    }
    std::set<std::string> named;
    for (const auto& record : records.value()) {
        if (auto pcm = record->pcm_fileName()) named.insert(*pcm);
    }
    if (!pcmFileName_.empty()) named.insert(pcmFileName_); // the recording on hand is not left over
    // Only the recorder's own names ("yyyyMMddHHmmssSSS", "-n" for a clash, "bg" for the mix); the MP3s
    // and whatever else the folder holds are never touched here.
    static const std::regex raw(R"((\d{17}(?:-\d+)?)(bg)?)");
    const std::string folder = recordsPath();
    int removed = 0;
    for (const auto& name : core::files::list(folder)) {
        std::smatch m;
        if (!std::regex_match(name, m, raw) || named.count(m[1].str())) continue;
        const std::string path = folder + "/" + name;
        if (!core::files::isRegularFile(path)) continue;
        if (core::files::remove(path)) {
            ++removed;
        } else {
            LOG_WARN("recorder", "cannot remove the unsaved recording " << name);
        }
    }
    if (removed) LOG_INFO("recorder", "removed " << removed << " file(s) of recordings never saved");
    return removed;
}

void MWStoryRecorder::startConversion(const std::shared_ptr<CDRecord>& record, const std::string& source) {
    const std::string destination = record->audio_path().value_or("");
    if (source.empty() || destination.empty() || getFileSize(source) < 0) {
        return; // nothing to convert: the record stays unconverted and can be tried again
    }
    const uint64_t token = nextToken();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    runningRecords()[token] = RecorderRunningConversion{record, cancelled};
    record->setIsConvertingMp3(true);
    ++conversionsRunning_;
    std::weak_ptr<MWStoryRecorder> weak = weak_from_this();
    const int rate = int(sampleRate_);
    ++recorderThreadsAlive();
    std::thread([weak, token, source, destination, rate, cancelled] {
        auto main = core::RunLoop::main();
        // Progress moves in 32 KB steps; only the latest value matters to the pages.
        auto progress = [main, token](float value) {
            main->post([token, value] {
                auto it = runningRecords().find(token);
                if (it == runningRecords().end()) return;
                auto record = it->second.record;
                record->setPcmConvertToMp3Progress(value);
                core::NotificationCenter::defaultCenter().post(kMWRecordConvertProgressNotification, record);
            });
        };
        const auto status = encodeRecording(source, destination, rate, progress, cancelled.get());
        if (cancelled->load()) {
            // The recording was deleted while the encoder finished: its MP3 must not outlive it.
            core::files::remove(destination);
        } else if (!status) {
            core::Log::write(core::LogLevel::Warning, "recorder",
                             "conversion failed: " + status.error().message);
        }
        std::function<void()> hook;
        {
            std::lock_guard lock(conversionEndHook().mutex);
            hook = conversionEndHook().hook;
        }
        if (hook) hook();
        const bool ok = bool(status);
        main->post([weak, token, ok, destination] {
            auto it = runningRecords().find(token);
            if (it == runningRecords().end()) {
                // Cancelled after the check above (the main thread cancels, so here the answer is final):
                // the MP3 of a deleted recording must not stay either.
                core::files::remove(destination);
                return;
            }
            auto record = it->second.record;
            runningRecords().erase(it);
            record->setIsConvertingMp3(false);
            auto self = weak.lock();
            if (!self) return;
            --self->conversionsRunning_;
            if (ok) {
                self->convertMp3Finish(record);
            } else {
                self->convertMp3Failed(record);
            }
        });
        --recorderThreadsAlive();
    }).detach();
}

bool MWStoryRecorder::cancelConvertMp3(const std::shared_ptr<CDRecord>& record) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!record) return false;
    auto& running = runningRecords();
    for (auto it = running.begin(); it != running.end(); ++it) {
        if (it->second.record->objectID() != record->objectID()) continue;
        it->second.cancelled->store(true);
        running.erase(it);
        record->setIsConvertingMp3(false);
        --conversionsRunning_;
        return true;
    }
    return false;
}

int MWStoryRecorder::conversionThreadsAlive() {
    return recorderThreadsAlive().load();
}

void MWStoryRecorder::setConversionEndHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(conversionEndHook().mutex);
    conversionEndHook().hook = std::move(hook);
}

void MWStoryRecorder::convertMp3Finish(const std::shared_ptr<CDRecord>& record) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto current = CDRecord::getCurrentThreadRecordWithID(record->objectID());
    const auto pcm = record->pcm_fileName();
    if (!current || !pcm) return; // deleted meanwhile: its files stay, nobody is told
    // The record first: until it says converted, the raw files are the recording's only source.
    record->setHasConvertMp3(true);
    if (auto saved = CDRecord::saveCurrentContext(); !saved) {
        core::Log::write(core::LogLevel::Warning, "recorder",
                         "cannot save the converted recording: " + saved.error().message);
        record->setHasConvertMp3(false);
        convertMp3Failed(record);
        return;
    }
    const std::string raw = recordsPath() + "/" + *pcm;
    if (core::files::remove(raw) && core::files::exists(raw + "bg")) {
        core::files::remove(raw + "bg");
    }
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(kCellUpdateNotification, record);
    center.post(kMWRecordDecodeFinishNotification, nullptr, nullptr, record);
}

void MWStoryRecorder::convertMp3Failed(const std::shared_ptr<CDRecord>& record) {
    STORYAPP_DCHECK_MAIN_THREAD();
    record->setPcmConvertToMp3Progress(0);
    core::NotificationCenter::defaultCenter().post(kMWRecordConvertFailedNotification, record);
}

void MWStoryRecorder::audioRecorderBeginInterruption(media::AudioRecorder& recorder) {
    core::NotificationCenter::defaultCenter().post(kRecordBeginInterruptionNotification, nullptr,
                                                   core::Json{{"currentTime", recorder.currentTime()}});
}

void MWStoryRecorder::audioRecorderEncodeErrorDidOccur(media::AudioRecorder& recorder,
                                                       const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (recorder_.get() != &recorder) return; // a recorder already ended
    core::Log::write(core::LogLevel::Warning, "recorder", "the recording stopped: " + error.message);
    recording_ = false;
    core::NotificationCenter::defaultCenter().post(kRecordWriteFailedNotification, nullptr,
                                                   core::Json{{"currentTime", recorder.currentTime()}});
}
