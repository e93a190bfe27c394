// Sharing a work of the own baby-show page by text message in the desktop window, with the mouse and the
// keyboard as SDL delivers them: the work's menu, the share panel's "短信", the compose screen that the
// person types into and closes, and the same share opened again.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/wired/WorkPagesTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/kit/common/MWMessageComposeController.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"
#include "platform/ui/testing/TestDriver.h"

namespace account_test {
namespace {

class MyHomePageTextMessageWindowTest : public ui::KeyboardWindowTest<CommandServerTest> {
protected:
    void SetUp() override {
        ui::KeyboardWindowTest<CommandServerTest>::SetUp();
        server_->protocol().reset();
        launchLater();
        MWMyHomePageController::uploadedListCheck() = nullptr;
        writeLoginRecord();
        writeProfile("豆豆", 0, "http://127.0.0.1:1/figure.png");
        serveWorkPages(server_->protocol(), 508, std::make_shared<SeenRequests>(), 2, SIZE_MAX, [](int id) {
            return core::Json{{"id", id},
                              {"name", "作品" + std::to_string(id)},
                              {"state", 0},
                              {"shareurl", "http://127.0.0.1:1/share/" + std::to_string(id)}};
        });
    }
    void TearDown() override {
        advance(5);
        server_->protocol().reset();
        ui::KeyboardWindowTest<CommandServerTest>::TearDown();
    }

    std::shared_ptr<MWMyHomePageController> openPage() {
        auto page = MWMyHomePageController::initWithUserId(4096);
        MWHelper::selectedNavigationController()->pushViewController(page, false);
        // The launch's splash goes first: the page is reached once it takes the touches and lists the works.
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [&] {
                advance(0.1);
                auto hit = ui::Application::shared().viewAtPoint(centreOf(*page->tableView()));
                return hit && hit->isDescendantOf(*page->view()) && page->uploads().size() == 2;
            },
            std::chrono::seconds(10)));
        return page;
    }
    // Clicks the visible view that shows `text`.
    bool clickText(const std::string& text) {
        for (const auto& view : ui::TestDriver::findViews(text)) {
            if (!ui::TestDriver::isVisible(*view)) continue;
            click(centreOf(*view));
            advance(0.5);
            return true;
        }
        ADD_FAILURE() << "nothing shows " << text;
        return false;
    }
    // The work's menu button, then "分享", then the panel's "短信": the compose screen on top, if any.
    std::shared_ptr<MWMessageComposeController> shareByTextMessage(const MWMyHomePageController& page,
                                                                   int64_t work) {
        for (const auto& cell : ui::TestDriver::findAll<MWMyParticipatedCell>(page.tableView())) {
            if (!cell->participatedData() || cell->participatedData()->recordID != work) continue;
            click(centreOf(*cell->popMenuBtn()));
            advance(0.5);
            if (!clickText("分享") || !clickText("短信")) return nullptr;
            auto composer = sdk::MessageComposer::presentedComposer();
            return composer ? MWMessageComposeController::showing(*composer) : nullptr;
        }
        ADD_FAILURE() << "no row shows work " << work;
        return nullptr;
    }
};

TEST_F(MyHomePageTextMessageWindowTest, TheComposerTakesTypingClosesIsLetGoAndOpensAgain) {
    auto page = openPage();
    const std::string body =
        "来听听我家宝宝在#蓝豆豆呀#里的录音《作品2》,真是太棒了!http://127.0.0.1:1/share/2";

    auto screen = shareByTextMessage(*page, 2);
    ASSERT_TRUE(screen) << "a compose screen the person sees";
    EXPECT_TRUE(screen->isOnScreen());
    EXPECT_EQ(screen->bodyView()->text(), body);
    // The person adds to the text from the keyboard (a click in the text puts the caret there).
    click(centreOf(*screen->bodyView()));
    typeText("快来听");
    typeText("呀");
    pressKey(SDLK_BACKSPACE);
    EXPECT_EQ(screen->bodyView()->text(), body + "快来听");
    std::weak_ptr<sdk::MessageComposer> first = screen->composer();
    clickText("取消");
    EXPECT_FALSE(screen->isOnScreen());
    screen.reset();
    EXPECT_FALSE(sdk::MessageComposer::presentedComposer());
    EXPECT_FALSE(page->composer());
    EXPECT_TRUE(first.expired()) << "nothing holds a closed composer";
    // The page takes clicks again: the same share opens a fresh composer with the share text.
    screen = shareByTextMessage(*page, 2);
    ASSERT_TRUE(screen) << "opened again";
    EXPECT_EQ(screen->bodyView()->text(), body);
    std::weak_ptr<sdk::MessageComposer> second = screen->composer();
    clickText("发送");
    EXPECT_FALSE(screen->isOnScreen());
    screen.reset();
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(MWHelper::selectedNavigationController()->topViewController(), page);
}

} // namespace
} // namespace account_test
