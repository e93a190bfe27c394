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
#include "platform/core/SharedSlot.h"
#include "platform/core/Thread.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioFile.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Mp3Encoder.h"
#include "platform/media/StreamResampler.h"

namespace {

// Stopped when it leaves the slot: its mixing and its music end with it.
core::SharedSlot<MWRecordBgMusicManager>& bgMusicManagerSlot() {
    static auto* slot = new core::SharedSlot<MWRecordBgMusicManager>(
        {.retire = [](const std::shared_ptr<MWRecordBgMusicManager>& gone) { gone->stop(); }});
    return *slot;
}

// Tests' hook at the start of a mix (see setMixStartHookForTesting).
struct MixStartHook {
    std::mutex mutex;
    std::function<void()> hook;
};
MixStartHook& mixStartHook() {
    static auto* hook = new MixStartHook;
    return *hook;
}

constexpr int kMusicRate = 11025;
constexpr uint32_t kHeaderBytes = MWStoryRecorder::kPcmHeaderBytes;

// The mix of one sample pair (see MWRecordBgMusicManager::mix), written without branches so that the
// mixer's block loop compiles to vector code. Samples of one sign: a + b less their scaled product, which
// stays within range; samples of opposite signs: the product formula on the offset samples (taken in 32
// unsigned bits, where no pair of samples can overflow it). Both results then saturate at ±32767.
inline int16_t mixSamples(int16_t a16, int16_t b16) {
    const int32_t a = a16;
    const int32_t b = b16;
    const int32_t signA = (a > 0) - (a < 0);
    const int32_t signB = (b > 0) - (b < 0);
    const int32_t same = a + b - signA * ((a * b) >> 15);
    const auto p = uint32_t(a + 32768);
    const auto q = uint32_t(b + 32768);
    const auto apart = int32_t(2 * (p + q) - ((p * q) >> 15) - 98304u);
    int32_t m = signA == signB ? same : apart;
    m = m > 32767 ? 32767 : m;
    m = m < -32767 ? -32767 : m;
    return int16_t(m);
}

} // namespace

std::shared_ptr<MWRecordBgMusicManager> MWRecordBgMusicManager::shareInstance() {
    return bgMusicManagerSlot().get();
}

std::shared_ptr<MWRecordBgMusicManager> MWRecordBgMusicManager::instanceIfExists() {
    return bgMusicManagerSlot().peek();
}

void MWRecordBgMusicManager::destroyInstance() {
    bgMusicManagerSlot().reset();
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

int16_t MWRecordBgMusicManager::mix(int16_t a, int16_t b) {
    return mixSamples(a, b);
}

void MWRecordBgMusicManager::tellListener(std::function<void(MWRecordConvertDelegate&)> message) {
    // The listener of this moment, reached on the main thread (and only locked there, so that it is never
    // released on the mixer's thread); a listener that let go of the mix hears no more of it, also of what
    // was queued before it let go (it is no longer the manager's listener when the message arrives). Queued
    // even from the main thread, so that every message keeps its place after the queued compositionStart.
    core::RunLoop::main()->post(
        [manager = weak_from_this(), listener = convertAndPlayDelegate(), message = std::move(message)] {
            auto self = manager.lock();
            auto l = listener.lock();
            if (!self || !l || self->convertAndPlayDelegate().lock() != l) return;
            message(*l);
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

namespace {

// How a music file is decoded: mpg123 averages the channels itself, and a music at twice or four times the
// mix rate (22.05 or 44.1 kHz) is decoded straight at the mix rate from its lower frequency bands, so that
// neither a second channel nor a resampler is paid for. The rate is read from the first frame, past an ID3v2
// tag; other rates are decoded at their own rate and resampled.
media::Mp3DecoderOptions musicDecoding(std::FILE* in, const std::vector<uint8_t>& head, size_t headBytes) {
    media::Mp3DecoderOptions options;
    options.monoMix = true;
    if (!media::Mp3Decoder::canDownSample()) return options;
    int rate = 0;
    const size_t tag = media::id3v2TagSize(head.data(), headBytes);
    if (tag == 0) {
        rate = media::Mp3Decoder::probeSampleRate(head.data(), headBytes);
    } else if (tag < uint64_t(std::numeric_limits<long>::max()) && std::fseek(in, long(tag), SEEK_SET) == 0) {
        std::vector<uint8_t> afterTag(head.size());
        const size_t got = std::fread(afterTag.data(), 1, afterTag.size(), in);
        rate = media::Mp3Decoder::probeSampleRate(afterTag.data(), got);
    }
    // Back to where the caller's reading goes on.
    if (std::fseek(in, long(headBytes), SEEK_SET) != 0) return options;
    for (int down = 1; down <= 2; ++down) {
        if (rate == kMusicRate << down) options.downSample = down;
    }
    return options;
}

} // namespace

bool MWRecordBgMusicManager::mp3ToPcm(const std::string& path) {
    if (path.empty()) return false;
    std::FILE* in = std::fopen((path + ".mp3").c_str(), "rb");
    if (!in) return false;
    std::vector<uint8_t> bytes(16384);
    size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
    auto decoder = media::Mp3Decoder::create(musicDecoding(in, bytes, n));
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
    std::vector<int16_t> decoded, mono, resampled, stereo;
    bool ok = true;
    auto writeMono = [&](const int16_t* samples, size_t count) {
        stereo.resize(count * 2);
        for (size_t i = 0; i < count; ++i)
            stereo[2 * i] = stereo[2 * i + 1] = samples[i];
        if (count > 0 && !writer.append(stereo.data(), count)) ok = false;
    };
    for (; n > 0; n = std::fread(bytes.data(), 1, bytes.size(), in)) {
        decoded.clear();
        if (!(*decoder)->decode(bytes.data(), n, decoded)) break;
        const int channels = (*decoder)->channels();
        if (decoded.empty() || channels <= 0) continue;
        // The music is taken in mono (channels averaged), then copied to both channels of the file.
        const size_t frames = decoded.size() / size_t(channels);
        const int16_t* monoSamples = decoded.data();
        if (channels > 1) {
            mono.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                int32_t sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += decoded[f * size_t(channels) + size_t(c)];
                mono[f] = int16_t(sum / channels);
            }
            monoSamples = mono.data();
        }
        if ((*decoder)->sampleRate() == kMusicRate && !resampler) {
            writeMono(monoSamples, frames);
        } else {
            if (!resampler)
                resampler = std::make_unique<media::StreamResampler>((*decoder)->sampleRate(), kMusicRate, 1);
            resampled.clear();
            if (!resampler->process(monoSamples, frames, resampled)) {
                ok = false;
                break;
            }
            writeMono(resampled.data(), resampled.size());
        }
        if (!ok) break;
    }
    std::fclose(in);
    if (ok && resampler) {
        resampled.clear();
        if (resampler->finish(resampled)) writeMono(resampled.data(), resampled.size());
    }
    const bool finished = bool(writer.finish());
    if (!ok || !finished || writer.framesWritten() == 0 ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        core::files::remove(temporary);
        return false;
    }
    return true;
}

void MWRecordBgMusicManager::setMixStartHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(mixStartHook().mutex);
    mixStartHook().hook = std::move(hook);
}

long MWRecordBgMusicManager::StartmixAudio(float sampleRate, const std::string& sourceName,
                                           const std::string& backgroundName, const std::string& targetName) {
    if (sourceName.empty() || backgroundName.empty() || targetName.empty()) return 0;
    bConFinish_ = false;
    std::function<void()> hook;
    {
        std::lock_guard lock(mixStartHook().mutex);
        hook = mixStartHook().hook;
    }
    if (hook) hook();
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
    const size_t ch = size_t(channels);
    // Mixed blocks are gathered and written to the file in large pieces.
    constexpr size_t kGatherSamples = 32 * 1024;
    std::vector<int16_t> a, b;
    std::vector<int16_t> o(kGatherSamples + want * ch);
    size_t gathered = 0; // samples of `o` not yet written
    auto writeGathered = [&] {
        const bool written = bool(writer.append(o.data(), gathered / ch));
        gathered = 0;
        return written;
    };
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
        // Frames both inputs have are mixed; the rest of the block is the longer input alone.
        const size_t both = std::min(f1, f2) * ch;
        const size_t total = std::max(f1, f2) * ch;
        int16_t* block = o.data() + gathered;
        const int16_t* va = a.data();
        const int16_t* vb = b.data();
        for (size_t i = 0; i < both; ++i)
            block[i] = mixSamples(va[i], vb[i]);
        const int16_t* longer = f1 >= f2 ? va : vb;
        std::copy(longer + both, longer + total, block + both);
        gathered += total;
        send(std::string_view(reinterpret_cast<const char*>(block), total * sizeof(int16_t)));
        if (gathered >= kGatherSamples && !writeGathered()) return fail(kStatusFileError);
    }
    if (gathered > 0 && !writeGathered()) return fail(kStatusFileError);
    if (!writer.finish() || std::rename(temporary.c_str(), targetPath.c_str()) != 0) {
        core::files::remove(temporary);
        return kStatusFileError;
    }
    return 0;
}
