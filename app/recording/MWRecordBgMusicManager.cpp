#include "app/recording/MWRecordBgMusicManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/recording/MWPcmBlockReader.h"
#include "app/recording/MWRecordBgMusicAction.h"
#include "app/recording/MWStoryRecorder.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioFile.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/StreamResampler.h"

namespace {

std::shared_ptr<MWRecordBgMusicManager>& managerInstance() {
    static auto* p = new std::shared_ptr<MWRecordBgMusicManager>;
    return *p;
}
std::mutex& managerMutex() {
    static auto* m = new std::mutex;
    return *m;
}

constexpr int kMusicRate = 11025;
constexpr uint32_t kHeaderBytes = MWStoryRecorder::kPcmHeaderBytes;

} // namespace

std::shared_ptr<MWRecordBgMusicManager> MWRecordBgMusicManager::shareInstance() {
    std::lock_guard lock(managerMutex());
    if (!managerInstance()) managerInstance() = std::make_shared<MWRecordBgMusicManager>();
    return managerInstance();
}

std::shared_ptr<MWRecordBgMusicManager> MWRecordBgMusicManager::instanceIfExists() {
    std::lock_guard lock(managerMutex());
    return managerInstance();
}

void MWRecordBgMusicManager::destroyInstance() {
    std::shared_ptr<MWRecordBgMusicManager> gone;
    {
        std::lock_guard lock(managerMutex());
        gone = std::move(managerInstance());
        managerInstance().reset();
    }
    if (gone) gone->stop();
}

MWRecordBgMusicManager::MWRecordBgMusicManager() = default;

MWRecordBgMusicManager::~MWRecordBgMusicManager() {
    dropListAction();
}

// ---- List side ----

std::string MWRecordBgMusicManager::bgMusicFolder() {
    return MWUtilityClass::fileWithPath("bgmusic");
}

std::string MWRecordBgMusicManager::musicsPlistPath() {
    return bgMusicFolder() + "/musics.plist";
}

void MWRecordBgMusicManager::dropListAction() {
    if (listAction_) {
        listAction_->setActionDelegate({});
        listAction_->cancel();
        listAction_.reset();
    }
}

void MWRecordBgMusicManager::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    dropListAction();
    listAction_ = std::make_shared<MWRecordBgMusicAction>();
    listAction_->setActionDelegate(weak_from_this());
    listAction_->start();
}

void MWRecordBgMusicManager::stop() {
    STORYAPP_DCHECK_MAIN_THREAD();
    dropListAction();
}

void MWRecordBgMusicManager::onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData&) {}
void MWRecordBgMusicManager::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error&) {}

bool MWRecordBgMusicManager::startDownLoadMusic(int number) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string plist = musicsPlistPath();
    if (!core::files::exists(plist)) return false;
    const auto list = core::PropertyList::read(plist);
    const core::Json* entry =
        list ? MWDictionaryActionData::dictionaryForKey(*list, std::to_string(number)) : nullptr;
    const auto name = entry ? MWDictionaryActionData::stringForKey(*entry, "name") : std::nullopt;
    if (!entry || !name || !core::files::isSafeName(*name)) {
        audioURL_.reset();
        return false;
    }
    audioURL_ = MWDictionaryActionData::stringForKey(*entry, "audiourl");
    playMusicPath_ = bgMusicFolder() + "/" + *name;
    return core::files::exists(*playMusicPath_);
}

// ---- Conversion side ----

MWAudioFormat MWRecordBgMusicManager::setDefaultAudioFormat(double sampleRate, int numChannels) {
    MWAudioFormat f;
    f.sampleRate = sampleRate;
    f.channels = numChannels;
    f.bitsPerChannel = 16;
    f.framesPerPacket = 1;
    f.bytesPerFrame = 2 * numChannels;
    f.bytesPerPacket = f.bytesPerFrame;
    return f;
}

int MWRecordBgMusicManager::getFileSize(const std::string& path) {
    return MWStoryRecorder::getFileSize(path);
}

int16_t MWRecordBgMusicManager::mix(int16_t a16, int16_t b16) {
    const int32_t a = a16;
    const int32_t b = b16;
    auto sign = [](int32_t x) { return (x > 0) - (x < 0); };
    int32_t m;
    if (sign(a) == sign(b)) {
        m = a + b - sign(a) * ((a * b) >> 15);
        if (m >= 32768 || m <= -32768) m = sign(a) * 32767;
    } else {
        const int32_t p = a + 32768;
        const int32_t q = b + 32768;
        // Taken in 64 bits: no pair of samples can overflow the product.
        m = int32_t(2 * int64_t(p + q) - ((int64_t(p) * q) >> 15) - 65536 - 32768);
    }
    if (m >= 32768 || m <= -32768) m = sign(m) * 32767;
    return int16_t(m);
}

void MWRecordBgMusicManager::tellListener(std::function<void(MWRecordConvertDelegate&)> message) {
    // The listener of this moment, reached on the main thread (and only locked there, so that it is never
    // released on the mixer's thread); a listener that let go of the mix hears no more of it. Queued even
    // from the main thread, so that every message keeps its place after the queued compositionStart.
    core::RunLoop::main()->post([listener = convertAndPlayDelegate(), message = std::move(message)] {
        if (auto l = listener.lock()) message(*l);
    });
}

std::weak_ptr<MWRecordConvertDelegate> MWRecordBgMusicManager::convertAndPlayDelegate() const {
    std::lock_guard lock(delegateMutex_);
    return convertAndPlayDelegate_;
}

void MWRecordBgMusicManager::setConvertAndPlayDelegate(std::weak_ptr<MWRecordConvertDelegate> d) {
    std::lock_guard lock(delegateMutex_);
    convertAndPlayDelegate_ = std::move(d);
}

bool MWRecordBgMusicManager::mp3ToPcm(const std::string& path) {
    if (path.empty()) return false;
    std::FILE* in = std::fopen((path + ".mp3").c_str(), "rb");
    if (!in) return false;
    auto decoder = media::Mp3Decoder::create();
    if (!decoder) {
        std::fclose(in);
        return false;
    }
    const std::string temporary = path + ".decoding";
    media::WavWriter writer;
    if (!writer.open(temporary, kMusicRate, 2, kHeaderBytes)) {
        std::fclose(in);
        return false;
    }
    std::unique_ptr<media::StreamResampler> resampler;
    std::vector<uint8_t> bytes(16384);
    std::vector<int16_t> decoded, mono, resampled, stereo;
    bool ok = true;
    auto writeMono = [&](const std::vector<int16_t>& samples) {
        stereo.resize(samples.size() * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            stereo[2 * i] = stereo[2 * i + 1] = samples[i];
        if (!samples.empty() && !writer.append(stereo.data(), samples.size())) ok = false;
    };
    for (;;) {
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        if (n == 0) break;
        decoded.clear();
        if (!(*decoder)->decode(bytes.data(), n, decoded)) break;
        const int channels = (*decoder)->channels();
        if (decoded.empty() || channels <= 0) continue;
        if (!resampler)
            resampler = std::make_unique<media::StreamResampler>((*decoder)->sampleRate(), kMusicRate, 1);
        // The music is taken in mono (channels averaged), then copied to both channels of the file.
        const size_t frames = decoded.size() / size_t(channels);
        mono.resize(frames);
        for (size_t f = 0; f < frames; ++f) {
            int32_t sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += decoded[f * size_t(channels) + size_t(c)];
            mono[f] = int16_t(sum / channels);
        }
        resampled.clear();
        if (!resampler->process(mono.data(), frames, resampled)) {
            ok = false;
            break;
        }
        writeMono(resampled);
        if (!ok) break;
    }
    std::fclose(in);
    if (ok && resampler) {
        resampled.clear();
        if (resampler->finish(resampled)) writeMono(resampled);
    }
    const bool finished = bool(writer.finish());
    if (!ok || !finished || writer.framesWritten() == 0 ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        core::files::remove(temporary);
        return false;
    }
    return true;
}

long MWRecordBgMusicManager::StartmixAudio(float sampleRate, const std::string& sourceName,
                                           const std::string& backgroundName, const std::string& targetName) {
    if (sourceName.empty() || backgroundName.empty() || targetName.empty()) return 0;
    bConFinish_ = false;
    auto delegate = delegate_;
    core::RunLoop::main()->post([delegate] {
        if (auto d = delegate.lock()) d->compositionStart();
    });
    long status = kStatusFileError;
    // A name that is not one safe file name never becomes a path in the recordings folder.
    if (core::files::isSafeName(sourceName) && core::files::isSafeName(targetName + "bg")) {
        const std::string folder = MWStoryRecorder::recordsPath();
        const std::string target = folder + "/" + targetName + "bg";
        core::files::remove(target);
        status = mixFiles(sampleRate, folder + "/" + sourceName, backgroundName, target);
    }
    tellListener([](MWRecordConvertDelegate& l) { l.recordFinishConvert(); });
    core::RunLoop::main()->post([delegate, status] {
        if (auto d = delegate.lock()) {
            if (status == 0) {
                d->compositionSuccess();
            } else {
                d->compositionFailed();
            }
        }
    });
    bConFinish_ = true;
    return status;
}

long MWRecordBgMusicManager::mixFiles(float sampleRate, const std::string& sourcePath,
                                      const std::string& backgroundPath, const std::string& targetPath) {
    // Pieces are copied and queued only while someone listens (a mix made for saving alone has no one).
    auto send = [this](std::string_view bytes) {
        if (convertAndPlayDelegate().expired()) return;
        tellListener(
            [copy = std::string(bytes)](MWRecordConvertDelegate& l) { l.recordDidConvertData(copy); });
    };
    MWPcmBlockReader voice, music;
    if (!voice.open(sourcePath) || !music.open(backgroundPath)) return kStatusFileError;
    if (voice.fileChannels() > 2 || music.fileChannels() > 2 || voice.fileChannels() < 1 ||
        music.fileChannels() < 1) {
        return kStatusBadFormat;
    }
    const int rate =
        sampleRate > 0 ? int(sampleRate) : std::max(voice.fileSampleRate(), music.fileSampleRate());
    const int channels = std::max(voice.fileChannels(), music.fileChannels());
    voice.setClientFormat(rate, channels);
    music.setClientFormat(rate, channels);

    // The mix is written aside and appears under its name only when it is whole.
    const std::string temporary = targetPath + ".mixing";
    media::WavWriter writer;
    if (!writer.open(temporary, rate, channels, kHeaderBytes)) return kStatusFileError;
    auto fail = [&](long status) {
        (void)writer.finish();
        core::files::remove(temporary);
        return status;
    };
    send(media::wavHeader(rate, channels, 0, kHeaderBytes));

    // Both inputs are read in blocks of the same number of frames, a block of the output (256 two-channel
    // frames): a mono input copied to two channels fills as many bytes as a stereo one, and the buffers are
    // sized by that frame count times the output's channels.
    const size_t want = size_t(kBlockBytes / (2 * channels));
    std::vector<int16_t> a, b, o;
    for (;;) {
        const size_t f1 = voice.read(want, a);
        const size_t f2 = music.read(want, b);
        if (f1 == 0) break;
        if (f2 == 0) {
            // The music ended: it starts over with the next block; this block is the voice alone.
            if (!music.reopen()) return fail(kStatusFileError);
            if (music.fileChannels() > 2) return fail(kStatusBadFormat);
            music.setClientFormat(rate, channels);
        }
        const size_t n = std::max(f1, f2);
        const size_t m = std::min(f1, f2);
        const size_t ch = size_t(channels);
        o.resize(n * ch);
        for (size_t i = 0; i < n * ch; ++i) {
            if (i / ch < m) {
                o[i] = mix(a[i], b[i]);
            } else {
                o[i] = f1 >= f2 ? a[i] : b[i];
            }
        }
        const bool written = bool(writer.append(o.data(), n));
        send(std::string_view(reinterpret_cast<const char*>(o.data()), o.size() * sizeof(int16_t)));
        if (!written) return fail(kStatusFileError);
    }
    if (!writer.finish() || std::rename(temporary.c_str(), targetPath.c_str()) != 0) {
        core::files::remove(temporary);
        return kStatusFileError;
    }
    return 0;
}
