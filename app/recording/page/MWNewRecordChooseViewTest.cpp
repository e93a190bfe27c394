#include "app/recording/page/MWNewRecordChooseView.h"

#include "app/foundation/CDRecord.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using upload_test::bytesOf;

class MWNewRecordChooseViewTest : public UploadTestHome {
protected:
    void SetUp() override {
        UploadTestHome::SetUp();
        window_ = std::make_shared<ui::Window>();
        nav_ = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        MWNewRecordChooseView::setOpenContestsProvider({});
        while (auto alert = ui::Application::shared().topAlert())
            alert->dismissWithClickedButtonIndex(-1, false);
        nav_->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
        nav_.reset();
        window_.reset();
        ui::TestDriver::advance(3.0); // the toasts hide
        MWDownLoadAlertView::destroySharedAlertView();
        UploadTestHome::TearDown();
    }
    std::shared_ptr<MWNewRecordChooseView> push(const std::shared_ptr<CDRecord>& record) {
        auto screen = std::make_shared<MWNewRecordChooseView>(record, 3);
        nav_->pushViewController(screen, false);
        core::RunLoop::main()->runUntilIdle();
        return screen;
    }
    static std::shared_ptr<ui::AlertView> topAlert() { return ui::Application::shared().topAlert(); }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(MWNewRecordChooseViewTest, AContestEntryNeedsTenSecondsAndTravelsWithTheUpload) {
    const MWNewRecordChooseView::Contest contest{7, 70, "讲故事比赛", "说说你的故事"};
    MWNewRecordChooseView::setOpenContestsProvider([&] { return std::vector{contest}; });
    struct Case {
        int32_t seconds;
        bool tooShort;
    };
    for (const Case c : {Case{9, true}, Case{10, false}}) {
        SCOPED_TRACE(c.seconds);
        auto record = makeRecord("比赛" + std::to_string(c.seconds), bytesOf(20000, 1), c.seconds);
        auto screen = push(record);
        ASSERT_EQ(screen->items().size(), 1u);
        screen->joinActicityBtnPressedWithData(screen->items()[0]);
        EXPECT_EQ(record->gameID(), 7);
        if (c.tooShort) {
            ASSERT_TRUE(topAlert());
            EXPECT_EQ(topAlert()->title(), MWNewRecordChooseView::kTooShortTitle);
            EXPECT_FALSE(manager()->isOneRecordUploading(record));
            topAlert()->clickButtonAtIndex(topAlert()->indexOfButtonWithTitle("上传")); // the plain upload
            EXPECT_EQ(record->gameID(), 0);
        }
        ASSERT_TRUE(screen->waitingAlert());
        EXPECT_TRUE(manager()->isOneRecordUploading(record));
        ASSERT_TRUE(waitFor([&] { return !screen->waitingAlert(); }));
        const auto received = uploads().uploads();
        ASSERT_FALSE(received.empty());
        const auto& request = received.back().envelope["request"];
        EXPECT_EQ(request.value("gameid", 0), c.tooShort ? 0 : 7);
        const auto& story = request["story"];
        EXPECT_EQ(story["name"], "比赛" + std::to_string(c.seconds));
        EXPECT_EQ(record->uploadState(), CDRecord::kUploadDone);
        nav_->popToRootViewController(false);
    }
}

TEST_F(MWNewRecordChooseViewTest,
       AnotherRecordingsFailureClosesTheWaitingAlertAndFinishLeadsToTheRecordingsPage) {
    auto mine = makeRecord("我的", bytesOf(20000, 1));
    auto other = makeRecord("别的", std::nullopt); // no MP3: its upload fails
    auto screen = push(mine);
    EXPECT_TRUE(screen->items().empty()); // no contest provider: no contest section
    content_server::UploadServant::shared().holdUploads(true);
    screen->uploadToBabyShow();
    ASSERT_TRUE(screen->waitingAlert());
    manager()->addOneUploadActionToQueue(other);
    core::NotificationCenter::defaultCenter().post(kMWRecordUploadActionFailed, {}, core::Json::object(),
                                                   other);
    EXPECT_FALSE(screen->waitingAlert());
    content_server::UploadServant::shared().holdUploads(false);
    ASSERT_TRUE(waitForIdleQueue());

    screen->finishPressed();
    auto page = std::dynamic_pointer_cast<MWPersonalViewController>(nav_->topViewController());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isFromRecord());
}

} // namespace
