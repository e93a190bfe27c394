// The root's answers to the lower floors' questions: installed as at launch, each hook reaches the real
// classes; unset, the lower floor keeps its documented fallback.
#include <gtest/gtest.h>

#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/foundation/MWUpdateOffer.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using Stack = std::vector<std::shared_ptr<ui::ViewController>>;

TEST(FoundationHooksTest, TheUpdateOfferIsTheCheckinsAndWithoutItNone) {
    const auto installed = MWUpdateOffer::source();
    const std::string appStore = core::Config::shared().string("url.app_store");
    MWCheckinManager::destroyInstance();
    auto checkin = MWCheckinManager::shareInstance();
    checkin->updateTypeValue = 2;
    checkin->updateUrl = "https://updates.example/app";

    MWUpdateOffer::source() = {};
    EXPECT_EQ(MWUpdateOffer::updateType(), 0) << "unset: no update offered";
    EXPECT_EQ(MWUpdateOffer::updateURL(), appStore);

    installFoundationHooks();
    EXPECT_EQ(MWUpdateOffer::updateType(), 2);
    EXPECT_EQ(MWUpdateOffer::updateURL(), "https://updates.example/app");
    checkin->updateUrl = "ftp://updates.example/app";
    EXPECT_EQ(MWUpdateOffer::updateURL(), appStore) << "the check-in's rule for its address";

    MWCheckinManager::destroyInstance();
    MWUpdateOffer::source() = installed;
}

// Installed as at launch, a preferences save that cannot write its file is told to the user: the disk-full
// text when the disk has no room, "保存失败" for another failure, once while the toast is up; a save that
// works again tells nothing.
TEST(FoundationHooksTest, AFailedPreferencesSaveIsToldToTheUser) {
    testing_support::TempDir home;
    ui::Application::reset();
    installFoundationHooks();
    auto defaults = std::make_shared<core::UserDefaults>((home.path() / "prefs.plist").string());
    struct Case {
        const char* what;
        int error;
        std::string told;
    };
    const Case cases[] = {
        {"no room", ENOSPC, "存储空间不足，设置未能保存"},
        {"over quota", EDQUOT, "存储空间不足，设置未能保存"},
        {"an I/O error", EIO, "保存失败"},
    };
    int value = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Application::reset();
        {
            core::files::ScopedWriteFault full({.error = c.error, .pathContains = home.path().string()});
            ASSERT_TRUE(defaults->setInteger("launchCount", ++value));
            EXPECT_FALSE(defaults->synchronize());
            ASSERT_TRUE(defaults->setInteger("launchCount", ++value));
            EXPECT_FALSE(defaults->synchronize()) << "the disk stays full";
            core::RunLoop::main()->runUntilIdle();
        }
        EXPECT_EQ(ui::Application::shared().toastHistory(), std::vector<std::string>{c.told})
            << "one toast for the failures while it is up";
        EXPECT_TRUE(defaults->synchronize()) << "room again: the pending change is saved";
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(ui::Application::shared().toastHistory().size(), 1u);
    }
    EXPECT_EQ(core::UserDefaults((home.path() / "prefs.plist").string()).integer("launchCount"), value);
    ui::Application::reset();
}

TEST(MyHomePageHooksTest, TheOwnPageAfterARecordingGoesBackToTheEntryPageFirstThenTheFlowsStart) {
    installRecordingHooks();
    const auto& find = MWMyHomePageController::recordFlowBackTarget();
    ASSERT_TRUE(find);

    auto root = std::make_shared<ui::ViewController>();
    auto playPage = std::make_shared<MWNewGoodSoundPlayView>();
    auto babyShow = std::make_shared<MWBabyShowViewController>();
    auto personal = std::make_shared<MWPersonalViewController>();
    auto personalFromRecord = std::make_shared<MWPersonalViewController>();
    personalFromRecord->setIsFromRecord(true);
    auto recording = std::make_shared<ui::ViewController>();

    struct Case {
        const char* what;
        Stack stack;
        std::shared_ptr<ui::ViewController> expected; // null: a plain back
    };
    const Case cases[] = {
        {"the entry's play page wins, wherever it is", {root, babyShow, playPage, recording}, playPage},
        {"else the lowest baby-show tab", {root, babyShow, personal, recording}, babyShow},
        {"or recordings page", {root, personal, babyShow, recording}, personal},
        {"a recordings page opened after a recording is passed over",
         {root, personalFromRecord, recording},
         nullptr},
        {"nothing of the flow", {root, recording}, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.stack), c.expected) << c.what;
    }
}

class OwnPageBackTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        installed = MWMyHomePageController::recordFlowBackTarget();
    }
    void TearDown() override {
        MWMyHomePageController::recordFlowBackTarget() = installed;
        nav.reset();
        ui::UiTest::TearDown();
    }
    // The own page, opened after a recording, on top of `under`; its back button pressed.
    std::shared_ptr<ui::ViewController> topAfterBack(const Stack& under) {
        auto page = std::make_shared<MWMyHomePageController>(7);
        page->setIsFromRecord(true);
        Stack stack = under;
        stack.push_back(page);
        nav = ui::NavigationController::create(stack.front());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        nav->setViewControllers(stack, false);
        core::RunLoop::main()->runUntilIdle();
        page->oneBookBackDidClicked();
        advance(1.0);
        return nav->topViewController();
    }

    MWMyHomePageController::BackTargetFinder installed;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(OwnPageBackTest, BackGoesWhereTheHookSaysAndPopsOneScreenWithoutIt) {
    auto root = std::make_shared<ui::ViewController>();
    auto start = std::make_shared<ui::ViewController>();
    auto recording = std::make_shared<ui::ViewController>();

    MWMyHomePageController::recordFlowBackTarget() = [start](const Stack&) { return start; };
    EXPECT_EQ(topAfterBack({root, start, recording}), start);

    MWMyHomePageController::recordFlowBackTarget() = [](const Stack&) { return nullptr; };
    EXPECT_EQ(topAfterBack({root, start, recording}), recording) << "no screen of the flow: one back";

    MWMyHomePageController::recordFlowBackTarget() = {};
    EXPECT_EQ(topAfterBack({root, start, recording}), recording) << "unset: one back";
}

} // namespace
