// The full-screen photo pagers: their positions and page changes, and delete / cover against the content
// server's wall rules, with the store fetched again after each.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/photowall/MWBigPhoto41View.h"
#include "app/account/photowall/MWPhotoWallActions.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/PhotoWallServant.h"

namespace {

using content_server::PhotoWallServant;
// The login record carries this id as text and the servant's wall is filled under it, so both must
// name the same user for the list fetch to find the photos.
constexpr int64_t kPagerUser = 4096;

// The cases run the real pager against the in-process servant. A case fills the wall with
// storeWall, opens a photo with open, acts on the pager, and calls settle before it checks the
// outcome. The servant is shared by the whole process, so it is reset both before and after a
// case.
class BigPhotoPagerTest : public CommandServerTest {
protected:
    // The base class is set up first and the servant emptied before the launch. The login is
    // written after the launch, because a first launch may end a login it finds.
    void SetUp() override {
        CommandServerTest::SetUp();
        PhotoWallServant::shared().reset();
        launchLater();
        account_test::writeLoginRecord("ticket-1", "open-1", std::to_string(kPagerUser));
        account_test::writeProfile("Baby");
    }
    void TearDown() override {
        // Lets the launch's and the pagers' animations end inside the case.
        advance(5);
        // The pager is released while the application set up by the base class still exists.
        pager_.reset();
        PhotoWallServant::shared().reset();
        CommandServerTest::TearDown();
    }

    // The server's wall (newest first) mirrored into the store: the store lists it oldest first.
    static void storeWall(std::vector<PhotoWallServant::Photo> photos) {
        // Photos are given as id, legal and cover, in the server's order.
        PhotoWallServant::shared().setPhotos(kPagerUser, std::move(photos));
        auto action = std::make_shared<MWPhotoWallGetListAction>();
        bool done = false;
        // The observer is added before the action starts, so its notification can't be missed.
        // Fetches started by others are filtered out by comparing the action. The token stays in
        // this scope because the lambda refers to locals.
        auto token = core::NotificationCenter::defaultCenter().addObserver(
            MWPhotoWallGetListNotification,
            [&](const core::Notification& n) { done = done || isFromAction(n, action.get()); });
        action->start();
        // A failed assertion here leaves only this helper, not the test case that called it.
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return done; }, std::chrono::seconds(10)));
        drainWorkQueue();
    }

    // Passes a little more than the slide's duration, so a case starts with the pager at rest. An
    // id not on the wall is allowed and opens the first photo.
    void open(uint32_t id) {
        pager_ = MWBigPhoto41View::showWithPhotoID(id);
        ASSERT_TRUE(pager_);
        advance(MWBigPhoto41View::kSlideDuration + 0.1);
    }

    // Runs the pager's operation to its end (the request and the list fetch after it).
    void settle() {
        // Being busy covers the request as well as the fetch that follows it. The work queue is
        // drained afterwards so that the store is checked only when nothing is pending.
        EXPECT_TRUE(
            core::RunLoop::main()->runUntil([&] { return !pager_->isBusy(); }, std::chrono::seconds(10)));
        drainWorkQueue();
    }

    // Gives an empty string when no alert is up, so a comparison fails with a readable message
    // instead of reaching through a null pointer.
    static std::string topAlertMessage() {
        auto alert = ui::Application::shared().topAlert();
        return alert ? alert->message() : "";
    }

    std::shared_ptr<MWBigPhoto41View> pager_;
};

TEST_F(BigPhotoPagerTest, OpensOnThePhotoOrFallsBackToTheFirstAndFollowsScrolling) {
    storeWall({{303, true, true}, {302, true, false}, {301, false, false}});
    struct Case {
        uint32_t openOn;
        uint32_t selected;
        const char* title;
    };
    // The store's order is 301, 302, 303, so 302 stands second and gives "2 / 3". The id 999 is
    // not on the wall and falls back to the first photo, 301.
    for (const Case& c : {Case{302, 302, "2 / 3"}, Case{301, 301, "1 / 3"}, Case{999, 301, "1 / 3"}}) {
        SCOPED_TRACE(c.openOn);
        open(c.openOn);
        EXPECT_EQ(pager_->selectedPhotoID(), c.selected);
        // Nothing has been deleted yet, so the photo to show next is still the selected one.
        EXPECT_EQ(pager_->nextPhotoIDAftierDeleted(), c.selected);
        EXPECT_EQ(pager_->titleLabel()->text(), c.title);
        ASSERT_EQ(pager_->pages().size(), 3u);
        pager_->closeNow();
    }

    open(301);
    const double width = pager_->scrollView()->bounds().size.width;
    EXPECT_EQ(pager_->scrollView()->contentSize().width, 3 * width);
    // The cover carries its mark, the illegal photo its own.
    EXPECT_TRUE(pager_->pages()[2]->viewWithTag(MWBigPhoto41View::kCoverMarkTag));
    // Pages follow the store's order: page 0 is the illegal 301 and page 2 is the cover 303.
    EXPECT_TRUE(pager_->pages()[0]->viewWithTag(MWBigPhoto41View::kIllegalMarkTag));
    EXPECT_FALSE(pager_->pages()[1]->viewWithTag(MWBigPhoto41View::kIllegalMarkTag));

    // An offset of two widths is page 2, the third photo. Moving to it also hides the title bar,
    // which the tap further down brings back.
    pager_->scrollView()->setContentOffset(ui::Point{2 * width, 0});
    EXPECT_EQ(pager_->selectedPhotoID(), 303u);
    EXPECT_EQ(pager_->titleLabel()->text(), "3 / 3");
    EXPECT_TRUE(pager_->titleView()->isHidden());
    // Offsets past either end select nothing new.
    for (double x : {-width, 5 * width}) {
        // These offsets stand for pages -1 and 5 of 0 to 2. Clamping would select 301 for the
        // first one, so staying on 303 shows that they are ignored.
        pager_->scrollView()->setContentOffset(ui::Point{x, 0});
        EXPECT_EQ(pager_->selectedPhotoID(), 303u);
    }
    // A tap on the photo brings the bar back.
    EXPECT_TRUE(ui::TestDriver::tap(pager_->scrollView()));
    EXPECT_FALSE(pager_->titleView()->isHidden());
}

TEST_F(BigPhotoPagerTest, DeletingShowsTheNextPhotoOrTheFirstAfterTheLast) {
    struct Case {
        uint32_t deleted;
        uint32_t shownAfter;
        const char* title;
    };
    // From 301, 302, 303, deleting 302 leaves 303 in its place, now second of two. Deleting 303
    // leaves nothing after it, so the pager goes round to 301. The cover 301 is not deleted in
    // either row.
    for (const Case& c : {Case{302, 303, "2 / 2"}, Case{303, 301, "1 / 2"}}) {
        SCOPED_TRACE(c.deleted);
        storeWall({{303, true, false}, {302, true, false}, {301, true, true}});
        open(c.deleted);
        pager_->onEdit();
        // The sheet's button only asks for confirmation; the alert's button of the same name
        // starts the request.
        ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("删除"));
        EXPECT_EQ(topAlertMessage(), "确认删除这张照片吗？");
        ASSERT_TRUE(ui::TestDriver::clickAlertButton("删除"));
        // Checked before the run loop turns again, while the request is still under way.
        EXPECT_TRUE(pager_->isWaiting());
        // The waiting dialog's grey spinner stands in its middle, under the title.
        auto waiting = ui::Application::shared().topAlert();
        ASSERT_TRUE(waiting);
        EXPECT_EQ(waiting->title(), "操作中");
        auto spinners = ui::TestDriver::findAll<ui::ActivityIndicatorView>(waiting);
        ASSERT_EQ(spinners.size(), 1u);
        EXPECT_EQ(spinners[0]->activityIndicatorViewStyle(), ui::ActivityIndicatorStyle::Gray);
        EXPECT_NEAR(spinners[0]->frame().midX(), waiting->bounds().midX(), 0.5);
        EXPECT_GT(spinners[0]->frame().y(), 20) << "under the title";
        settle();
        EXPECT_FALSE(pager_->isWaiting());
        EXPECT_EQ(pager_->selectedPhotoID(), c.shownAfter);
        EXPECT_EQ(pager_->titleLabel()->text(), c.title);
        EXPECT_EQ(pager_->pages().size(), 2u);
        // The store is counted as well as the pages, which shows that the list was fetched again
        // and not just trimmed in the pager.
        EXPECT_EQ(MWPhotoWallHelper::getAllPhotoData().size(), 2u);
        // A refusal's warning comes half a second late, so a full second is passed before the
        // absence of an alert means anything.
        advance(1);
        EXPECT_FALSE(ui::Application::shared().topAlert()) << topAlertMessage();
        pager_->closeNow();
    }
}

TEST_F(BigPhotoPagerTest, ARefusedDeleteKeepsThePhotoAndWarnsHalfASecondLater) {
    storeWall({{401, true, true}});
    open(401);
    // Called directly, without the sheet and the confirmation, so the only alert that can appear
    // later is the warning.
    pager_->deleteSelectedPhoto();
    settle();
    EXPECT_FALSE(pager_->isClosed());
    EXPECT_EQ(pager_->selectedPhotoID(), 401u);
    EXPECT_EQ(pager_->titleLabel()->text(), "1 / 1");
    // The two steps stand on either side of the delay: nothing at 0.45 seconds, the warning by
    // 0.55.
    advance(0.45);
    EXPECT_FALSE(ui::Application::shared().topAlert());
    advance(0.1);
    EXPECT_EQ(topAlertMessage(), "删除失败，请至少保留一张照片作为封面");
}

TEST_F(BigPhotoPagerTest, TheCoverIsOfferedOnlyForALegalNonCoverPhotoAndRefusalsAreShown) {
    storeWall({{503, true, false}, {502, false, false}, {501, true, true}});
    struct Case {
        uint32_t photo;
        bool offersCover;
    };
    // 503 is legal and not the cover, so it gets the button at index 1. 502 is illegal and 501 is
    // the cover already, so the title is not found and the index is -1.
    for (const Case& c : {Case{503, true}, Case{502, false}, Case{501, false}}) {
        SCOPED_TRACE(c.photo);
        open(c.photo);
        pager_->onEdit();
        auto sheets = ui::Application::shared().visibleActionSheets();
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0]->indexOfButtonWithTitle("删除"), 0);
        // The cover button comes right after the delete button; the cancel button closes the sheet's list.
        EXPECT_EQ(sheets[0]->indexOfButtonWithTitle("设为封面"), c.offersCover ? 1 : -1);
        EXPECT_EQ(sheets[0]->cancelButtonIndex(), sheets[0]->numberOfButtons() - 1);
        EXPECT_EQ(sheets[0]->buttonTitleAtIndex(sheets[0]->cancelButtonIndex()), "取消");
        ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("取消"));
        pager_->closeNow();
    }

    open(503);
    pager_->onEdit();
    ASSERT_TRUE(ui::TestDriver::clickActionSheetButton("设为封面"));
    settle();
    EXPECT_FALSE(ui::Application::shared().topAlert()) << topAlertMessage();
    // Index 0 is 503 in the server's newest-first order. Reading the servant shows that the change
    // reached the server.
    EXPECT_TRUE(PhotoWallServant::shared().photos(kPagerUser)[0].cover);
    pager_->closeNow();

    // The server refuses an illegal cover (code 3).
    open(502);
    // The sheet doesn't offer this for 502, so the direct call is the way to reach the server's
    // refusal. Its warning is expected without advancing the clock, unlike that of a refused
    // delete.
    pager_->setSelectedAsCover();
    settle();
    EXPECT_EQ(topAlertMessage(), "不能将违规图片设置为照片墙");
}

TEST_F(BigPhotoPagerTest, ARefreshStartedElsewhereRebuildsSilentlyAndAnEmptyWallCloses) {
    storeWall({{601, true, true}, {602, true, false}});
    open(601);
    // This fetch is the helper's own action, not one of the pager's. The pager takes in the added
    // photo, keeps its selection and shows no alert.
    storeWall({{601, true, true}, {602, true, false}, {603, true, false}});
    EXPECT_EQ(pager_->pages().size(), 3u);
    EXPECT_EQ(pager_->selectedPhotoID(), 601u);
    EXPECT_FALSE(ui::Application::shared().topAlert());

    storeWall({});
    EXPECT_TRUE(pager_->isClosed());
    EXPECT_FALSE(pager_->superview());
}

TEST_F(BigPhotoPagerTest, NothingToShowWarnsAndOpensNothing) {
    // No wall has been stored in this case, so the store has nothing to show.
    EXPECT_FALSE(MWBigPhoto41View::showWithPhotoID(1));
    EXPECT_EQ(topAlertMessage(), MWBigPhoto41View::kEmptyMessage);
    // The first alert is dismissed, or the next check could read it in place of the second one.
    ASSERT_TRUE(ui::TestDriver::clickAlertButton("确定"));
    EXPECT_FALSE(MWBigPhotoOther41View::showWithPhotoID(1, {}));
    EXPECT_EQ(topAlertMessage(), MWBigPhoto41View::kEmptyMessage);
}

TEST_F(BigPhotoPagerTest, TheReadOnlyPagerShowsItsListIgnoresTheStoreAndClosesOnce) {
    MWPhotoData a, b;
    a.photoID = 71;
    b.photoID = 72;
    b.isDefault = true;
    // The pager shows the list in the order given, so 72 is the second of two.
    auto other = MWBigPhotoOther41View::showWithPhotoID(72, {a, b});
    ASSERT_TRUE(other);
    advance(MWBigPhoto41View::kSlideDuration + 0.1);
    EXPECT_FALSE(other->editButton());
    EXPECT_EQ(other->titleLabel()->text(), "2 / 2");
    // The own wall's list (empty here) changes nothing on it.
    storeWall({});
    // The same empty fetch closes the own-wall pager in an earlier case.
    EXPECT_FALSE(other->isClosed());
    EXPECT_EQ(other->pages().size(), 2u);

    ASSERT_TRUE(ui::TestDriver::tap(other->closeButton()));
    // The tap only starts the slide out; the view keeps its parent until the slide has ended.
    EXPECT_TRUE(other->superview());
    advance(MWBigPhoto41View::kSlideDuration + 0.1);
    EXPECT_FALSE(other->superview());
}

} // namespace
