// Formatting, dates, network checks and JSON parsing of MWUtilityClass.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <thread>

#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace {

TEST(MWUtilityClassFormat, DurationTexts) {
    // Minutes are not carried into hours: 3725 seconds are 62 minutes and 5 seconds. Division
    // truncates towards zero, so -65 splits into -1 and -5, and each part is padded to two
    // characters. INT32_MAX is 35791394 * 60 + 7.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "00:00"},     {5, "00:05"},   {59, "00:59"},  {60, "01:00"},
        {65, "01:05"},    {599, "09:59"}, {600, "10:00"}, {3725, "62:05"},
        {6000, "100:00"}, {-5, "00:-5"},  {-65, "-1:-5"}, {INT32_MAX, "35791394:07"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(MWUtilityClass::changToTimeFormatWithString(seconds), text) << seconds;
    }
}

TEST(MWUtilityClassFormat, DiskCapacityTexts) {
    // The unit is chosen before rounding, so 1023.96 stays in megabytes and prints as 1024.0M.
    // Exactly 999 * 1024 is the last value with a figure in gigabytes; one megabyte more gives
    // 999+G. 512.25 is an exact tie and rounds to the even digit.
    const std::pair<double, const char*> cases[] = {
        {0, "0.0M"},    {512.25, "512.2M"},       {1023.96, "1024.0M"},        {1024, "1.0G"},
        {1536, "1.5G"}, {999 * 1024.0, "999.0G"}, {999 * 1024.0 + 1, "999+G"}, {1024000, "999+G"},
    };
    for (const auto& [megabytes, text] : cases) {
        EXPECT_EQ(MWUtilityClass::changToDiskCapacity(megabytes), text) << megabytes;
    }
    // NaN belongs to no range, so there is no text at all.
    EXPECT_EQ(MWUtilityClass::changToDiskCapacity(std::nan("")), std::nullopt);
}

TEST(MWUtilityClassFormat, CountRangeLabels) {
    // Counts fall into tens: 57 lies in 50-59. Zero has its own label, which is why the first
    // range starts at 1, and the label for negative counts reads "less than 0". Everything from
    // 10000 up shares one label.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},           {-3, "小于0"}, {1, "1-9"},    {9, "1-9"},          {10, "10-19"},
        {19, "10-19"},      {20, "20-29"}, {57, "50-59"}, {9999, "9990-9999"}, {10000, "10000+"},
        {123456, "10000+"},
    };
    for (const auto& [count, label] : cases) {
        EXPECT_EQ(MWUtilityClass::numRangeWithTotal(count), label) << count;
    }
}

TEST(MWUtilityClassFormat, TextTests) {
    EXPECT_EQ(MWUtilityClass::removeWhiteSpaceInString("   "), "");
    EXPECT_EQ(MWUtilityClass::removeWhiteSpaceInString(" a b\tc "), "abc");
    // Ideographic and no-break spaces are blanks too; line breaks are not.
    EXPECT_EQ(MWUtilityClass::removeWhiteSpaceInString("小\u3000红\u00a0帽"), "小红帽");
    EXPECT_EQ(MWUtilityClass::removeWhiteSpaceInString("a\nb"), "a\nb");

    // The text looked for comes first and the text searched second. Case is ignored, so "Wolf" is
    // found in "wolf".
    EXPECT_TRUE(MWUtilityClass::isContainString("Wolf", "the big bad wolf"));
    EXPECT_TRUE(MWUtilityClass::isContainString("狼", "大灰狼"));
    EXPECT_FALSE(MWUtilityClass::isContainString("fox", "the big bad wolf"));
    EXPECT_FALSE(MWUtilityClass::isContainString("wolf", ""));

    EXPECT_TRUE(MWUtilityClass::isNetUrl("https://a/b"));
    EXPECT_FALSE(MWUtilityClass::isNetUrl("ftp://a"));
    EXPECT_TRUE(MWUtilityClass::isDocumentURL("file:///tmp/a.mp4"));
    EXPECT_FALSE(MWUtilityClass::isDocumentURL("http://a/b"));

    EXPECT_EQ(MWUtilityClass::getIdFromURL("http://pic.host/story/12345.jpg"), "12345");
    // The last path component is cut at its first dot, not at the last one, so ".v2.png" goes as a
    // whole. The underscore stays part of the id.
    EXPECT_EQ(MWUtilityClass::getIdFromURL("http://pic.host/story/12345_big.v2.png"), "12345_big");
    EXPECT_EQ(MWUtilityClass::getIdFromURL("http://pic.host/story/12345"), "12345");
}

// Dates in a pinned zone (Asia/Shanghai, UTC+8) on a manual clock at 2014-05-01 12:00 local time.
class MWUtilityClassDates : public MWFoundationTestHome {};

TEST_F(MWUtilityClassDates, DayStringsAndNow) {
    EXPECT_EQ(MWUtilityClass::todayDateString(), "2014-05-01");
    EXPECT_TRUE(MWUtilityClass::isNowDateEqualsToDateString("2014-05-01"));
    // 2014-04-30 23:30 UTC is already 1 May in Shanghai.
    EXPECT_TRUE(MWUtilityClass::isDate(1398900600.0, "2014-05-01"));
    // Noon minus 86400 seconds is noon on 30 April, the day before.
    EXPECT_FALSE(MWUtilityClass::isDate(kNoon - 86400, "2014-05-01"));

    // The fraction must be dropped, not rounded: rounding 0.75 up would give the following second.
    clock_.set(kNoon + 0.75);
    EXPECT_EQ(MWUtilityClass::nowTimeDouble(), kNoon);
    // Year and month are packed into one number, 2014 * 100 + 5.
    EXPECT_EQ(MWUtilityClass::getCurrentYearAndMonth(), 201405);
    EXPECT_EQ(MWUtilityClass::stringToNSDate(1398916800), kNoon);
}

TEST_F(MWUtilityClassDates, CalendarTextsUseTheDeviceZone) {
    // 2013-12-31 16:30 UTC is New Year's Day 00:30 in Shanghai.
    EXPECT_EQ(MWUtilityClass::stringWithNSDateTime(1388507400), "2014年1月1日");
    // Formatting another date has no effect on the clock, which still stands in May.
    EXPECT_EQ(MWUtilityClass::getCurrentYearAndMonth(), 201405);
    clock_.set(1388507400);
    // At this moment it is still December 2013 in UTC, so 201401 can only come from the local
    // zone.
    EXPECT_EQ(MWUtilityClass::getCurrentYearAndMonth(), 201401);
}

TEST_F(MWUtilityClassDates, YearsBetweenAreCalendarYears) {
    const auto dec31 = core::dateFromComponents({2013, 12, 31, 22, 0, 0});
    const auto jan1 = core::dateFromComponents({2014, 1, 1, 1, 0, 0});
    const auto later = core::dateFromComponents({2016, 6, 1, 0, 0, 0});
    // Only three hours apart, but the calendar year changes between them, so the result is 1 and
    // not 0.
    EXPECT_EQ(MWUtilityClass::getDateToDateYears(dec31, jan1), 1);
    EXPECT_EQ(MWUtilityClass::getDateToDateYears(jan1, later), 2);
    // The first argument is subtracted from the second, 2013 - 2016, and the sign is kept.
    EXPECT_EQ(MWUtilityClass::getDateToDateYears(later, dec31), -3);
    EXPECT_EQ(MWUtilityClass::getDateToDateYears(jan1, jan1 + 3600), 0);
}

TEST(MWUtilityClassJson, ParsesOnlyObjects) {
    auto parsed = MWUtilityClass::jsonParser(std::string_view(R"({"ret": 0, "list": [1, 2]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["list"][1], 2);
    // No input at all gives an empty object, whereas empty text is refused in the list below.
    // Callers can tell the two apart.
    EXPECT_EQ(MWUtilityClass::jsonParser(std::nullopt), core::Json::object());

    // The root must be an object, so valid JSON such as an array, a text, a number or null is
    // refused as well. So are broken objects, text after the closing brace and bytes that are not
    // UTF-8.
    const char* refused[] = {"[1, 2, 3]",           "\"text\"",   "42",  "", "{", "{\"a\": }",
                             "{\"a\": 1} trailing", "\xff\xfe{}", "null"};
    for (const char* bad : refused) {
        EXPECT_EQ(MWUtilityClass::jsonParser(std::string_view(bad)), std::nullopt) << bad;
    }
}

TEST(MWUtilityClassJson, RefusesHostileNestingWithoutCrashing) {
    // A parser that calls itself once per level could exhaust the stack at this depth, and that
    // would end the whole test run rather than fail one case.
    const int deep = 200000;
    std::string nested;
    for (int i = 0; i < deep; ++i) {
        nested += "{\"a\":";
    }
    // The braces balance and the text is well formed, so its depth is the only reason left to
    // refuse it.
    nested += "1" + std::string(deep, '}');
    EXPECT_EQ(MWUtilityClass::jsonParser(std::string_view(nested)), std::nullopt);

    // Brackets inside strings do not count, and ordinary nesting passes.
    std::string fine = "{\"t\": \"" + std::string(1000, '[') + "\", \"n\": [[[[{}]]]]}";
    // The 1000 brackets sit inside a string value; counting them as nesting would wrongly reject
    // this text.
    EXPECT_TRUE(MWUtilityClass::jsonParser(std::string_view(fine)));
}

// The network status comes from the process-wide reachability source.
class MWUtilityClassNetwork : public MWFoundationTestHome {
protected:
    // The status belongs to the process, so it goes back to WiFi for later tests. Work waiting on
    // the main loop runs before the reset, so that it cannot act on the fresh application state.
    void TearDown() override {
        net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
        core::RunLoop::main()->runUntilIdle();
        ui::Application::reset();
    }
};

TEST_F(MWUtilityClassNetwork, StatusMapping) {
    struct Case {
        net::NetworkStatus status;
        bool wifiOnly;
        bool wifi, mobile, none, downloadAllowed;
    };
    // Downloading is refused in a single row, mobile data with the WiFi-only setting on. The
    // offline row still says allowed, so this answer covers only the setting and does not show
    // that a network exists.
    const Case cases[] = {
        {net::ReachableViaWiFi, false, true, false, false, true},
        {net::ReachableViaWiFi, true, true, false, false, true},
        {net::ReachableViaWWAN, false, false, true, false, true},
        {net::ReachableViaWWAN, true, false, true, false, false},
        {net::NotReachable, true, false, false, true, true},
    };
    for (const auto& c : cases) {
        net::Reachability::setNetworkStatus(c.status);
        MWUserDefaults::setBool(c.wifiOnly, "DownloadWifiOnly");
        // Names the failing row, since all rows share the same expectation lines.
        SCOPED_TRACE(testing::Message() << "status " << c.status << " wifiOnly " << c.wifiOnly);
        EXPECT_EQ(MWUtilityClass::networkStatus(), c.status);
        EXPECT_EQ(MWUtilityClass::isNetWifi(), c.wifi);
        EXPECT_EQ(MWUtilityClass::isNet3G(), c.mobile);
        EXPECT_EQ(MWUtilityClass::isNetWorkNotAvailable(), c.none);
        EXPECT_EQ(MWUtilityClass::isNetworkMatchWifiDownloadOnly(), c.downloadAllowed);
    }
}

TEST_F(MWUtilityClassNetwork, OfflineAlertOnlyWithoutNetwork) {
    // Starts from an application without alerts, so that the first topAlert() check cannot meet an
    // older one.
    ui::Application::reset();
    net::Reachability::setNetworkStatus(net::ReachableViaWWAN);
    EXPECT_TRUE(MWUtilityClass::checkNetWorkAndShowAlert());
    EXPECT_EQ(ui::Application::shared().topAlert(), nullptr);

    net::Reachability::setNetworkStatus(net::NotReachable);
    EXPECT_FALSE(MWUtilityClass::checkNetWorkAndShowAlert());
    auto alert = ui::Application::shared().topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "网络读取失败");
    EXPECT_EQ(alert->message(), "当前无网络，请联网后重试。");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    // Dismissed by the person; an alert left on screen would outlive Application::reset().
    alert->clickButtonAtIndex(0);
    EXPECT_EQ(ui::Application::shared().topAlert(), nullptr);
}

TEST(MWUtilityClassThreads, WorkRunsOffMainAndCompletionOnMain) {
    // The promise carries the worker's thread id safely across threads. The two flags can be plain
    // because the completion runs on the main thread, where the test reads them.
    std::promise<std::thread::id> workThread;
    bool completed = false;
    bool completedOnMain = false;
    MWUtilityClass::createThread([&] { workThread.set_value(std::this_thread::get_id()); },
                                 [&] {
                                     completed = true;
                                     completedOnMain = core::isMainThread();
                                 });
    // The completion is delivered through the main run loop, so the test has to run that loop
    // itself; merely waiting would never see it arrive.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return completed; }));
    EXPECT_TRUE(completedOnMain);
    EXPECT_NE(workThread.get_future().get(), std::this_thread::get_id());
}

// The ids come from the player manager through playingIds() (the root's wiring proves that link); here a
// stand-in holds them.
TEST(MWUtilityClassPlayer, ComparesWithThePlayingIds) {
    // A copy of the installed links, since playingIds() hands out a reference to shared state that
    // the test overwrites.
    const auto installed = MWUtilityClass::playingIds();
    std::optional<std::string> story;
    std::optional<std::string> record;
    // The functions read story and record by reference, so the assignments below take effect
    // without installing them again.
    MWUtilityClass::playingIds() = {[&] { return story; }, [&] { return record; }};
    // Nothing playing is not the same as an empty id, so empty text must not match a missing
    // value.
    EXPECT_FALSE(MWUtilityClass::isPlayingStory(""));
    EXPECT_FALSE(MWUtilityClass::isPlayingRecord(""));

    story = "1024";
    record = "r-7";
    EXPECT_TRUE(MWUtilityClass::isPlayingStory("1024"));
    // Ids are compared as a whole; the beginning of a playing id is no match.
    EXPECT_FALSE(MWUtilityClass::isPlayingStory("102"));
    EXPECT_TRUE(MWUtilityClass::isPlayingRecord("r-7"));
    // The story id must not be found through the record check, which would mean that the two links
    // were mixed up.
    EXPECT_FALSE(MWUtilityClass::isPlayingRecord("1024"));

    // Both functions are now empty, and the checks have to answer false instead of calling them.
    MWUtilityClass::playingIds() = {};
    EXPECT_FALSE(MWUtilityClass::isPlayingStory("1024")) << "unset: nothing plays";
    EXPECT_FALSE(MWUtilityClass::isPlayingRecord("r-7"));
    // Puts the earlier links back on the shared object for the tests that run after this one.
    MWUtilityClass::playingIds() = installed;
}

} // namespace
