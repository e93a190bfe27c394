// The recording floor's hooks as the real start-up installs them: a contest chosen for a recording the
// server already holds reaches the join coordinator (the short join request), not the upload queue.
#include <gtest/gtest.h>

#include "app/contest/join/MWSaveAndActivityObject.h"
#include "app/foundation/CDRecord.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "app/shell/ShellTestSupport.h"

namespace {

class RecordingHooksTest : public ShellTest {
protected:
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
    record->setUpload_GWService_ID(std::string("77"));
    record->setAudioUrl(std::string("http://127.0.0.1:1/77.mp3"));
    record->setAudio_hasShared(1);
    ASSERT_TRUE(CDRecord::saveCurrentContext());

    auto& joiner = MWRecordingHooks::uploadedRecordJoiner();
    ASSERT_TRUE(joiner) << "set at launch";
    joiner(record, 57);
    EXPECT_EQ(record->gameID(), 57);
    ASSERT_TRUE(MWSaveAndActivityObject::hasInstance());
    auto coordinator = MWSaveAndActivityObject::shareInstance();
    EXPECT_TRUE(coordinator->isWaiting(record->objectID()));
    EXPECT_TRUE(coordinator->joinRequest()) << "in step with the server: the short join request";
    EXPECT_TRUE(MWUploadManager::sharedInstance()->uploadActions().empty()) << "no second upload";
    awaitRequestsAndWork();
}

} // namespace
