#pragma once
// Test support for the library screens: a fresh app home with the stores, every built-in library folder
// and a fresh library model; the download engine against the local content server (one per suite, from
// DownloadTest); plenty of free disk space (tests lower it with setFreeSpace); a key window whose root is
// a navigation controller; and the helpers a test needs to drive a screen as a person would.
//
//     class MyScreenTest : public library_screen_test::LibraryScreenTest {};
//     TEST_F(MyScreenTest, Something) {
//         addStories(favoritesFolder(), {story(1), story(2)});
//         auto screen = std::make_shared<MWMyFavoriteController>();
//         screen->setFolder(favoritesFolder());
//         push(screen);
//         openMenu(*screen, 1);                  // the row menu of story 1
//         ASSERT_TRUE(chooseMenuItem("删除"));
//         EXPECT_EQ(lastToast(), "已经将故事《故事1》从喜欢列表中移除！");
//     }
//
// Library changes run on the serial work queue: drainWorkQueue() (from DownloadTest) waits for them and
// for what they posted to the main loop.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/CDFolder.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/DownloadTestSupport.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBaseController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace library_screen_test {

using download_test::DownloadTest;
using Story = std::shared_ptr<MWAStory>;
using Stories = std::vector<Story>;
using Folder = std::shared_ptr<CDFolder>;
using ui::TestDriver;

// A story with a name "故事<id>", an album name "专辑<id>", audio unless `video`.
inline Story story(int64_t id, bool video = false) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("故事" + std::to_string(id));
    s->setCategoryName("专辑" + std::to_string(id));
    s->setIsVideo(video);
    s->setTimeLength("60");
    return s;
}

class LibraryScreenTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        if (HasFatalFailure()) return;
        ui::Application::reset();
        core::files::setFreeSpaceSource(
            [](const std::string&) -> std::optional<uint64_t> { return uint64_t{10} << 30; });
        ASSERT_TRUE(runOnWorkQueueAndWait([] {
            MWLocalStoryHandler::createHistoryFolder();
            MWLocalStoryHandler::createMyLoveFolder();
            MWLocalStoryHandler::createVideoHistoryFolder();
        }));
        core::RunLoop::main()->runUntilIdle();
        MWMyStoriesManager::destroyInstance();
        installLibraryHooks(); // the settings and album screens the lists open, as at launch
        manager = MWMyStoriesManager::sharedInstance();
        engine = MWDownLoadManager::sharedInstance();
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(ui::Color::whiteColor());
    }
    void TearDown() override {
        drainWorkQueue();
        MWMyStoryBaseController::setCustomListChooserMaker(nullptr);
        if (navigation) navigation.reset();
        window.reset();
        ui::Application::reset();
        core::RunLoop::main()->runUntilIdle();
        manager.reset();
        engine.reset();
        MWMyStoriesManager::destroyInstance();
        core::files::setFreeSpaceSource(nullptr);
        DownloadTest::TearDown();
    }

    // ---- The library ----
    static Folder favoritesFolder() { return builtIn(CDFolder::kInnerMyLove); }
    static Folder historyFolder() { return builtIn(CDFolder::kInnerHistory); }
    static Folder videoHistoryFolder() { return builtIn(CDFolder::kInnerVideoHistory); }
    static Folder localFolder() { return builtIn(CDFolder::kInnerLocal); }
    static Folder localVideoFolder() { return builtIn(CDFolder::kInnerLocalVideo); }
    static Folder downloadFolder() { return builtIn(CDFolder::kInnerDownload); }
    static Folder builtIn(int innerType) {
        for (const auto& folder : MWLocalStoryHandler::innerTypeList()) {
            if (folder->innerType() == innerType) return folder;
        }
        return nullptr;
    }
    // Puts stories straight into a folder (bypassing the limits), the clock moving on between them: the
    // last one given ends up newest.
    static void addStories(const Folder& folder, const Stories& stories) {
        ASSERT_TRUE(folder);
        for (const auto& s : stories) {
            tick();
            ASSERT_TRUE(
                runOnWorkQueueAndWait([&] { ASSERT_TRUE(MWLocalStoryHandler::addStory(s, folder)); }));
        }
        core::RunLoop::main()->runUntilIdle();
    }
    // Moves the clock on by 2 ms (stamps count milliseconds), so that the next library stamp is newer than
    // the last while timers of the screen (toasts, alerts) hardly move.
    static void tick() { TestDriver::advance(0.002, 0.002); }
    // A user list (made on the work queue), filled with the stories.
    static Folder makeList(const std::string& name, const Stories& stories = {}) {
        EXPECT_TRUE(runOnWorkQueueAndWait([&] { MWLocalStoryHandler::addNewFolderByName(name); }));
        core::RunLoop::main()->runUntilIdle();
        auto folder = MWLocalStoryHandler::FolderByName(name);
        EXPECT_TRUE(folder) << name;
        if (folder && !stories.empty()) addStories(folder, stories);
        return folder;
    }
    static std::vector<int64_t> idsOf(const Stories& stories) {
        std::vector<int64_t> ids;
        for (const auto& s : stories)
            ids.push_back(s->storyID());
        return ids;
    }

    // ---- The screen ----
    // Shows the screen as the root of a navigation controller in the key window and lays it out.
    template <typename Screen> void push(const std::shared_ptr<Screen>& screen) {
        navigation = ui::NavigationController::create(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        TestDriver::runDue();
    }
    // The controller on top of the navigation stack.
    std::shared_ptr<ui::ViewController> topController() const {
        return navigation ? navigation->topViewController() : nullptr;
    }
    // The empty-state text shown by the screen, or nullopt when no empty-state view is there.
    static std::optional<std::string> emptyText(const MWMyStoryBaseController& screen) {
        auto empty = screen.emptyView();
        if (!empty) return std::nullopt;
        return empty->emptyTextlabel()->text();
    }

    // ---- Menus, dialogs and toasts ----
    // Opens the row menu of the story with that id, as its row's menu button does; false when no row
    // shows it.
    static bool openMenu(MWMyStoryBaseController& screen, int64_t storyID) {
        for (const auto& s : screen.storyItems()) {
            if (s->storyID() == storyID) {
                screen.onePress(s);
                TestDriver::advance(0.5);
                return screen.menuView() != nullptr;
            }
        }
        return false;
    }
    // The texts of the open menu's rows, top to bottom.
    static std::vector<std::string> menuTexts(const MWMyStoryBaseController& screen) {
        std::vector<std::string> texts;
        if (auto menu = screen.menuView()) {
            for (const auto& item : menu->typeItems())
                texts.push_back(item.value("text", std::string()));
        }
        return texts;
    }
    // Taps the menu row with the text and lets the menu close (its answer reaches the screen).
    static bool chooseMenuItem(const std::string& text) {
        if (!TestDriver::tapText(text)) return false;
        TestDriver::advance(1.0);
        return true;
    }
    // Types into the field of the open dialog (the dialog's own delegate checks apply).
    static bool typeIntoDialog(const MWMyStoryBaseController& screen, const std::string& text) {
        auto field = screen.creatNewListField();
        return field && TestDriver::typeText(field, text);
    }
    // The alert on top, or null.
    static std::shared_ptr<ui::AlertView> topAlert() { return ui::Application::shared().topAlert(); }
    // The newest toast still on screen, or "" when none.
    static std::string lastToast() {
        const auto& toasts = ui::Application::shared().visibleToasts();
        return toasts.empty() ? std::string() : toasts.back()->text();
    }
    static std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (const auto& t : ui::Application::shared().visibleToasts())
            texts.push_back(t->text());
        return texts;
    }

    std::shared_ptr<MWMyStoriesManager> manager;
    std::shared_ptr<MWDownLoadManager> engine;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
};

} // namespace library_screen_test
