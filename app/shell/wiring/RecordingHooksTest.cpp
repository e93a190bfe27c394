// The recording floor's hooks as the real start-up installs them: a contest chosen for a recording the
// server already holds reaches the join coordinator (the short join request), not the upload queue; the own
// baby-show page opened after a recording goes back to the screen of the flow that opened it.
#include <gtest/gtest.h>

#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/join/MWSaveAndActivityObject.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/foundation/CDRecord.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "app/shell/ShellTestSupport.h"

namespace {

// Clears the process-wide state a test leaves behind, so that each test launches with no join
// coordinator, no upload manager and nobody signed in.
class RecordingHooksTest : public ShellTest {
protected:
    // The coordinator and the upload manager go first, then the sign-in, and the base fixture's
    // own teardown runs last.
    void TearDown() override {
        MWSaveAndActivityObject::destoryInstance();
        MWUploadManager::destorySharedInstance();
        upload_test::signIn(false);
        ShellTest::TearDown();
    }
};

TEST_F(RecordingHooksTest, AnUploadedRecordingJoinsAContestThroughTheCoordinator) {
    launchLater();
    advance(2); // the splash leaves
    upload_test::signIn();
    upload_test::setBabyName("小明");
    auto record = CDRecord::createNewObject();
    ASSERT_TRUE(record->setDisplay_name("小兔"));
    // The service id, the audio address and the shared flag together make the record look like one
    // the server already holds. The test relies on this to get the short join request and not an
    // upload.
    record->setUpload_GWService_ID(std::string("77"));
    record->setAudioUrl(std::string("http://127.0.0.1:1/77.mp3"));
    record->setAudio_hasShared(1);
    ASSERT_TRUE(CDRecord::saveCurrentContext());

    // The hook is taken from where the launch put it, so the test covers the wiring as well as the
    // join.
    auto& joiner = MWRecordingHooks::uploadedRecordJoiner();
    ASSERT_TRUE(joiner) << "set at launch";
    joiner(record, 57);
    EXPECT_EQ(record->gameID(), 57);
    // Asked before shareInstance(), so that the check sees a coordinator left by the joiner and
    // not one obtained by the lookup on the next line.
    ASSERT_TRUE(MWSaveAndActivityObject::hasInstance());
    auto coordinator = MWSaveAndActivityObject::shareInstance();
    EXPECT_TRUE(coordinator->isWaiting(record->objectID()));
    EXPECT_TRUE(coordinator->joinRequest()) << "in step with the server: the short join request";
    EXPECT_TRUE(MWUploadManager::sharedInstance()->uploadActions().empty()) << "no second upload";
    // Lets the join request run out before TearDown destroys the coordinator that waits for it.
    awaitRequestsAndWork();
}

TEST_F(RecordingHooksTest, BackFromTheRecordingFlowFindsThePlayPageThenARankPageThenTheTabs) {
    launchLater();
    advance(2);
    auto& find = MWMyHomePageController::recordFlowBackTarget();
    ASSERT_TRUE(find) << "set at launch";
    using Screen = std::shared_ptr<ui::ViewController>;
    const Screen tab = std::make_shared<MWBabyShowViewController>();
    const Screen personal = std::make_shared<MWPersonalViewController>();
    // Keeps its concrete type because the flag is set through it. The other screens are held as
    // plain view controllers, the type the hook returns, so results compare by pointer identity.
    auto fromRecord = std::make_shared<MWPersonalViewController>();
    fromRecord->setIsFromRecord(true);
    const Screen ranks = std::make_shared<MWMatchRankController>();
    const Screen laterRanks = std::make_shared<MWMatchRankController>();
    const Screen play = std::make_shared<MWNewGoodSoundPlayView>();
    struct Case {
        const char* what;
        std::vector<Screen> stack;
        Screen expected;
    };
    // Stacks are written bottom first. In {tab, ranks, play, fromRecord} the play page is third,
    // yet it wins because kind is weighed before position. In {ranks, laterRanks} both match and
    // the lower one wins.
    const Case cases[] = {
        {"the entry play page first", {tab, ranks, play, fromRecord}, play},
        {"a rank page before the tabs under it", {tab, ranks, fromRecord}, ranks},
        {"a rank page before a personal page", {personal, ranks}, ranks},
        {"the lowest rank page", {ranks, laterRanks}, ranks},
        {"the baby-show tab", {tab, fromRecord}, tab},
        {"a personal page not opened after a recording", {fromRecord, personal}, personal},
        {"nothing of the flow", {fromRecord}, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.stack), c.expected) << c.what;
    }
}

} // namespace
