// The screen after a save: what it shows (the open contests as they were when it loaded), where "完成" and
// a contest row lead, the contest entry's length rule, the upload's waiting alert and results (only this
// recording's own success counts, and nothing is reported after it), the sign-in first, and the share.
#include "app/recording/page/MWNewRecordChooseView.h"

#include <algorithm>

#include "app/account/MWAccountNotifications.h"
#include "app/community/MWSharePreparingView.h"
#include "app/community/MWShareView.h"
#include "app/foundation/CDRecord.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWNewRecordUploadView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/StatServant.h"

namespace {

using upload_test::bytesOf;

std::shared_ptr<MWMatchData> contest(int32_t id, const std::string& title, const std::string& desc,
                                     double begin, double end) {
    auto match = std::make_shared<MWMatchData>();
    match->ID = id;
    // Ten times the ID, so a check can tell which of the two ids was used: contest 7 travels with
    // an upload as gameid 7 and opens its detail page as 70.
    match->activityId = id * 10;
    match->title = title;
    match->desc = desc;
    match->beginTime = begin;
    match->endTime = end;
    return match;
}

// Shows real screens in a window on a navigation stack. Three app-wide hooks are swapped for ones
// that read or fill the fixture's fields, so a test sets matches_ before push() and reads
// afterwards which pages were asked for.
class MWNewRecordChooseViewTest : public UploadTestHome {
protected:
    void SetUp() override {
        UploadTestHome::SetUp();
        // Kept so that TearDown can put them back: the hooks are process-wide and outlive the
        // fixture.
        savedMatches_ = MWRecordingHooks::matchListProvider();
        savedOwnPage_ = MWRecordingHooks::babyShowPageMaker();
        savedDetail_ = MWRecordingHooks::contestDetailPageMaker();
        // Reads matches_ at the time of the call, so changing it between two pushes gives the
        // second screen another list.
        MWRecordingHooks::matchListProvider() = [this] { return matches_; };
        // Notes the user id and makes the real page, whose type and flags can then be checked. A
        // test that needs the screen to stay on top after a success sets this hook to nullptr.
        MWRecordingHooks::babyShowPageMaker() =
            [this](int64_t userId) -> std::shared_ptr<ui::ViewController> {
            ownPageUsers_.push_back(userId);
            return MWMyHomePageController::initWithUserId(static_cast<uint32_t>(userId));
        };
        // A blank page will do here, since only the activity id handed over is checked.
        MWRecordingHooks::contestDetailPageMaker() = [this](int32_t activityId) {
            detailPages_.push_back(activityId);
            return std::make_shared<ui::ViewController>();
        };
        MWRozAdazServantHelper::reset();
        sdk::TapLog::reset();
        window_ = std::make_shared<ui::Window>();
        nav_ = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // Alerts belong to the application, not to the window, so one left open would be the next
        // test's topAlert(). The loop also clears alerts stacked on each other.
        while (auto alert = topAlert())
            alert->dismissWithClickedButtonIndex(-1, false);
        // The hold has to end before the wait: a held upload stays in the queue, which would then
        // not become idle.
        uploads().holdUploads(false);
        waitForIdleQueue();
        // Takes the pushed screens off the stack and runs what is still queued on the main loop
        // while the window and the navigation controller exist.
        nav_->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
        nav_.reset();
        window_.reset();
        // Longer than the screen's kToastSeconds of 2.0.
        ui::TestDriver::advance(3.0); // the toasts hide
        MWSharePreparingView::destroyInstance();
        MWShareView::destroyInstance();
        MWDownLoadAlertView::destroySharedAlertView();
        MWRozAdazServantHelper::reset();
        // Restored only after the queue is idle and the screens are gone, because a late upload
        // result could still ask for a page. The replaced hooks capture this fixture and must not
        // stay behind it.
        MWRecordingHooks::matchListProvider() = savedMatches_;
        MWRecordingHooks::babyShowPageMaker() = savedOwnPage_;
        MWRecordingHooks::contestDetailPageMaker() = savedDetail_;
        UploadTestHome::TearDown();
    }
    // The 3 is the background music id, which the screen only keeps. The loop runs until idle so
    // that the view has loaded, and items() is filled, before the test looks at it.
    std::shared_ptr<MWNewRecordChooseView> push(const std::shared_ptr<CDRecord>& record) {
        auto screen = std::make_shared<MWNewRecordChooseView>(record, 3);
        nav_->pushViewController(screen, false);
        core::RunLoop::main()->runUntilIdle();
        return screen;
    }
    static std::shared_ptr<ui::AlertView> topAlert() { return ui::Application::shared().topAlert(); }
    // Searches the history and not what is visible now, so a toast that has already hidden still
    // counts. A negative check therefore means that the text is nowhere in the history so far.
    static bool toastShown(const std::string& text) {
        const auto& history = ui::Application::shared().toastHistory();
        return std::find(history.begin(), history.end(), text) != history.end();
    }
    // Names of the logged analytics events, oldest first. The main loop is drained beforehand so
    // that an event still queued there is included; comparing the whole list also shows that
    // nothing else was logged.
    static std::vector<std::string> events() {
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> names;
        for (const auto& call : sdk::TapLog::log().callsNamed("event"))
            names.push_back(call.args.value("event", ""));
        return names;
    }
    // Null when the table gives no cell or one of another type, so callers assert the result
    // before using it.
    static std::shared_ptr<MWUploadActivityCell> row(MWNewRecordChooseView& screen, int index) {
        return std::dynamic_pointer_cast<MWUploadActivityCell>(
            screen.tableView()->cellForRowAtIndexPath(ui::IndexPath{0, index}));
    }
    // The progress notice of whichever upload the queue is sending (it names no recording).
    static void postProgress(double progress) {
        // The value is a fraction: 1.0 appears in the alert as "100%". Tests read the alert
        // straight after this call, without running the loop, so they rely on the notice being
        // delivered at once.
        core::NotificationCenter::defaultCenter().post(kUploadProgressFromRequest, {},
                                                       core::Json{{"newProgress", progress}});
    }
    // Unlike the progress notice, this one carries the recording as its object, which is how the
    // screen tells its own failure from another's. The error is an empty JSON object.
    static void postFailure(const std::shared_ptr<CDRecord>& record) {
        core::NotificationCenter::defaultCenter().post(kMWRecordUploadActionFailed, {},
                                                       core::Json{{"error", core::Json::object()}}, record);
    }

    // Input for the screens; the two vectors below it collect what the page hooks were asked for.
    std::vector<std::shared_ptr<MWMatchData>> matches_;
    std::vector<int64_t> ownPageUsers_;
    std::vector<int32_t> detailPages_;
    MWRecordingHooks::MatchListProvider savedMatches_;
    MWRecordingHooks::BabyShowPageMaker savedOwnPage_;
    MWRecordingHooks::ContestDetailPageMaker savedDetail_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(MWNewRecordChooseViewTest, TheScreenConfirmsTheSaveAndListsTheContestsOpenWhenItLoaded) {
    const double now = kNoon;
    const std::string longDesc(120, 'x');
    // Around the moment of loading: contest 1 ended a second ago, 2 begins exactly now, 3 is
    // running and 4 begins in a second. Only 2 and 3 are open, which tests both edges.
    matches_ = {contest(1, "已结束", "过去", now - 100, now - 1), contest(2, "今天开始", "短", now, now + 5),
                contest(3, "长说明", longDesc, now - 50, now + 3600),
                contest(4, "明天", "未来", now + 1, now + 99)};
    nav_->setNavigationBarHidden(true); // as the confirm screen left it
    auto screen = push(makeRecord("小红帽", bytesOf(2000, 1)));

    EXPECT_FALSE(nav_->isNavigationBarHidden());
    EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
    EXPECT_FALSE(screen->leftItemButton()) << "no way back to the confirm screen";
    ASSERT_TRUE(screen->rightItemButton());
    EXPECT_EQ(screen->rightItemButton()->currentTitle(), "完成");
    for (const char* text :
         {"录音完成", "已保存成功", "现在还可以：", "分享到", "上传到我的宝贝秀", "参加比赛"})
        EXPECT_TRUE(ui::TestDriver::findView(text)) << text;
    EXPECT_EQ(screen->uploadView()->imageView()->imageName(), "record_save_success.png");

    // Begin and end both count; cache order kept.
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(screen->items()[0]->ID, 2);
    EXPECT_EQ(screen->items()[1]->ID, 3);
    EXPECT_FALSE(screen->contestHeading()->isHidden());
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    auto first = row(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel()->text(), "今天开始");
    // The cell adds the hint to look at the details after the contest's own description.
    EXPECT_EQ(first->descLabel()->text(), "短 点击查看详情。");
    const double shortRow = screen->tableView()->rectForRowAtIndexPath({0, 0}).height();
    const double longRow = screen->tableView()->rectForRowAtIndexPath({0, 1}).height();
    // The table's row height has to be the cell's own measure for that contest, or text would be
    // cut off or leave a gap. The long description of 120 letters must make a taller row, within
    // 350.
    EXPECT_EQ(shortRow, MWUploadActivityCell::heightFor(*screen->items()[0]));
    EXPECT_GT(shortRow, 50);
    EXPECT_GT(longRow, shortRow) << "the longer description, the taller row";
    EXPECT_LE(longRow, 350);

    // The use of the recording function reaches the statistics servant (after the device's registration).
    ASSERT_TRUE(waitFor([] {
        // The report arrives in the background, hence the polling. The value is searched in the
        // dumped request text, so the check does not depend on which field holds it.
        for (const auto& call : server().protocol().statServant().calls("reports"))
            if (call.request.dump().find("110003") != std::string::npos) return true;
        return false;
    }));

    // The list is not refreshed: the contest ending meanwhile stays; a new screen has the ones open then.
    ui::TestDriver::advance(10);
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(screen->items()[0]->ID, 2);
    // Ten seconds later contest 2, which ended at now + 5, is over and contest 4, which began at
    // now + 1, is open. The new screen therefore lists 3 and 4 while the older one keeps 2 and 3.
    auto again = push(makeRecord("小白兔", bytesOf(2000, 2)));
    ASSERT_EQ(again->items().size(), 2u);
    EXPECT_EQ(again->items()[0]->ID, 3);
    EXPECT_EQ(again->items()[1]->ID, 4);

    // With no open contest the heading has to go too, or it would stand above an empty table.
    matches_.clear();
    auto none = push(makeRecord("无比赛", bytesOf(2000, 3)));
    EXPECT_TRUE(none->items().empty());
    EXPECT_TRUE(none->contestHeading()->isHidden());
    EXPECT_EQ(none->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(MWNewRecordChooseViewTest, FinishOpensTheRecordingsPageAndARowItsContestsDetail) {
    matches_ = {contest(7, "讲故事比赛", "说说你的故事", kNoon - 10, kNoon + 3600)};
    auto screen = push(makeRecord("小红帽", bytesOf(2000, 1)));

    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), {0, 0}));
    // The page is asked for by activityId (70), not by the contest's ID (7).
    EXPECT_EQ(detailPages_, std::vector<int32_t>{70});
    EXPECT_NE(nav_->topViewController(), screen);
    // Back to the screen first, since its "完成" button is in the bar only while it is on top.
    nav_->popToViewController(screen, false);
    core::RunLoop::main()->runUntilIdle();

    ASSERT_TRUE(ui::TestDriver::tap(screen->rightItemButton()));
    auto page = std::dynamic_pointer_cast<MWPersonalViewController>(nav_->topViewController());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isFromRecord());
    // The log holds this one event, so opening the contest's details before it logged none.
    EXPECT_EQ(events(), std::vector<std::string>{MWNewRecordChooseView::kFinishEvent});
}

TEST_F(MWNewRecordChooseViewTest, AContestEntryNeedsTenSecondsAndTravelsWithTheUpload) {
    matches_ = {contest(7, "讲故事比赛", "说说你的故事", kNoon - 10, kNoon + 3600)};
    struct Case {
        int32_t seconds;
        const char* answer; // to the too-short alert; nullptr: no alert
        bool uploaded;
        int32_t gameID; // the recording's afterwards, and the one sent
    };
    // Nine seconds is just too short, ten just enough. Cancelling at 9 leaves the contest's id 7
    // on the recording but sends nothing; choosing "上传" at 9 clears it to 0 and uploads without
    // the contest; 10 uploads with 7 and shows no alert.
    for (const Case c : {Case{9, "取消", false, 7}, Case{9, "上传", true, 0}, Case{10, nullptr, true, 7}}) {
        // Each case has its own name, so the name check on the last request below proves that it
        // came from this case and not from an earlier one.
        const std::string name = "比赛" + std::to_string(c.seconds) + (c.answer ? c.answer : "");
        SCOPED_TRACE(name);
        auto record = makeRecord(name, bytesOf(20000, 1), c.seconds);
        auto screen = push(record);
        auto cell = row(*screen, 0);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(ui::TestDriver::tap(cell->joinButton()));
        // A tap that also reached the row would have opened the contest's detail page.
        EXPECT_TRUE(detailPages_.empty()) << "the join button is not the row";
        if (c.answer) {
            ASSERT_TRUE(topAlert());
            EXPECT_EQ(topAlert()->title(), MWNewRecordChooseView::kTooShortTitle);
            EXPECT_EQ(topAlert()->message(), MWNewRecordChooseView::kTooShortMessage);
            // Nothing may enter the queue before the user has answered.
            EXPECT_FALSE(manager()->isOneRecordUploading(record));
            ASSERT_TRUE(ui::TestDriver::clickAlertButton(c.answer));
        }
        EXPECT_EQ(record->gameID(), c.gameID);
        if (!c.uploaded) {
            EXPECT_FALSE(screen->waitingAlert());
            EXPECT_FALSE(manager()->isOneRecordUploading(record));
            nav_->popToRootViewController(false);
            continue;
        }
        ASSERT_TRUE(screen->waitingAlert());
        EXPECT_TRUE(manager()->isOneRecordUploading(record));
        // The alert closes on failure as well, so this only marks the end; the request and the
        // upload state below show that it succeeded.
        ASSERT_TRUE(waitFor([&] { return !screen->waitingAlert(); }));
        const auto received = uploads().uploads();
        ASSERT_FALSE(received.empty());
        const auto& request = received.back().envelope["request"];
        // value() gives 0 for a missing key, so the case without a contest passes whether gameid
        // is absent or 0.
        EXPECT_EQ(request.value("gameid", 0), c.gameID);
        EXPECT_EQ(request["story"]["name"], name);
        EXPECT_EQ(record->uploadState(), CDRecord::kUploadDone);
        nav_->popToRootViewController(false);
    }
}

// "上传到我的宝贝秀" first, then a contest: the server's copy is entered (through the join coordinator's
// hook), not uploaded a second time; a recording the server does not hold yet still goes up with the id.
TEST_F(MWNewRecordChooseViewTest, AnUploadedRecordingEntersAContestWithoutASecondUpload) {
    matches_ = {contest(7, "讲故事比赛", "说说你的故事", kNoon - 10, kNoon + 3600)};
    std::vector<std::pair<store::ObjectID, int32_t>> joined;
    // The fixture does not restore this hook. A destructor does it even when an ASSERT leaves the
    // test early, and it runs before `joined`, which the replacement captures by reference, is
    // destroyed.
    struct RestoreJoiner {
        MWRecordingHooks::UploadedRecordJoiner saved = MWRecordingHooks::uploadedRecordJoiner();
        ~RestoreJoiner() { MWRecordingHooks::uploadedRecordJoiner() = saved; }
    } restoreJoiner;
    MWRecordingHooks::uploadedRecordJoiner() = [&](const std::shared_ptr<CDRecord>& record, int32_t gameID) {
        joined.emplace_back(record->objectID(), gameID);
    };
    MWRecordingHooks::babyShowPageMaker() = nullptr; // the screen stays on top after the upload
    auto record = makeRecord("先上传", bytesOf(20000, 1), 12);
    auto screen = push(record);
    ASSERT_TRUE(ui::TestDriver::tapText(MWNewRecordChooseView::kUploadTitle));
    ASSERT_TRUE(waitFor([&] { return toastShown("上传成功"); }));
    ASSERT_EQ(uploads().uploads().size(), 1u);
    // Without a contest the key is left out of the request, not sent as 0.
    EXPECT_FALSE(uploads().uploads()[0].envelope["request"].contains("gameid"));
    // The precondition for the second half: this is what sends the join to the coordinator instead
    // of the upload queue.
    ASSERT_TRUE(record->serverExist());

    ASSERT_TRUE(ui::TestDriver::tapText(MWUploadActivityCell::kJoinLabel)) << "the join button by its word";
    // The coordinator gets the contest's ID (7), not its activityId (70), and is asked once.
    EXPECT_EQ(joined, (std::vector<std::pair<store::ObjectID, int32_t>>{{record->objectID(), 7}}));
    EXPECT_EQ(record->gameID(), 7);
    EXPECT_FALSE(screen->waitingAlert());
    EXPECT_FALSE(manager()->isOneRecordUploading(record));
    // A wrongly queued second upload would need time to reach the server; waiting for an idle
    // queue makes the unchanged count below meaningful.
    waitForIdleQueue();
    EXPECT_EQ(uploads().uploads().size(), 1u) << "no second copy on the baby show";

    // Not on the server yet: the upload carries the contest, the coordinator is not asked.
    joined.clear();
    nav_->popToRootViewController(false);
    auto fresh = makeRecord("直接参赛", bytesOf(20000, 2), 12);
    auto second = push(fresh);
    ASSERT_TRUE(ui::TestDriver::tap(row(*second, 0)->joinButton()));
    EXPECT_TRUE(joined.empty());
    // Two in all: the first recording's upload and this one.
    ASSERT_TRUE(waitFor([&] { return uploads().uploads().size() == 2; }));
    EXPECT_EQ(uploads().uploads()[1].envelope["request"].value("gameid", 0), 7);
}

TEST_F(MWNewRecordChooseViewTest, AnUploadEndsWithItsOwnSuccessAndOpensTheOwnBabyShowPage) {
    auto mine = makeRecord("我的", bytesOf(20000, 1));
    auto other = makeRecord("别的", bytesOf(20000, 2));
    auto screen = push(mine);
    // Keeps the real upload unfinished, so the queue is still sending this recording when the
    // posted progress arrives and the real success cannot come in between.
    uploads().holdUploads(true);
    ASSERT_TRUE(ui::TestDriver::tap(screen->uploadButton()));
    auto alert = screen->waitingAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "上传中");
    EXPECT_EQ(alert->message(), "0%");

    // All of this recording's bytes sent is not success: the alert stays, and "取消" can no longer
    // take the upload back.
    postProgress(1.0);
    EXPECT_EQ(alert->message(), "100%");
    EXPECT_FLOAT_EQ(screen->waitingBar()->progress(), 1.0f);
    EXPECT_FALSE(alert->buttons()[0]->isEnabled());
    // The result of the tap is not checked, because the button is disabled; what counts is that
    // the alert and the queued upload are still there.
    ui::TestDriver::tap(alert->buttons()[0]);
    EXPECT_EQ(screen->waitingAlert(), alert);
    EXPECT_TRUE(manager()->isOneRecordUploading(mine));
    EXPECT_FALSE(toastShown("上传成功"));

    // Another recording's success is not this one's.
    core::NotificationCenter::defaultCenter().post(kMWRecordUploadActionSuccess, {}, nullptr, other);
    EXPECT_EQ(screen->waitingAlert(), alert);
    EXPECT_FALSE(toastShown("上传成功"));
    EXPECT_EQ(nav_->topViewController(), screen);

    // From here the real upload finishes and brings this recording's own success notice.
    uploads().holdUploads(false);
    ASSERT_TRUE(waitFor([&] { return toastShown("上传成功"); }));
    EXPECT_FALSE(screen->waitingAlert());
    // A single entry: the page was asked for once, and the other recording's success had not
    // opened it.
    EXPECT_EQ(ownPageUsers_, std::vector<int64_t>{4096});
    auto own = std::dynamic_pointer_cast<MWMyHomePageController>(nav_->topViewController());
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->isFromRecord());
}

TEST_F(MWNewRecordChooseViewTest, NoRefusalFollowsASuccess) {
    MWRecordingHooks::babyShowPageMaker() = nullptr; // the screen stays on top after the success
    auto mine = makeRecord("我的", bytesOf(20000, 1));
    auto screen = push(mine);
    screen->uploadToBabyShow();
    ASSERT_TRUE(waitFor([&] { return toastShown("上传成功"); }));
    EXPECT_EQ(nav_->topViewController(), screen);

    // The notice names this very recording, so it cannot be dismissed as another's; it is ignored
    // because the upload has already been reported.
    postFailure(mine);
    // Both wordings are checked, the one for a plain upload and the one for a contest entry.
    EXPECT_FALSE(toastShown("上传失败"));
    EXPECT_FALSE(toastShown("参赛失败"));
}

TEST_F(MWNewRecordChooseViewTest, TheWaitingAlertFollowsOnlyThisRecordingsUpload) {
    auto mine = makeRecord("我的", bytesOf(20000, 1));
    auto other = makeRecord("别的", bytesOf(20000, 2));
    auto screen = push(mine);
    // With the server holding, the recording queued first stays the one being sent, and this
    // screen's recording stays behind it for as long as the test needs.
    uploads().holdUploads(true);
    manager()->addOneUploadActionToQueue(other); // sent first; this recording waits behind it
    screen->uploadToBabyShow();
    auto alert = screen->waitingAlert();
    ASSERT_TRUE(alert);

    // The other recording's bytes all went out: this alert does not move and can still cancel.
    postProgress(1.0);
    EXPECT_EQ(alert->message(), "0%");
    EXPECT_FLOAT_EQ(screen->waitingBar()->progress(), 0.0f);
    EXPECT_TRUE(alert->buttons()[0]->isEnabled());
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("取消"));
    EXPECT_FALSE(screen->waitingAlert());
    EXPECT_FALSE(manager()->isOneRecordUploading(mine)) << "cancel paused this recording's upload";
    // Cancelling takes out only this screen's recording; the one being sent goes on.
    EXPECT_TRUE(manager()->isOneRecordUploading(other));

    // A failure of another recording closes the alert without a toast; this one's says which kind.
    screen->uploadToBabyShow();
    ASSERT_TRUE(screen->waitingAlert());
    postFailure(other);
    EXPECT_FALSE(screen->waitingAlert());
    EXPECT_FALSE(toastShown("上传失败"));
    // The recording's gameID decides the wording: with a contest set, the failure reads "参赛失败".
    // upload() is called directly because uploadToBabyShow() would upload without a contest.
    mine->setGameID(7);
    screen->upload();
    postFailure(mine);
    EXPECT_TRUE(toastShown("参赛失败"));
    EXPECT_FALSE(toastShown("上传失败"));
}

TEST_F(MWNewRecordChooseViewTest, SignedOutTheUploadWaitsForTheSignIn) {
    auto mine = makeRecord("我的", bytesOf(20000, 1));
    auto screen = push(mine);
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
    EXPECT_FALSE(manager()->isOneRecordUploading(mine)) << "a sign-in nobody asked for uploads nothing";

    upload_test::signIn(false);
    // Holds the upload that follows the sign-in, so the waiting alert can be seen before the
    // result closes it.
    uploads().holdUploads(true);
    screen->uploadToBabyShow();
    EXPECT_FALSE(screen->waitingAlert());
    EXPECT_FALSE(manager()->isOneRecordUploading(mine));
    auto signInPage = nav_->presentedViewController();
    ASSERT_TRUE(signInPage) << "the sign-in page over the screen";
    // Gives the presentation time to end, so that the screen really counts as covered when the
    // sign-in notice comes.
    ui::TestDriver::advance(1.0); // it covers the screen

    // The sign-in ends while the page still covers the screen: the upload runs when the screen shows.
    upload_test::signIn(true);
    // The account is signed in before the notice goes out, and the page is dismissed after it, so
    // the request has to be remembered from the notice until the screen is shown again.
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
    signInPage->dismissViewController(false);
    ui::TestDriver::advance(1.0);
    EXPECT_TRUE(screen->waitingAlert());
    EXPECT_TRUE(manager()->isOneRecordUploading(mine));
    uploads().holdUploads(false);
    ASSERT_TRUE(waitFor([&] { return toastShown("上传成功"); }));
    // Both the sign-in notice and the screen's return could start the upload; together they must
    // send it once.
    EXPECT_EQ(uploads().uploads().size(), 1u) << "uploaded once";
}

TEST_F(MWNewRecordChooseViewTest, ShareUploadsFirstAndCountsTheFinishedShareUpload) {
    auto record = makeRecord("小红帽", bytesOf(30000, 4));
    auto screen = push(record);
    ASSERT_TRUE(ui::TestDriver::tap(screen->shareButton()));
    EXPECT_TRUE(MWSharePreparingView::sharedInstance()->superview()) << "no share addresses yet";
    // The preparing view stands in while the share upload runs; the share panel follows when the
    // addresses have arrived.
    ASSERT_TRUE(waitFor([] { return MWShareView::sharedInstance()->superview() != nullptr; }));
    EXPECT_EQ(record->localShareWebUrl(), server().baseUrl() + "/share/1.html");
    // The event is read after the panel has opened and appears once, so it counts one finished
    // share upload.
    EXPECT_EQ(events(), std::vector<std::string>{MWNewRecordChooseView::kShareFinishEvent});
}

TEST_F(MWNewRecordChooseViewTest, ARecordingStillBeingSavedIsNeitherUploadedEnteredNorShared) {
    matches_ = {contest(7, "讲故事比赛", "说说你的故事", kNoon - 10, kNoon + 3600)};
    // Thirty seconds is well above the contest minimum, so only the unfinished MP3 can stop the
    // entry.
    auto record = makeRecord("保存中", bytesOf(20000, 5), 30);
    // The two flags together describe an MP3 still being made: there is none yet, and the
    // conversion is running.
    record->setHasConvertMp3(false);
    record->setIsConvertingMp3(true);
    auto screen = push(record);
    screen->uploadToBabyShow();
    // Called directly with the screen's own contest, as the cell's join button would do.
    screen->joinActicityBtnPressedWithData(screen->items()[0]);
    screen->shareOne();
    EXPECT_FALSE(manager()->isOneRecordUploading(record));
    EXPECT_FALSE(screen->waitingAlert());
    // Sharing would first upload the recording, so the server must not have seen a share request
    // either.
    EXPECT_TRUE(uploads().shares().empty());
    EXPECT_FALSE(MWSharePreparingView::sharedInstance()->superview());
    // The history is only searched for the text, so this proves at least one toast, not one for
    // each of the three attempts.
    EXPECT_TRUE(toastShown(MWNewRecordChooseView::kSavingToast));
}

} // namespace
