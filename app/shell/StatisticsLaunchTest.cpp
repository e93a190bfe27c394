// The start-up engine's hand-offs to statistics, against the local content server: after a launch and
// its activation the statistics servant and the statistics endpoint have received the launch's calls, and
// the queues they carried are empty.
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/shell/ShellTestSupport.h"
#include "app/statistics/MWRozAdazServantAction.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/store/Predicate.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"

namespace {

class StatisticsLaunchTest : public ShellServerTest<StatisticsLaunchTest> {
protected:
    void TearDown() override {
        ShellTest::TearDown();
        MWRozAdazServantAction::releaseAction();
        server_->protocol().reset();
    }

    // What an earlier run left: played counts, a recommendation record and a downloaded story.
    static void leaveQueuedStatistics() {
        MWIPhoneStartEngine::registerStores();
        auto played = GWStore::storeForObject("MWStatStoryPlayedCount");
        auto row = played->insertNewObjectForEntityForName("MWStatStoryPlayedCount");
        row->setValue("storyID", int64_t{1001});
        row->setValue("playedCount", int64_t{3});
        ASSERT_TRUE(played->saveContext());
        auto recomm = GWStore::storeForObject("MWRecommModel");
        auto record = recomm->insertNewObjectForEntityForName("MWRecommModel");
        record->setValue("storyID", int64_t{1002});
        record->setValue("statType", int64_t{4});
        ASSERT_TRUE(recomm->saveContext());
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        MWUtilityClass::downloadCountStatistics("Moon", "1001");
    }

    static std::vector<content_server::StatCall> calls(const std::string& f) {
        return server_->protocol().statServant().calls(f);
    }

    static bool waitFor(const std::function<bool()>& condition) {
        return core::RunLoop::main()->runUntil(condition, std::chrono::seconds(20));
    }
};

TEST_F(StatisticsLaunchTest, ARegisteredDeviceSendsTheQueuedStatisticsAtLaunch) {
    MWUserDefaults::setInteger(77, "gwretstat");
    leaveQueuedStatistics();
    auto engine = launchLater();
    advance(1.5);
    ASSERT_TRUE(waitFor([] {
        return !calls("listenStory").empty() && !calls("reportIndRecommRawData").empty() &&
               !server_->protocol().plainRequests("accumulation_behavior_statistic").empty();
    }));
    ui::Application::shared().registerDeviceToken({0xab, 0xcd, 0xef, 0x01});
    ASSERT_TRUE(waitFor([] { return !calls("reportToken").empty(); }));
    awaitNetworkReplies();
    drainWorkQueue();

    EXPECT_TRUE(calls("regist").empty()); // registered already
    auto listens = calls("listenStory");
    ASSERT_EQ(listens.size(), 1u);
    EXPECT_EQ(listens[0].request["vecListens"][0]["uID"], 1001);
    EXPECT_EQ(listens[0].request["vecListens"][0]["uCount"], 3);
    EXPECT_EQ(calls("reportIndRecommRawData")[0].request["vData"][0]["lID"], 1002);
    EXPECT_EQ(server_->protocol().plainRequests("accumulation_behavior_statistic")[0]["request_info"],
              (core::Json{{"Mowlo_S_Moon_1001", 1}}));
    for (const auto& call : server_->protocol().statServant().calls()) {
        EXPECT_FALSE(call.problem) << call.function << ": " << *call.problem;
    }
    // Accepted: the queues are empty, the day is marked and the token stored.
    EXPECT_TRUE(MWStatHelper::playedCounts().empty());
    EXPECT_TRUE(MWStatHelper::recommModels().empty());
    EXPECT_FALSE(
        MWUtilityClass::downloadCounts().value_or(core::Json::object()).contains("Mowlo_S_Moon_1001"));
    EXPECT_EQ(MWUserDefaults::stringForKey("token"), engine->tokenString());
}

TEST_F(StatisticsLaunchTest, AFirstLaunchRegistersAndThenSendsWhatWaited) {
    leaveQueuedStatistics();
    launchLater();
    advance(1.5);
    ASSERT_TRUE(waitFor([] { return MWUserDefaults::integerForKey("gwretstat") > 0; }));
    EXPECT_EQ(MWUserDefaults::integerForKey("gwretstat"), content_server::StatServant::kDefaultDeviceID);
    awaitNetworkReplies();
    // The played counts waited in their queue; the next activation sends them once.
    auto& app = ui::Application::shared();
    app.resignActive();
    app.becomeActive();
    ASSERT_TRUE(waitFor([] { return !calls("listenStory").empty(); }));
    awaitNetworkReplies();
    drainWorkQueue();
    EXPECT_EQ(calls("listenStory").size(), 1u);
    EXPECT_TRUE(MWStatHelper::playedCounts().empty());
    for (const auto& call : server_->protocol().statServant().calls()) {
        EXPECT_FALSE(call.problem) << call.function << ": " << *call.problem;
    }
}

} // namespace

namespace {

TEST_F(StatisticsLaunchTest, TheBabyShowTabIsReportedAsAFunctionUse) {
    MWUserDefaults::setInteger(77, "gwretstat");
    auto engine = launchLater();
    advance(1.5);
    engine->tabBarController()->statClickTab(2);
    ASSERT_TRUE(waitFor([] { return !calls("reports").empty(); }));
    awaitNetworkReplies();
    auto reports = calls("reports");
    ASSERT_EQ(reports.size(), 1u); // signed out: no 110004
    EXPECT_EQ(reports[0].request["vecActoinsLog"][0]["uKey"], 110001);
    EXPECT_FALSE(reports[0].problem);
}

} // namespace
