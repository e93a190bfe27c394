#pragma once
// The audio recorder: records from an input source (the "microphone": a generator or a WAVE file
// injected by the program or a test) into a WAVE file of 16-bit PCM, with level metering, pause and resume.
//
// Time comes from core::Clock: while recording, the audio of the time that passed is taken from the source
// and written to the file (with a ManualClock, advancing the clock records exactly that much). The file
// is brought up to date by every call on the recorder (the recording screen asks for the meters a few
// times a second) and completed by stop(). The samples start at RecorderSettings::headerBytes (4096 by
// default: the recordings' MP3 converter reads from there).
//
// An interruption of the shared audio session pauses the recording and tells the delegate. A write that
// fails (a full disk) ends the recording stretch at once: the file keeps every sample written before the
// failure (stop() completes it with a header that counts them), the recorder records no more, and the
// delegate hears audioRecorderEncodeErrorDidOccur on the main run loop's next turn.
//
// Thread contract: one thread (the main thread); the delegate is called on it, or on the thread that
// injected the interruption.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioFormat.h"

namespace media {

// Where recorded audio comes from. read() always fills the frames it is asked for (silence when there is
// nothing more), in the format it is asked for.
class AudioInputSource {
public:
    virtual ~AudioInputSource() = default;
    virtual void read(int16_t* out, size_t frames, int sampleRate, int channels) = 0;
    // A live source (a microphone device) opens when a recording stretch starts, in the recorder's format,
    // and closes when it pauses or stops; a failure makes record() fail. Generated sources need neither.
    virtual core::Status start(int sampleRate, int channels) {
        (void)sampleRate;
        (void)channels;
        return {};
    }
    virtual void stop() {}
};

class SilenceInputSource : public AudioInputSource {
public:
    void read(int16_t* out, size_t frames, int sampleRate, int channels) override;
};

// A sine tone, continuous across reads.
class ToneInputSource : public AudioInputSource {
public:
    ToneInputSource(double frequency, double amplitude) : frequency_(frequency), amplitude_(amplitude) {}
    void read(int16_t* out, size_t frames, int sampleRate, int channels) override;
    void setAmplitude(double amplitude) { amplitude_ = amplitude; }

private:
    double frequency_;
    double amplitude_;
    double phase_ = 0;
};

// The samples of a WAVE file (converted to the asked format), then silence.
class WavInputSource : public AudioInputSource {
public:
    static core::Result<std::shared_ptr<WavInputSource>> open(const std::string& path);
    void read(int16_t* out, size_t frames, int sampleRate, int channels) override;

private:
    explicit WavInputSource(PcmBuffer pcm) : original_(std::move(pcm)) {}
    PcmBuffer original_;
    PcmBuffer converted_;
    size_t position_ = 0; // frames of converted_ already read
};

struct RecorderSettings {
    int sampleRate = 11025;
    int channels = 2;
    uint32_t headerBytes = 4096;
};

class AudioRecorder;

class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    virtual void audioRecorderBeginInterruption(AudioRecorder&) {}
    virtual void audioRecorderEndInterruption(AudioRecorder&) {}
    virtual void audioRecorderDidFinishRecording(AudioRecorder&, bool /*successfully*/) {}
    // Writing the file failed (a full disk): the recording stopped with what was written before.
    virtual void audioRecorderEncodeErrorDidOccur(AudioRecorder&, const core::Error& /*error*/) {}
};

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    // The process-wide input (the microphone); silence until replaced. Null restores silence.
    static void setDefaultInputSource(std::shared_ptr<AudioInputSource> source);
    static std::shared_ptr<AudioInputSource> defaultInputSource();

    // A recorder for the file at `path`; a null source means the default input.
    static core::Result<std::shared_ptr<AudioRecorder>>
    create(const std::string& path, RecorderSettings settings = {},
           std::shared_ptr<AudioInputSource> source = nullptr);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Creates the file (replacing one at the path). record() prepares when needed.
    bool prepareToRecord();
    // Starts, or resumes after pause(). False when the file cannot be made, the session is interrupted or
    // the input cannot start (no microphone).
    bool record();
    void pause();
    // Completes the file; the recorder can then only be deleted or thrown away.
    void stop();
    // Stops and removes the file.
    bool deleteRecording();

    bool isRecording() const { return recording_; }
    // The write failure that ended the recording, if one did; record() then refuses.
    const std::optional<core::Error>& writeError() const { return writeError_; }
    // Seconds recorded (kept while paused, kept after stop).
    double currentTime();
    const std::string& path() const { return path_; }
    const RecorderSettings& settings() const { return settings_; }

    void setMeteringEnabled(bool enabled) { metering_ = enabled; }
    bool isMeteringEnabled() const { return metering_; }
    // Measures the audio recorded since the previous call (at most the last 0.1 s of it).
    void updateMeters();
    // Decibels of full scale (0 loudest, -160 silence); -160 when metering is off or the channel is not one.
    float averagePower(int channel) const;
    float peakPower(int channel) const;

    void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    AudioRecorder(std::string path, RecorderSettings settings, std::shared_ptr<AudioInputSource> source);
    // Takes the audio of the time passed since the last capture; answers the frames taken.
    size_t catchUp();
    void onInterruption(bool began);
    // A failed write: ends the stretch with the frames the file holds and tells the delegate later.
    void writeFailed(const core::Error& error);

    std::string path_;
    RecorderSettings settings_;
    std::shared_ptr<AudioInputSource> source_;
    std::weak_ptr<AudioRecorderDelegate> delegate_;
    WavWriter writer_;
    bool prepared_ = false;
    bool stopped_ = false;
    bool recording_ = false;
    bool metering_ = false;
    core::TimePoint segmentStart_ = 0; // clock time the current recording stretch began
    uint64_t segmentFrames_ = 0;       // frames taken in the current stretch
    uint64_t framesBefore_ = 0;        // frames of earlier stretches
    std::vector<int16_t> lastChunk_;   // the most recent audio, for the meters
    std::vector<LevelMeterState> levels_;
    core::ObserverToken interruptionToken_;
    std::optional<core::Error> writeError_;
};

} // namespace media
