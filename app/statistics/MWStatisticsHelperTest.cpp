// Behaviour records: the two switches, the store limit, and upload runs in batches of 100 against the
// content server, deleting only what the server accepted.
#include <gtest/gtest.h>

#include "app/statistics/MWStatisticsAction.h"
#include "app/statistics/MWStatisticsHelper.h"
#include "app/statistics/MWStatisticsRecord.h"
#include "app/statistics/StatisticsTestSupport.h"

namespace {

// Runs the helper and the upload action together against the test server, on a clock the test
// moves by hand, so the 300 s waits take no real time.
class MWStatisticsHelperTest : public StatisticsServerTest {
protected:
    void SetUp() override {
        StatisticsServerTest::SetUp();
        // During its 300 s wait a run has the sending flag up but no service. The check therefore
        // asks isUploading(); with isSending() the wait itself would count as unfinished work
        // until the clock moved.
        extraIdleCheck = [] {
            auto action = MWStatisticsAction::currentAction();
            return !action || !action->isUploading();
        };
    }
    void TearDown() override {
        // The run, its flag and the test limits are static and would carry over into the next
        // test.
        MWStatisticsAction::actionExit();
        MWStatisticsHelper::setTestMaxCountOfRecords(0);
        MWStatisticsHelper::setTestLimitOfFetchRequest(0);
        extraIdleCheck = nullptr;
        StatisticsServerTest::TearDown();
    }

    // Target IDs restart at 1000 on each call: add(3) stores 1000, 1001 and 1002.
    static void add(int n) {
        for (int i = 0; i < n; ++i)
            MWStatisticsHelper::addRecordWithEventID(3, 1000 + i, "m");
    }
    static std::vector<core::Json> batches() {
        return protocol().plainRequests("user_behavior_statistic_ex");
    }
    void after(double seconds) {
        // The order matters: advancing the clock makes the timer due, the run loop fires it, and
        // settle() then lets the upload it started finish.
        clock_.advance(seconds);
        core::RunLoop::main()->runUntilIdle();
        settle();
    }
};

TEST_F(MWStatisticsHelperTest, SwitchesAndTheStoreLimitGuardRecording) {
    // No switch has been set yet, and an unset one reads as off.
    EXPECT_FALSE(MWStatisticsHelper::addRecordWithEventID(1, 2));
    EXPECT_EQ(MWStatisticsHelper::getRecordsCount(), 0);

    MWStatisticsHelper::setStatisticsRecordSwitch(true);
    MWStatisticsHelper::setTestMaxCountOfRecords(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MWStatisticsHelper::addRecordWithEventID(1, i));
    EXPECT_FALSE(MWStatisticsHelper::addRecordWithEventID(1, 9)); // full: refused
    EXPECT_EQ(MWStatisticsHelper::getRecordsCount(), 3);
    settle();
    EXPECT_TRUE(batches().empty()); // uploading is off
    EXPECT_FALSE(MWStatisticsAction::isSending());
}

// The entity's own fetch gives at most the asked number, the oldest first, and each row describes its four
// fields.
TEST_F(MWStatisticsHelperTest, RecordsAreFetchedOldestFirstUpToTheLimitAndDescribeThemselves) {
    MWStatisticsHelper::setStatisticsRecordSwitch(true);
    ASSERT_TRUE(MWStatisticsHelper::addRecordWithEventID(7, 70, "first"));
    // The steps of 5 s give the records different times; with equal ones, oldest first would not
    // decide their order.
    clock_.advance(5);
    ASSERT_TRUE(MWStatisticsHelper::addRecordWithEventID(8, 80));
    clock_.advance(5);
    ASSERT_TRUE(MWStatisticsHelper::addRecordWithEventID(9, 90, "third"));
    // A limit below the three stored rows shows that the newest, 90, is the one left out.
    auto two = MWStatisticsRecord::getRecordsOnLimit(2);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0]->integer("targetID"), 70);
    EXPECT_EQ((*two)[1]->integer("targetID"), 80);
    const std::string first = MWStatisticsRecord::description(*(*two)[0]);
    for (const char* part : {"eventID: 7", "targetID: 70", "message: first", "timeStamp: "})
        EXPECT_NE(first.find(part), std::string::npos) << first;
    // The second record was added without a message.
    EXPECT_NE(MWStatisticsRecord::description(*(*two)[1]).find("message: (null)"), std::string::npos);
    auto all = MWStatisticsRecord::getRecordsOnLimit(100);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
}

TEST_F(MWStatisticsHelperTest, TheHundredthRecordStartsAnUploadOfOneBatch) {
    MWStatisticsHelper::setStatisticsRecordSwitch(true);
    MWStatisticsHelper::setStatisticsReportSwitch(true);
    // The 99th insert sees 99 < 100 and ends in actionExit(); the next one counts 100 and sends.
    add(99);
    settle();
    EXPECT_TRUE(batches().empty());
    EXPECT_FALSE(MWStatisticsAction::isSending());
    add(1);
    settle();
    ASSERT_EQ(batches().size(), 1u);
    const auto batch = batches()[0];
    ASSERT_EQ(batch["request_info"].size(), 100u);
    EXPECT_EQ(
        batch["request_info"][0],
        (core::Json{{"action_id", 3}, {"object_id", 1000}, {"message", "m"}, {"timestamp", 1398916800}}));
    EXPECT_EQ(MWStatisticsHelper::getRecordsCount(), 0);
    // The run ends 300 s later, fewer than 100 being left.
    EXPECT_TRUE(MWStatisticsAction::isSending());
    after(300);
    EXPECT_FALSE(MWStatisticsAction::isSending());
}

TEST_F(MWStatisticsHelperTest, ARunSendsABatchEveryFiveMinutesWhileAHundredRemain) {
    MWStatisticsHelper::setStatisticsRecordSwitch(true);
    // Uploading is still off while the records go in; otherwise the 100th would start a run before
    // all 250 were stored.
    add(250);
    MWStatisticsHelper::setStatisticsReportSwitch(true);
    EXPECT_TRUE(MWStatisticsHelper::tryToSendAfterLaunching());
    settle();
    EXPECT_EQ(batches().size(), 1u);
    EXPECT_EQ(MWStatisticsHelper::getRecordsCount(), 150);
    // A record added during the run starts no second run.
    EXPECT_FALSE(MWStatisticsAction::canReport());
    // One second short of the delay nothing may be sent. The next second completes the 300 and
    // sends a second hundred, leaving 150 - 100 = 50.
    after(299);
    EXPECT_EQ(batches().size(), 1u);
    after(1);
    EXPECT_EQ(batches().size(), 2u);
    EXPECT_EQ(MWStatisticsHelper::getRecordsCount(), 50);
    // Now 50 < 100, so the run ends and the rest stays stored.
    after(300);
    EXPECT_EQ(batches().size(), 2u);
    EXPECT_FALSE(MWStatisticsAction::isSending());
    EXPECT_EQ(MWStatisticsHelper::getRecordsCount(), 50);
}

TEST_F(MWStatisticsHelperTest, ARefusedOrLostBatchKeepsItsRecords) {
    MWStatisticsHelper::setStatisticsRecordSwitch(true);
    // More than 100 records, so the end of the run below comes from the failure and not from a
    // count under the threshold.
    add(120);
    MWStatisticsHelper::setStatisticsReportSwitch(true);
    for (const auto& c : {refused("user_behavior_statistic_ex"), down()}) {
        SCOPED_TRACE(c.name);
        failWith(c);
        // True here also shows that the previous case's run has ended, since canReport() refuses
        // while one is open.
        EXPECT_TRUE(MWStatisticsHelper::tryToSendAfterLaunching());
        settle();
        EXPECT_EQ(MWStatisticsHelper::getRecordsCount(), 120);
        EXPECT_TRUE(MWStatisticsAction::isSending());
        after(300);
        EXPECT_FALSE(MWStatisticsAction::isSending());
    }
}

} // namespace
