#pragma once
// Test support for the recording engines: a fresh app home with the stores, a tone as the microphone, the
// shared recorder and music manager made fresh for each test, and helpers that record on the manual clock
// and wait (bounded) for conversions.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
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

    // A WAVE file of the recordings' layout (samples from byte 4096) filled with `value` in every sample.
    static void writePcm(const std::string& path, int rate, int channels, size_t frames, int16_t value) {
        media::PcmBuffer pcm;
        pcm.sampleRate = rate;
        pcm.channels = channels;
        pcm.samples.assign(frames * size_t(channels), value);
        ASSERT_TRUE(media::writeWav(path, pcm, MWStoryRecorder::kPcmHeaderBytes));
    }
};
