// A contest chosen for a recording, with the app's real wiring and the local content server: from the local
// record page's popup (signed in) the recording is queued with the contest id under the page's upload
// panel; from the recordings page's chooser the upload panel shows as the entry goes on; and a contest's
// detail opened from either shows no jump link.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/join/MWActivityChooseView.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/contest/join/MWSaveAndActivityObject.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/foundation/CDPhoto.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "app/shell/MWAppWiring.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContestCatalogue.h"

namespace {

using content_server::ContestCatalogue;
using upload_test::bytesOf;

// Each test picks the row at {0, 0} and compares the result with this id, so the tests hold only
// while the running contest is the first one offered.
constexpr int32_t kChoiceContest = ContestCatalogue::kRunningContest;

// The base fixture comes up first and goes down last. In between, the wiring, the window, the
// cached contest list and the photo must be in place before a test opens a page, since the pages
// read the stored list.
class ContestChoiceWiringTest : public UploadTestHome {
protected:
    void SetUp() override {
        UploadTestHome::SetUp();
        MWAppWiring::installAll();
        // The join coordinator is one shared instance. It is dropped here and again in TearDown so
        // that an entry left waiting by one test cannot show up in the next.
        MWSaveAndActivityObject::destoryInstance();
        window_ = std::make_shared<ui::Window>();
        nav_ = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
        // The server's contests as the contest list caches them; a photo on the wall.
        auto list = std::make_shared<MWGVData>();
        for (const auto& item : ContestCatalogue(kNoon, "").contests())
            list->matchList.push_back(MWMatchData::fromItem(item));
        // The cache writes on the work queue: the pages opened below read the list once it is stored.
        bool stored = false;
        // A failed write still sets the flag, so the wait below ends at once and the failure is
        // reported by its status, not as a timeout.
        BGVCacheHelper::setMatchList(list, [&stored](const core::Status& status) {
            EXPECT_TRUE(status);
            stored = true;
        });
        ASSERT_TRUE(waitFor([&] { return stored; }));
        auto photo = CDPhoto::createNewObject();
        photo->setPhotoID(int64_t{1});
        photo->setIndex(int64_t{0});
        EXPECT_TRUE(CDPhoto::saveCurrentContext());
        // The queue is drained before the body starts. A fatal failure here skips the body, but
        // TearDown still runs, so it has to cope with a half-built fixture.
        ASSERT_TRUE(waitForIdleQueue());
    }
    void TearDown() override {
        // Index -1 stands for no button, and the dismissal is not animated. The loop ends only
        // because each dismissal takes the alert off the top.
        while (auto alert = ui::Application::shared().topAlert())
            alert->dismissWithClickedButtonIndex(-1, false);
        // The cast gives null when the test opened no local page. Playback is stopped before the
        // page is popped and released.
        if (auto page = std::dynamic_pointer_cast<MWNewRecordLocalPlayView>(localPage_)) page->stopStory();
        // Popping comes before the run loop and the queue are drained, so work started by the
        // pages leaving still finds the controller and the window alive.
        nav_->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
        waitForIdleQueue();
        localPage_.reset();
        nav_.reset();
        window_.reset();
        ui::TestDriver::advance(3.0); // toasts hide
        MWSaveAndActivityObject::destoryInstance();
        // The opener is static and would outlive the test, so it is emptied here; the next SetUp
        // installs the wiring again.
        MWContestJoinHandOffs::setDetailPageOpener({});
        UploadTestHome::TearDown();
    }

    // The local record page playing `record`, on screen.
    std::shared_ptr<MWNewRecordLocalPlayView> openLocalPage(const std::shared_ptr<CDRecord>& record) {
        // The play list goes in before the index, which points into it. The page is also kept in
        // localPage_, so TearDown can stop it even after a test has popped it.
        auto page = std::make_shared<MWNewRecordLocalPlayView>();
        page->setPlayList({record});
        page->setRecordIndex(0);
        nav_->pushViewController(page, false);
        core::RunLoop::main()->runUntilIdle();
        localPage_ = page;
        return page;
    }
    // The popup's row of the running contest.
    static std::shared_ptr<MWPopActivityCell> popupRow(const std::shared_ptr<MWPopActivityListView>& popup) {
        // Layout runs first so that the table has its cells when the row is looked up. The result
        // is null if there is no such cell, and the caller asserts on it.
        popup->layoutIfNeeded();
        return std::dynamic_pointer_cast<MWPopActivityCell>(
            popup->tableView()->cellForRowAtIndexPath({0, 0}));
    }
    // The chooser hangs directly on the window, not inside the page's view, so only the window's
    // own subviews are searched. Null means that none is open.
    std::shared_ptr<MWActivityChooseView> chooser() const {
        for (const auto& view : window_->subviews())
            if (auto found = std::dynamic_pointer_cast<MWActivityChooseView>(view)) return found;
        return nullptr;
    }
    static std::shared_ptr<MWActivityChooseRow>
    chooserRow(const std::shared_ptr<MWActivityChooseView>& view) {
        // The clock goes 0.05 seconds past the chooser's animation, so the row is laid out and
        // read at its final place.
        ui::TestDriver::advance(MWActivityChooseView::kAnimationSeconds + 0.05);
        view->layoutIfNeeded();
        return std::dynamic_pointer_cast<MWActivityChooseRow>(view->table()->cellForRowAtIndexPath({0, 0}));
    }
    // Null when any other kind of page is on top, so a non-null result shows both that a page was
    // pushed and that it is the detail page.
    std::shared_ptr<MWActivityDetailViewController> detailOnTop() const {
        return std::dynamic_pointer_cast<MWActivityDetailViewController>(nav_->topViewController());
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> nav_;
    std::shared_ptr<ui::ViewController> localPage_;
};

TEST_F(ContestChoiceWiringTest, AContestChosenOnTheLocalRecordPageIsUploadedUnderItsUploadPanel) {
    auto record = makeRecord("参赛录音", bytesOf(30000, 11), 30);
    auto page = openLocalPage(record);
    ASSERT_FALSE(page->joinButton()->isHidden()) << "a contest is open";
    ASSERT_TRUE(ui::TestDriver::tap(page->joinButton()));
    auto popup = MWContestJoinHandOffs::currentPopup();
    ASSERT_TRUE(popup);
    // SetUp caches the whole catalogue, which also has an ended contest, yet one row is expected:
    // a contest that is over is not offered.
    ASSERT_EQ(popup->items().size(), 1u);
    // Nothing waits between this selection and the checks below, so the popup's closing, the
    // contest id, the panel and the queueing must all be done when the call returns.
    ASSERT_TRUE(ui::TestDriver::selectRow(popup->tableView(), {0, 0}));

    EXPECT_FALSE(MWContestJoinHandOffs::currentPopup());
    EXPECT_EQ(record->gameID(), kChoiceContest);
    ASSERT_TRUE(page->uploadAlert());
    EXPECT_TRUE(page->uploadAlert()->isShowing()) << "the upload panel over the page";
    EXPECT_EQ(page->uploadAlert()->superview(), page->view());
    EXPECT_TRUE(manager()->isOneRecordUploading(record)) << "queued by the page";
    // hasInstance is asked first so that shareInstance is not called when there is no coordinator
    // to ask.
    EXPECT_FALSE(MWSaveAndActivityObject::hasInstance() &&
                 MWSaveAndActivityObject::shareInstance()->isWaiting(record->objectID()))
        << "the upload queue, not the join coordinator, takes a choice made signed in";

    ASSERT_TRUE(waitFor([&] { return !successes_.empty(); }));
    // The success can arrive before the page has handled it; this turn of the loop lets the panel
    // close before it is checked.
    core::RunLoop::main()->runUntilIdle();
    const auto sent = uploads().uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].envelope["request"]["gameid"], kChoiceContest);
    // The stored id is optional. Reading a missing one as 0 makes the comparison fail instead of
    // throwing.
    EXPECT_EQ(record->storedGameID().value_or(0), kChoiceContest);
    EXPECT_FALSE(page->uploadAlert()->isShowing()) << "the panel ends on the recording's success";
}

TEST_F(ContestChoiceWiringTest, AContestsDetailOpenedForARecordingShowsNoJumpLink) {
    // From the local record page's popup.
    auto record = makeRecord("看详情", bytesOf(30000, 12), 30);
    auto page = openLocalPage(record);
    ASSERT_TRUE(ui::TestDriver::tap(page->joinButton()));
    auto popup = MWContestJoinHandOffs::currentPopup();
    ASSERT_TRUE(popup);
    auto row = popupRow(popup);
    ASSERT_TRUE(row);
    // In the popup the row itself chooses the contest, as the test above shows; the detail opens
    // from this separate button and also closes the popup.
    ASSERT_TRUE(ui::TestDriver::tap(row->checkIDetailInforButton()));
    core::RunLoop::main()->runUntilIdle();
    auto detail = detailOnTop();
    ASSERT_TRUE(detail) << "the contest's detail page over the local record page";
    EXPECT_TRUE(detail->notShowJumpLink());
    EXPECT_FALSE(MWContestJoinHandOffs::currentPopup());
    // The first detail page is removed so that the second lookup, which reads only the top of the
    // stack, cannot be met by it.
    nav_->popToRootViewController(false);
    core::RunLoop::main()->runUntilIdle();

    // From the recordings page's chooser.
    auto recordings = std::make_shared<MWPersonalViewController>();
    nav_->pushViewController(recordings, false);
    core::RunLoop::main()->runUntilIdle();
    recordings->recordPopMenuActivity(record);
    auto shown = chooser();
    ASSERT_TRUE(shown);
    // This call also moves the clock past the chooser's opening and lays out its table, which the
    // selection below relies on.
    ASSERT_TRUE(chooserRow(shown));
    // Here selecting the row opens the detail, while joining has its own button, the reverse of
    // the popup.
    shown->didSelectRowAtIndexPath(*shown->table(), ui::IndexPath{0, 0});
    ui::TestDriver::advance(1.0);
    detail = detailOnTop();
    ASSERT_TRUE(detail) << "the contest's detail page over the recordings page";
    EXPECT_TRUE(detail->notShowJumpLink());
}

TEST_F(ContestChoiceWiringTest, JoiningFromTheRecordingsPagesChooserShowsTheUploadPanel) {
    auto record = makeRecord("选比赛", bytesOf(30000, 13), 30);
    auto recordings = std::make_shared<MWPersonalViewController>();
    nav_->pushViewController(recordings, false);
    core::RunLoop::main()->runUntilIdle();
    recordings->recordPopMenuActivity(record);
    auto shown = chooser();
    ASSERT_TRUE(shown);
    auto row = chooserRow(shown);
    ASSERT_TRUE(row);
    // The panel may not exist yet or may exist hidden; both count as not showing.
    EXPECT_FALSE(recordings->uploadAlert() && recordings->uploadAlert()->isShowing());
    // The name must lead to this very button, or the tap by text below could land on another view
    // with the same words.
    ASSERT_EQ(ui::TestDriver::findView("参赛"), row->joinButton()) << "the picture button's name";
    ASSERT_TRUE(ui::TestDriver::tapText("参赛"));
    ASSERT_TRUE(recordings->uploadAlert());
    EXPECT_TRUE(recordings->uploadAlert()->isShowing()) << "the upload panel as the entry goes on";
    EXPECT_EQ(record->gameID(), kChoiceContest);
    ASSERT_TRUE(waitFor([&] { return !successes_.empty(); }));
    // The queue is drained before the uploads are counted, so a second request for the same entry
    // has time to appear and break the count of one.
    waitForIdleQueue();
    const auto sent = uploads().uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].envelope["request"]["gameid"], kChoiceContest);
}

} // namespace
