/*
 * A test sets the answers on the two reply objects, starts an action and runs the main loop until
 * the recording delegate has been answered, while handlers on the suite's dispatch count and keep
 * what was asked. Set-up installs new reply objects for each test, so counts and kept requests
 * start empty. Handlers and test share one state block per object, reached through a mutex for the
 * containers and atomics for the flags and counters. The screen fixture adds a window above the
 * server fixture and takes it down first, so views go before the stores and hand-offs they may
 * use.
 */
#pragma once
// Test support for the category requests and screens: one local content server per suite (the story
// servant's category calls answered by handlers the test installs), a fresh app home with the stores, a
// manual clock, the stored age plans a category request needs, and a key window whose root is a
// navigation controller. Waits are bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWCatalogueHandOffs.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/StatisticsTestSupport.h"
#include "platform/core/PropertyList.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/CategoryServant.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace category_test {

// A category record as the servant sends it; a logo only when `logo` is not empty.
inline SCategory wireCategory(uint32_t id, const std::string& name, uint32_t stamp = 1, int32_t type = 0,
                              const std::string& logo = {}) {
    SCategory c;
    c.uID = id;
    c.strName = name;
    c.eType = type;
    c.uStamp = stamp;
    // Without a URL the optional logo stays unset, so the record carries no logo at all instead of
    // one with an empty address. The emplace must come first, as the lines after it write through
    // the optional.
    if (!logo.empty()) {
        c.sLogo.emplace();
        c.sLogo->strUrl = logo;
        c.sLogo->uVer = 12;
    }
    return c;
}

// Replies of "getCategorys" by age, answered by a handler the tests set (any thread). The handler holds the
// replies' state, not the fixture: a request a finished test left in flight may reach the suite's server
// after that test's fixture is gone.
class CategoryReplies {
public:
    // Replaces the whole list for that age and leaves other ages as they were. It may be called
    // between requests, since the handler looks the list up afresh on each call.
    void set(uint32_t ageID, std::vector<SCategory> categories) {
        std::lock_guard lock(state_->mutex);
        state_->replies[ageID] = std::move(categories);
    }
    void setFailing(bool failing) { state_->failing = failing; }
    // Counts each request that reached the handler, including those answered with a failure.
    size_t calls() const { return state_->calls; }
    // Returns a copy taken under the lock. It is empty before the first call and also after a call
    // whose "req" could not be read.
    std::optional<SGetCategorysReq> lastRequest() const {
        std::lock_guard lock(state_->mutex);
        return state_->last;
    }
    void install(content_server::ProtocolDispatch& dispatch) {
        dispatch.handleWup("story", "getCategorys", [state = state_](const UniPacket& packet) {
            // Counted before the request is read and stored, so for a moment calls() can be ahead
            // of lastRequest(). Wait for the action's answer, not for the count, before looking at
            // the request.
            ++state->calls;
            auto request = packet.getObjectAttr<SGetCategorysReq>("req");
            std::lock_guard lock(state->mutex);
            state->last = request;
            // The request is stored above this check, so a test can still inspect what was asked
            // in a call it made fail.
            if (state->failing || !request) return content_server::WupReply{3, "resp", nullptr};
            auto answer = std::make_shared<SGetCategorysResp>();
            answer->uStamp = 1;
            // An age with no entry still succeeds, with no categories filled in: after set(2, ...)
            // a request for age 3 gets return code 0, not an error.
            if (auto found = state->replies.find(request->uAgeID); found != state->replies.end()) {
                answer->vecCategorys = found->second;
            }
            return content_server::WupReply{0, "resp", answer};
        });
    }

private:
    // The mutex guards the map and the last request. The two atomics are read and written without
    // it by the setter and the counter.
    struct State {
        mutable std::mutex mutex;
        std::map<uint32_t, std::vector<SCategory>> replies;
        std::optional<SGetCategorysReq> last;
        std::atomic<bool> failing{false};
        std::atomic<size_t> calls{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// "getAlbums" and "getCategoryStorys" answered by the content server's category servant, with the
// requests kept and either call made to fail on demand (return code 4). As above, the handlers hold the
// state, so a late request of a finished test finds it alive.
class CategoryCalls {
public:
    // Can exceed the size of albumRequests(), because a call whose request cannot be read is
    // counted but not kept.
    size_t albumCalls() const { return state_->albumCalls; }
    size_t storyCalls() const { return state_->storyCalls; }
    // A copy in the order the handler took them, so the caller can walk it while the server goes
    // on appending.
    std::vector<SGetAlbumsReq> albumRequests() const {
        std::lock_guard lock(state_->mutex);
        return state_->albumRequests;
    }
    std::optional<SGetCategoryStorysReq> lastStoryRequest() const {
        std::lock_guard lock(state_->mutex);
        return state_->lastStory;
    }
    // Wins over an answer set with setAlbumsAnswer, since the handler checks this flag first.
    void setAlbumsFailing(bool f) { state_->albumsFailing = f; }
    void setStoriesFailing(bool f) { state_->storiesFailing = f; }
    // Replaces the albums' answer (nothing: the servant's).
    void setAlbumsAnswer(std::function<std::shared_ptr<SGetAlbumsResp>(const SGetAlbumsReq&)> answer) {
        std::lock_guard lock(state_->mutex);
        state_->albumsAnswer = std::move(answer);
    }
    void install(content_server::ProtocolDispatch& dispatch, const std::string& base) {
        dispatch.handleWup("story", "getAlbums", [state = state_, base](const UniPacket& packet) {
            ++state->albumCalls;
            auto request = packet.getObjectAttr<SGetAlbumsReq>("req");
            std::lock_guard lock(state->mutex);
            if (request) state->albumRequests.push_back(*request);
            if (state->albumsFailing || !request) return content_server::WupReply{4, "resp", nullptr};
            // The replacement runs with the state's mutex held, on the thread that handles the
            // request. It must not call albumRequests(), lastStoryRequest() or setAlbumsAnswer()
            // on this object, because the mutex is not recursive.
            auto answer = state->albumsAnswer ? state->albumsAnswer(*request)
                                              : content_server::CategoryServant::albums(*request, base);
            // No answer gives return code 1, which keeps a refusal by the servant or the
            // replacement apart from the forced failure's 4.
            return answer ? content_server::WupReply{0, "resp", answer}
                          : content_server::WupReply{1, "resp", nullptr};
        });
        dispatch.handleWup("story", "getCategoryStorys", [state = state_, base](const UniPacket& packet) {
            ++state->storyCalls;
            auto request = packet.getObjectAttr<SGetCategoryStorysReq>("req");
            std::lock_guard lock(state->mutex);
            // Overwrites the previous request even when this one could not be read, so
            // lastStoryRequest() then turns empty.
            state->lastStory = request;
            if (state->storiesFailing || !request) return content_server::WupReply{4, "resp", nullptr};
            auto answer = content_server::CategoryServant::categoryStorys(*request, base);
            return answer ? content_server::WupReply{0, "resp", answer}
                          : content_server::WupReply{1, "resp", nullptr};
        });
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::vector<SGetAlbumsReq> albumRequests;
        std::optional<SGetCategoryStorysReq> lastStory;
        std::function<std::shared_ptr<SGetAlbumsResp>(const SGetAlbumsReq&)> albumsAnswer;
        std::atomic<bool> albumsFailing{false};
        std::atomic<bool> storiesFailing{false};
        std::atomic<size_t> albumCalls{0};
        std::atomic<size_t> storyCalls{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class CategoryServerTest : public StatisticsServerTest {
protected:
    void SetUp() override {
        StatisticsServerTest::SetUp();
        MWDataManager::destroyInstance();
        MWStatHelper::resetForTesting();
        sdk::TapLog::reset();
        // The hand-offs are shared by the whole process, so all six are saved before any is
        // replaced. The values fill SavedHandOffs by position and must stay in the order of its
        // fields.
        savedHandOffs_ = {MWCatalogueHandOffs::agePlansActionIsActive(),
                          MWCatalogueHandOffs::startAgePlansAction(),
                          MWCatalogueHandOffs::ageTitleForAgeID(),
                          MWCatalogueHandOffs::presentAgeChooser(),
                          MWCatalogueHandOffs::albumScreen(),
                          MWCatalogueHandOffs::playStories()};
        // A predictable title for the tests to compare with: age 2 reads "age 2".
        MWCatalogueHandOffs::ageTitleForAgeID() = [](uint32_t id) { return "age " + std::to_string(id); };
        writeAgePlans();
        replies.install(protocol());
        categoryCalls.install(protocol(), server_->baseUrl() + "/");
        delegate = std::make_shared<RecordingActionDelegate>();
    }
    void TearDown() override {
        // All six are put back, not just the title replaced in set-up, so a test may assign any of
        // them freely.
        MWCatalogueHandOffs::agePlansActionIsActive() = savedHandOffs_.isActive;
        MWCatalogueHandOffs::startAgePlansAction() = savedHandOffs_.start;
        MWCatalogueHandOffs::ageTitleForAgeID() = savedHandOffs_.title;
        MWCatalogueHandOffs::presentAgeChooser() = savedHandOffs_.chooser;
        MWCatalogueHandOffs::albumScreen() = savedHandOffs_.album;
        MWCatalogueHandOffs::playStories() = savedHandOffs_.play;
        MWDataManager::destroyInstance();
        StatisticsServerTest::TearDown();
        MWStatHelper::resetForTesting();
    }

    static std::string agePlanPath() { return core::AppFolders::documents() + "/ageDate/ageInfo.plist"; }
    static void writeAgePlans() {
        core::files::createFolders(core::AppFolders::documents() + "/ageDate");
        // A single plan with id 2, so tests that need a stored age should ask for that one.
        core::Json plans = {{"items", core::Json::array({{{"id", 2}, {"name", "3-4岁"}}})}, {"stamp", 1}};
        ASSERT_TRUE(core::PropertyList::write(agePlanPath(), plans).ok());
    }

    // Starts the action with the recording delegate and waits for its answer (bounded).
    template <typename Action> void run(const std::shared_ptr<Action>& action) {
        // Taken before the start, because an action may answer at once. If one answer is already
        // recorded, the wait is for the second, and an old answer cannot satisfy it.
        const size_t before = delegate->answers();
        action->setActionDelegate(delegate);
        action->start();
        // A failed assertion leaves only this function; the calling test goes on unless it checks
        // for a fatal failure itself.
        ASSERT_TRUE(waitForAnswers(*delegate, before + 1));
    }
    // Returns true as soon as at least `count` answers are in, and false after ten seconds.
    // Answers beyond the count do no harm.
    static bool waitForAnswers(const RecordingActionDelegate& d, size_t count = 1) {
        return core::RunLoop::main()->runUntil([&] { return d.answers() >= count; },
                                               std::chrono::seconds(10));
    }
    static content_server::ContentServer& server() { return *server_; }
    static bool waitFor(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::seconds(10));
    }

    static core::Json bookFile() {
        // When the file cannot be read the result is an empty object, so a test cannot tell a
        // missing file from an empty book here.
        return core::PropertyList::read(MWUtilityClass::fileWithPath("bookFile.plist"))
            .value_or(core::Json::object());
    }
    static void writeBookFile(const core::Json& book) {
        ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("bookFile.plist"), book).ok());
    }

    // The events the analytics SDK recorded, as (name, label).
    static std::vector<std::pair<std::string, std::string>> events() {
        // Lets work queued on the main loop finish first, so that events reported from there are
        // in the log before it is read.
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::pair<std::string, std::string>> out;
        // A missing label comes out as an empty string, the same as a label that was sent empty.
        for (const auto& call : sdk::TapLog::log().callsNamed("event")) {
            out.emplace_back(call.args.value("event", std::string()),
                             call.args.value("label", std::string()));
        }
        return out;
    }

    CategoryReplies replies;
    CategoryCalls categoryCalls;
    std::shared_ptr<RecordingActionDelegate> delegate;

private:
    struct SavedHandOffs {
        std::function<bool()> isActive;
        std::function<void()> start;
        std::function<std::string(uint32_t)> title;
        std::function<void(const std::shared_ptr<ui::ViewController>&)> chooser;
        std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWBook>&)> album;
        MWCatalogueHandOffs::PlayStories play;
    };
    SavedHandOffs savedHandOffs_;
};

// A key window over a navigation controller, for the screens.
class CategoryScreenTest : public CategoryServerTest {
protected:
    void SetUp() override {
        CategoryServerTest::SetUp();
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
    }
    void TearDown() override {
        // Moves the clock on while the window still stands, so that transitions a test left
        // running can end on live views.
        ui::TestDriver::advance(1.0);
        navigation.reset();
        window.reset();
        ui::Application::reset();
        // Work queued by the closing screens runs here, before the base fixture destroys the data
        // manager and restores the hand-offs.
        core::RunLoop::main()->runUntilIdle();
        CategoryServerTest::TearDown();
    }
    void showRoot(const std::shared_ptr<ui::ViewController>& root) {
        // Kept in the fixture so that tests can push on it and look at its stack; a second call
        // replaces the whole controller, not just its top screen.
        navigation = ui::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        ui::TestDriver::runDue();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
};

} // namespace category_test
