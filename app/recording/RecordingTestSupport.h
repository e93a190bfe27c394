#pragma once
// Test support for the recording engines: a fresh app home with the stores, a tone as the microphone, the
// shared recorder and music manager made fresh for each test, helpers that record on the manual clock and
// wait (bounded) for conversions, and a park for a worker thread at one of the engines' test hooks.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Mp3Encoder.h"
#include "platform/ui/Application.h"

class RecordingTestHome : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        ui::Application::reset();
        media::AudioSession::destroyInstance();
        media::AudioRecorder::setDefaultInputSource(std::make_shared<media::ToneInputSource>(440.0, 0.5));
        MWStoryRecorder::destroyInstanceForTesting();
        MWRecordBgMusicManager::destroyInstance();
    }
    void TearDown() override {
        waitForConversions();
        MWStoryRecorder::destroyInstanceForTesting();
        MWRecordBgMusicManager::destroyInstance();
        media::AudioRecorder::setDefaultInputSource(nullptr);
        media::AudioSession::destroyInstance();
        ui::Application::reset();
        MWStoreTestHome::TearDown();
    }

    static std::shared_ptr<MWStoryRecorder> recorder() { return MWStoryRecorder::sharedInstance(); }
    static std::string recordsFile(const std::string& name) {
        return MWStoryRecorder::recordsPath() + "/" + name;
    }

    // Records `seconds` of the tone on the manual clock and ends the recording; answers its file name.
    std::string recordSeconds(double seconds) {
        auto r = recorder();
        const std::string stamp = r->newRecordFileName();
        r->initRecorder(stamp);
        r->beginRecord();
        clock_.advance(seconds);
        r->endRecord();
        return stamp;
    }

    // A saved record of the recording, its MP3 to be written as "<name><stamp>.mp3".
    static std::shared_ptr<CDRecord> savedRecord(const std::string& pcm, const std::string& name = "小红帽") {
        auto record = CDRecord::createNewObject();
        EXPECT_TRUE(record->setDisplay_name(name));
        const std::string mp3 = MWStoryRecorder::mp3FileName(name, core::Clock::current());
        EXPECT_TRUE(record->setAudio_fileName(mp3));
        EXPECT_TRUE(record->setPcm_fileName(pcm));
        record->setAudio_path(MWUtilityClass::fileWithPath("recorders/" + mp3));
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }

    static void waitForConversions() {
        auto r = MWStoryRecorder::sharedInstance();
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return r->conversionsRunning() == 0; },
                                                    std::chrono::seconds(60)));
        core::RunLoop::main()->runUntilIdle();
    }

    // The MP3 a conversion wrote: tagged with the app's artist, 11025 Hz stereo, `seconds` long.
    static void expectConvertedMp3(const std::string& path, double seconds) {
        const auto bytes = core::files::readAll(path);
        ASSERT_TRUE(bytes) << path;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
        auto tags = media::readId3v2(data, bytes->size());
        ASSERT_TRUE(tags);
        EXPECT_EQ(tags->artist, "Mowlo");
        auto pcm = media::Mp3Decoder::decodeAll(data, bytes->size());
        ASSERT_TRUE(pcm);
        EXPECT_EQ(pcm->channels, 2);
        EXPECT_EQ(pcm->sampleRate, 11025);
        EXPECT_NEAR(pcm->duration(), seconds, 0.2);
    }

    // A WAVE file of the recordings' layout (samples from byte 4096) filled with `value` in every sample.
    static void writePcm(const std::string& path, int rate, int channels, size_t frames, int16_t value) {
        media::PcmBuffer pcm;
        pcm.sampleRate = rate;
        pcm.channels = channels;
        pcm.samples.assign(frames * size_t(channels), value);
        ASSERT_TRUE(media::writeWav(path, pcm, MWStoryRecorder::kPcmHeaderBytes));
    }
};

// Holds the worker thread that reaches a test hook (set with `setHook`, e.g.
// MWStoryRecorder::setConversionEndHookForTesting) until the test releases it, so that the test can act at
// that very moment. A call on the main thread is only noted: parking it would hang the test. Going away
// unsets the hook and releases the worker; the worker waits 60 s at most.
//
// Thread contract: the test's thread; the hook runs on the worker's.
class ThreadPark {
public:
    using HookSetter = std::function<void(std::function<void()>)>;
    explicit ThreadPark(HookSetter setHook) : setHook_(std::move(setHook)) {
        setHook_([state = state_] {
            std::unique_lock lock(state->mutex);
            if (core::isMainThread()) {
                state->onMain = true;
                return;
            }
            state->parked = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state->released; });
        });
    }
    ~ThreadPark() {
        setHook_(nullptr);
        release();
    }
    ThreadPark(const ThreadPark&) = delete;
    ThreadPark& operator=(const ThreadPark&) = delete;

    // Waits (bounded) until a worker parked; false when none did.
    [[nodiscard]] bool waitParked() {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state_->parked; });
    }
    bool calledOnMain() const {
        std::lock_guard lock(state_->mutex);
        return state_->onMain;
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    // Shared with the hook, which a worker may still be in when the park goes.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool parked = false, released = false, onMain = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    HookSetter setHook_;
};
