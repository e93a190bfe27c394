// The story menu of both course pages against the personal library: the favourite step acts on the
// library's answer (a refusal at the favourites limit leaves the story's mark, shows no success toast and
// reports nothing), the download step queues the story once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/courses/MWEducationNewInfoController.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/library/wired/LibraryScreenTestSupport.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/sdk/Analytics.h"

namespace {

using library_screen_test::LibraryScreenTest;
using library_screen_test::Stories;
using library_screen_test::story;
using ui::TestDriver;

std::vector<std::string> menuTextsOf(const MWNewStoryMenuView& menu) {
    std::vector<std::string> texts;
    for (const auto& item : menu.typeItems())
        texts.push_back(item.value("text", std::string()));
    return texts;
}

class CourseStoryMenuTest : public LibraryScreenTest {
protected:
    void SetUp() override {
        LibraryScreenTest::SetUp();
        if (HasFatalFailure()) return;
        player_testing::resetSharedPlayers();
        MWStatHelper::resetForTesting();
        sdk::TapLog::reset();
    }
    void TearDown() override {
        TestDriver::advance(1.0); // running transitions hold their screens
        LibraryScreenTest::TearDown();
        player_testing::resetSharedPlayers();
        MWStatHelper::resetForTesting();
    }

    static std::shared_ptr<MWCourse> courseWith(const std::shared_ptr<MWAStory>& s, bool audio) {
        auto c = std::make_shared<MWCourse>();
        c->setCourseID(5);
        c->setIsAudio(audio);
        c->setStrName("课程5");
        c->setCourseArray({s});
        return c;
    }

    // Opens the page of the kind (audio or video) for the course; answers a function that opens the
    // menu of the course's first story, and one that hands the menu's answer to the page.
    struct Opened {
        std::function<std::shared_ptr<MWNewStoryMenuView>()> openMenu;
    };
    Opened openPage(bool audio, const std::shared_ptr<MWCourse>& c) {
        auto open = [this, &c](auto page) -> Opened {
            page->setCourse(c);
            push(page);
            return {[page, c] {
                page->onePress(c->courseArray()[0]);
                TestDriver::advance(0.5);
                return page->menuView();
            }};
        };
        if (audio) return open(std::make_shared<MWEducationPlayController>());
        return open(std::make_shared<MWEducationNewInfoController>());
    }

    static size_t eventCount(const std::string& name) {
        core::RunLoop::main()->runUntilIdle();
        size_t n = 0;
        for (const auto& call : sdk::TapLog::log().callsNamed("event")) {
            if (call.args.value("event", std::string()) == name) ++n;
        }
        return n;
    }

    // Fills the favourites with `count` stories (ids 1000...).
    void fillFavorites(int count) {
        Stories many;
        for (int i = 0; i < count; ++i)
            many.push_back(story(1000 + i));
        addStories(favoritesFolder(), many);
    }
};

TEST_F(CourseStoryMenuTest, TheFavouriteStepActsOnTheLibrarysAnswer) {
    struct Case {
        const char* what;
        bool audioPage;
        int favorites;
        bool accepted;
    };
    const Case cases[] = {
        {"audio page, room left", true, 99, true},
        {"audio page, favourites full", true, 100, false},
        {"video page, favourites full", false, 100, false},
    };
    int filled = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.favorites > filled) {
            fillFavorites(k.favorites - filled);
            filled = k.favorites;
        }
        sdk::TapLog::reset();
        auto s = story(501 + (&k - cases));
        auto c = courseWith(s, k.audioPage);
        auto opened = openPage(k.audioPage, c);
        auto menu = opened.openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menuTextsOf(*menu), (std::vector<std::string>{"下载", "喜欢", "添加到自定义列表"}));
        ASSERT_TRUE(chooseMenuItem("喜欢"));
        drainWorkQueue();

        const std::string toast = "已经将故事《" + s->name().value_or("") + "》添加到喜欢列表！";
        EXPECT_EQ(s->bIsInFavorite(), k.accepted);
        EXPECT_EQ(MWLocalStoryHandler::hasStoryInMylove(s->storyID()), k.accepted);
        EXPECT_EQ(eventCount("MWStat_4_4_education_love"), k.accepted ? 1u : 0u);
        const auto toasts = toastTexts();
        EXPECT_EQ(std::count(toasts.begin(), toasts.end(), toast), k.accepted ? 1 : 0);
        auto alert = topAlert();
        if (k.accepted) {
            filled += 1;
            EXPECT_FALSE(alert);
        } else {
            ASSERT_TRUE(alert) << "the library's limit alert";
            EXPECT_EQ(alert->title() + alert->message(), MWMyStoriesManager::favoriteLimitMessage());
            alert->dismissWithClickedButtonIndex(0, false);
        }
        TestDriver::advance(2.0); // toasts go
    }
}

TEST_F(CourseStoryMenuTest, TheMenuFollowsTheLibraryAndADownloadIsQueuedOnce) {
    // A story the server holds, so the queued download ends one way only (stored), whenever it ends.
    auto s = serveStory(701, download_test::patternBytes(4096, 701));
    s->setName("故事701");
    auto c = courseWith(s, true);
    auto opened = openPage(true, c);
    auto menu = opened.openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(chooseMenuItem("下载"));
    EXPECT_TRUE(s->bIsInLocal());
    EXPECT_EQ(eventCount("MWStat_4_4_education_download"), 1u);
    EXPECT_EQ(lastToast(), "《故事701》成功加入下载队列～\n请在“我“中查看");
    TestDriver::advance(2.0);

    // Queued, then stored: the menu offers "已下载".
    ASSERT_TRUE(waitUntilLocal(701));
    menu = opened.openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTextsOf(*menu), (std::vector<std::string>{"已下载", "喜欢", "添加到自定义列表"}));
}

} // namespace
