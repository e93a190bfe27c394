// The story recorder end to end: recording on the manual clock, file names, interruptions, giving up, and
// the MP3 conversion (decoded again with mpg123) with its choice of source and its failures.
#include "app/recording/MWStoryRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>
#include <chrono>
#include <cmath>

#include "app/recording/RecordingTestSupport.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Mp3Encoder.h"
#include "platform/ui/Alert.h"

namespace {

class MWStoryRecorderTest : public RecordingTestHome {
protected:
    // Counts the notifications that end a conversion.
    struct Ends {
        int cellUpdates = 0, decodeFinishes = 0, failures = 0;
        std::shared_ptr<CDRecord> decoded;
        core::ObserverToken a, b, c;
    };
    static std::unique_ptr<Ends> watchEnds() {
        auto ends = std::make_unique<Ends>();
        auto* e = ends.get();
        auto& center = core::NotificationCenter::defaultCenter();
        e->a =
            center.addObserver(kCellUpdateNotification, [e](const core::Notification&) { ++e->cellUpdates; });
        e->b = center.addObserver(kMWRecordDecodeFinishNotification, [e](const core::Notification& n) {
            ++e->decodeFinishes;
            if (auto r = n.userObjectAs<std::shared_ptr<CDRecord>>()) e->decoded = *r;
        });
        e->c = center.addObserver(kMWRecordConvertFailedNotification,
                                  [e](const core::Notification&) { ++e->failures; });
        return ends;
    }
};

TEST_F(MWStoryRecorderTest, RecordsOnTheClockAndKeepsTheSamplesFromByte4096) {
    ASSERT_FALSE(core::files::isDirectory(MWStoryRecorder::recordsPath()));
    auto r = recorder();
    ASSERT_TRUE(core::files::isDirectory(MWStoryRecorder::recordsPath())) << "made with the recorder";
    const std::string stamp = r->newRecordFileName();
    r->initRecorder(stamp);
    ASSERT_TRUE(r->recorder());
    EXPECT_EQ(media::AudioSession::sharedInstance()->category(), media::kCategoryPlayAndRecord);
    r->beginRecord();
    EXPECT_TRUE(r->recording());
    clock_.advance(12.9);
    const double frame = 1.0 / 11025;
    EXPECT_NEAR(r->currentTime(), 12.9, frame);
    EXPECT_EQ(int(r->currentTime()), 12) << "the screen shows whole seconds";
    r->pauseRecord();
    clock_.advance(5);
    EXPECT_NEAR(r->currentTime(), 12.9, frame) << "paused time is not recorded";
    r->endRecord();
    EXPECT_FALSE(r->recorder());
    EXPECT_EQ(r->currentTime(), 0.0);

    EXPECT_EQ(r->recordedFile(), recordsFile(stamp));
    EXPECT_EQ(r->pcmFileName(), stamp);
    auto info = media::readWavInfo(recordsFile(stamp));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataOffset, MWStoryRecorder::kPcmHeaderBytes);
    EXPECT_EQ(info->sampleRate, 11025);
    EXPECT_EQ(info->channels, 2);
    EXPECT_NEAR(double(MWStoryRecorder::getFileSize(recordsFile(stamp))), 4096 + 12.9 * 44100, 8);
}

TEST_F(MWStoryRecorderTest, FileNamesUseTheDayClockWithMillisecondsAndNeverCollide) {
    // 2014-05-01 15:04:05.678 in Shanghai: an afternoon hour reads 15, not 03.
    clock_.set(kNoon + 3 * 3600 + 4 * 60 + 5.678);
    auto r = recorder();
    const std::string first = r->newRecordFileName();
    EXPECT_EQ(first, "20140501150405678");
    EXPECT_EQ(MWStoryRecorder::mp3FileName("小红帽", clock_.now()), "小红帽20140501150405.mp3");
    EXPECT_EQ(MWStoryRecorder::mp3FileName("a", clock_.now()).size(), 1 + 18u) << "the last 18 characters";

    // Taken names (by a raw file or by a mix left from it) get a counter.
    ASSERT_TRUE(core::files::writeAtomically(recordsFile(first), "x"));
    EXPECT_EQ(r->newRecordFileName(), first + "-1");
    ASSERT_TRUE(core::files::writeAtomically(recordsFile(first + "-1bg"), "x"));
    EXPECT_EQ(r->newRecordFileName(), first + "-2");
    clock_.advance(0.001);
    EXPECT_EQ(r->newRecordFileName(), "20140501150405679");

    // A name that is not one file name makes no recorder and leaves no name to delete later.
    r->initRecorder(first);
    r->initRecorder("../escape");
    EXPECT_FALSE(r->recorder());
    EXPECT_EQ(r->recordedFile(), "");
    r->giveUpToRecord();
    EXPECT_TRUE(core::files::exists(recordsFile(first))) << "the earlier recording's file is left alone";
}

// The stamp's year is the date formatter's week-based year, as in the app's other "YYYYMMddHHmmss" stamps:
// weeks run Sunday to Saturday and the one holding 1 January is the new year's first, so the last days of
// December may carry the next year while January's days never carry the last one.
TEST_F(MWStoryRecorderTest, Mp3NamesTakeTheWeekBasedYear) {
    struct Case {
        int year, month, day;
        const char* name;
    };
    const Case cases[] = {
        {2014, 5, 1, "a20140501120000.mp3"},
        {2020, 12, 26, "a20201226120000.mp3"}, // the Saturday before the week of 1 January 2021
        {2020, 12, 27, "a20211227120000.mp3"}, // that week's Sunday
        {2020, 12, 31, "a20211231120000.mp3"},
        {2021, 1, 1, "a20210101120000.mp3"},
        {2021, 1, 3, "a20210103120000.mp3"},
        {2024, 12, 28, "a20241228120000.mp3"},
        {2024, 12, 29, "a20251229120000.mp3"},
        {2024, 12, 30, "a20251230120000.mp3"},
        {2022, 12, 31, "a20221231120000.mp3"}, // a Saturday: 1 January 2023 starts the next week
        {2027, 1, 1, "a20270101120000.mp3"},
        {2016, 1, 1, "a20160101120000.mp3"},
    };
    for (const auto& c : cases) {
        core::DateComponents at;
        at.year = c.year;
        at.month = c.month;
        at.day = c.day;
        at.hour = 12;
        EXPECT_EQ(MWStoryRecorder::mp3FileName("a", core::dateFromComponents(at)), c.name)
            << c.year << "-" << c.month << "-" << c.day;
    }
    // The saving moment's local time: 23:59:59 on Saturday 26 December 2020 in Shanghai is still 2020's
    // week, the next second 2021's.
    core::DateComponents late;
    late.year = 2020;
    late.month = 12;
    late.day = 26;
    late.hour = 23;
    late.minute = 59;
    late.second = 59;
    EXPECT_EQ(MWStoryRecorder::mp3FileName("b", core::dateFromComponents(late)), "b20201226235959.mp3");
    EXPECT_EQ(MWStoryRecorder::mp3FileName("b", core::dateFromComponents(late) + 1), "b20211227000000.mp3");
}

TEST_F(MWStoryRecorderTest, RecordingsNeverSavedAreRemovedAndSavedOnesKept) {
    const std::string folder = MWStoryRecorder::recordsPath();
    auto r = recorder();
    // A recording saved but not converted yet (its raw file and mix are its source), one converted (its
    // MP3), and two recordings left on the confirm screen, one with a mix.
    const std::string saving = recordSeconds(0.5);
    writePcm(recordsFile(saving + "bg"), 11025, 2, 100, 0);
    auto record = savedRecord(saving, "saving");
    clock_.advance(1);
    const std::string converted = recordSeconds(0.5);
    auto done = savedRecord(converted, "done");
    const std::string mp3 = done->audio_fileName().value_or("");
    ASSERT_TRUE(core::files::writeAtomically(recordsFile(mp3), "mp3"));
    ASSERT_TRUE(core::files::remove(recordsFile(converted)));
    clock_.advance(1);
    const std::string left = recordSeconds(0.5);
    writePcm(recordsFile(left + "bg"), 11025, 2, 100, 0);
    clock_.advance(1);
    const std::string leftToo = recordSeconds(0.5);
    // What the folder holds besides: an MP3 no record names (the library's recovery reads those) and a
    // file of another kind.
    ASSERT_TRUE(core::files::writeAtomically(recordsFile("小熊20200101120000.mp3"), "mp3"));
    ASSERT_TRUE(core::files::writeAtomically(recordsFile("notes"), "x"));
    // The recording on hand (prepared, not saved) is not left over.
    clock_.advance(1);
    const std::string onHand = recordSeconds(0.5);

    EXPECT_EQ(r->removeUnsavedRecordings(), 3);
    for (const auto& gone : {left, left + "bg", leftToo})
        EXPECT_FALSE(core::files::exists(recordsFile(gone))) << gone;
    for (const auto& kept :
         {saving, saving + "bg", mp3, std::string("小熊20200101120000.mp3"), std::string("notes"), onHand}) {
        EXPECT_TRUE(core::files::exists(recordsFile(kept))) << kept;
    }
    EXPECT_EQ(r->removeUnsavedRecordings(), 0) << "nothing more";
    (void)record;
}

TEST_F(MWStoryRecorderTest, InterruptionReportsTheSecondsRecorded) {
    double reported = -1;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kRecordBeginInterruptionNotification,
        [&](const core::Notification& n) { reported = n.userInfo.value("currentTime", -2.0); });
    auto r = recorder();
    r->initRecorder(r->newRecordFileName());
    r->beginRecord();
    clock_.advance(12.7);
    media::AudioSession::sharedInstance()->beginInterruption();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_NEAR(reported, 12.7, 1.0 / 11025);
    media::AudioSession::sharedInstance()->endInterruption();
    r->giveUpToRecord();
}

TEST_F(MWStoryRecorderTest, RefusedMicrophoneShowsTheAlertAndBlocksRecordingForTheRun) {
    media::AudioSession::sharedInstance()->setRecordPermission(media::RecordPermission::Denied);
    auto r = recorder();
    r->initRecorder(r->newRecordFileName());
    EXPECT_TRUE(r->isContinueRecord());
    EXPECT_FALSE(r->recorder());
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), MWStoryRecorder::kMicrophoneRefusedMessage);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "关闭");

    media::AudioSession::sharedInstance()->setRecordPermission(media::RecordPermission::Granted);
    r->initRecorder(r->newRecordFileName());
    EXPECT_TRUE(r->isContinueRecord()) << "stays set for the rest of the run";
}

// A computer without a microphone: the alert says so plainly, with no advice about settings, and nothing
// records.
TEST_F(MWStoryRecorderTest, AMachineWithoutAMicrophoneSaysSoInsteadOfThePermissionAdvice) {
    auto session = media::AudioSession::sharedInstance();
    session->setInputDeviceAvailable(false);
    for (auto permission : {media::RecordPermission::Denied, media::RecordPermission::Granted}) {
        session->setRecordPermission(permission);
        ui::Application::reset();
        auto r = recorder();
        EXPECT_FALSE(r->canRecord());
        auto alert = ui::Application::shared().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "这台电脑上没有找到麦克风，暂时不能录音。\n请接上麦克风后再试。");
        EXPECT_EQ(alert->message().find("设置"), std::string::npos);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "关闭");
    }
    session->setInputDeviceAvailable(true);
    session->setRecordPermission(media::RecordPermission::Granted);
    ui::Application::reset();
    EXPECT_TRUE(recorder()->canRecord());
    EXPECT_FALSE(ui::Application::shared().topAlert());
}

TEST_F(MWStoryRecorderTest, GivingUpRemovesTheRawFileAndItsMixOnlyWhenTheRawFileWasThere) {
    auto r = recorder();
    r->initRecorder(r->newRecordFileName());
    r->beginRecord();
    clock_.advance(2);
    const std::string raw = r->recordedFile();
    ASSERT_TRUE(core::files::writeAtomically(raw + "bg", "mix"));
    r->giveUpToRecord();
    EXPECT_FALSE(core::files::exists(raw));
    EXPECT_TRUE(core::files::exists(raw + "bg")) << "the platform recorder removed the raw file first";

    // With the raw file still there (made outside the platform recorder), both go.
    ASSERT_TRUE(core::files::writeAtomically(raw, "raw"));
    r->giveUpToRecord();
    EXPECT_FALSE(core::files::exists(raw));
    EXPECT_FALSE(core::files::exists(raw + "bg"));
}

TEST_F(MWStoryRecorderTest, ConvertsToACompleteMp3WithTheArtistAndRemovesTheRawFiles) {
    auto ends = watchEnds();
    const std::string stamp = recordSeconds(10);
    ASSERT_EQ(MWStoryRecorder::getFileSize(recordsFile(stamp)), 445096);
    auto record = savedRecord(stamp);
    recorder()->beginToConvertMp3(record);
    EXPECT_TRUE(record->isConvertingMp3());
    recorder()->beginToConvertMp3(record); // a second start while it runs is ignored
    EXPECT_EQ(recorder()->conversionsRunning(), 1);
    waitForConversions();

    EXPECT_TRUE(record->hasConvertMp3());
    EXPECT_FALSE(record->isConvertingMp3());
    EXPECT_FLOAT_EQ(record->pcmConvertToMp3Progress(), 1.0f);
    EXPECT_EQ(ends->cellUpdates, 1);
    EXPECT_EQ(ends->decodeFinishes, 1);
    EXPECT_EQ(ends->decoded, record);
    EXPECT_EQ(core::files::list(MWStoryRecorder::recordsPath()),
              std::vector<std::string>{*record->audio_fileName()})
        << "the folder holds the MP3 only";

    expectConvertedMp3(*record->audio_path(), 10.0);
}

TEST_F(MWStoryRecorderTest, TheSourceIsTheMixOnlyWithAChosenMusicAndAMixFile) {
    struct Case {
        int bgMusicID;
        bool mixExists;
        bool fromMix;
    };
    const Case cases[] = {{3, true, true}, {3, false, false}, {0, true, false}, {-1, true, false}};
    auto manager = MWRecordBgMusicManager::shareInstance();
    recorder();
    for (const auto& c : cases) {
        const std::string raw = recordsFile("20140501120000000");
        ASSERT_TRUE(core::files::writeAtomically(raw, "raw"));
        core::files::remove(raw + "bg");
        if (c.mixExists) {
            ASSERT_TRUE(core::files::writeAtomically(raw + "bg", "mix"));
        }
        manager->setBgMusicID(c.bgMusicID);
        EXPECT_EQ(MWStoryRecorder::conversionSourceFor("20140501120000000"), c.fromMix ? raw + "bg" : raw)
            << c.bgMusicID << " " << c.mixExists;
    }
    EXPECT_EQ(MWStoryRecorder::conversionSourceFor("../x"), "") << "a stored name never leaves the folder";
}

TEST_F(MWStoryRecorderTest, ConvertsTheMixWhenAMusicWasChosen) {
    const std::string stamp = recordSeconds(1);
    writePcm(recordsFile(stamp + "bg"), 11025, 2, 11025 * 3, 1000); // 3 s: distinguishable from 1 s
    MWRecordBgMusicManager::shareInstance()->setBgMusicID(2);
    auto record = savedRecord(stamp);
    recorder()->beginToConvertMp3(record);
    waitForConversions();
    ASSERT_TRUE(record->hasConvertMp3());
    auto pcm = media::Mp3Decoder::decodeFile(*record->audio_path());
    ASSERT_TRUE(pcm);
    EXPECT_NEAR(pcm->duration(), 3.0, 0.2);
    EXPECT_FALSE(core::files::exists(recordsFile(stamp + "bg")));
}

TEST_F(MWStoryRecorderTest, AMissingRawFileConvertsNothing) {
    auto ends = watchEnds();
    auto record = savedRecord("20140501120000000");
    recorder()->beginToConvertMp3(record);
    EXPECT_EQ(recorder()->conversionsRunning(), 0);
    waitForConversions();
    EXPECT_FALSE(record->hasConvertMp3());
    EXPECT_FLOAT_EQ(record->pcmConvertToMp3Progress(), 0.0f);
    EXPECT_FALSE(core::files::exists(*record->audio_path()));
    EXPECT_EQ(ends->cellUpdates + ends->decodeFinishes + ends->failures, 0);
}

TEST_F(MWStoryRecorderTest, AFailedConversionKeepsTheRawFileAndCanBeRepeated) {
    auto ends = watchEnds();
    const std::string stamp = recordSeconds(2);
    auto record = savedRecord(stamp);
    // The MP3 cannot be created: its folder is missing.
    const std::string goodPath = *record->audio_path();
    record->setAudio_path(MWUtilityClass::fileWithPath("missing/x.mp3"));
    recorder()->beginToConvertMp3(record);
    waitForConversions();
    EXPECT_FALSE(record->hasConvertMp3());
    EXPECT_TRUE(core::files::exists(recordsFile(stamp))) << "the raw recording is kept";
    EXPECT_EQ(ends->failures, 1);
    EXPECT_EQ(ends->cellUpdates + ends->decodeFinishes, 0);

    record->setAudio_path(goodPath);
    recorder()->beginToConvertMp3(record);
    waitForConversions();
    EXPECT_TRUE(record->hasConvertMp3());
    EXPECT_FALSE(core::files::exists(recordsFile(stamp)));
    EXPECT_FALSE(core::files::exists(goodPath + ".converting"));
}

TEST_F(MWStoryRecorderTest, ARecordingCutAfterATenthOfASecondStillConverts) {
    const std::string stamp = recordSeconds(0.1);
    auto record = savedRecord(stamp, "Tom");
    recorder()->beginToConvertMp3(record);
    waitForConversions();
    ASSERT_TRUE(record->hasConvertMp3());
    auto pcm = media::Mp3Decoder::decodeFile(*record->audio_path());
    ASSERT_TRUE(pcm);
    // The encoder's delay and padding add up to about a tenth of a second to so short a recording.
    EXPECT_GT(pcm->duration(), 0.09);
    EXPECT_LT(pcm->duration(), 0.3);
}

TEST_F(MWStoryRecorderTest, ADeletedRecordIsNotFinished) {
    auto ends = watchEnds();
    const std::string stamp = recordSeconds(1);
    auto record = savedRecord(stamp);
    recorder()->beginToConvertMp3(record);
    record->deleteSelf();
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    waitForConversions();
    EXPECT_TRUE(core::files::exists(recordsFile(stamp))) << "its files stay";
    EXPECT_EQ(ends->cellUpdates + ends->decodeFinishes, 0);
}

TEST_F(MWStoryRecorderTest, ACancelledEncodingStopsAtItsNextBlockAndLeavesNothing) {
    MWStoryRecorder::createRecordsFolder();
    const std::string source = recordsFile("long");
    writePcm(source, 11025, 2, 11025 * 30, 1000);
    const std::string destination = recordsFile("long.mp3");
    std::atomic<bool> cancelled{false};
    int blocks = 0;
    const auto status = MWStoryRecorder::encodeRecording(
        source, destination, 11025,
        [&](float) {
            if (++blocks == 2) cancelled = true;
        },
        &cancelled);
    EXPECT_FALSE(status);
    EXPECT_EQ(blocks, 2);
    EXPECT_FALSE(core::files::exists(destination));
    EXPECT_FALSE(core::files::exists(destination + ".converting"));
}

TEST_F(MWStoryRecorderTest, CancellingARunningConversionEndsItWithoutAnMp3OrANotice) {
    auto ends = watchEnds();
    MWStoryRecorder::createRecordsFolder();
    const std::string stamp = "20140501120000000";
    writePcm(recordsFile(stamp), 11025, 2, 11025 * 600, 1000); // ten minutes: far from done when cancelled
    auto record = savedRecord(stamp);
    recorder()->beginToConvertMp3(record);
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return record->pcmConvertToMp3Progress() > 0; },
                                                std::chrono::seconds(20)));
    EXPECT_TRUE(recorder()->cancelConvertMp3(record));
    EXPECT_FALSE(record->isConvertingMp3());
    EXPECT_EQ(recorder()->conversionsRunning(), 0);
    EXPECT_FALSE(recorder()->cancelConvertMp3(record)) << "nothing runs any more";
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return MWStoryRecorder::conversionThreadsAlive() == 0; },
                                                std::chrono::seconds(60)));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(core::files::exists(*record->audio_path()));
    EXPECT_FALSE(core::files::exists(*record->audio_path() + ".converting"));
    EXPECT_FALSE(record->hasConvertMp3().value_or(false));
    EXPECT_EQ(ends->cellUpdates + ends->decodeFinishes + ends->failures, 0);
}

TEST_F(MWStoryRecorderTest, AConvertedRecordThatCannotBeSavedKeepsItsRawFilesAndSaysSo) {
    auto ends = watchEnds();
    const std::string stamp = recordSeconds(1);
    writePcm(recordsFile(stamp + "bg"), 11025, 2, 11025, 1000);
    auto record = savedRecord(stamp);
    // From now on every change of a stored recording fails, as a full disk would.
    auto exec = [](const char* sql) { execOnStoreOf("CDRecord", sql); };
    exec("CREATE TRIGGER fail_update BEFORE UPDATE ON ZCDRecord BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    recorder()->beginToConvertMp3(record);
    waitForConversions();
    EXPECT_FALSE(record->hasConvertMp3().value_or(false));
    EXPECT_TRUE(core::files::exists(recordsFile(stamp))) << "the raw recording stays for another try";
    EXPECT_TRUE(core::files::exists(recordsFile(stamp + "bg")));
    EXPECT_EQ(ends->failures, 1);
    EXPECT_EQ(ends->cellUpdates + ends->decodeFinishes, 0);

    // Once the store takes writes again, converting again finishes the record.
    exec("DROP TRIGGER fail_update;");
    recorder()->beginToConvertMp3(record);
    waitForConversions();
    EXPECT_TRUE(record->hasConvertMp3().value_or(false));
    EXPECT_FALSE(core::files::exists(recordsFile(stamp)));
    EXPECT_EQ(ends->cellUpdates, 1);
}

TEST_F(MWStoryRecorderTest, ACancelAsTheEncoderHandsOverItsEndLeavesNoMp3) {
    // The converting thread parks after it has checked its cancel flag and before it tells the main
    // thread; the recording is deleted right then.
    ThreadPark park(MWStoryRecorder::setConversionEndHookForTesting);

    auto ends = watchEnds();
    const std::string stamp = recordSeconds(1);
    auto record = savedRecord(stamp);
    const std::string mp3 = *record->audio_path();
    recorder()->beginToConvertMp3(record);
    ASSERT_TRUE(park.waitParked());
    ASSERT_TRUE(core::files::exists(mp3)) << "the encoder has finished the file";
    EXPECT_TRUE(recorder()->cancelConvertMp3(record));
    record->deleteSelf();
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    park.release();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([] { return MWStoryRecorder::conversionThreadsAlive() == 0; },
                                                std::chrono::seconds(60)));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(core::files::exists(mp3)) << "no MP3 of a deleted recording";
    EXPECT_FALSE(core::files::exists(mp3 + ".converting"));
    EXPECT_EQ(ends->cellUpdates + ends->decodeFinishes + ends->failures, 0);
}

} // namespace

namespace {

// What a stop during a conversion leaves (the record saved without its MP3, the raw file and its mix, part
// of the MP3 aside, perhaps a whole MP3 the record never heard of) is converted again at the next launch,
// from the source the cut conversion was reading.
TEST_F(MWStoryRecorderTest, ALaunchConvertsARecordingWhoseConversionWasCut) {
    struct Case {
        const char* what;
        const char* aside; // what the cut conversion left next to the MP3 (empty: nothing)
        bool mixExists;
        bool mp3Exists;
        double seconds; // the length the MP3 must have: 1 s raw, 3 s mix
    };
    const Case cases[] = {
        {"cut while reading the raw file", ".converting", false, false, 1.0},
        {"cut while reading the mix", ".converting-mix", true, false, 3.0},
        {"cut before the MP3 was begun", "", false, false, 1.0},
        {"cut while reading the raw file, a mix beside it", ".converting", true, false, 1.0},
        {"cut after the MP3 was moved into place", "", false, true, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stamp = recordSeconds(1);
        if (c.mixExists) writePcm(recordsFile(stamp + "bg"), 11025, 2, 11025 * 3, 1000);
        auto record = savedRecord(stamp);
        const std::string mp3 = *record->audio_path();
        if (*c.aside) ASSERT_TRUE(core::files::writeAtomically(mp3 + c.aside, "ID3 part of an MP3"));
        if (c.mp3Exists) ASSERT_TRUE(core::files::writeAtomically(mp3, "an MP3 of the last run"));

        // The next launch: a fresh recorder over the records as stored.
        MWStoryRecorder::destroyInstanceForTesting();
        MWRecordBgMusicManager::destroyInstance();
        auto ends = watchEnds();
        EXPECT_EQ(recorder()->resumeUnfinishedConversions(), 1);
        waitForConversions();
        auto stored = CDRecord::getCurrentThreadRecordWithID(record->objectID());
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->hasConvertMp3().value_or(false));
        EXPECT_EQ(ends->decodeFinishes, 1);
        auto pcm = media::Mp3Decoder::decodeFile(mp3);
        ASSERT_TRUE(pcm);
        EXPECT_NEAR(pcm->duration(), c.seconds, 0.2);
        EXPECT_EQ(core::files::list(MWStoryRecorder::recordsPath()),
                  std::vector<std::string>{*record->audio_fileName()})
            << "the raw files and what was aside are gone";

        // Converted records are not converted again.
        EXPECT_EQ(recorder()->resumeUnfinishedConversions(), 0);
        CDRecord::deleteAllObjects();
        ASSERT_TRUE(CDRecord::saveCurrentContext());
        core::files::remove(mp3);
    }
}

// Records whose raw audio is gone (a server copy, or a record of an older run) are left as they are.
TEST_F(MWStoryRecorderTest, ALaunchLeavesRecordsWithoutRawAudioAlone) {
    auto record = savedRecord("20140501120000000");
    EXPECT_EQ(recorder()->resumeUnfinishedConversions(), 0);
    EXPECT_EQ(recorder()->conversionsRunning(), 0);
    EXPECT_FALSE(record->hasConvertMp3().value_or(false));
}

// A conversion that ended whole (its MP3 moved into place, the raw file removed after the record said
// converted) whose record lost that word with the store's log after a kill: the MP3 without its source is
// taken as the converted recording again, not left unconverted for good.
TEST_F(MWStoryRecorderTest, ALaunchMarksConvertedARecordWhoseMp3StandsWithoutItsSource) {
    auto record = savedRecord("20140501120000000");
    const std::string mp3 = *record->audio_path();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(mp3).parent_path(), ec);
    ASSERT_TRUE(core::files::writeAtomically(mp3, "the whole MP3 of the last run"));
    ASSERT_FALSE(record->hasConvertMp3().value_or(false));

    MWStoryRecorder::destroyInstanceForTesting();
    EXPECT_EQ(recorder()->resumeUnfinishedConversions(), 0);
    EXPECT_EQ(recorder()->conversionsRunning(), 0);
    auto stored = CDRecord::getCurrentThreadRecordWithID(record->objectID());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->hasConvertMp3().value_or(false));
    EXPECT_EQ(core::files::readAll(mp3).value_or(""), "the whole MP3 of the last run");
}

} // namespace
