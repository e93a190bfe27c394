// The speakers and the microphone over SDL's dummy audio driver: the driver takes and delivers samples in
// real time without a sound card, so these tests wait (bounded) for the device instead of moving a clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioQueue.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SdlAudio.h"
#include "platform/media/SdlAudioSink.h"
#include "platform/media/SdlCaptureSource.h"
#include "testing/support/TempDirTestSupport.h"

namespace media {
namespace {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = 5000ms) {
    return core::RunLoop::main()->runUntil(pred, bound);
}

class SdlAudioFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before SDL's audio starts (once per process): no sound card needed.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(startSdlAudio(&error)) << error;
    }
    void SetUp() override {
        AudioSession::destroyInstance();
        core::RunLoop::main()->clear();
    }
    void TearDown() override {
        setDefaultSinkFactory(nullptr);
        audioDeviceAdded(); // ends an interruption a test left
        core::RunLoop::main()->runUntilIdle();
        AudioSession::destroyInstance();
    }
};

// A 16-bit ramp, so that what the device took can be told from silence.
std::vector<int16_t> ramp(size_t frames, int channels) {
    std::vector<int16_t> out(frames * size_t(channels));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(1 + i % 2000);
    return out;
}

TEST_F(SdlAudioFixture, QueuePlaysThroughTheDeviceAndItsTimeFollowsTheDevice) {
    setDefaultSinkFactory([] { return std::make_shared<SdlAudioSink>(); });
    constexpr int kRate = 22050;
    constexpr size_t kFrames = kRate * 3 / 10; // 0.3 s, more than the sink's buffer holds
    std::atomic<int> played{0};
    auto made = AudioQueue::newOutput(StreamDescription::pcm16(kRate, 1),
                                      [&](AudioQueue&, AudioQueue::Buffer*) { ++played; });
    ASSERT_TRUE(made.ok());
    auto queue = *made;
    auto sink = std::dynamic_pointer_cast<SdlAudioSink>(queue->sink());
    ASSERT_TRUE(sink) << "a queue without a sink of its own takes the installed default";

    auto buffer = queue->allocateBuffer(uint32_t(kFrames * 2));
    ASSERT_TRUE(buffer.ok());
    const auto samples = ramp(kFrames, 1);
    std::memcpy((*buffer)->audioData.data(), samples.data(), kFrames * 2);
    (*buffer)->audioDataByteSize = uint32_t(kFrames * 2);
    ASSERT_TRUE(queue->enqueueBuffer(*buffer).ok());
    ASSERT_TRUE(queue->start().ok());

    // The buffer comes back once the device has taken all but the sink's own buffer of it.
    ASSERT_TRUE(waitUntil([&] { return played.load() == 1; }));
    EXPECT_TRUE(sink->hasDevice());
    EXPECT_FALSE(sink->pacedByClock());
    EXPECT_EQ(sink->framesWritten(), kFrames);
    EXPECT_GT(sink->framesPlayed(), 0u);
    auto time = queue->currentTime();
    ASSERT_TRUE(time.ok());
    EXPECT_DOUBLE_EQ(*time, double(kFrames));
    // ... and the device goes on to play the rest.
    EXPECT_TRUE(waitUntil([&] { return sink->framesPlayed() == kFrames; }));
    queue->dispose();
    EXPECT_FALSE(sink->hasDevice());
}

TEST_F(SdlAudioFixture, StalledDeviceFallsBackToTheClockAndInterruptsTheSession) {
    AudioSession::sharedInstance()->setInterruptionListener(nullptr);
    testing_support::TempDir dir;
    core::ManualClockScope clock;
    // A recording in progress is paused by the interruption, and keeps what it had.
    auto recorder = AudioRecorder::create((dir / "take").string(), RecorderSettings{},
                                          std::make_shared<ToneInputSource>(440, 0.5));
    ASSERT_TRUE(recorder.ok());
    ASSERT_TRUE((*recorder)->record());
    clock.advance(1.0);

    SdlAudioSink sink;
    sink.setStallTime(100ms);
    ASSERT_TRUE(sink.open(8000, 2).ok());
    ASSERT_TRUE(sink.hasDevice());
    SDL_PauseAudioDevice(sink.deviceId(), 1); // the device stops taking samples, as an unplugged one
    const auto samples = ramp(8000, 2);       // a second: more than the sink's buffer
    auto written = sink.write(samples.data(), 8000);
    EXPECT_FALSE(written.ok()) << "the write gives up instead of hanging";
    EXPECT_FALSE(sink.hasDevice());
    EXPECT_TRUE(sink.pacedByClock()) << "the queue goes on at clock pace";
    EXPECT_FALSE(sink.write(samples.data(), 8000).ok()) << "later writes return at once";

    ASSERT_TRUE(waitUntil([] { return AudioSession::sharedInstance()->isInterrupted(); }));
    EXPECT_FALSE((*recorder)->isRecording());
    EXPECT_NEAR((*recorder)->currentTime(), 1.0, 1e-3);

    // A device comes back: the interruption ends, and the next write plays through it again.
    audioDeviceAdded();
    ASSERT_TRUE(waitUntil([] { return !AudioSession::sharedInstance()->isInterrupted(); }));
    EXPECT_TRUE(sink.write(samples.data(), 100).ok());
    EXPECT_TRUE(sink.hasDevice());
    EXPECT_FALSE(sink.pacedByClock());
}

// Stopping a queue (a story closed, the program quitting) while its thread is blocked writing to a device
// that takes no samples returns at once: the stop interrupts the write instead of waiting for the device
// to be given up as stalled, and the buffer comes back.
TEST_F(SdlAudioFixture, StoppingAQueueDoesNotWaitForAStalledDevice) {
    setDefaultSinkFactory([] {
        auto sink = std::make_shared<SdlAudioSink>();
        sink->setStallTime(10s); // far longer than the queue's stop waits (AudioQueue::kStopDeadline)
        return sink;
    });
    constexpr int kRate = 22050;
    constexpr size_t kFrames = kRate; // a second: far more than the sink's buffer holds
    std::atomic<int> handedBack{0};
    auto made = AudioQueue::newOutput(StreamDescription::pcm16(kRate, 1),
                                      [&](AudioQueue&, AudioQueue::Buffer*) { ++handedBack; });
    ASSERT_TRUE(made.ok());
    auto queue = *made;
    auto sink = std::dynamic_pointer_cast<SdlAudioSink>(queue->sink());
    ASSERT_TRUE(sink);
    auto buffer = queue->allocateBuffer(uint32_t(kFrames * 2));
    ASSERT_TRUE(buffer.ok());
    const auto samples = ramp(kFrames, 1);
    std::memcpy((*buffer)->audioData.data(), samples.data(), kFrames * 2);
    (*buffer)->audioDataByteSize = uint32_t(kFrames * 2);
    ASSERT_TRUE(queue->enqueueBuffer(*buffer).ok());
    ASSERT_TRUE(queue->start().ok());
    ASSERT_TRUE(waitUntil([&] { return sink->hasDevice() && sink->framesWritten() > 0; }));
    SDL_PauseAudioDevice(sink->deviceId(), 1); // the device stops taking samples; the write waits for room

    const auto stopped = queue->stop(true);
    EXPECT_TRUE(stopped.ok()) << "the stop waited out its deadline: " << stopped.error().message;
    EXPECT_TRUE(waitUntil([&] { return handedBack.load() == 1; })) << "the buffer came back";
    EXPECT_TRUE(sink->hasDevice()) << "an interrupted write is no lost device";
    queue->dispose();
}

TEST_F(SdlAudioFixture, OpenRefusesABadFormatWithoutTouchingADevice) {
    SdlAudioSink sink;
    for (auto [rate, channels] : {std::pair{0, 2}, {44100, 0}, {44100, 9}, {-8000, 1}}) {
        EXPECT_FALSE(sink.open(rate, channels).ok()) << rate << " Hz, " << channels << " channels";
        EXPECT_FALSE(sink.hasDevice());
    }
    SdlCaptureSource source;
    EXPECT_FALSE(source.start(0, 1).ok());
    EXPECT_FALSE(source.start(11025, 3).ok());
    EXPECT_FALSE(source.isOpen());
}

TEST_F(SdlAudioFixture, CaptureYieldsARecordingOfTheClockedLength) {
    testing_support::TempDir dir;
    core::ManualClockScope clock;
    auto source = std::make_shared<SdlCaptureSource>();
    RecorderSettings settings; // 11025 Hz, stereo, samples from byte 4096
    auto made = AudioRecorder::create((dir / "mic").string(), settings, source);
    ASSERT_TRUE(made.ok());
    auto recorder = *made;
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(source->isOpen());
    // The dummy microphone delivers (silent) blocks in real time.
    ASSERT_TRUE(waitUntil([&] { return source->pendingBytes() > 0; }));
    clock.advance(1.0);
    recorder->pause();
    EXPECT_FALSE(source->isOpen()) << "a pause lets the microphone go";
    EXPECT_GT(source->framesCaptured(), 0u);
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(source->isOpen());
    clock.advance(1.0);
    recorder->stop();
    EXPECT_FALSE(source->isOpen());

    auto info = readWavInfo(recorder->path());
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->dataOffset, 4096u);
    EXPECT_EQ(info->sampleRate, 11025);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->frames(), uint64_t(11025 * 2));
}

// A source whose device cannot start makes the recorder refuse, as without a microphone.
class NoDeviceSource : public SilenceInputSource {
public:
    core::Status start(int, int) override { return core::Error{kDomain, kErrorIo, "no microphone"}; }
};

TEST_F(SdlAudioFixture, RecorderRefusesWhenTheInputCannotStart) {
    testing_support::TempDir dir;
    core::ManualClockScope clock;
    auto made = AudioRecorder::create((dir / "none").string(), RecorderSettings{},
                                      std::make_shared<NoDeviceSource>());
    ASSERT_TRUE(made.ok());
    EXPECT_FALSE((*made)->record());
    EXPECT_FALSE((*made)->isRecording());
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ((*made)->currentTime(), 0.0);
}

// ALSA's complaints about devices it cannot open go to our log (the first as a warning), not to standard
// error, once the audio has started.
std::vector<std::string>& soundLogLines() {
    static std::vector<std::string> lines;
    return lines;
}

TEST_F(SdlAudioFixture, TheSoundLibrarysErrorsGoToTheLogNotToStandardError) {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa) GTEST_SKIP() << "the sound library is not loaded on this machine";
    using PcmOpen = int (*)(void**, const char*, int, int);
    auto open = reinterpret_cast<PcmOpen>(dlsym(alsa, "snd_pcm_open"));
    ASSERT_TRUE(open);
    soundLogLines().clear();
    core::Log::setSink([](core::LogLevel, const std::string& tag, const std::string& message) {
        if (tag == "sound") soundLogLines().push_back(message);
    });
    ::testing::internal::CaptureStderr();
    void* pcm = nullptr;
    EXPECT_LT(open(&pcm, "no_such_device_here", 0, 0), 0);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    core::Log::setSink(nullptr);
    EXPECT_EQ(stderrText.find("ALSA"), std::string::npos) << stderrText;
    EXPECT_FALSE(soundLogLines().empty());
    dlclose(alsa);
}

} // namespace
} // namespace media
