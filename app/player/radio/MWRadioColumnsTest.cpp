// The live radio's day schedule: parsing an answer on the server's clock, the column on air (strict at both
// ends, across midnight, with overlapping and reversed columns), the clock texts, the refresh schedule on the
// manual clock, and the columns action's request and answers.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/player/radio/MWRadioColumManager.h"
#include "app/player/radio/MWRadioColumnRefresh.h"
#include "app/player/radio/MWRadioColumnsAction.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "platform/core/Clock.h"
#include "platform/core/Dates.h"
#include "platform/core/RunLoop.h"

namespace {

constexpr uint32_t kHour = 3600;

SColumn makeColumn(uint32_t id, uint32_t begin, uint32_t end, std::string name = "") {
    SColumn column;
    column.uID = id;
    column.uBegin = begin;
    column.uEnd = end;
    column.strName = name.empty() ? "column " + std::to_string(id) : std::move(name);
    column.strInfo = "info " + std::to_string(id);
    return column;
}

class MWRadioColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MWRadioColumManager::destroyInstance();
        MWDataManager::destroyInstance();
        // A server midnight in the pinned zone (UTC+8), computed rather than written out.
        core::DateComponents c;
        c.year = 2026;
        c.month = 12;
        c.day = 13;
        serverMidnight = static_cast<uint32_t>(core::dateFromComponents(c));
    }
    void TearDown() override {
        MWRadioColumManager::destroyInstance();
        MWDataManager::destroyInstance();
        core::RunLoop::main()->runUntilIdle();
    }

    // Moves the device clock so that the server's clock reads `sinceMidnight` seconds into its day while the
    // device runs `deviceLate` seconds behind it.
    void setServerTime(int64_t sinceMidnight, int32_t deviceLate = 0) {
        clock.set(static_cast<double>(serverMidnight + sinceMidnight - deviceLate));
    }
    // An answer sent at the server's current time, taken by the schedule.
    void answer(std::vector<SColumn> columns, int64_t sinceMidnight, int32_t deviceLate = 0) {
        setServerTime(sinceMidnight, deviceLate);
        SRadioColumnRsp rsp;
        rsp.uNow = static_cast<uint32_t>(serverMidnight + sinceMidnight);
        rsp.vecColumns = std::move(columns);
        MWRadioColumManager::instance()->parseColumns(rsp);
    }
    uint32_t onAir() const {
        auto column = MWRadioColumManager::instance()->getCurrentColumn();
        return column ? column->columnID() : 0;
    }

    core::TimeZoneScope zone{"Asia/Shanghai"};
    core::ManualClockScope clock;
    uint32_t serverMidnight = 0;
};

// One schedule with the awkward cases side by side: a column ending at 24:00, one starting at 0:00, a
// reversed one, and one overlapping the 8:00 column. The answer arrives just after midnight; the device clock
// is in time, 5 minutes late or 5 minutes early, and the column on air must follow the server's clock in each
// case.
TEST_F(MWRadioColumnsTest, ColumnOnAirIsStrictAtBothEndsAndFollowsTheServerClock) {
    const std::vector<SColumn> day = {
        makeColumn(1, 8 * kHour, 9 * kHour),
        makeColumn(2, 23 * kHour, 24 * kHour),
        makeColumn(3, 0, 1 * kHour),
        makeColumn(4, 10 * kHour, 9 * kHour + 1800),
        makeColumn(5, 8 * kHour + 1800, 10 * kHour),
    };
    struct Case {
        int64_t at; // server seconds after the answer's midnight
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0},                          // midnight itself: column 3 has not begun
        {1, 3},                          //
        {kHour - 1, 3},                  //
        {kHour, 0},                      // column 3 has ended
        {8 * kHour, 0},                  // 8:00:00 exactly is not yet on air
        {8 * kHour + 1, 1},              //
        {8 * kHour + 1800 + 1, 1},       // overlap: the earlier column in the list wins
        {9 * kHour - 1, 1},              //
        {9 * kHour, 5},                  // column 1 has ended; the overlapping one goes on
        {9 * kHour + 1799, 5},           // inside the reversed column's times: it is never on air
        {10 * kHour, 0},                 //
        {23 * kHour + 1, 2},             //
        {24 * kHour - 1, 2},             // 23:59:59
        {24 * kHour, 0},                 // the next midnight: the schedule is the previous day's
        {24 * kHour + 1, 0},             // 0:00 of the next day is not the old day's column 3
        {24 * kHour + 8 * kHour + 2, 0}, // nor is 8:00 of the next day
    };
    for (int32_t deviceLate : {0, 300, -300}) {
        answer(day, 5, deviceLate);
        EXPECT_EQ(MWRadioColumManager::instance()->dateOffset(), deviceLate);
        EXPECT_EQ(MWRadioColumManager::instance()->currentDayTime(), serverMidnight);
        for (const Case& c : cases) {
            setServerTime(c.at, deviceLate);
            EXPECT_EQ(onAir(), c.expected) << "at " << c.at << " s, device late " << deviceLate << " s";
        }
    }
}

TEST_F(MWRadioColumnsTest, ParsingKeepsTheServerOrderAndReplacesTheWholeSchedule) {
    SColumn pictured = makeColumn(7, 8 * kHour, 9 * kHour, "早安故事");
    pictured.sPic = SPFile{};
    pictured.sPic->strUrl = "http://127.0.0.1/p/7.png";
    answer({pictured, makeColumn(9, 20 * kHour, 24 * kHour)}, 2 * kHour);

    const auto& columns = MWRadioColumManager::instance()->columns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0]->columnID(), 7u);
    EXPECT_EQ(columns[0]->columnName(), "早安故事");
    EXPECT_EQ(columns[0]->columnInfo(), "info 7");
    EXPECT_EQ(columns[0]->columnPicURL(), "http://127.0.0.1/p/7.png");
    EXPECT_EQ(columns[0]->begin(), serverMidnight + 8 * kHour);
    EXPECT_EQ(columns[0]->end(), serverMidnight + 9 * kHour);
    EXPECT_EQ(columns[0]->beginTime(), 8 * kHour);
    EXPECT_EQ(columns[0]->endTime(), 9 * kHour);
    EXPECT_EQ(columns[1]->columnID(), 9u);
    EXPECT_EQ(columns[1]->columnPicURL(), ""); // no picture sent

    // An answer without columns (absent or empty) empties the schedule: nothing is on air.
    for (bool absent : {true, false}) {
        answer({makeColumn(1, 0, 24 * kHour)}, 3 * kHour);
        ASSERT_EQ(onAir(), 1u);
        SRadioColumnRsp rsp;
        rsp.uNow = static_cast<uint32_t>(serverMidnight + 3 * kHour);
        if (!absent) rsp.vecColumns = std::vector<SColumn>{};
        MWRadioColumManager::instance()->parseColumns(rsp);
        EXPECT_TRUE(MWRadioColumManager::instance()->columns().empty()) << absent;
        EXPECT_EQ(onAir(), 0u) << absent;
    }
}

// The day's start is the last local midnight of the server's instant in the device's zone at the time of the
// answer; a zone change shows with the next answer.
TEST_F(MWRadioColumnsTest, DayStartFollowsTheTimeZoneOfEachAnswer) {
    answer({makeColumn(1, 8 * kHour, 9 * kHour)}, 8 * kHour + 1800);
    EXPECT_EQ(onAir(), 1u);
    {
        core::TimeZoneScope utc("UTC");
        answer({makeColumn(1, 8 * kHour, 9 * kHour)}, 8 * kHour + 1800);
        // 8:30 in UTC+8 is 0:30 UTC: the day starts 8 hours later, so the 8:00 column lies ahead.
        EXPECT_EQ(MWRadioColumManager::instance()->currentDayTime(), serverMidnight + 8 * kHour);
        EXPECT_EQ(onAir(), 0u);
    }
}

TEST_F(MWRadioColumnsTest, DayStartArithmeticWrapsWithoutFaults) {
    struct Case {
        double t;
        int32_t gmtOffset;
        uint32_t expected;
    };
    const Case cases[] = {
        {86400.0 * 3 + 5.75, 0, 86400u * 3},
        {86400.0 * 3 + 5.75, 8 * 3600, 86400u * 3 - 8 * 3600}, // 8:00:05 local: midnight was 8 hours earlier
        {86400.0 * 3 - 1, 8 * 3600, 86400u * 3 - 8 * 3600},
        {86400.0 * 3 + 100, -5 * 3600, 86400u * 2 + 5 * 3600},
        // Before the epoch in local time: the 32-bit arithmetic wraps as stored schedules expect.
        {100.0, -3600, static_cast<uint32_t>(100u - (static_cast<uint32_t>(-3500) % 86400u))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mwradio::timeByBeginningOfDay(c.t, c.gmtOffset), c.expected) << c.t << " " << c.gmtOffset;
    }
}

// A server clock far from the device's saturates the 32-bit offset instead of overflowing it.
TEST_F(MWRadioColumnsTest, ExtremeServerClockSaturatesTheOffset) {
    clock.set(1.5e9);
    SRadioColumnRsp rsp;
    rsp.uNow = std::numeric_limits<uint32_t>::max();
    MWRadioColumManager::instance()->parseColumns(rsp);
    EXPECT_EQ(MWRadioColumManager::instance()->dateOffset(), std::numeric_limits<int32_t>::max());
    rsp.uNow = 0;
    MWRadioColumManager::instance()->parseColumns(rsp);
    EXPECT_EQ(MWRadioColumManager::instance()->dateOffset(), -1500000000);
}

TEST(MWRadioColumnTexts, ClockTextsAndColumnTimes) {
    const std::pair<uint32_t, const char*> clockTexts[] = {
        {0, "0:00"},      {300, "0:05"},    {540, "0:09"},          {600, "0:10"},
        {3599, "0:59"},   {29100, "8:05"},  {36000, "10:00"},       {86399, "23:59"},
        {86400, "24:00"}, {90000, "24:00"}, {4294967295u, "24:28"},
    };
    // Hours stop at 24; minutes keep counting within the hour, so the largest value reads 24:28.
    for (const auto& [seconds, text] : clockTexts) {
        EXPECT_EQ(mwradio::timeWithSec(seconds), text) << seconds;
    }
    MWColumnInfo column;
    column.setBeginTime(23 * kHour);
    column.setEndTime(24 * kHour);
    EXPECT_EQ(mwradio::columnTimeText(column), "23:00-24:00");
    column.setBeginTime(10 * kHour);
    column.setEndTime(9 * kHour + 1800); // reversed times are shown as sent
    EXPECT_EQ(mwradio::columnTimeText(column), "10:00-9:30");
}

TEST_F(MWRadioColumnsTest, NextFetchIsHalfHourlyUntilTheLastHalfHourThenJustAfterMidnight) {
    const std::pair<int64_t, uint32_t> cases[] = {
        {5, 1800},
        {12 * kHour, 1800},
        {23 * kHour + 1800, 1800},          // 23:30:00
        {23 * kHour + 1801, 86420 - 84601}, // 23:30:01: 20 s after midnight
        {23 * kHour + 2400, 20 * 60 + 20},  // 23:40 → 00:00:20
        {24 * kHour - 1, 21},
    };
    for (const auto& [at, delay] : cases) {
        answer({}, at, 300);
        EXPECT_EQ(MWRadioColumManager::instance()->nextFetchDelay(), delay) << at;
    }
}

class MWRadioColumnRefreshTest : public MWRadioColumnsTest {
protected:
    void advance(double seconds) {
        clock.advance(seconds);
        core::RunLoop::main()->runUntilIdle();
    }
    int fetches = 0;
    int displays = 0;
    MWRadioColumnRefresh refresh{[this] { ++fetches; }, [this] { ++displays; }};
};

TEST_F(MWRadioColumnRefreshTest, ColumnOnAirSchedulesTheFetchAndTheDisplayRefreshAfterItsEnd) {
    answer({makeColumn(1, 8 * kHour, 9 * kHour)}, 8 * kHour + 3000, 300);
    const double now = clock.now();
    EXPECT_TRUE(refresh.dealDataWithColumInfo(false));
    EXPECT_EQ(displays, 1); // shown at once
    ASSERT_TRUE(refresh.nextFetchDate());
    EXPECT_DOUBLE_EQ(*refresh.nextFetchDate(), now + 1800);
    ASSERT_TRUE(refresh.nextDisplayRefreshDate());
    EXPECT_DOUBLE_EQ(*refresh.nextDisplayRefreshDate(), now + 600 + 10);

    advance(609);
    EXPECT_EQ(displays, 1);
    advance(1);
    EXPECT_EQ(displays, 2); // 10 s after the column ended
    EXPECT_EQ(fetches, 0);
    advance(1800 - 610);
    EXPECT_EQ(fetches, 1);
    advance(3600);
    EXPECT_EQ(fetches, 1); // neither repeats by itself
    EXPECT_EQ(displays, 2);
}

TEST_F(MWRadioColumnRefreshTest, NothingOnAirOrStreamStoppedMayNotPlayButStillSchedulesTheFetch) {
    struct Case {
        std::vector<SColumn> columns;
        bool streamStopped;
    };
    const Case cases[] = {
        {{}, false},
        {{makeColumn(1, 8 * kHour, 9 * kHour)}, true},
        {{makeColumn(1, 9 * kHour, 8 * kHour)}, false}, // reversed: never on air
    };
    for (const Case& c : cases) {
        refresh.cancel();
        answer(c.columns, 8 * kHour + 1800);
        EXPECT_FALSE(refresh.dealDataWithColumInfo(c.streamStopped));
        EXPECT_TRUE(refresh.nextFetchDate());
        EXPECT_FALSE(refresh.nextDisplayRefreshDate());
    }
}

TEST_F(MWRadioColumnRefreshTest, AnswersReplaceTheScheduledFetchAndCancelDropsBoth) {
    answer({makeColumn(1, 8 * kHour, 9 * kHour)}, 8 * kHour + 60);
    ASSERT_TRUE(refresh.dealDataWithColumInfo(false));
    advance(1000);
    ASSERT_TRUE(refresh.dealDataWithColumInfo(false)); // a second answer: one fetch, 1800 s after it
    advance(1799);
    EXPECT_EQ(fetches, 0);
    advance(1);
    EXPECT_EQ(fetches, 1);

    answer({makeColumn(1, 8 * kHour, 9 * kHour)}, 8 * kHour + 60);
    ASSERT_TRUE(refresh.dealDataWithColumInfo(false));
    refresh.cancel();
    EXPECT_FALSE(refresh.nextFetchDate());
    EXPECT_FALSE(refresh.nextDisplayRefreshDate());
    const int shown = displays;
    advance(2 * 86400);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(displays, shown);
}

TEST_F(MWRadioColumnRefreshTest, LateAnswerFetchesAgainJustAfterTheServersMidnight) {
    answer({makeColumn(1, 23 * kHour, 24 * kHour)}, 23 * kHour + 2400, -300);
    ASSERT_TRUE(refresh.dealDataWithColumInfo(false));
    advance(20 * 60 + 19);
    EXPECT_EQ(fetches, 0);
    advance(1);
    EXPECT_EQ(fetches, 1);
}

TEST_F(MWRadioColumnsTest, ServiceAsksForTheWholeDayOfTheRadio) {
    MWRadioColumnsService service(42);
    auto req = std::dynamic_pointer_cast<SRadioColumnReq>(service.getJceObj());
    ASSERT_TRUE(req);
    EXPECT_EQ(req->uID, 42u);
    EXPECT_EQ(req->sComm.uLC, 141u);
    EXPECT_EQ(req->sComm.uStamp, 0u);
    EXPECT_EQ(req->sComm.uLastID, 0u);
    EXPECT_EQ(req->sComm.uCount, 99u);
    EXPECT_EQ(req->sComm.ePic, 0);
    EXPECT_EQ(service.wupFunction(), "getRadioColumn");
    EXPECT_EQ(service.wupResponseClass(), "SRadioColumnRsp");
    EXPECT_EQ(service.wupRespond(), "rsp");
}

TEST_F(MWRadioColumnsTest, ActionHandsOverTheScheduleOrTheErrorAndKeepsTheScheduleOnFailure) {
    auto delegate = std::make_shared<RecordingActionDelegate>();
    answer({makeColumn(1, 8 * kHour, 9 * kHour)}, 8 * kHour + 60);

    auto failing = std::make_shared<MWRadioColumnsAction>(3);
    failing->setActionDelegate(delegate);
    failing->receiveData(MWServiceResponse::failure(MWServiceError(-1)));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_TRUE(delegate->datas.empty());
    EXPECT_EQ(onAir(), 1u);

    // A success without the answer object is a failure, not an empty schedule with a broken clock.
    failing->receiveData(MWServiceResponse{});
    EXPECT_EQ(delegate->errors.size(), 2u);
    EXPECT_EQ(MWRadioColumManager::instance()->dateOffset(), 0);

    auto rsp = std::make_shared<SRadioColumnRsp>();
    rsp->uNow = static_cast<uint32_t>(serverMidnight + 20 * kHour + 300);
    rsp->vecColumns = std::vector<SColumn>{makeColumn(8, 20 * kHour, 21 * kHour)};
    MWServiceResponse ok;
    ok.data = rsp;
    auto action = std::make_shared<MWRadioColumnsAction>(3);
    action->setActionDelegate(delegate);
    action->receiveData(ok);
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_EQ(delegate->datas[0].as<MWRadioColumManager>(), MWRadioColumManager::instance());
    EXPECT_EQ(MWRadioColumManager::instance()->dateOffset(), 20 * 3600 + 300 - (8 * 3600 + 60));
    EXPECT_EQ(onAir(), 8u);
}

TEST_F(MWRadioColumnsTest, ActionAnswersFromTheFoundationCacheWithoutAsking) {
    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto cached = std::make_shared<MWRadioColumManager>();
    MWDataManager::shareInstance()->radioColumns()["5"] = MWActionData(cached);
    auto action = std::make_shared<MWRadioColumnsAction>(5);
    action->setActionDelegate(delegate);
    action->start();
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_EQ(delegate->datas[0].as<MWRadioColumManager>(), cached);
    EXPECT_FALSE(action->service());
}

} // namespace
