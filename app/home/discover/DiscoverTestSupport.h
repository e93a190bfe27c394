#pragma once
// Test support for the discovery requests and screens: the server-call fixture (the local content server
// with its discovery lists, a fresh home, the manual clock) with a fresh catalogue cache per test, and
// readers of what the app sent.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/DiscoverServant.h"

namespace discover_test {

using Stories = std::vector<std::shared_ptr<MWAStory>>;
using content_server::DiscoverServant;

class DiscoverServerTest : public ServerCallTest {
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
    std::shared_ptr<MWListInfo> lastList() const {
        return delegate->datas.empty() ? nullptr : delegate->datas.back().as<MWListInfo>();
    }
    static Stories storiesOf(const std::shared_ptr<MWListInfo>& info) {
        Stories stories;
        if (!info) return stories;
        for (const auto& entry : info->result())
            stories.push_back(entry.as<MWAStory>());
        return stories;
    }
    static std::vector<int64_t> idsOf(const Stories& stories) {
        std::vector<int64_t> ids;
        for (const auto& s : stories)
            ids.push_back(s ? s->storyID() : -1);
        return ids;
    }
    // The request structure of the last story-servant call.
    template <typename Request> static std::optional<Request> lastRequest() {
        auto received = protocol().lastReceived(content_server::ServerPaths::kWup);
        if (!received || !received->packet) return std::nullopt;
        return received->packet->getObjectAttr<Request>("req");
    }
    // The function of the last story-servant call ("" before any).
    static std::string lastFunction() {
        auto received = protocol().lastReceived(content_server::ServerPaths::kWup);
        return received && received->packet ? received->packet->sFuncName : std::string();
    }
    static size_t wupCount() { return protocol().requestCount(content_server::ServerPaths::kWup); }

    std::shared_ptr<RecordingActionDelegate> delegate;
};

// The screens' fixture: a window with a navigation controller over the server-call fixture.
class DiscoverScreenTest : public DiscoverServerTest {
protected:
    void SetUp() override {
        DiscoverServerTest::SetUp();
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
        DiscoverServerTest::TearDown();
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
    // The analytics events reported so far, as "event" or "event label".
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

} // namespace discover_test
