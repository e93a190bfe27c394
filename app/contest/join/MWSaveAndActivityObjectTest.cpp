/*
 * Exercises how a recording enters a contest, from the call that starts the join to the toast, the
 * row redraw and the end of the shared coordinator. The recording's cloud state picks the road: 2
 * goes through the upload queue, 1 through a change of the server copy, 3 and 4 through the short
 * join. Tests seed the servants, hand a recording over or post the upload notifications
 * themselves, then run the main loop and read what the servants received. Coordinator, alert view
 * and join servant are shared instances, so the fixture resets them around each test and the
 * table-driven loops clear what the previous case left.
 */
#include "app/contest/join/MWSaveAndActivityObject.h"

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/join/MWActivityAction.h"
#include "app/contest/join/MWActivityChooseView.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/ContestJoinServant.h"

namespace {

using content_server::ContestCatalogue;
using content_server::ContestJoinServant;
using upload_test::bytesOf;

constexpr int32_t kOpen = ContestCatalogue::kRunningContest;
constexpr int32_t kEnded = ContestCatalogue::kEndedContest;

// Redraw notifications are recorded rather than acted on, so a test can count them and see which
// recording each one named. The helpers below are written so that looking at the coordinator does
// not bring it back to life.
class ContestJoinTest : public UploadTestHome {
protected:
    // The window is key before the old coordinator and alert view are dropped, so whatever a test
    // creates on first use finds a window to show in and starts with no text from an earlier test.
    void SetUp() override {
        UploadTestHome::SetUp();
        ContestJoinServant::shared().reset();
        // Toasts and alerts go to the key window, as in the app.
        window_ = std::make_shared<ui::Window>();
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        window_->makeKeyAndVisible();
        MWSaveAndActivityObject::destoryInstance();
        MWDownLoadAlertView::destroySharedAlertView();
        // The token keeps the subscription alive. The callback captures this, so the subscription
        // must not outlive the fixture.
        cellUpdates_ = core::NotificationCenter::defaultCenter().addObserver(
            kCellUpdateNotification,
            [this](const core::Notification& n) { cellObjects_.push_back(n.objectAs<CDRecord>()); });
    }
    // The subscription ends first, so nothing posted during the rest of the teardown reaches
    // cellObjects_. The toast then runs its course while its view and window still exist, and the
    // base teardown comes last, mirroring SetUp.
    void TearDown() override {
        cellUpdates_ = {};
        MWSaveAndActivityObject::destoryInstance();
        clearToast();
        MWDownLoadAlertView::destroySharedAlertView();
        window_.reset();
        UploadTestHome::TearDown();
    }

    // A recording in one of the cloud states, entering `gameID`.
    std::shared_ptr<CDRecord> recording(int32_t cloudSyncType, int32_t gameID,
                                        const std::string& name = "小红帽") {
        auto record = makeRecord(name, bytesOf(3000, 1));
        // State 2 is a purely local recording: it gets no server id. The others all get "7001", so
        // two of them in one test count as the same story on the servant unless the test changes
        // the id. State 1 also gets an older server time than 3 and 4, by 3000 against 60.
        if (cloudSyncType != 2) {
            record->setUpload_GWService_ID(std::string("7001"));
            record->setServer_update_ts(cloudSyncType == 1 ? kNoon - 3000 : kNoon - 60);
        }
        // The cloud state and the contest are set after this save, so it does not cover them.
        // gameID, the contest being entered, is separate from storedGameID, the one kept once the
        // entry has succeeded.
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        record->setCloudSyncType(cloudSyncType);
        record->setGameID(gameID);
        return record;
    }

    // Joins and runs the main loop until the recording left the waiting list.
    void joinAndWait(const std::shared_ptr<CDRecord>& record) {
        // A success destroys the coordinator while a failure only takes the recording off its
        // list, so the wait accepts either. The queue is then run until idle, because an upload
        // may still have work to finish.
        MWSaveAndActivityObject::shareInstance()->shareOneRecord(record);
        EXPECT_TRUE(waitFor([&] { return !MWSaveAndActivityObject::hasInstance() || !waiting(record); }));
        waitForIdleQueue();
    }

    // hasInstance is asked first because shareInstance would create a coordinator, and the later
    // checks that it has gone would then fail.
    static bool waiting(const std::shared_ptr<CDRecord>& record) {
        return MWSaveAndActivityObject::hasInstance() &&
               MWSaveAndActivityObject::shareInstance()->isWaiting(record->objectID());
    }
    static std::string toast() { return MWDownLoadAlertView::sharedAlertView()->currentText(); }
    // Lets a toast on screen run its course (slide in, show, slide out), so that the next one is told apart.
    static void clearToast() {
        // The slide is counted twice, once in and once out, and the extra second puts the clock
        // clearly past the end.
        ui::TestDriver::advance(2 * MWDownLoadAlertView::kSlideDuration +
                                MWDownLoadAlertView::kDisplayDuration + 1.0);
    }
    static ContestJoinServant& joins() { return ContestJoinServant::shared(); }

    std::shared_ptr<ui::Window> window_;
    core::ObserverToken cellUpdates_;
    // One entry for each redraw, in order of arrival. An entry is null when the recording no
    // longer exists at the time of the notification.
    std::vector<std::shared_ptr<CDRecord>> cellObjects_;
};

TEST_F(ContestJoinTest, ARecordingOnTheServerSendsTheShortJoinWithItsIdAndTheSignedInUser) {
    auto record = recording(3, kOpen);
    joinAndWait(record);

    ASSERT_EQ(joins().joins().size(), 1u);
    const core::Json envelope = joins().joins()[0];
    EXPECT_EQ(envelope["cid"], 505);
    EXPECT_EQ(envelope["user"], 4096);
    EXPECT_EQ(envelope["openid"], "open-1");
    EXPECT_EQ(envelope["ticket"], "ticket-1");
    // The short join refers to the story by its server id alone, so no definition travels with it
    // and the upload servant sees neither an upload nor a change.
    EXPECT_FALSE(envelope.contains("definition"));
    EXPECT_EQ(envelope["request"],
              (core::Json{{"story", {{"id", "7001"}, {"share", 1}, {"author", "小明"}}}, {"gameid", kOpen}}));
    EXPECT_EQ(joins().enteredContest("7001"), kOpen);
    EXPECT_TRUE(uploads().uploads().empty());
    EXPECT_TRUE(uploads().modifies().empty());

    EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    // The flag is set on the local recording as well, without a new upload. The failure cases
    // below check that it stays unset.
    EXPECT_EQ(record->audio_hasShared(), 1);
    ASSERT_EQ(cellObjects_.size(), 1u);
    EXPECT_EQ(cellObjects_[0], record);
    // Nothing waits any more: the coordinator is gone.
    EXPECT_FALSE(MWSaveAndActivityObject::hasInstance());
}

// The short join's refusals and failures, each told to the user; the recording stops waiting and its row
// is redrawn, and the coordinator stays (idle) after a failure.
TEST_F(ContestJoinTest, ShortJoinFailuresAreToldByTheServersCode) {
    struct Case {
        const char* what;
        int32_t gameID;
        int64_t forcedCode;    // 0: the server decides
        int64_t enteredBefore; // the contest the recording entered already (0: none)
        bool unreachable;
        const char* toast;
    };
    const Case cases[] = {
        {"contest ended", kEnded, 0, 0, false, MWSaveAndActivityObject::kClosedText},
        {"contest unknown", 999, 0, 0, false, MWSaveAndActivityObject::kClosedText},
        {"already in another contest", kOpen, 0, ContestCatalogue::kUpcomingContest, false,
         MWSaveAndActivityObject::kFailedText},
        {"login refused (11)", kOpen, 11, 0, false, MWSaveAndActivityObject::kFailedText},
        {"server error", kOpen, 300, 0, false, MWSaveAndActivityObject::kFailedText},
        {"network failure", kOpen, 0, 0, true, MWSaveAndActivityObject::kFailedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the server id "7001", so without this reset the entry made for the
        // "already in another contest" case would also refuse the cases after it.
        joins().reset();
        joins().setJoinReturnCode(c.forcedCode);
        if (c.enteredBefore != 0) joins().setEntered("7001", c.enteredBefore);
        // Points the app at a host where no servant answers, so the join fails before it reaches
        // the server and the list of joins stays empty. The real host must be put back below, or
        // the success after the loop would fail too.
        if (c.unreachable) core::Config::shared().set("host.json", "127.0.0.1:1");
        clearToast();
        cellObjects_.clear();

        auto record = recording(3, c.gameID);
        joinAndWait(record);

        EXPECT_EQ(toast(), c.toast);
        EXPECT_FALSE(waiting(record));
        EXPECT_TRUE(MWSaveAndActivityObject::hasInstance());
        // The finished request is released even on failure, which leaves the coordinator free to
        // send the next one.
        EXPECT_EQ(MWSaveAndActivityObject::shareInstance()->joinRequest(), nullptr);
        EXPECT_FALSE(record->audio_hasShared().has_value());
        // The short join never marks the contest closed on the recording.
        EXPECT_NE(record->uploadState(), int64_t{CDRecord::kUploadContestClosed});
        // A failure redraws the row exactly once, also when the server was never reached.
        ASSERT_EQ(cellObjects_.size(), 1u);
        EXPECT_EQ(cellObjects_[0], record);
        EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
        if (c.enteredBefore != 0) {
            EXPECT_EQ(joins().enteredContest("7001"), c.enteredBefore);
        }
        if (c.unreachable) {
            EXPECT_TRUE(joins().joins().empty());
            core::Config::shared().set("host.json", server().appConfig()["host.json"]);
        }
    }
    // The next success ends the idle coordinator.
    joins().reset();
    joinAndWait(recording(3, kOpen, "第二个"));
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    EXPECT_FALSE(MWSaveAndActivityObject::hasInstance());
}

// A recording the server holds is an entry once its short join or its change succeeded: it keeps the
// contest as its stored contest, so its row reads "已参赛" and its pages offer no second entry; a failure
// stores nothing.
TEST_F(ContestJoinTest, AnEnteredServerRecordingKeepsItsContest) {
    struct Case {
        const char* what;
        int32_t cloudSyncType;
        int64_t modifyCode; // 0: the server decides
        bool entered;
    };
    const Case cases[] = {
        {"short join", 4, 0, true},
        {"change of the server copy", 1, 0, true},
        {"refused change", 1, 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        joins().reset();
        // Set in each case because joins().reset() concerns the join servant only; the code for
        // changes lives in the upload servant.
        uploads().setModifyReturnCode(c.modifyCode);
        auto record = recording(c.cloudSyncType, kOpen, c.what);
        // Starting from an uploaded recording with stored contest 0 makes the contest the only
        // thing that can alter the row. After the short join the stored contest is kOpen, giving
        // "已参赛" and menu type 6; after code 42 it is still 0, giving "已上传" and menu type 5.
        record->setAudio_hasShared(int64_t{1}); // uploaded before, in no contest
        record->setStoredGameID(int64_t{0});
        joinAndWait(record);
        EXPECT_EQ(record->storedGameID().value_or(0), c.entered ? kOpen : 0);
        EXPECT_EQ(MWRecordRows::rowLook(*record).status, c.entered ? "已参赛" : "已上传");
        EXPECT_EQ(MWRecordRows::menuType(1, record->serverExist(), record->storedGameID().value_or(0)),
                  c.entered ? 6 : 5);
    }
}

TEST_F(ContestJoinTest, JoiningTheSameContestAgainIsAcceptedByTheServer) {
    // An earlier entry in the same contest counts as success, whereas an entry in a different
    // contest is refused in the failure cases above.
    joins().setEntered("7001", kOpen);
    auto record = recording(4, kOpen);
    joinAndWait(record);
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    EXPECT_EQ(record->audio_hasShared(), 1);
}

// With no server id there is nothing a short join could name, so the contest travels inside the
// upload itself and the join servant is never called.
TEST_F(ContestJoinTest, ALocalRecordingIsUploadedWithTheContestIdAndThanked) {
    auto record = recording(2, kOpen);
    joinAndWait(record);

    const auto sent = uploads().uploads();
    ASSERT_EQ(sent.size(), 1u);
    const auto& upload = sent[0];
    EXPECT_FALSE(upload.problem.has_value()) << upload.problem.value_or("");
    EXPECT_EQ(upload.envelope["request"]["gameid"], kOpen);
    EXPECT_TRUE(joins().joins().empty());
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    EXPECT_FALSE(MWSaveAndActivityObject::hasInstance());
}

TEST_F(ContestJoinTest, ALocalRecordingTheQueueRefusesIsToldAsAFailure) {
    auto record = recording(2, kOpen);
    record->setAudio_duration(int64_t{0}); // the upload queue cannot describe it
    // Called directly instead of through joinAndWait: the refusal comes back within the call, so
    // the wait, the toast and the redraw are all settled before the main loop runs.
    MWSaveAndActivityObject::shareInstance()->shareOneRecord(record);
    EXPECT_FALSE(waiting(record));
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kFailedText);
    ASSERT_EQ(cellObjects_.size(), 1u);
    EXPECT_TRUE(uploads().uploads().empty());
}

// The notifications are posted by hand, so each outcome is tested without a server. The contest id
// decides between the thanks and the plain uploaded text. Code 42 marks the recording as closed,
// -30002 gives the general failure toast, and -30001 shows an alert in place of a toast.
TEST_F(ContestJoinTest, UploadOutcomesOfAWaitingRecording) {
    struct Case {
        const char* what;
        int32_t gameID;
        std::optional<int64_t> failure; // nothing: the upload succeeds
        const char* toast;              // nothing: the re-login alert
        bool closed;
    };
    const Case cases[] = {
        {"uploaded for a contest", kOpen, std::nullopt, MWSaveAndActivityObject::kThanksText, false},
        {"uploaded without a contest", 0, std::nullopt, MWSaveAndActivityObject::kUploadedText, false},
        {"contest not open", kOpen, 42, MWSaveAndActivityObject::kClosedText, true},
        {"not signed in", kOpen, -30002, MWSaveAndActivityObject::kFailedText, false},
        {"login expired", kOpen, -30001, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed case leaves its coordinator alive and may leave an alert up, so both are
        // removed before the next case, together with the toast and the recorded redraws.
        MWSaveAndActivityObject::destoryInstance();
        clearToast();
        ui::Application::reset();
        cellObjects_.clear();
        auto record = recording(2, c.gameID);
        auto coordinator = MWSaveAndActivityObject::shareInstance();
        // Puts the recording on the waiting list without sending anything, so the notification
        // posted below is the only thing that can end the wait.
        coordinator->addOneNeedUploadRecordID(record->objectID());
        auto& center = core::NotificationCenter::defaultCenter();
        if (c.failure) {
            center.post(kMWRecordUploadActionFailed, {}, core::Json{{"error", {{"code", *c.failure}}}},
                        record);
        } else {
            // The recording is marked as shared before the success is posted, so the coordinator
            // finds it in the state of a finished upload.
            record->setAudio_hasShared(int64_t{1});
            center.post(kMWRecordUploadActionSuccess, {}, nullptr, record);
        }
        if (c.toast) {
            EXPECT_EQ(toast(), c.toast);
            EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
        } else {
            auto alert = ui::Application::shared().topAlert();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->title(), MWSaveAndActivityObject::kReloginTitle);
            EXPECT_EQ(alert->tag(), MWSaveAndActivityObject::kReloginTag);
            EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "取消");
            EXPECT_EQ(alert->indexOfButtonWithTitle("重新登录"), 1);
            // Any answer with nothing waiting ends the coordinator.
            alert->clickButtonAtIndex(0);
            EXPECT_FALSE(MWSaveAndActivityObject::hasInstance());
        }
        // Only code 42 may leave the closed state behind. The short join's refusals never set it,
        // even for an ended contest.
        EXPECT_EQ(record->uploadState() == int64_t{CDRecord::kUploadContestClosed}, c.closed);
        EXPECT_FALSE(waiting(record));
        ASSERT_EQ(cellObjects_.size(), 1u);
        EXPECT_EQ(cellObjects_[0], record);
    }
}

TEST_F(ContestJoinTest, NotificationsOfRecordingsThatDoNotWaitAreIgnored) {
    auto record = recording(2, kOpen);
    auto other = recording(2, kOpen, "别的");
    auto coordinator = MWSaveAndActivityObject::shareInstance();
    coordinator->addOneNeedUploadRecordID(record->objectID());
    // Adding the same id twice is deliberate: the list holds it once, so a single outcome is
    // enough to end the wait.
    coordinator->addOneNeedUploadRecordID(record->objectID());
    EXPECT_EQ(coordinator->waitingList().size(), 1u);

    auto& center = core::NotificationCenter::defaultCenter();
    // The other recording gets a success, a "not open" failure and a decode notice in turn. None
    // may redraw a row, show a toast, queue an upload or mark it closed, since its id is not on
    // the waiting list.
    other->setAudio_hasShared(int64_t{1});
    center.post(kMWRecordUploadActionSuccess, {}, nullptr, other);
    center.post(kMWRecordUploadActionFailed, {}, core::Json{{"error", {{"code", 42}}}}, other);
    center.post(kMWRecordDecodeFinishNotification, nullptr, nullptr, other);
    EXPECT_TRUE(cellObjects_.empty());
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(manager()->uploadActions().empty());
    EXPECT_FALSE(other->uploadState() == int64_t{CDRecord::kUploadContestClosed});

    // The MP3 of the waiting one is ready: its upload is queued with the contest id.
    center.post(kMWRecordDecodeFinishNotification, nullptr, nullptr, record);
    // isActivity is set when the coordinator queues the upload itself, so it tells this case from
    // a recording that merely waits for an upload already queued.
    EXPECT_TRUE(record->isActivity());
    ASSERT_TRUE(waitForIdleQueue());
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    EXPECT_FALSE(MWSaveAndActivityObject::hasInstance());
}

TEST_F(ContestJoinTest, ARecordingWhoseUploadIsQueuedOnlyWaitsForThatUpload) {
    // Holding the uploads keeps the first one in the queue until the join has been asked for;
    // otherwise it could finish early and the join would find nothing to wait for.
    uploads().holdUploads(true);
    auto record = recording(2, kOpen);
    manager()->addOneUploadActionToQueue(record);
    ASSERT_TRUE(manager()->isOneRecordUploading(record));

    MWSaveAndActivityObject::shareInstance()->shareOneRecord(record);
    EXPECT_FALSE(record->isActivity()); // nothing new was sent or queued
    EXPECT_EQ(manager()->uploadActions().size(), 1u);
    uploads().holdUploads(false);
    ASSERT_TRUE(waitForIdleQueue());
    // One upload serves both requests: the join adds the recording to the waiting list, and the
    // end of the upload already running brings the thanks.
    EXPECT_EQ(uploads().uploads().size(), 1u);
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    EXPECT_FALSE(MWSaveAndActivityObject::hasInstance());
}

TEST_F(ContestJoinTest, AChangedRecordingIsModifiedWithTheContestId) {
    auto record = recording(1, kOpen);
    joinAndWait(record);
    ASSERT_EQ(uploads().modifies().size(), 1u);
    // A change carries the contest id at the top level, unlike an upload, where it sits inside
    // "request".
    EXPECT_EQ(uploads().modifies()[0]["gameid"], kOpen);
    EXPECT_EQ(uploads().modifies()[0]["story"]["share"], 1);
    EXPECT_TRUE(joins().joins().empty());
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    EXPECT_EQ(record->audio_hasShared(), 1);
    EXPECT_FALSE(MWSaveAndActivityObject::hasInstance());

    // A refused change (even "contest not open") is the plain failure.
    uploads().setModifyReturnCode(42);
    auto second = recording(1, kOpen, "第二个");
    joinAndWait(second);
    EXPECT_EQ(toast(), MWSaveAndActivityObject::kFailedText);
    EXPECT_FALSE(second->audio_hasShared().has_value());
    EXPECT_TRUE(MWSaveAndActivityObject::hasInstance());
}

TEST_F(ContestJoinTest, ARecordingDeletedDuringItsChangeStillEndsItsWait) {
    auto record = recording(1, kOpen);
    // The id is copied first because the recording is gone by the time the answer comes. The
    // waiting list goes by id, so the wait can still end, and the redraw then carries a null
    // recording.
    const store::ObjectID id = record->objectID();
    auto coordinator = MWSaveAndActivityObject::shareInstance();
    coordinator->shareOneRecord(record);
    record->deleteSelf();
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    record.reset();
    ASSERT_TRUE(
        waitFor([&] { return !MWSaveAndActivityObject::hasInstance() || !coordinator->isWaiting(id); }));
    ASSERT_EQ(cellObjects_.size(), 1u);
    EXPECT_EQ(cellObjects_[0], nullptr);
}

// The coordinator holds one short join request at a time, so the second call replaces the first.
// No answer comes for the cancelled one: its recording stays on the list, its row is not redrawn,
// and only the second recording's redraw is counted.
TEST_F(ContestJoinTest, ASecondShortJoinCancelsTheFirstWhichKeepsWaiting) {
    auto first = recording(3, kOpen);
    auto second = recording(3, kOpen, "第二个");
    // A separate server id, since both recordings would otherwise be "7001" to the servant.
    second->setUpload_GWService_ID(std::string("7002"));
    auto coordinator = MWSaveAndActivityObject::shareInstance();
    coordinator->shareOneRecord(first);
    auto firstRequest = coordinator->joinRequest();
    coordinator->shareOneRecord(second);
    EXPECT_NE(coordinator->joinRequest(), firstRequest);
    ASSERT_TRUE(waitFor([&] { return !coordinator->isWaiting(second->objectID()); }));
    EXPECT_TRUE(coordinator->isWaiting(first->objectID()));
    EXPECT_EQ(cellObjects_.size(), 1u);
}

// The recordings page's road: the chooser lists the server's running contest (as cached from its list)
// and "参加" enters the recording through the coordinator, whatever its cloud state.
TEST_F(ContestJoinTest, AContestChosenInTheChooserJoinsTheRecording) {
    auto list = std::make_shared<MWGVData>();
    for (const auto& item : ContestCatalogue(kNoon, "").contests())
        list->matchList.push_back(MWMatchData::fromItem(item));
    BGVCacheHelper::setMatchList(list);
    // An empty job on the work queue, so that the cached list is settled before the chooser reads
    // it.
    onWorkQueue([] {});

    // The two states take different roads from the same button: 2 is uploaded and 3 sends the
    // short join, which is why the totals after the loop are one of each.
    for (int32_t sync : {2, 3}) {
        SCOPED_TRACE(sync);
        clearToast();
        auto record = recording(sync, 0, "选" + std::to_string(sync));
        auto chooser = MWContestJoinHandOffs::chooseContestAndJoin(record);
        ASSERT_TRUE(chooser);
        // Steps just past the opening animation, so the row can be laid out and tapped at its
        // final place.
        ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
        // The whole catalogue was cached, yet a single contest is offered: the ended and the
        // upcoming ones are filtered out.
        ASSERT_EQ(chooser->list().size(), 1u);
        EXPECT_EQ(chooser->list()[0]->ID, kOpen);
        chooser->layoutIfNeeded();
        auto row =
            std::dynamic_pointer_cast<MWActivityChooseRow>(chooser->table()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(row);
        ASSERT_TRUE(ui::TestDriver::tap(row->joinButton()));
        // The recording started with contest 0, so the id can only have come from the tapped row.
        EXPECT_EQ(record->gameID(), kOpen);
        ASSERT_TRUE(waitFor([&] { return !waiting(record); }));
        waitForIdleQueue();
        EXPECT_EQ(toast(), MWSaveAndActivityObject::kThanksText);
    }
    EXPECT_EQ(uploads().uploads().size(), 1u);
    EXPECT_EQ(joins().joins().size(), 1u);
}

// The local record page's join: a short recording gets the alert, a long one the popup of open contests
// over the window, and the contest chosen there (signed in) goes back to the page, which uploads the
// recording with the contest id under its upload panel.
TEST_F(ContestJoinTest, TheLocalRecordPagesJoinGoesThroughThePopup) {
    auto list = std::make_shared<MWGVData>();
    for (const auto& item : ContestCatalogue(kNoon, "").contests())
        list->matchList.push_back(MWMatchData::fromItem(item));
    BGVCacheHelper::setMatchList(list);
    onWorkQueue([] {});
    auto page = std::make_shared<MWNewRecordLocalPlayView>();

    auto shortOne = recording(2, 0, "短的");
    // One second under the minimum is the longest whole-second recording that is still refused.
    // The alert then takes the place of the popup.
    shortOne->setAudio_duration(int64_t{MWContestJoinHandOffs::kMinSeconds - 1});
    MWContestJoinHandOffs::localRecordPageJoin(shortOne, *page);
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), MWContestJoinHandOffs::kShortTitle);
    EXPECT_EQ(MWContestJoinHandOffs::currentPopup(), nullptr);
    alert->clickButtonAtIndex(alert->cancelButtonIndex());

    auto record = recording(2, 0);
    // The page uploads from its own play list, so the recording must be in it and selected before
    // the popup hands the contest back.
    page->setPlayList({record});
    page->setRecordIndex(0);
    MWContestJoinHandOffs::localRecordPageJoin(record, *page);
    auto popup = MWContestJoinHandOffs::currentPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->superview(), window_);
    ASSERT_EQ(popup->items().size(), 1u);
    popup->layoutIfNeeded();
    ASSERT_TRUE(ui::TestDriver::selectRow(popup->tableView(), {0, 0}));
    // Choosing a row closes the popup at once, before the upload has finished.
    EXPECT_EQ(MWContestJoinHandOffs::currentPopup(), nullptr);
    EXPECT_EQ(record->gameID(), kOpen);
    EXPECT_FALSE(waiting(record)) << "queued by the page, not handed to the coordinator";
    ASSERT_TRUE(page->uploadAlert());
    EXPECT_TRUE(page->uploadAlert()->isShowing());
    ASSERT_TRUE(waitForIdleQueue());
    const auto sent = uploads().uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].envelope["request"]["gameid"], kOpen);
    // The entry is stored on this road too, although the coordinator never had the recording on
    // its list.
    EXPECT_EQ(record->storedGameID().value_or(0), kOpen);
}

} // namespace
