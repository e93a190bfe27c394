#pragma once
// Test support for the catalogue's lists (courses, discovery) against the local content server: the
// server-call fixture with a fresh catalogue cache per test and a recording delegate for the actions run,
// and the screens' fixture over it: a window whose navigation controller shows the screen, the waits on the
// screen's list, and the analytics events the screen reported.
//
//     class DiscoverScreenTest : public catalogue_screen_test::ScreenTest<DiscoverServerTest> {};
//     show(screen);
//     ASSERT_TRUE(waitForItems(*screen, 20));
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace catalogue_screen_test {

// The server-call fixture (local content server, fresh home, manual clock) with a fresh catalogue cache per
// test and the story folder made (the home of "bookFile.plist").
class CatalogueServerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        MWDataManager::destroyInstance();
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath()); // home of "bookFile.plist"
        delegate = std::make_shared<RecordingActionDelegate>();
    }
    void TearDown() override {
        MWDataManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    // Starts the action with the recording delegate and waits for its answer (bounded).
    template <typename Action> void run(const std::shared_ptr<Action>& action) {
        const size_t before = delegate->answers();
        action->setActionDelegate(delegate);
        action->start();
        ASSERT_TRUE(waitForAnswers(*delegate, before + 1));
    }

    std::shared_ptr<RecordingActionDelegate> delegate;
};

// The screens' fixture: a window with a navigation controller over the server fixture `Server`, with the
// alerts, the statistics and the first analytics SDK's log fresh per test.
template <class Server> class ScreenTest : public Server {
protected:
    void SetUp() override {
        Server::SetUp();
        ui::Application::reset();
        MWStatHelper::resetForTesting();
        sdk::TapLog::reset();
        window = std::make_shared<ui::Window>();
    }
    void TearDown() override {
        navigation.reset();
        window.reset();
        ui::Application::reset();
        core::RunLoop::main()->runUntilIdle();
        MWStatHelper::resetForTesting();
        Server::TearDown();
    }
    void show(const std::shared_ptr<ui::ViewController>& screen) {
        navigation = ui::NavigationController::create(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        ui::TestDriver::runDue();
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return core::RunLoop::main()->runUntil(condition, std::chrono::milliseconds(10000));
    }
    // Runs the main loop until the list screen has received `count` items (bounded).
    static bool waitForItems(const MWBaseActionViewController& screen, size_t count) {
        return waitFor([&] { return screen.receivedItems().size() == count; });
    }
    // Runs the main loop until the list screen holds no action (its request answered).
    static bool waitForAnswer(const MWBaseActionViewController& screen) {
        return waitFor([&] { return screen.currentAction() == nullptr; });
    }
    // Scrolls to the end of the list and pulls it up past the load-more footer's trigger.
    static bool pullUpAtTheEnd(MWBaseActionViewController& screen) {
        auto table = screen.tableView();
        table->numberOfSections();
        const double end = std::max(0.0, table->contentSize().height - table->bounds().height());
        table->setContentOffset(ui::Point{0, end}, false);
        return ui::TestDriver::drag(table, 0, -150);
    }
    // Lets pushes, pops and their animations finish on the clock.
    static void settle() { ui::TestDriver::advance(1.0); }
    std::shared_ptr<ui::ViewController> top() const { return navigation->topViewController(); }
    // The first analytics SDK's events reported so far, as "event" or "event label".
    static std::vector<std::string> events() {
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> out;
        for (const auto& call : sdk::TapLog::log().calls()) {
            if (!call.args.is_object() || !call.args.contains("event")) continue;
            std::string line = call.args["event"].get<std::string>();
            if (call.args.contains("label")) line += " " + call.args["label"].get<std::string>();
            out.push_back(line);
        }
        return out;
    }
    static bool hasEvent(const std::string& line) {
        const auto all = events();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
};

} // namespace catalogue_screen_test
