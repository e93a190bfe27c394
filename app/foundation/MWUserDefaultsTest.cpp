#include "app/foundation/MWUserDefaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <limits>

#include "app/foundation/MWFoundationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Random.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"

namespace {

using core::Json;

class MWUserDefaultsTest : public MWFoundationTestHome {
protected:
    std::string preferencesBytes() {
        return core::files::readAll(core::UserDefaults::standard()->path()).value_or("");
    }
};

TEST_F(MWUserDefaultsTest, AbsentKeysReadTheirDefaults) {
    struct Case {
        const char* name;
        std::function<Json()> read;
        Json expected;
    };
    const Case cases[] = {
        {"internalVersion", [] { return Json(MWUserDefaults::internalVersion()); }, 0},
        {"internalVersionNum", [] { return Json(MWUserDefaults::internalVersionNum().value_or("<nil>")); },
         "<nil>"},
        {"welcomePage", [] { return Json(MWUserDefaults::welcomePage()); }, false},
        {"alarmIndex", [] { return Json(MWUserDefaults::alarmIndex()); }, 9999},
        {"alarmMode", [] { return Json(MWUserDefaults::alarmMode()); }, 0},
        {"userSaveVolume", [] { return Json(MWUserDefaults::userSaveVolume()); }, 0.0},
        {"messageCenterInterval", [] { return Json(MWUserDefaults::messageCenterInterval()); }, 60},
        {"relaxInterval", [] { return Json(MWUserDefaults::zirudaziRelaxIntervalSeconds()); }, 1800},
        {"sleepTime", [] { return Json(MWUserDefaults::zirudaziSleepTimeString()); }, "22:00:00"},
        {"reviewInfo", [] { return MWUserDefaults::reviewInfo(); }, nullptr},
        {"isCurrentPlayingModeNormal", [] { return Json(MWUserDefaults::isCurrentPlayingModeNormal()); },
         false},
        {"shouldAutoRefreshHotList", [] { return Json(MWUserDefaults::shouldAutoRefreshHotList()); }, true},
        {"shouldPlayWelcome", [] { return Json(MWUserDefaults::shouldPlayZiruDaziWelcomeAnimation()); },
         true},
        {"hasReportedCountsToday", [] { return Json(MWUserDefaults::hasReportedCountsToday()); }, false},
        {"qZoneToken", [] { return Json(MWUserDefaults::qZoneShareAccessToken().value_or("<nil>")); },
         "<nil>"},
        {"qZoneExpiry", [] { return Json(MWUserDefaults::qZoneShareExpirationDate().has_value()); }, false},
        {"GDT_canShowFullScreen", [] { return Json(MWUserDefaults::GDT_canShowFullScreen()); }, false},
        {"gwretstat", [] { return Json(MWUserDefaults::integerForKey("gwretstat")); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read(), c.expected) << c.name;
    EXPECT_TRUE(core::UserDefaults::standard()->dictionaryRepresentation().empty()) << "reads write nothing";

    EXPECT_EQ(MWUserDefaults::GDT_FullScreenMaxCloseCount(), 99999999);
    EXPECT_EQ(MWUserDefaults::valueForKey("udkey.gdt.full_screen.max_close_count"), 99999999)
        << "and stays stored";
}

TEST_F(MWUserDefaultsTest, StoredZerosAndEmptiesReadAsSubstitutes) {
    MWUserDefaults::setMessageCenterInterval(0);
    MWUserDefaults::setZirudaziRelaxintervalSeconds(0);
    MWUserDefaults::setZirudaziSleepTimeString("");
    EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 60);
    EXPECT_EQ(MWUserDefaults::zirudaziRelaxIntervalSeconds(), 1800);
    EXPECT_EQ(MWUserDefaults::zirudaziSleepTimeString(), "22:00:00");
    MWUserDefaults::setAlarmIndex(0);
    EXPECT_EQ(MWUserDefaults::alarmIndex(), 0);
    MWUserDefaults::setMessageCenterInterval(90);
    EXPECT_EQ(MWUserDefaults::messageCenterInterval(), 90);
}

// The message poll runs every interval: one under 10 s would have it run every second (or spin), so it
// reads as the default 60, as does a stored value that is no number.
TEST_F(MWUserDefaultsTest, AMessageIntervalUnderTheFloorReadsAsTheDefault) {
    const std::pair<Json, int64_t> cases[] = {{-30, 60}, {0, 60},      {1, 60},      {9, 60},  {10, 10},
                                              {60, 60},  {3600, 3600}, {"soon", 60}, {"", 60}, {Json(), 60}};
    for (const auto& [stored, read] : cases) {
        if (stored.is_null()) {
            MWUserDefaults::deleteKey("udkey.message_center_interval");
        } else {
            MWUserDefaults::setValue(stored, "udkey.message_center_interval");
        }
        EXPECT_EQ(MWUserDefaults::messageCenterInterval(), read) << stored.dump();
    }
}

TEST_F(MWUserDefaultsTest, NullAndZeroDoubleLeaveTheKeyWhileZeroAndEmptyStringAreStored) {
    MWUserDefaults::setInteger(5, "n");
    MWUserDefaults::setInteger(0, "n");
    EXPECT_EQ(MWUserDefaults::valueForKey("n"), 0) << "an integer 0 is stored";

    MWUserDefaults::setSaveFlow(2.5);
    MWUserDefaults::setSaveFlow(0.0);
    EXPECT_EQ(MWUserDefaults::saveFlow(), 2.5) << "a double 0.0 leaves the previous value";
    MWUserDefaults::removeSaveFlow();
    EXPECT_TRUE(MWUserDefaults::valueForKey("SaveFlow").is_null());

    MWUserDefaults::setString("text", "s");
    MWUserDefaults::setValue(nullptr, "s");
    EXPECT_EQ(MWUserDefaults::stringForKey("s"), "text") << "null leaves the key";
    MWUserDefaults::setString("", "s");
    EXPECT_EQ(MWUserDefaults::stringForKey("s"), "") << "an empty string is stored";

    // The turn's writes are on disk when it ends.
    core::RunLoop::main()->runUntilIdle();
    auto onDisk = core::PropertyList::read(core::UserDefaults::standard()->path());
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ((*onDisk)["n"], 0);
    EXPECT_EQ((*onDisk)["s"], "");
    reopen();
    EXPECT_EQ(MWUserDefaults::saveFlow(), 0.0);
    EXPECT_EQ(MWUserDefaults::integerForKey("n"), 0);
}

TEST_F(MWUserDefaultsTest, DayMarksCompareWithTodayInTheDeviceZone) {
    MWUserDefaults::setHotListTimeStamp();
    MWUserDefaults::setReportedCountsToday();
    EXPECT_EQ(MWUserDefaults::stringForKey("udkey.videradur.auto_refresh.hot"), "2014-05-01");
    EXPECT_FALSE(MWUserDefaults::shouldAutoRefreshHotList());
    EXPECT_TRUE(MWUserDefaults::shouldAutoRefreshNewList());
    EXPECT_TRUE(MWUserDefaults::hasReportedCountsToday());
    clock_.advance(12 * 3600); // midnight in Shanghai
    EXPECT_TRUE(MWUserDefaults::shouldAutoRefreshHotList());
    EXPECT_FALSE(MWUserDefaults::hasReportedCountsToday());

    MWUserDefaults::resetDateOfLastJumpInPlayingController();
    EXPECT_EQ(MWUserDefaults::lastDateOfJumpingPlayingController(), "");
    EXPECT_TRUE(MWUserDefaults::shouldPlayZiruDaziWelcomeAnimation());
    MWUserDefaults::setDateOfLastJumpInPlayingController();
    EXPECT_FALSE(MWUserDefaults::shouldPlayZiruDaziWelcomeAnimation());
    MWUserDefaults::resetZiruDaziPlayedSleepAudioToday();
    EXPECT_EQ(MWUserDefaults::stringForKey("UDKEY_ZiruDaziLastPlayedSleepDate"), "UNDEFINED");
}

TEST_F(MWUserDefaultsTest, DateAccessorsStoreDayStringsAndParseThemBack) {
    MWUserDefaults::setLocalRecordCountDate(kNoon);
    EXPECT_EQ(MWUserDefaults::dateForKey("localRecordCountDate"), "2014-05-01");
    EXPECT_EQ(MWUserDefaults::localRecordCountDate(), kNoon - 12 * 3600) << "midnight of that day";
    MWUserDefaults::setString("not a day", "videRadurAboveTwiceDate");
    EXPECT_FALSE(MWUserDefaults::goodVioceAboveTwiceDate().has_value());
}

TEST_F(MWUserDefaultsTest, PageIndexTable) {
    struct Case {
        bool withLrc;
        uint32_t page;
        Json playlist, picture; // null: unchanged
    };
    const Case cases[] = {
        {true, 0, true, true},        {true, 1, false, true},    {true, 2, false, false},
        {true, 3, nullptr, nullptr},  {false, 0, true, nullptr}, {false, 1, false, nullptr},
        {false, 2, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        MWUserDefaults::deleteKey("UDKEY_NormalPlayingViewPlaylistOrPictureView");
        MWUserDefaults::deleteKey("UDKEY_NormalPlayingViewPictureViewOrLrcView");
        MWUserDefaults::setPageIndex(c.page, c.withLrc);
        EXPECT_EQ(MWUserDefaults::valueForKey("UDKEY_NormalPlayingViewPlaylistOrPictureView"), c.playlist)
            << c.withLrc << " page " << c.page;
        EXPECT_EQ(MWUserDefaults::valueForKey("UDKEY_NormalPlayingViewPictureViewOrLrcView"), c.picture)
            << c.withLrc << " page " << c.page;
    }
}

TEST_F(MWUserDefaultsTest, SwitchesPostTheirNotifications) {
    std::vector<std::string> seen;
    auto token = core::NotificationCenter::defaultCenter().addObserver("", [&](const core::Notification& n) {
        if (n.name.rfind("MW", 0) == 0)
            seen.push_back(n.name + (n.userInfo.is_null() ? "" : n.userInfo.dump()));
    });
    MWUserDefaults::setZiruDaziSwitchOff(true);
    EXPECT_TRUE(MWUserDefaults::isCurrentPlayingModeNormal())
        << "the companion switched off means normal mode";
    MWUserDefaults::setZiruDaziSwitchOff(false);
    MWUserDefaults::GDT_setFullScreenSwitchObject(10000);
    EXPECT_TRUE(MWUserDefaults::GDT_isFullScreenSwitchOn());
    for (const Json& off : {Json(0), Json(10001), Json(-3), Json::array(), Json()}) {
        MWUserDefaults::GDT_setBannerSwitchObject(off);
        EXPECT_FALSE(MWUserDefaults::GDT_isBannerSwitchOn()) << off.dump();
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"MWZiruDaziSwitchOffNotification", "MWZiruDaziSwitchOnNotification",
                                        "MWGDTFullScreenSwitchValueChangedNotification{\"switch\":true}",
                                        "MWGDTBannerSwitchValueChangedNotification{\"switch\":false}",
                                        "MWGDTBannerSwitchValueChangedNotification{\"switch\":false}",
                                        "MWGDTBannerSwitchValueChangedNotification{\"switch\":false}",
                                        "MWGDTBannerSwitchValueChangedNotification{\"switch\":false}",
                                        "MWGDTBannerSwitchValueChangedNotification{\"switch\":false}"}));
}

TEST_F(MWUserDefaultsTest, FullScreenAdsStopAtTheCloseLimit) {
    MWUserDefaults::GDT_setFullScreenSwitchOn(true);
    MWUserDefaults::GDT_setFullScreenMaxCloseCountObject("2");
    MWUserDefaults::GDT_onCloseFullScreen();
    EXPECT_TRUE(MWUserDefaults::GDT_canShowFullScreen());
    MWUserDefaults::GDT_onCloseFullScreen();
    EXPECT_FALSE(MWUserDefaults::GDT_canShowFullScreen());
    MWUserDefaults::GDT_setFullScreenMaxCloseCountObject(0);
    EXPECT_EQ(MWUserDefaults::GDT_FullScreenMaxCloseCount(), 99999999);
    MWUserDefaults::GDT_setFullScreenMaxCloseCountObject(Json::object()); // no integer: unchanged
    EXPECT_EQ(MWUserDefaults::GDT_FullScreenMaxCloseCount(), 99999999);
}

TEST_F(MWUserDefaultsTest, WelcomeFlagBelongsToTheBuild) {
    testing_support::TempDir bundle;
    const char* previous = std::getenv("STORYAPP_BUNDLE");
    std::string saved = previous ? previous : "";
    ::setenv("STORYAPP_BUNDLE", bundle.str().c_str(), 1);
    ASSERT_TRUE(
        core::PropertyList::write((bundle / "Info.plist").string(), Json{{"CFBundleVersion", "4.6.0"}}).ok());
    MWUserDefaults::setNewVersionWelcomeFlag(true);
    EXPECT_TRUE(MWUserDefaults::newVersionWelcomeFlag());
    ASSERT_TRUE(
        core::PropertyList::write((bundle / "Info.plist").string(), Json{{"CFBundleVersion", "4.7.0"}}).ok());
    EXPECT_FALSE(MWUserDefaults::newVersionWelcomeFlag());
    if (previous) {
        ::setenv("STORYAPP_BUNDLE", saved.c_str(), 1);
    } else {
        ::unsetenv("STORYAPP_BUNDLE");
    }
}

TEST_F(MWUserDefaultsTest, QzoneCredentialsLiveInTheKeychainNotTheSettingsFile) {
    MWUserDefaults::setQzoneShareAccessToken("TOKEN-aa11bb22");
    MWUserDefaults::setQzoneShareOpenId("OPENID-cc33");
    MWUserDefaults::setQzoneShareAccessToken(std::nullopt); // nil leaves it
    EXPECT_EQ(MWUserDefaults::qZoneShareAccessToken(), "TOKEN-aa11bb22");
    ASSERT_TRUE(core::UserDefaults::standard()->synchronize().ok());
    EXPECT_EQ(preferencesBytes().find("TOKEN-aa11bb22"), std::string::npos);
    reopen();
    EXPECT_EQ(MWUserDefaults::qZoneShareAccessToken(), "TOKEN-aa11bb22");
    EXPECT_EQ(MWUserDefaults::qZoneShareOpenId(), "OPENID-cc33");
}

TEST_F(MWUserDefaultsTest, AQzoneTokenLeftInTheSettingsMovesToTheKeychain) {
    MWUserDefaults::setString("OLD-TOKEN-77", "qZoneShareAccessToken");
    ASSERT_TRUE(core::UserDefaults::standard()->synchronize().ok());
    ASSERT_NE(preferencesBytes().find("OLD-TOKEN-77"), std::string::npos);
    EXPECT_EQ(MWUserDefaults::qZoneShareAccessToken(), "OLD-TOKEN-77");
    EXPECT_TRUE(MWUserDefaults::valueForKey("qZoneShareAccessToken").is_null());
    core::RunLoop::main()->runUntilIdle(); // the turn ends: the settings file is saved without it
    EXPECT_EQ(preferencesBytes().find("OLD-TOKEN-77"), std::string::npos);
    EXPECT_EQ(MWUserDefaults::qZoneShareAccessToken(), "OLD-TOKEN-77");
}

TEST_F(MWUserDefaultsTest, ACorruptPreferencesFileReadsEmptyAndIsKeptAside) {
    std::string path = core::UserDefaults::standard()->path();
    ASSERT_TRUE(core::files::writeAtomically(path, "<?xml version=\"1.0\"?><plist><dict><key>x").ok());
    reopen();
    EXPECT_EQ(MWUserDefaults::integerForKey("x"), 0);
    MWUserDefaults::setInteger(1, "y");
    core::RunLoop::main()->runUntilIdle();
    auto names = core::files::list(core::AppFolders::preferences());
    EXPECT_EQ(names.size(), 2u) << "the damaged file is kept beside the new one";
}

TEST_F(MWUserDefaultsTest, DamagedStoredNumbersReadAsTheNearestInteger) {
    // Values as a damaged or hand-edited settings file may hold them.
    MWUserDefaults::setValue(Json(1e300), "localBadgeCount");
    MWUserDefaults::setValue(Json(-1e300), "udkey.alarm.index");
    MWUserDefaults::setValue(Json(std::numeric_limits<double>::quiet_NaN()), "userSelectAgeID");
    MWUserDefaults::setValue(Json("99999999999999999999999"), "ud_max_local_story");
    EXPECT_EQ(MWUserDefaults::localBadgeCounts(), INT64_MAX);
    EXPECT_EQ(MWUserDefaults::alarmIndex(), INT64_MIN);
    EXPECT_EQ(MWUserDefaults::userAgeID(), 0);
    EXPECT_EQ(MWUserDefaults::maxLocalStory(), INT64_MAX);
    MWUserDefaults::GDT_setFullScreenMaxCloseCountObject(Json(1e300));
    EXPECT_EQ(MWUserDefaults::GDT_FullScreenMaxCloseCount(), INT64_MAX);
}

} // namespace
