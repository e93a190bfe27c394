/*
 * Checks recorded time, metering, interruptions and failed writes by driving the recorder with a
 * manual clock, so the expected durations follow from the advances alone. A test starts a
 * recording, advances the clock and then calls the recorder; that call is what moves the elapsed
 * audio from the source into the file. Where a test stops the recording, the WAVE file is read
 * back to confirm that it agrees with what the recorder reported.
 */
#include "platform/media/AudioRecorder.h"

#include <gtest/gtest.h>

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioSession.h"
#include "testing/support/TempDirTestSupport.h"

namespace media {
namespace {

// The session is process-wide, so it is dropped before and after a test: an interruption left on
// by one would make record() fail in the next. The clock and directory are fixture members and so
// outlive the recorders that the test bodies hold.
class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override { AudioSession::destroyInstance(); }
    void TearDown() override { AudioSession::destroyInstance(); }

    std::shared_ptr<AudioRecorder> make(std::shared_ptr<AudioInputSource> source) {
        auto r = AudioRecorder::create((dir / "20240101103000123").string(), RecorderSettings{},
                                       std::move(source));
        // An ASSERT macro returns without a value and cannot be used in a function that returns
        // one, so the failure is noted here and null is handed back.
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : nullptr;
    }

    core::ManualClockScope clock;
    testing_support::TempDir dir;
};

TEST_F(RecorderFixture, PauseAndResumeCountOnlyTheTimeRecorded) {
    auto recorder = make(std::make_shared<ToneInputSource>(440.0, 0.5));
    ASSERT_TRUE(recorder->record());
    clock.advance(2.5);
    // A frame lasts about 0.09 ms at 11025 Hz, and 2.5 s is 27562.5 frames, so the time cannot
    // match exactly; 1 ms leaves room for about 11 frames.
    EXPECT_NEAR(recorder->currentTime(), 2.5, 1e-3);
    recorder->pause();
    EXPECT_FALSE(recorder->isRecording());
    clock.advance(10.0);
    EXPECT_NEAR(recorder->currentTime(), 2.5, 1e-3); // kept while paused
    // The new stretch adds to the earlier one, 2.5 + 1.25 = 3.75 s, and the 10 s spent paused are
    // not caught up.
    ASSERT_TRUE(recorder->record());
    clock.advance(1.25);
    EXPECT_NEAR(recorder->currentTime(), 3.75, 1e-3);
    recorder->stop();
    EXPECT_NEAR(recorder->currentTime(), 3.75, 1e-3);
    EXPECT_FALSE(recorder->record()); // a stopped recorder does not start again

    auto info = readWavInfo(recorder->path());
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->sampleRate, 11025);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->dataOffset, 4096u); // where the recordings' converter starts reading
    EXPECT_NEAR(info->duration(), 3.75, 1e-3);
    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(recorder->path()));
}

TEST_F(RecorderFixture, MetersMeasureTheInputAndReadSilenceWhilePaused) {
    auto tone = std::make_shared<ToneInputSource>(500.0, 0.5);
    auto recorder = make(tone);
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->record());
    clock.advance(0.3);
    recorder->updateMeters();
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354, which is -9.03 dB; its peak of
    // 0.5 is -6.02 dB.
    EXPECT_NEAR(recorder->averagePower(0), -9.03, 0.1);
    EXPECT_NEAR(recorder->peakPower(1), -6.02, 0.1);
    EXPECT_EQ(recorder->averagePower(2), -160.0f); // no third channel

    // The updateMeters() call above already took the first 0.3 s at the old amplitude, so only
    // later audio is quieter. A tenth of the amplitude is 20 dB less, from -9.03 to -29.03.
    tone->setAmplitude(0.05);
    clock.advance(0.3);
    recorder->updateMeters();
    EXPECT_NEAR(recorder->averagePower(0), -29.03, 0.2);

    recorder->pause();
    // The clock has not moved since the last measurement, so there is no new audio and the level
    // drops to silence instead of holding the old reading.
    recorder->updateMeters();
    EXPECT_EQ(recorder->averagePower(0), -160.0f);
    recorder->setMeteringEnabled(false);
    EXPECT_EQ(recorder->peakPower(0), -160.0f);
}

TEST_F(RecorderFixture, AnInterruptionPausesAndTellsTheDelegateTheTimeRecorded) {
    struct Delegate : AudioRecorderDelegate {
        // Starts at a value no recording can report, so a callback that never came fails the
        // check.
        double timeAtInterruption = -1;
        int ended = 0;
        bool finished = false;
        void audioRecorderBeginInterruption(AudioRecorder& r) override {
            timeAtInterruption = r.currentTime();
        }
        void audioRecorderEndInterruption(AudioRecorder&) override { ++ended; }
        void audioRecorderDidFinishRecording(AudioRecorder&, bool ok) override { finished = ok; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto recorder = make(nullptr); // the default input: silence
    recorder->setDelegate(delegate);
    ASSERT_TRUE(recorder->record());
    clock.advance(12.7);
    AudioSession::sharedInstance()->beginInterruption();
    EXPECT_NEAR(delegate->timeAtInterruption, 12.7, 1e-3);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(recorder->record()); // the call holds the audio
    AudioSession::sharedInstance()->endInterruption();
    EXPECT_EQ(delegate->ended, 1);
    // These 3 s pass after the interruption ended but without a new record(), so the file must
    // still hold 12.7 s.
    clock.advance(3);
    recorder->stop();
    EXPECT_TRUE(delegate->finished);
    EXPECT_NEAR(readWavInfo(recorder->path())->duration(), 12.7, 1e-3);
}

// A write that fails (the disk filled) ends the recording with what the file holds; the delegate hears of
// it on the next turn of the main loop, and the recorder does not start again.
TEST_F(RecorderFixture, AFailedWriteStopsTheRecordingAndKeepsWhatWasWritten) {
    struct Delegate : AudioRecorderDelegate {
        int errors = 0;
        // Starts true so that only a callback reporting failure can turn it false.
        bool finished = true;
        void audioRecorderEncodeErrorDidOccur(AudioRecorder&, const core::Error&) override { ++errors; }
        void audioRecorderDidFinishRecording(AudioRecorder&, bool ok) override { finished = ok; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto recorder = make(std::make_shared<ToneInputSource>(440.0, 0.5));
    recorder->setDelegate(delegate);
    ASSERT_TRUE(recorder->record());
    clock.advance(2.0);
    // This call also brings the first 2 s into the file before the fault is set; without it they
    // would be part of the write that fails.
    EXPECT_NEAR(recorder->currentTime(), 2.0, 1e-3);
    {
        core::files::ScopedWriteFault full({.call = core::files::WriteCall::Write});
        clock.advance(1.5);
        // The failing write happens inside this call, not when the clock advances, so the 1.5 s
        // are already lost when the time is answered.
        EXPECT_NEAR(recorder->currentTime(), 2.0, 1e-3) << "only what reached the file counts";
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_TRUE(recorder->writeError());
        EXPECT_EQ(delegate->errors, 0) << "told on a turn of its own";
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(delegate->errors, 1);
    }
    EXPECT_FALSE(recorder->record()) << "nothing may follow the gap";
    clock.advance(3.0);
    EXPECT_NEAR(recorder->currentTime(), 2.0, 1e-3);
    recorder->stop();
    EXPECT_FALSE(delegate->finished) << "the recording did not end as asked";
    EXPECT_NEAR(readWavInfo(recorder->path())->duration(), 2.0, 1e-3);
    // A second drain of the loop after stop() shows that the error is reported once only.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(delegate->errors, 1);
}

TEST_F(RecorderFixture, RecordsAWaveFileInjectedAsTheMicrophone) {
    const PcmBuffer source = makeTone(22050, 1, 700.0, 1.0, 0.4);
    ASSERT_TRUE(writeWav((dir / "mic.wav").string(), source).ok());
    auto mic = WavInputSource::open((dir / "mic.wav").string());
    ASSERT_TRUE(mic.ok());
    AudioRecorder::setDefaultInputSource(*mic);
    auto recorder = make(nullptr);
    // The recorder took the default source when it was made, so restoring silence here does not
    // affect it and keeps the tone out of later tests.
    AudioRecorder::setDefaultInputSource(nullptr);
    ASSERT_TRUE(recorder->record());
    clock.advance(1.5); // longer than the file: silence after it
    recorder->stop();
    auto recorded = readWav(recorder->path());
    ASSERT_TRUE(recorded.ok());
    ASSERT_NEAR(recorded->duration(), 1.5, 1e-3);
    // Covers 5512 frames, about the first half second, which lies well inside the one-second tone.
    const auto voiced = measureLevels(recorded->samples.data(), 11025 / 2, 2);
    EXPECT_NEAR(voiced[0].peakPower, 0.4, 0.03);
    // The offset is 24255 interleaved samples, or 1.1 s of stereo, just past the end of the tone,
    // where the source must give exact zeros.
    const auto quiet = measureLevels(recorded->samples.data() + 2 * 11025 * 11 / 10, 1000, 2);
    EXPECT_EQ(quiet[1].peakPower, 0.0f);
    EXPECT_FALSE(AudioRecorder::create("", RecorderSettings{}).ok());
    EXPECT_FALSE(WavInputSource::open((dir / "none.wav").string()).ok());
}

} // namespace
} // namespace media
