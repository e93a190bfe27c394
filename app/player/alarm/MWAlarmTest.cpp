// The sleep timer on the manual clock: timing to its end, counting stories down, replacement, stop, a zero
// start, the notifications' payload, and the badge texts.
#include "app/player/alarm/MWAlarm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player/alarm/MWAlarmHelper.h"
#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace {

// Holds values copied at the moment of delivery, because the alarm's own fields have moved on by
// the time a test checks them.
struct Heard {
    std::string name;
    uint32_t remains;
    int32_t state;
    double at; // seconds since the fixture's start
};

// Gives each test a new shared alarm, a manual clock and a log of the four timer notifications in
// order of arrival. Time passes only through advance(), so the expected tick counts are exact.
class MWAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops an alarm that an earlier test may have left in the slot, so this one starts idle
        // with nothing remaining.
        MWAlarm::destorySharedInstance();
        alarm = MWAlarm::sharedInstance();
        start = clock.now();
        // One observation per name, all feeding the same vector, which lets tests check the order
        // across different notifications.
        for (const char* name : {kMWAlarmDidStartedNotification, kMWAlarmValueChangedNotification,
                                 kMWAlarmDidFinishedNotification, kMWAlarmDidStopedNotification}) {
            tokens.push_back(MWAlarmNotifications::addObserver(
                [this](const core::Notification& n) {
                    auto a = MWAlarmNotifications::alarmOf(n);
                    // A failed ASSERT returns from this handler only; the test body goes on, with
                    // that notification left out of the log.
                    ASSERT_EQ(a, alarm) << n.name;
                    ASSERT_EQ(n.object.identity(), alarm.get()) << n.name;
                    heard.push_back({n.name, a->remains(), a->state(), clock.now() - start});
                },
                nullptr, name));
        }
    }
    void TearDown() override {
        // The observers go first because their handlers capture the fixture and compare against
        // alarm, which is cleared below.
        tokens.clear();
        MWAlarm::destorySharedInstance();
        alarm.reset();
        // Drains what is still queued on the main loop while the manual clock, a member of the
        // fixture, is still in place.
        core::RunLoop::main()->runUntilIdle();
    }
    void advance(double seconds) {
        clock.advance(seconds);
        // Running the loop until idle means that ticks due by the new time have been delivered
        // when this returns.
        core::RunLoop::main()->runUntilIdle();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& h : heard)
            out.push_back(h.name);
        return out;
    }

    // Declared ahead of the other members, so it is built before them and destroyed after them.
    core::ManualClockScope clock;
    double start = 0;
    std::shared_ptr<MWAlarm> alarm;
    std::vector<core::ObserverToken> tokens;
    std::vector<Heard> heard;
};

const std::string kStarted = kMWAlarmDidStartedNotification;
const std::string kChanged = kMWAlarmValueChangedNotification;
const std::string kFinished = kMWAlarmDidFinishedNotification;
const std::string kStopped = kMWAlarmDidStopedNotification;

TEST_F(MWAlarmTest, TenMinutesTickEverySecondAndFinishAtSixHundredSeconds) {
    alarm->startTiming(600);
    ASSERT_EQ(names(), std::vector<std::string>{kStarted});
    EXPECT_EQ(alarm->mode(), MWAlarm::kModeTiming);
    EXPECT_EQ(alarm->state(), MWAlarm::kStateRunning);
    EXPECT_EQ(alarm->remains(), 600u);

    // Steps of one second instead of one jump, so that the time logged with each tick can be
    // checked too.
    for (int s = 0; s < 599; ++s) {
        advance(1);
    }
    // One started entry plus 599 value changes. Index 0 is the start, so index i is tick i:
    // heard[1] has 599 left at second 1, and heard[599] has 1 left at second 599.
    ASSERT_EQ(heard.size(), 600u);
    for (uint32_t i = 1; i < 600; ++i) {
        ASSERT_EQ(heard[i].name, kChanged) << i;
        ASSERT_EQ(heard[i].remains, 600 - i) << i;
        ASSERT_DOUBLE_EQ(heard[i].at, i) << i;
    }
    EXPECT_EQ(alarm->state(), MWAlarm::kStateRunning);

    // Tick 600 takes remains from 1 to 0. The finished notification comes in place of a value
    // change, not after one, so the log grows by a single entry to 601.
    advance(1);
    ASSERT_EQ(heard.size(), 601u);
    EXPECT_EQ(heard.back().name, kFinished);
    EXPECT_DOUBLE_EQ(heard.back().at, 600);
    EXPECT_EQ(heard.back().state, MWAlarm::kStateFinished);
    EXPECT_EQ(alarm->remains(), 0u);
    EXPECT_EQ(alarm->mode(), MWAlarm::kModeTiming);
    EXPECT_FALSE(alarm->isTicking());

    advance(30); // nothing ticks after the end
    EXPECT_EQ(heard.size(), 601u);
}

TEST_F(MWAlarmTest, AClockJumpRunsEveryMissedTickInOrder) {
    alarm->startTiming(120);
    // The jump spans 300 seconds but the alarm needs 120 ticks. Finishing invalidates the timer in
    // the middle of the catch-up, so the other 180 seconds add nothing: 1 started + 119 changes +
    // 1 finished = 121.
    advance(300);
    ASSERT_EQ(heard.size(), 121u);
    for (uint32_t i = 1; i < 120; ++i) {
        ASSERT_EQ(heard[i].remains, 120 - i) << i;
    }
    EXPECT_EQ(heard.back().name, kFinished);
    EXPECT_FALSE(alarm->isTicking());
}

TEST_F(MWAlarmTest, CountingGoesDownOneStoryAtATimeAndOnlyWhileCounting) {
    alarm->decreaseCount(); // idle: nothing
    alarm->startTiming(60);
    alarm->decreaseCount(); // timing: the end of a story counts nothing
    EXPECT_EQ(alarm->remains(), 60u);

    // Removes the started entry of the timing run, so the log checked at the end covers counting
    // alone.
    heard.clear();
    alarm->startCounting(2);
    EXPECT_EQ(alarm->mode(), MWAlarm::kModeCounting);
    EXPECT_FALSE(alarm->isTicking());
    // A leftover timing tick would use the same countdown and eat into the stories, so remains
    // must still be 2 after two minutes.
    advance(120); // no clock in counting mode
    EXPECT_EQ(alarm->remains(), 2u);

    alarm->decreaseCount();
    EXPECT_EQ(alarm->remains(), 1u);
    alarm->decreaseCount();
    EXPECT_EQ(alarm->state(), MWAlarm::kStateFinished);
    EXPECT_EQ(alarm->mode(), MWAlarm::kModeTiming); // a finished timer reads as timing
    // The check in decreaseCount() is what holds here. Calling decreaseCountInternal() with
    // remains at 0 would go straight to the finish and post a second finished notification.
    alarm->decreaseCount();                         // finished: nothing more
    EXPECT_EQ(names(), (std::vector<std::string>{kStarted, kChanged, kFinished}));
    EXPECT_EQ(heard[1].remains, 1u);
}

TEST_F(MWAlarmTest, ANewStartReplacesTheRunningOneWithoutAStoppedNotice) {
    alarm->startTiming(600);
    advance(5);
    heard.clear();

    alarm->startCounting(3);
    EXPECT_EQ(names(), std::vector<std::string>{kStarted});
    EXPECT_FALSE(alarm->isTicking());
    // If the old one-second tick had survived the switch, ten seconds would be enough to take the
    // 3 stories to 0.
    advance(10);
    EXPECT_EQ(alarm->remains(), 3u);
    EXPECT_EQ(names(), std::vector<std::string>{kStarted});

    alarm->startTiming(2); // and back: one tick, not two
    EXPECT_TRUE(alarm->isTicking());
    // Two live ticks would use up both seconds at once; 1 left after one second shows that a
    // single tick runs.
    advance(1);
    EXPECT_EQ(alarm->remains(), 1u);
    advance(1);
    // The first started entry belongs to startCounting(3). No stopped entry separates it from the
    // second start, and the two ticks give one change and one finish.
    EXPECT_EQ(names(), (std::vector<std::string>{kStarted, kStarted, kChanged, kFinished}));
}

TEST_F(MWAlarmTest, StopEndsTheTicksKeepsTheModeAndPostsStopped) {
    alarm->startCounting(4);
    alarm->stop();
    EXPECT_EQ(alarm->state(), MWAlarm::kStateIdle);
    EXPECT_EQ(alarm->remains(), 0u);
    // Unlike a finish, which puts the mode back to timing, a stop leaves it at counting.
    EXPECT_EQ(alarm->mode(), MWAlarm::kModeCounting);

    alarm->startTiming(600);
    advance(3);
    heard.clear();
    alarm->stop();
    // The log was cleared before the stop, so a tick that outlived it would add a value change
    // behind the stopped entry.
    advance(10);
    EXPECT_EQ(names(), std::vector<std::string>{kStopped});
    EXPECT_EQ(alarm->state(), MWAlarm::kStateIdle);
    EXPECT_FALSE(alarm->isTicking());
}

// A zero start used to stop the ticking yet leave the timer running with nothing left to end it.
TEST_F(MWAlarmTest, AZeroStartStopsTheTimer) {
    // The steps are plain function pointers, which lambdas without captures convert to; that is
    // why the alarm comes in as a parameter.
    struct Case {
        const char* what;
        void (*before)(MWAlarm&);
        void (*zero)(MWAlarm&);
    };
    const Case cases[] = {
        {"timing, then timing 0", [](MWAlarm& a) { a.startTiming(600); },
         [](MWAlarm& a) { a.startTiming(0); }},
        {"counting, then timing 0", [](MWAlarm& a) { a.startCounting(3); },
         [](MWAlarm& a) { a.startTiming(0); }},
        {"timing, then counting 0", [](MWAlarm& a) { a.startTiming(600); },
         [](MWAlarm& a) { a.startCounting(0); }},
        {"idle, then timing 0", [](MWAlarm&) {}, [](MWAlarm& a) { a.startTiming(0); }},
    };
    // The cases share one alarm, and each relies on the one before having left it idle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before(*alarm);
        // Puts the timing cases in mid-run, with 598 of 600 seconds left, before the zero start
        // arrives.
        advance(2);
        heard.clear();
        c.zero(*alarm);
        EXPECT_EQ(alarm->state(), MWAlarm::kStateIdle);
        EXPECT_EQ(alarm->remains(), 0u);
        EXPECT_FALSE(alarm->isTicking());
        // The idle case expects this entry too, since stop() posts whether or not anything was
        // running. No started entry may appear, as a zero start returns before it posts one.
        EXPECT_EQ(names(), std::vector<std::string>{kStopped});
        // Longer than the 600 seconds started before, so a surviving tick would have shown both
        // value changes and a finish.
        advance(700);
        EXPECT_EQ(names(), std::vector<std::string>{kStopped});
    }
}

TEST_F(MWAlarmTest, ANewTimingStartedOnTheFinishedNoticeKeepsTicking) {
    auto restart = MWAlarmNotifications::addObserver(
        [this](const core::Notification&) {
            // The fixture's observer logs the finish before this one runs. At the first finish the
            // log holds 2 entries, so the alarm restarts; at the second it holds 4, which ends the
            // chain.
            if (heard.size() < 4) alarm->startTiming(1);
        },
        alarm, kMWAlarmDidFinishedNotification);
    alarm->startTiming(1);
    advance(1);
    // The restart happened inside the finished post. Were the tick ended after that post, it would
    // cancel the new timer and this would be false.
    EXPECT_TRUE(alarm->isTicking());
    EXPECT_EQ(alarm->state(), MWAlarm::kStateRunning);
    advance(1);
    EXPECT_EQ(names(), (std::vector<std::string>{kStarted, kFinished, kStarted, kFinished}));
}

TEST_F(MWAlarmTest, TheSharedTimerIsOneUntilDestroyedAndAForgottenOneStopsTicking) {
    EXPECT_EQ(MWAlarm::sharedInstance(), alarm);
    alarm->startTiming(600);
    std::weak_ptr<MWAlarm> old = alarm;
    // The fixture and the shared slot each own the alarm, so both must let go before it can be
    // destroyed.
    alarm.reset();
    MWAlarm::destorySharedInstance();
    // The alarm is gone although it was ticking, which shows that its timer closure does not own
    // it.
    EXPECT_TRUE(old.expired());
    advance(5);
    // Destroying a running alarm is silent: the log holds the start, with neither a stopped nor a
    // finished entry.
    EXPECT_EQ(names(), std::vector<std::string>{kStarted});
    alarm = MWAlarm::sharedInstance();
    EXPECT_EQ(alarm->state(), MWAlarm::kStateIdle);
}

TEST(MWAlarmNotificationsTest, PostsWithTheAlarmAsObjectAndUserObjectOrBareWithoutOne) {
    auto alarm = std::make_shared<MWAlarm>();
    std::vector<core::Notification> got;
    auto token = MWAlarmNotifications::addObserver([&](const core::Notification& n) { got.push_back(n); },
                                                   nullptr, kMWAlarmValueChangedNotification);
    // Serves only as a sender filter. The alarm's posts come from a different object and the bare
    // post has no sender, so filtered must stay 0.
    auto other = std::make_shared<MWAlarm>();
    auto filtered = 0;
    auto onlyOther = MWAlarmNotifications::addObserver([&](const core::Notification&) { ++filtered; }, other,
                                                       kMWAlarmValueChangedNotification);

    MWAlarmNotifications::postNotificationName(kMWAlarmValueChangedNotification, alarm);
    MWAlarmNotifications::postNotificationName(kMWAlarmValueChangedNotification, nullptr);
    // The observer with a null object receives both posts, the one with a sender and the one
    // without.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "MWAlarmValueChangedNotification");
    ASSERT_NE(got[0].userObjectAs<MWAlarmUserInfo>(), nullptr);
    EXPECT_EQ(got[0].userObjectAs<MWAlarmUserInfo>()->alarm, alarm);
    EXPECT_EQ(got[0].objectAs<MWAlarm>(), alarm);
    EXPECT_EQ(got[1].userObjectAs<MWAlarmUserInfo>(), nullptr);
    EXPECT_TRUE(got[1].object.empty());
    EXPECT_EQ(MWAlarmNotifications::alarmOf(got[1]), nullptr);
    EXPECT_EQ(filtered, 0);

    MWAlarmNotifications::removeObserver(token);
    // Posts the same name again after the token was reset; got staying at 2 shows that the
    // observation has ended.
    MWAlarmNotifications::postNotificationName(kMWAlarmValueChangedNotification, alarm);
    EXPECT_EQ(got.size(), 2u);
}

TEST(MWAlarmHelperTest, BadgeTexts) {
    // 5999 is the last value with true minutes. From 6000 on the minutes stay at 99 while the
    // seconds still cycle; UINT32_MAX is 4294967295, which leaves 15 modulo 60 and so reads
    // "99:15".
    const std::pair<uint32_t, const char*> seconds[] = {
        {0, "00:00"},    {59, "00:59"},   {60, "01:00"},   {600, "10:00"},        {3599, "59:59"},
        {5999, "99:59"}, {6000, "99:00"}, {6059, "99:59"}, {UINT32_MAX, "99:15"},
    };
    for (const auto& [s, text] : seconds) {
        EXPECT_EQ(MWAlarmHelper::textOfSeconds(s), text) << s;
    }
    // Short counts are padded on the left to three characters, while 1234 is wider than the field
    // and must not be cut.
    const std::pair<uint32_t, const char*> counts[] = {{0, "  0"}, {3, "  3"}, {42, " 42"}, {1234, "1234"}};
    for (const auto& [n, text] : counts) {
        EXPECT_EQ(MWAlarmHelper::textOfRemainCount(n), text) << n;
    }

    // Has to be a shared_ptr, because the starts below post through shared_from_this().
    auto alarm = std::make_shared<MWAlarm>();
    EXPECT_EQ(MWAlarmHelper::textOfAlarmRemains(nullptr), std::nullopt);
    EXPECT_EQ(MWAlarmHelper::textOfAlarmRemains(alarm), "00:00"); // idle reads as timing
    alarm->startCounting(3);
    EXPECT_EQ(MWAlarmHelper::textOfAlarmRemains(alarm), "  3");
    alarm->startTiming(1200);
    EXPECT_EQ(MWAlarmHelper::textOfAlarmRemains(alarm), "20:00");
    // startTiming(1200) scheduled a repeating tick on the main run loop that other tests use too,
    // so it is ended here.
    alarm->stop();
}

} // namespace
