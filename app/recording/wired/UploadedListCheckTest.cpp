// The server's list of uploaded recordings, checked by the running app: with the real wiring, opening the
// own baby-show page checks the list against the recordings on the device, and a recording the server no
// longer holds shows as not uploaded on the recordings page afterwards, while those it holds stay uploaded.
#include <gtest/gtest.h>

#include <map>

#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWMCGetListAction.h"
#include "app/recording/upload/MWMCModifyAction.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "app/shell/MWAppWiring.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

using upload_test::bytesOf;

class UploadedListCheckTest : public UploadTestHome {
protected:
    void SetUp() override {
        UploadTestHome::SetUp();
        MWAppWiring::installAll();
        window_ = std::make_shared<ui::Window>();
        nav_ = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        nav_->popToRootViewController(false);
        core::RunLoop::main()->runUntilIdle();
        waitForCheck();
        nav_.reset();
        window_.reset();
        UploadTestHome::TearDown();
    }
    static bool waitForCheck() {
        return waitFor([] {
            auto check = MWMCGetListAction::sharedCheck();
            return !check || !check->isSending();
        });
    }
    // What the recordings page shows as the recording's state, by name ("未上传", "已上传", "已参赛").
    std::map<std::string, std::string> recordingsPageStates() {
        auto page = std::make_shared<MWPersonalViewController>();
        nav_->pushViewController(page, false);
        core::RunLoop::main()->runUntilIdle();
        std::map<std::string, std::string> states;
        for (const auto& record : page->allRecords())
            states[record->display_name().value_or("")] = MWRecordRows::rowLook(*record).status;
        nav_->popViewController(false);
        core::RunLoop::main()->runUntilIdle();
        return states;
    }
    // The own baby-show page, opened as the My tab opens it.
    void openOwnBabyShowPage() {
        nav_->pushViewController(MWMyHomePageController::initWithUserId(4096), false);
        core::RunLoop::main()->runUntilIdle();
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(UploadedListCheckTest, OpeningTheOwnBabyShowPageClearsWhatTheServerNoLongerLists) {
    auto kept = makeRecord("还在的", bytesOf(4000, 21));
    auto removed = makeRecord("删掉的", bytesOf(5000, 22));
    for (const auto& r : {kept, removed})
        manager()->addOneUploadActionToQueue(r);
    ASSERT_TRUE(waitForIdleQueue());
    ASSERT_EQ(successes_.size(), 2u);
    const auto removedID = removed->upload_GWService_ID();
    ASSERT_TRUE(removedID);
    makeRecord("本地的", bytesOf(1000, 23));
    EXPECT_EQ(recordingsPageStates(), (std::map<std::string, std::string>{
                                          {"还在的", "已上传"}, {"删掉的", "已上传"}, {"本地的", "未上传"}}));

    // Deleted on the server (from another phone): nothing on this device knows yet.
    auto remover = std::make_shared<MWMCRemoveOneAction>(*removedID);
    remover->start();
    ASSERT_TRUE(waitFor([&] { return remover->service() == nullptr; }));
    EXPECT_EQ(recordingsPageStates()["删掉的"], "已上传");

    openOwnBabyShowPage();
    ASSERT_TRUE(MWMCGetListAction::sharedCheck()) << "the page's first load checks the server's list";
    ASSERT_TRUE(waitForCheck());
    EXPECT_EQ(MWMCGetListAction::sharedCheck()->cleanedRecordIDs(), std::vector<std::string>{*removedID});
    nav_->popToRootViewController(false);
    core::RunLoop::main()->runUntilIdle();

    EXPECT_EQ(recordingsPageStates(), (std::map<std::string, std::string>{
                                          {"还在的", "已上传"}, {"删掉的", "未上传"}, {"本地的", "未上传"}}));
}

TEST_F(UploadedListCheckTest, SignedOutTheOwnPageChecksNothing) {
    upload_test::signIn(false);
    openOwnBabyShowPage();
    EXPECT_FALSE(MWMCGetListAction::sharedCheck());
}

} // namespace
