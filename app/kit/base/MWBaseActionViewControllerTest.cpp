// A list screen fed by a WUP list action against the local content server: first page, next page, end of
// list, a failed first page with its retry, a page that brings nothing, and the answers' effect on the
// waiting, error and footer views.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/support/OutputTestSupport.h"

namespace {

using content_server::WupReply;

constexpr uint32_t kAlbum = 101; // the sample album with the stories 1001 and 1002

// One page after the list it is given: the answer is that list with the page appended.
class AlbumPageAction : public MWBaseAction {
public:
    AlbumPageAction(std::shared_ptr<MWListInfo> held, uint32_t pageSize)
        : held_(std::move(held)), pageSize_(pageSize) {}
    void start() override {
        // A second start() while the request is running is ignored, so one action sends one
        // request at a time.
        if (service()) return;
        // Zero asks for the start of the album. With story 1001 held, the request carries 1001 and
        // the answer continues after it.
        uint32_t lastId = 0;
        if (held_ && !held_->result().empty()) {
            lastId = static_cast<uint32_t>(held_->result().back().as<MWAStory>()->storyID());
        }
        sendService(std::make_shared<AlbumStorysService>(kAlbum, lastId, pageSize_));
    }
    void receiveData(const MWServiceResponse& response) override {
        // Reporting the answer makes the screen drop its reference to this action in
        // cancelAction(). Without this extra one the object could be destroyed while the method is
        // still running.
        auto keep = shared_from_this();
        releaseService();
        if (onError(response)) return;
        auto page = response.dataAs<SGetAlbumStorysResp>();
        auto list = std::make_shared<MWListInfo>();
        // The page is added to a new list that starts with the held items, so the MWListInfo the
        // screen remembers is not edited while its rows are on show.
        if (held_) list->setResult(held_->result());
        // An answer without the vector leaves just the held items, which the screen then takes for
        // a page that added nothing.
        if (page->vecStorys) {
            for (const auto& story : *page->vecStorys) {
                list->editableResult().push_back(
                    MWCacheValue(getStoryWithJceStory(story, kAlbum, "Night Sky", 0)));
            }
        }
        // This is the total for the whole album and not the size of the page; the screen compares
        // it with the number of items received so far.
        list->setCountInNet(static_cast<int32_t>(page->uTotal));
        reportData(MWActionData(list));
    }

private:
    std::shared_ptr<MWListInfo> held_;
    uint32_t pageSize_;
};

// The list screen as feature lists write it: the next page is built from the list shown.
class AlbumListScreen : public MWBaseActionViewController {
public:
    std::shared_ptr<MWBaseAction> baseAction() override {
        if (!currentAction()) {
            // A page size of 1 makes the two-story album take two requests. With nothing received
            // the action gets no held list and so asks for the first page.
            auto action = std::make_shared<AlbumPageAction>(receivedItems().empty() ? nullptr : shown_, 1);
            action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
                std::static_pointer_cast<AlbumListScreen>(shared_from_this())));
            setBaseAction(action);
        }
        return currentAction();
    }
    SharedItems tableViewArrayWithObj(const MWActionData& data) override {
        // Remembered here because onAction() calls this hook on each successful answer, and the
        // next baseAction() needs the same list to find the last story.
        shown_ = data.as<MWListInfo>();
        return shown_ ? shown_->sharedResult() : nullptr;
    }
    uint32_t tableViewCountWithObj(const MWActionData& data) override {
        auto list = data.as<MWListInfo>();
        return list ? static_cast<uint32_t>(list->countInNet()) : 0;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 57; }
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override {
        if (auto story = object.as<MWAStory>()) cell.textLabel()->setText(story->name().value_or(""));
    }
    void actionDidFail(const std::shared_ptr<MWBaseAction>&, const core::Error& error) override {
        failures.push_back(error);
    }
    void hasGetAllInfo() override {
        ++getAllDone;
        // Switches the mode off so that a later answer is not counted as a second completion.
        setIsGetAll(false);
    }

    std::vector<core::Error> failures;
    int getAllDone = 0;

private:
    std::shared_ptr<MWListInfo> shown_;
};

class ListScreenTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        screen = std::make_shared<AlbumListScreen>();
        nav = ui::NavigationController::create(screen);
    }
    void TearDown() override {
        // Work already queued runs while the screen and window still exist. The second drain below
        // handles what their release may have queued, before the base class tears down its part.
        core::RunLoop::main()->runUntilIdle();
        nav.reset();
        screen.reset();
        window.reset();
        ui::Application::reset();
        core::RunLoop::main()->runUntilIdle();
        ServerCallTest::TearDown();
    }
    void show() {
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    // Waits (bounded) until the screen has no request in flight.
    bool settle() {
        // The action is released on success, failure and cancellation alike, so a true result
        // means only that nothing is running; each test still has to check the rows or failures.
        // It is also true at once when no request was started, and false after ten seconds.
        return core::RunLoop::main()->runUntil([&] { return screen->currentAction() == nullptr; },
                                               std::chrono::milliseconds(10000));
    }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        auto table = screen->tableView();
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto cell = table->cellForRowAtIndexPath({0, r});
            // A placeholder for a row without a cell keeps the number of texts equal to the number
            // of rows.
            out.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return out;
    }
    void pullPastEnd() {
        auto table = screen->tableView();
        table->layoutIfNeeded();
        // This is negative when the rows do not fill the table, as with a single row of 57, and
        // the clamp below then leaves the trigger distance plus 20. If the content is 100 taller
        // than the table, the drag is 100 longer. The layout call comes first so that the content
        // size is current.
        double beyond = table->contentSize().height - table->bounds().height();
        ui::TestDriver::drag(table, 0,
                             -(std::max(0.0, beyond) + MWLoadMoreFooterView::kTriggerDistance + 20));
    }
    static size_t requests() { return protocol().requestCount("/"); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<AlbumListScreen> screen;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(ListScreenTest, FirstPageThenPullForTheNextPageUntilTheEnd) {
    show();
    // Checked before the run loop has turned, so the answer cannot have been handled yet.
    ASSERT_NE(screen->waitingView(), nullptr) << "the first request shows the waiting view";
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->waitingView(), nullptr);
    EXPECT_EQ(rowTexts().size(), 1u);
    EXPECT_EQ(screen->netCount(), 2u);
    ASSERT_NE(screen->loadMoreFooter(), nullptr) << "one of two received: the footer shows";
    EXPECT_EQ(screen->loadMoreFooter()->superview(), screen->tableView());

    pullPastEnd();
    EXPECT_NE(screen->currentAction(), nullptr) << "the pull asked for the next page";
    EXPECT_EQ(screen->waitingView(), nullptr) << "no waiting view for a next page";
    ASSERT_TRUE(settle());
    auto received = protocol().lastReceived("/");
    ASSERT_TRUE(received && received->packet);
    auto request = received->packet->getObjectAttr<SGetAlbumStorysReq>("req");
    ASSERT_TRUE(request);
    // The first page held story 1001 alone, so the second request has to continue from that id.
    EXPECT_EQ(request->sComm.uLastID, 1001u) << "paged by the last story shown";
    EXPECT_EQ(rowTexts().size(), 2u);
    EXPECT_EQ(screen->loadMoreFooter(), nullptr) << "every item received: the footer goes";
    // The second of two rows is the last one and carries the last-row tag, not the 200 a second
    // row has in a longer list.
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath({0, 1})->tag(), 500);

    // Shown again with items: nothing is asked.
    size_t before = requests();
    // Pushing and popping runs viewWillDisappear() and viewWillAppear() on the list. It has rows
    // and the force flag is off, so no action may be created.
    nav->pushViewController(std::make_shared<MWBaseViewController>(), false);
    nav->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(screen->currentAction(), nullptr);
    EXPECT_EQ(requests(), before);
}

TEST_F(ListScreenTest, FailedFirstPageShowsTheErrorViewAndATapRetries) {
    // Has to be installed before show(), because appearing already sends the first request.
    protocol().handleWup("story", "getAlbumStorys", [](const UniPacket&) {
        return WupReply{3, "resp", nullptr};
    });
    show();
    ASSERT_TRUE(settle());
    ASSERT_EQ(screen->failures.size(), 1u);
    auto errorView = screen->errorView();
    ASSERT_NE(errorView, nullptr);
    EXPECT_TRUE(ui::TestDriver::isVisible(*errorView));
    EXPECT_EQ(screen->waitingView(), nullptr) << "a failure never leaves the waiting view";

    protocol().reset(); // the sample answers again
    // The tap reaches retryAction() directly, which swaps the error view for the waiting view
    // before it starts the request. That is why the next two checks need no settle().
    ASSERT_TRUE(ui::TestDriver::tap(errorView));
    EXPECT_EQ(screen->errorView(), nullptr);
    EXPECT_NE(screen->waitingView(), nullptr) << "the retry waits again";
    ASSERT_TRUE(settle());
    EXPECT_EQ(rowTexts().size(), 1u);
    EXPECT_EQ(screen->waitingView(), nullptr);
}

TEST_F(ListScreenTest, FailedNextPageKeepsTheRowsWithoutAnErrorView) {
    show();
    ASSERT_TRUE(settle());
    // Installed after the first page has arrived, so only the pulled page fails. showError() then
    // returns early because one item is held.
    protocol().handleWup("story", "getAlbumStorys", [](const UniPacket&) {
        return WupReply{3, "resp", nullptr};
    });
    pullPastEnd();
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->failures.size(), 1u);
    EXPECT_EQ(rowTexts().size(), 1u);
    EXPECT_EQ(screen->errorView(), nullptr);
    EXPECT_EQ(screen->waitingView(), nullptr);
}

TEST_F(ListScreenTest, PageThatBringsNothingEndsPagingAndGetAll) {
    // A server whose total says 9 but whose pages stop after the first story.
    protocol().handleWup("story", "getAlbumStorys", [](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetAlbumStorysReq>("req");
        auto answer = std::make_shared<SGetAlbumStorysResp>();
        answer->uStamp = 1;
        answer->uTotal = 9;
        answer->vecStorys.emplace();
        // Only a request from the start gets a story; one that continues after 1001 gets an empty
        // page, while the total stays at 9.
        if (request && request->sComm.uLastID == 0) {
            SStory story;
            story.uID = 1001;
            story.strName = "Only one";
            answer->vecStorys->push_back(story);
        }
        return WupReply{0, "resp", answer};
    });
    show();
    ASSERT_TRUE(settle());
    ASSERT_NE(screen->loadMoreFooter(), nullptr);
    // Set after the first page because viewDidLoad() clears the flag.
    screen->setIsGetAll(true);
    // Stores a count of 1 before asking. The answer again holds 1 item, so 1 <= 1 ends paging: the
    // footer goes and hasGetAllInfo() runs once.
    screen->reloadTableViewDataSource();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"Only one"});
    EXPECT_EQ(screen->loadMoreFooter(), nullptr) << "an empty page ends paging";
    EXPECT_EQ(screen->getAllDone, 1) << "get-all ends instead of asking for ever";
    // One request for the first page and one for the empty page; a third would mean that get-all
    // had trusted the total.
    EXPECT_EQ(requests(), 2u);
}

TEST_F(ListScreenTest, LeavingCancelsTheRequestAndAReturnAsksAgain) {
    show();
    ASSERT_NE(screen->currentAction(), nullptr);
    auto other = std::make_shared<MWBaseViewController>();
    // The push cancels the request during viewWillDisappear(), so the action and waiting view are
    // gone without the run loop turning.
    nav->pushViewController(other, false);
    EXPECT_EQ(screen->currentAction(), nullptr);
    EXPECT_EQ(screen->waitingView(), nullptr);
    nav->popViewController(false);
    ASSERT_NE(screen->currentAction(), nullptr) << "still empty: asks again";
    ASSERT_TRUE(settle());
    EXPECT_EQ(rowTexts().size(), 1u);
}

TEST_F(ListScreenTest, RendersTheListScreen) {
    show();
    ASSERT_TRUE(settle());
    // Fetches the second story so that the picture holds both rows; the offset is then put back
    // because the pull has scrolled the table.
    pullPastEnd();
    ASSERT_TRUE(settle());
    screen->tableView()->setContentOffset({0, 0});
    screen->setNavBarTitle("Night Sky");
    ui::TestDriver::runDue();
    // In the test output folder, so that the picture can be looked at.
    auto dir = testing_support::outputFolder("shell-screens");
    // Checks only that the picture could be written, not what it shows.
    ASSERT_TRUE(ui::Renderer::writeScreenPng((dir / "list_screen.png").string()).ok());
}

} // namespace
