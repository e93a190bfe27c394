/*
 * Records audio into a file by pulling frames from an input source, with the clock deciding how
 * many are due. No thread or timer runs here: reading the time, updating the meters, pausing,
 * stopping or destroying the recorder first pulls and writes what has come due since the last such
 * call. Each record-to-pause stretch counts its own frames, and a total carries the earlier
 * stretches, so paused time adds nothing. The recorder's own state is used without a lock, so
 * calls on one recorder must not overlap; only the shared default source is guarded by a mutex.
 */
#include "platform/media/AudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "platform/core/RunLoop.h"
#include "platform/media/AudioConverter.h"
#include "platform/media/AudioSession.h"

namespace media {

namespace {

// Never destroyed: a recorder made or stopped while the process exits still reaches them.
std::mutex& defaultSourceMutex() {
    static auto& m = *new std::mutex;
    return m;
}
std::shared_ptr<AudioInputSource>& defaultSource() {
    static auto& source = *new std::shared_ptr<AudioInputSource>;
    return source;
}

} // namespace

void SilenceInputSource::read(int16_t* out, size_t frames, int, int channels) {
    std::fill(out, out + frames * size_t(channels), int16_t(0));
}

void ToneInputSource::read(int16_t* out, size_t frames, int sampleRate, int channels) {
    // The clamp keeps every rounded sample within ±32767, so the narrowing to int16_t cannot
    // overflow.
    const double a = std::clamp(amplitude_, 0.0, 1.0) * 32767.0;
    const double step = 2.0 * std::numbers::pi * frequency_ / sampleRate;
    for (size_t f = 0; f < frames; ++f) {
        const auto v = int16_t(std::lround(a * std::sin(phase_)));
        for (int c = 0; c < channels; ++c)
            out[f * size_t(channels) + size_t(c)] = v;
        // The phase outlives the call, so the next read goes on where this one ended, without a
        // click. Wrapping it at one full turn keeps it small however long the tone runs. At 1000
        // Hz and 8000 frames a second the step is an eighth of a turn.
        phase_ = std::fmod(phase_ + step, 2.0 * std::numbers::pi);
    }
}

core::Result<std::shared_ptr<WavInputSource>> WavInputSource::open(const std::string& path) {
    auto pcm = readWav(path);
    if (!pcm) return pcm.error();
    return std::shared_ptr<WavInputSource>(new WavInputSource(std::move(*pcm)));
}

void WavInputSource::read(int16_t* out, size_t frames, int sampleRate, int channels) {
    // The conversion is kept until another rate or channel count is asked for, and that restarts
    // the audio from its beginning. If converting fails, an empty buffer carrying the requested
    // format is kept, so later reads give silence instead of trying again.
    if (converted_.sampleRate != sampleRate || converted_.channels != channels) {
        auto converted = AudioConverter::convert(original_, sampleRate, channels);
        converted_ = converted ? std::move(*converted) : PcmBuffer{sampleRate, channels, {}};
        position_ = 0;
    }
    // Past the end the rest is silence; the audio does not loop. With 1000 frames converted and
    // position 900, a read of 160 copies 100 frames and zeroes 60, and the next read is all zeros.
    const size_t take = std::min(frames, converted_.frames() - std::min(position_, converted_.frames()));
    const size_t n = take * size_t(channels);
    std::copy_n(converted_.samples.begin() + std::ptrdiff_t(position_ * size_t(channels)), n, out);
    std::fill(out + n, out + frames * size_t(channels), int16_t(0));
    position_ += take;
}

void AudioRecorder::setDefaultInputSource(std::shared_ptr<AudioInputSource> source) {
    std::lock_guard<std::mutex> lock(defaultSourceMutex());
    defaultSource() = std::move(source);
}

std::shared_ptr<AudioInputSource> AudioRecorder::defaultInputSource() {
    std::lock_guard<std::mutex> lock(defaultSourceMutex());
    // Setting a null default therefore means silence, and callers always get a usable source.
    if (!defaultSource()) return std::make_shared<SilenceInputSource>();
    return defaultSource();
}

core::Result<std::shared_ptr<AudioRecorder>> AudioRecorder::create(const std::string& path,
                                                                   RecorderSettings settings,
                                                                   std::shared_ptr<AudioInputSource> source) {
    if (path.empty() || settings.sampleRate < 1000 || settings.sampleRate > 192000 || settings.channels < 1 ||
        settings.channels > 2) {
        return core::Error{kDomain, kErrorInvalidArgument, "bad recorder settings"};
    }
    if (!source) source = defaultInputSource();
    std::shared_ptr<AudioRecorder> recorder(new AudioRecorder(path, settings, std::move(source)));
    // The observer holds the recorder weakly. A strong pointer would keep it alive for as long as
    // it is registered, and the destructor that drops the registration would never run.
    std::weak_ptr<AudioRecorder> weak = recorder;
    recorder->interruptionToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kInterruptionNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->onInterruption(n.userInfo.value(kInterruptionTypeKey, 0) ==
                                     int(InterruptionState::Began));
            }
        });
    return recorder;
}

AudioRecorder::AudioRecorder(std::string path, RecorderSettings settings,
                             std::shared_ptr<AudioInputSource> source)
    : path_(std::move(path)), settings_(settings), source_(std::move(source)),
      levels_(size_t(settings.channels)) {}

AudioRecorder::~AudioRecorder() {
    interruptionToken_.reset();
    if (writer_.isOpen()) {
        // If this last write fails, writeFailed() has already stopped the source and cleared
        // recording_, so the source is not stopped twice. Its posted message reaches nobody, as
        // the weak pointer can no longer be locked.
        catchUp();
        (void)writer_.finish();
    }
    if (recording_) source_->stop();
}

bool AudioRecorder::prepareToRecord() {
    if (stopped_) return false;
    // Resuming after a pause comes through here too and goes on with the file already open.
    if (prepared_) return true;
    if (!writer_.open(path_, settings_.sampleRate, settings_.channels, settings_.headerBytes)) return false;
    prepared_ = true;
    return true;
}

bool AudioRecorder::record() {
    if (recording_) return true;
    if (writeError_) return false; // the file ends where the disk filled: nothing may follow a gap
    if (AudioSession::sharedInstance()->isInterrupted() || !prepareToRecord()) return false;
    if (!source_->start(settings_.sampleRate, settings_.channels).ok()) return false;
    recording_ = true;
    // Each stretch is timed from its own start, which is what leaves a pause out of the file.
    segmentStart_ = core::Clock::current();
    segmentFrames_ = 0;
    return true;
}

size_t AudioRecorder::catchUp() {
    if (!recording_ || !writer_.isOpen()) return 0;
    const double elapsed = std::max(0.0, core::Clock::current() - segmentStart_);
    // The target is counted from the start of the stretch, not from the last call, so rounding
    // never builds up. The small addition lets a product such as 1999.9999999 count as 2000. At
    // 8000 Hz, 0.25 s in with 1600 frames already written, the target is 2000 and 400 frames are
    // read.
    const auto target = uint64_t(std::floor(elapsed * settings_.sampleRate + 1e-6));
    if (target <= segmentFrames_) return 0;
    const auto frames = size_t(target - segmentFrames_);
    std::vector<int16_t> chunk(frames * size_t(settings_.channels));
    source_->read(chunk.data(), frames, settings_.sampleRate, settings_.channels);
    if (auto written = writer_.append(chunk.data(), frames); !written) {
        writeFailed(written.error());
        return 0;
    }
    segmentFrames_ = target;
    // The meters look at the most recent tenth of a second.
    const size_t keep =
        std::min(frames, size_t(std::max(1, settings_.sampleRate / 10))) * size_t(settings_.channels);
    // This replaces the earlier chunk. After a gap of 2000 frames at 8000 Hz the last 800 are
    // kept; after one of 400, just those 400.
    lastChunk_.assign(chunk.end() - std::ptrdiff_t(keep), chunk.end());
    return frames;
}

void AudioRecorder::pause() {
    if (!recording_) return;
    // Must come before recording_ is cleared, since catchUp() does nothing once it is false and
    // the tail would be lost.
    catchUp();
    if (!recording_) return; // a failed write ended the stretch
    recording_ = false;
    source_->stop();
    framesBefore_ += segmentFrames_;
    segmentFrames_ = 0;
    std::fill(levels_.begin(), levels_.end(), LevelMeterState{});
    lastChunk_.clear();
}

void AudioRecorder::stop() {
    if (stopped_) return;
    pause();
    // Set before the delegate is told, so a stop() from inside its callback returns at once. A
    // recorder that was never prepared reports failure.
    stopped_ = true;
    const bool ok = !writer_.isOpen() || writer_.finish().ok();
    if (auto delegate = delegate_.lock()) delegate->audioRecorderDidFinishRecording(*this, ok && prepared_);
}

bool AudioRecorder::deleteRecording() {
    if (recording_) source_->stop();
    recording_ = false;
    stopped_ = true;
    // The file is closed before it is removed, and the result is dropped because the file is going
    // away. The delegate hears nothing, and a later stop() does nothing.
    if (writer_.isOpen()) (void)writer_.finish();
    std::error_code ec;
    return std::filesystem::remove(path_, ec);
}

double AudioRecorder::currentTime() {
    // Asking for the time also writes the audio due, so the call can meet a write error. The
    // result counts frames in the file: 8000 from before and 4000 now at 8000 Hz give 1.5 s.
    catchUp();
    return double(framesBefore_ + segmentFrames_) / settings_.sampleRate;
}

void AudioRecorder::updateMeters() {
    catchUp();
    if (!metering_ || !recording_) {
        std::fill(levels_.begin(), levels_.end(), LevelMeterState{});
        return;
    }
    if (lastChunk_.empty()) return; // nothing new: the last levels stand
    levels_ =
        measureLevels(lastChunk_.data(), lastChunk_.size() / size_t(settings_.channels), settings_.channels);
    // Cleared so that the same audio is not measured twice.
    lastChunk_.clear();
}

float AudioRecorder::averagePower(int channel) const {
    // Reads the levels of the last updateMeters() call and does not refresh them. With metering
    // off or a channel out of range the answer is -160 dB.
    if (!metering_ || channel < 0 || size_t(channel) >= levels_.size()) return -160.0f;
    return decibels(levels_[size_t(channel)].averagePower);
}

float AudioRecorder::peakPower(int channel) const {
    if (!metering_ || channel < 0 || size_t(channel) >= levels_.size()) return -160.0f;
    return decibels(levels_[size_t(channel)].peakPower);
}

void AudioRecorder::writeFailed(const core::Error& error) {
    // What the file holds is what was recorded: the time before the failure, no more.
    recording_ = false;
    source_->stop();
    // Assigned, not added: the writer's count already includes the earlier stretches.
    framesBefore_ = writer_.framesWritten();
    segmentFrames_ = 0;
    std::fill(levels_.begin(), levels_.end(), LevelMeterState{});
    lastChunk_.clear();
    writeError_ = error;
    // Told on a turn of its own: the failure is found inside any call on the recorder (the meters, the
    // time), and the delegate may well end or drop the recorder.
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    core::RunLoop::main()->post([weak, error] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->audioRecorderEncodeErrorDidOccur(*self, error);
    });
}

void AudioRecorder::onInterruption(bool began) {
    auto delegate = delegate_.lock();
    if (began) {
        if (!recording_) return;
        // Pausing first means the delegate finds the audio up to the interruption already written.
        // The end of an interruption is only reported; recording goes on when someone calls
        // record() again.
        pause();
        if (delegate) delegate->audioRecorderBeginInterruption(*this);
    } else if (delegate) {
        delegate->audioRecorderEndInterruption(*this);
    }
}

} // namespace media
