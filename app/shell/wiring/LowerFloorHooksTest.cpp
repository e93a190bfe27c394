// The hooks of the lowest floors (foundation, protocol, statistics) and of the library's older list base:
// the real start-up sets every one, and each reaches the real class on the floor above.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/account/AccountTestSupport.h"
#include "app/companion/CDMMActionData.h"
#include "app/companion/CDMSuit.h"
#include "app/contest/BGVCacheModel.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWNetworkStatusManager.h"
#include "app/foundation/MWStatSink.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWTableViewController.h"
#include "app/player/MWPlayerManager.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/wiring/FloorHooks.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/sdk/Analytics.h"

namespace {

// Clears every hook of these floors, so that only the launch can have set them.
void clearLowerFloorHooks() {
    // The slots are static and outlive a single test, so a value set by an earlier launch in the
    // same process would make the check pass without this launch. Assigning nullptr empties one
    // callback, assigning {} empties a whole group at once.
    GWStore::subsystemModels() = nullptr;
    MWHelper::bannerOpener() = nullptr;
    MWUtilityClass::playingIds() = {};
    MWNetworkStatusManager::downloadsPauser() = nullptr;
    MWStatSink::slots() = {};
    MWRozAdazServantHelper::signedInCheck() = nullptr;
    MWStatHelper::libraryCounts() = {};
    MWTableViewController::giftEggs() = {};
}

using LowerFloorHooksTest = ShellTest;

// Clearing must come before launchLater(): the other way round it would wipe what the launch had
// just set, and each entry would fail.
TEST_F(LowerFloorHooksTest, TheStartUpSetsEveryHook) {
    clearLowerFloorHooks();
    launchLater();
    const auto& stat = MWStatSink::slots();
    const auto& counts = MWStatHelper::libraryCounts();
    const auto& giftEggs = MWTableViewController::giftEggs();
    // Each entry turns a callback into a bool that tells whether the slot holds something; nothing
    // is called here. What the callbacks do is tested in TheHooksReachTheRealClasses.
    const std::map<std::string, bool> hooks = {
        {"store registry: the stores of the floors above", bool(GWStore::subsystemModels())},
        {"banner taps: the router", bool(MWHelper::bannerOpener())},
        {"playing ids: story", bool(MWUtilityClass::playingIds().storyId)},
        {"playing ids: recording", bool(MWUtilityClass::playingIds().recordId)},
        {"mobile network: pause the downloads", bool(MWNetworkStatusManager::downloadsPauser())},
        {"statistics: events", bool(stat.reportEvent)},
        {"statistics: recommendation records", bool(stat.indRecomm)},
        {"statistics: server calls", bool(stat.onServiceID)},
        {"statistics servant: signed in", bool(MWRozAdazServantHelper::signedInCheck())},
        {"daily counts: recordings", bool(counts.recordCount)},
        {"daily counts: audio stories", bool(counts.audioCount)},
        {"daily counts: videos", bool(counts.videoCount)},
        {"older list base: gift eggs' tab", bool(giftEggs.selectedNavigation)},
        {"older list base: gift eggs' page", bool(giftEggs.pageMaker)},
    };
    // EXPECT rather than ASSERT, so one run lists all missing hooks by their label instead of
    // stopping at the first.
    for (const auto& [name, set] : hooks) {
        EXPECT_TRUE(set) << name;
    }
}

// The stores of the companion character and the contest cache open with their tables and classes.
TEST_F(LowerFloorHooksTest, TheFloorsAboveOpenTheirStoresWithTheirClasses) {
    // The launch comes first because it sets GWStore::subsystemModels, the callback that registers
    // the models of these entities.
    launchLater();
    for (const char* entity :
         {"CDMSuit", "CDMObject", "CDMEvent", "CDMItem", "CDMMActionData", "CDMMStamp", "BGVCDRecord",
          "BGVCDRankInfo", "BGVCDRankList", "BGVCDRank", "BGVCDMatchList", "BGVCDMatch"}) {
        // The store must exist before it is dereferenced, so a missing one ends the test here and
        // names the entity. The fetch then has to succeed, but no rows are expected: ok() is about
        // the request, not about what it found.
        auto store = GWStore::storeForObject(entity);
        ASSERT_TRUE(store) << entity;
        EXPECT_TRUE(store->executeFetchRequest(store::FetchRequest(entity)).ok()) << entity;
    }
    // Opening a table does not show that its objects can be made, so one object is created for
    // some of the classes.
    EXPECT_TRUE(CDMSuit::createNewObject()) << "a suit is made as its own class";
    EXPECT_TRUE(CDMMStamp::createNewObject());
    EXPECT_TRUE(BGVCDRecord::createNewObject());
}

// Goes through the hooks from the lower floor's side and compares with the real class above. The
// steps share one launch and run in order, each leaving its changes in the shared managers for the
// next.
TEST_F(LowerFloorHooksTest, TheHooksReachTheRealClasses) {
    launchLater();

    // The player manager's ids.
    auto manager = MWPlayerManager::sharedInstance();
    // The ids are set on the player manager and read back through MWUtilityClass, so a match
    // proves that the playingIds callbacks connect the two.
    manager->setPlayingStoryId("1024");
    manager->setPlayingRecordId("r-7");
    EXPECT_TRUE(MWUtilityClass::isPlayingStory("1024"));
    // "102" is the beginning of "1024", so a comparison by prefix would wrongly answer true here.
    EXPECT_FALSE(MWUtilityClass::isPlayingStory("102"));
    EXPECT_TRUE(MWUtilityClass::isPlayingRecord("r-7"));
    // Asking for the story's id as a recording catches the two callbacks being swapped: the
    // recording is "r-7", so "1024" must not match.
    EXPECT_FALSE(MWUtilityClass::isPlayingRecord("1024"));
    // With the ids cleared, the same question must now answer false, which shows that the
    // callbacks read the manager at each call and keep no earlier value.
    manager->setPlayingStoryId(std::nullopt);
    manager->setPlayingRecordId(std::nullopt);
    EXPECT_FALSE(MWUtilityClass::isPlayingStory("1024"));

    // The account's sign-in: the record and a profile.
    const auto& signedIn = MWRozAdazServantHelper::signedInCheck();
    // The same callback is asked before and after the login record and profile are written, so a
    // fixed or remembered answer would fail one of the two checks.
    EXPECT_FALSE(signedIn());
    account_test::writeLoginRecord();
    account_test::writeProfile("豆豆");
    EXPECT_TRUE(signedIn());

    // The library's sums.
    auto stories = MWMyStoriesManager::sharedInstance();
    // The expected values come from the manager itself rather than from fixed numbers, so the
    // check holds whatever the library contains after the launch.
    const auto& counts = MWStatHelper::libraryCounts();
    EXPECT_EQ(counts.recordCount(), stories->recordCount());
    EXPECT_EQ(counts.audioCount(), stories->audioCount());
    EXPECT_EQ(counts.videoCount(), stories->videoCount());

    // The statistics: an event and a server call reach the SDKs, a recommendation record the queue.
    sdk::TapLog::reset();
    // Both logs are emptied first, so that calls made during the launch cannot be taken for the
    // two reports below.
    sdk::UserActionAnalytics::reset();
    MWStatSink::reportEvent("MWStat_4_4_net_state", "Wifi");
    MWStatSink::onServiceID("wup.getHome", true, 0.25, 2048, nullptr);
    // Work that the reports put on the main run loop has to run before the logs are read.
    core::RunLoop::main()->runUntilIdle();
    // Looks for one call with both the right name and the right label, since other events may be
    // logged too. A call without one of these arguments reads as an empty string and does not
    // match.
    bool eventSeen = false;
    for (const auto& call : sdk::TapLog::log().callsNamed("event"))
        eventSeen = eventSeen || (call.args.value("event", "") == "MWStat_4_4_net_state" &&
                                  call.args.value("label", "") == "Wifi");
    EXPECT_TRUE(eventSeen);
    bool serviceSeen = false;
    for (const auto& action : sdk::UserActionAnalytics::userActions())
        serviceSeen = serviceSeen || action.name == "wup.getHome";
    EXPECT_TRUE(serviceSeen);
    MWStatSink::indRecomm(31, MWStatHelper::kStatTypeRemovedFromList);
    bool written = false;
    // The recommendation record is written on a queue, so the callback marks when the writes are
    // through. Reading the rows sooner could miss the new one; after 20 seconds without the mark
    // the test stops.
    MWStatHelper::whenQueuedWritesDone([&written] { written = true; });
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return written; }, std::chrono::seconds(20)));
    bool recordSeen = false;
    for (const auto& row : MWStatHelper::recommModels())
        recordSeen =
            recordSeen || (row.storyID == 31 && row.statType == MWStatHelper::kStatTypeRemovedFromList);
    EXPECT_TRUE(recordSeen);
}

} // namespace
