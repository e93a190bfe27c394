// The normal playing screen: its pages and the page it remembers, the function bar fading with paging,
// the playlist rows, the rebuild on an index change, the sleep bubble, and the user's actions with their
// guards on the manual clock, the toasts and the favourite and download outcomes.
#include "app/player/MWNormalPlayingViewController.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWPageView.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/player/MWNormalPlaylistCell.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/alarm/MWAlarm.h"
#include "app/player/lrc/MWLrcView.h"
#include "app/player/wired/LiveRadioTestSupport.h"
#include "app/player/wired/PlayerTestSupport.h"
#include "app/shell/wiring/PlayingScreenHooks.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// A fresh story (no re-pull) without files, with lyrics when `lyrics`.
std::shared_ptr<MWAStory> playingStory(int64_t id, bool lyrics, const std::string& length = "60") {
    auto s = player_testing::freshStory(id, "故事" + std::to_string(id));
    s->setCategoryName("专辑");
    s->setSpeakerName("讲述人");
    s->setTimeLength(length);
    if (lyrics) {
        s->setLrcaddress("http://127.0.0.1:9/" + std::to_string(id) + ".lrc");
    }
    return s;
}

class MWNormalPlayingViewControllerTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        ui::Application::reset();
        MWLocalStoryHandler::createLocalFolder();
        MWLocalStoryHandler::createMyLoveFolder();
        MWLocalStoryHandler::createHistoryFolder();
        player_testing::resetSharedPlayers();
        MWMyStoriesManager::destroyInstance();
        MWDownLoadManager::destorySharedInstance();
        savedNetwork = net::Reachability::networkStatus();
        net::Reachability::setNetworkStatus(net::NotReachable);
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        player = MWStoryPlayerAction::sharedPlayer();
        installPlayingScreenHooks(); // the favourite and download buttons reach the real library
    }
    void TearDown() override {
        if (screen) {
            screen->cancel();
        }
        screen.reset();
        drain();
        window.reset();
        player.reset();
        player_testing::resetSharedPlayers();
        MWMyStoriesManager::destroyInstance();
        MWDownLoadManager::destorySharedInstance();
        ui::Application::reset();
        net::Reachability::setNetworkStatus(savedNetwork);
        MWStoreTestHome::TearDown();
    }
    // Waits (bounded) until what was queued on the serial work queue and posted back has run.
    void drain() {
        ASSERT_TRUE(runOnWorkQueueAndWait([] {}));
        core::RunLoop::main()->runUntilIdle();
    }
    static void advance(double seconds) { ui::TestDriver::advance(seconds); }

    // The screen over the shared player holding `stories` at `index`, shown in the window.
    void open(std::vector<std::shared_ptr<MWAStory>> stories, uint32_t index = 0) {
        player->setPlaylist(std::move(stories), index, false);
        openScreen();
    }
    void openScreen() {
        if (screen) {
            screen->cancel();
            screen->view()->removeFromSuperview();
        }
        screen = std::make_shared<MWNormalPlayingViewController>();
        screen->setPlayer(player);
        window->addSubview(screen->view());
        screen->view()->layoutIfNeeded();
    }
    // Counts the posts of a notification.
    struct Heard {
        explicit Heard(const char* name)
            : token(core::NotificationCenter::defaultCenter().addObserver(
                  name, [this](const core::Notification&) { ++count; })) {}
        int count = 0;
        core::ObserverToken token;
    };
    const std::vector<std::string>& toasts() const { return ui::Application::shared().toastHistory(); }
    double pageWidth() const { return screen->contentView()->bounds().width(); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MWStoryPlayerAction> player;
    std::shared_ptr<MWNormalPlayingViewController> screen;
    net::NetworkStatus savedNetwork{};
};

// ---- Pages and page memory ----

TEST_F(MWNormalPlayingViewControllerTest, AStoryWithLyricsOpensOnLyricsAndOneWithoutOnThePicture) {
    open({playingStory(1, true), playingStory(2, false), playingStory(3, true)});
    EXPECT_EQ(screen->pageCount(), 3u);
    EXPECT_EQ(screen->currentPage(), 2u);
    ASSERT_NE(screen->lrcView(), nullptr);
    EXPECT_EQ(screen->lrcView()->frame(), ui::Rect(2 * pageWidth(), 0, pageWidth(), 480 - 180));
    EXPECT_EQ(screen->pageView()->count(), 3u);
    EXPECT_EQ(screen->pageView()->index(), 2u);

    // The index change rebuilds everything; the lyrics page is gone for a story without lyrics.
    player->setCurrentIndex(1);
    EXPECT_EQ(screen->pageCount(), 2u);
    EXPECT_EQ(screen->currentPage(), 1u);
    EXPECT_EQ(screen->lrcView(), nullptr);
    EXPECT_EQ(screen->titleLabel()->text(), "故事2");
    // ... and the lyrics choice survived it.
    player->setCurrentIndex(2);
    EXPECT_EQ(screen->currentPage(), 2u);
    EXPECT_EQ(screen->lrcView()->data(), player->playlist()[2]);
}

TEST_F(MWNormalPlayingViewControllerTest, TheLastPageLookedAtIsRememberedAcrossStoriesAndScreens) {
    struct Case {
        uint32_t leaveOn;                   // page the user pages to on the story with lyrics
        uint32_t withLyrics, withoutLyrics; // pages the next screens open on
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 1}}) {
        SCOPED_TRACE(c.leaveOn);
        open({playingStory(1, true), playingStory(2, false)});
        screen->showPage(c.leaveOn);
        EXPECT_EQ(screen->pageView()->index(), c.leaveOn);
        player->setCurrentIndex(1);
        EXPECT_EQ(screen->currentPage(), c.withoutLyrics);
        open({playingStory(3, true)});
        EXPECT_EQ(screen->currentPage(), c.withLyrics);
    }
}

TEST_F(MWNormalPlayingViewControllerTest, AnEmptyPlaylistBuildsNoPagesAndHidesTheFunctionBar) {
    open({});
    EXPECT_EQ(screen->pageCount(), 0u);
    EXPECT_EQ(screen->playlistView(), nullptr);
    EXPECT_EQ(screen->pageView()->count(), 0u);
    EXPECT_TRUE(screen->functionView()->isHidden());
    EXPECT_EQ(screen->titleLabel()->text(), "未知故事");
    // Actions on an empty playlist reach the player, which does nothing with them.
    EXPECT_TRUE(ui::TestDriver::tap(screen->nextButton()));
    EXPECT_EQ(player->currentIndex(), 0u);
}

// The picture page's frame is wide (290 × 190) and story pictures are square: a square picture keeps its
// shape (a square drawn in it is drawn square), filling the frame and cut to it.
TEST_F(MWNormalPlayingViewControllerTest, ASquareStoryPictureIsNotStretchedIntoTheWideFrame) {
    open({playingStory(1, false)});
    auto picture = screen->pictureImageView();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->frame().size, (ui::Size{290, 190}));
    // A 160-point square picture with a black 80-point square in its middle, as a story cover arrives.
    picture->setImage(ui::Image::draw(ui::Size{160, 160}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 40, 40, 80, 80);
        cairo_fill(cr);
    }));
    auto drawn = ui::Renderer::render(*picture, 2.0);
    ASSERT_NE(drawn, nullptr);
    int left = drawn->pixelWidth(), right = -1, top = drawn->pixelHeight(), bottom = -1;
    for (int y = 0; y < drawn->pixelHeight(); ++y) {
        for (int x = 0; x < drawn->pixelWidth(); ++x) {
            if ((drawn->pixel(x, y) & 0xffffffu) < 0x404040u) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, left);
    ASSERT_GE(bottom, top);
    EXPECT_NEAR(right - left, bottom - top, 2)
        << "the square is drawn " << right - left + 1 << " × " << bottom - top + 1 << " pixels";
    // Filled, not boxed: the picture reaches the frame's left and right edges (its white shows there).
    EXPECT_EQ(drawn->pixel(1, drawn->pixelHeight() / 2) & 0xffffffu, 0xffffffu);
    EXPECT_EQ(drawn->pixel(drawn->pixelWidth() - 2, drawn->pixelHeight() / 2) & 0xffffffu, 0xffffffu);
}

TEST_F(MWNormalPlayingViewControllerTest, TheFunctionBarAndTimeLabelsFadeWithPagingAwayFromThePicture) {
    open({playingStory(1, true)});
    const double w = pageWidth();
    struct Case {
        double offset;
        bool hidden;
        double alpha;
    };
    for (const Case& c : {Case{w, false, 1.0}, Case{0.75 * w, false, 0.6}, Case{1.25 * w, false, 0.6},
                          Case{0.49 * w, true, 0}, Case{1.51 * w, true, 0}, Case{2 * w, true, 0}}) {
        SCOPED_TRACE(c.offset / w);
        screen->contentView()->setContentOffset(ui::Point{c.offset, 0});
        for (const ui::ViewPtr& v :
             {screen->functionView(),
              std::static_pointer_cast<ui::View>(screen->progressView()->playedLabel()),
              std::static_pointer_cast<ui::View>(screen->progressView()->durationLabel())}) {
            EXPECT_EQ(v->isHidden(), c.hidden);
            if (!c.hidden) {
                EXPECT_NEAR(v->alpha(), c.alpha, 1e-9);
            }
        }
    }
}

TEST_F(MWNormalPlayingViewControllerTest, SwipesTurnThePagesBothWaysIncludingOffThePlaylist) {
    // A finger stroke across the content area, fast (one move) or slow (many moves); each one lands on
    // whatever page is shown: the lyrics list, the picture or the playlist table.
    struct Stroke {
        const char* name;
        int steps;
    };
    // The lyrics page shows its retry target (the lyric address does not answer) or, with a downloaded
    // lyric file, the list of lines, which keeps vertical strokes only.
    struct Lyrics {
        const char* name;
        bool downloaded;
    };
    struct Case {
        Stroke stroke;
        Lyrics lyrics;
    };
    for (const Case& c : {Case{{"fast", 1}, {"retry", false}}, Case{{"slow", 12}, {"retry", false}},
                          Case{{"fast", 1}, {"list", true}}, Case{{"slow", 12}, {"list", true}}}) {
        const Stroke& s = c.stroke;
        const Lyrics& lyrics = c.lyrics;
        SCOPED_TRACE(std::string(s.name) + " " + lyrics.name);
        MWUserDefaults::setPageIndex(2, true);
        auto first = playingStory(1, true);
        if (lyrics.downloaded) {
            std::filesystem::create_directories(
                std::filesystem::path(first->localLrcFilePath()).parent_path());
            std::string text;
            for (int i = 1; i <= 30; ++i) {
                text += "[00:" + std::to_string(10 + i) + ".00]第" + std::to_string(i) + "行\n";
            }
            std::ofstream(first->localLrcFilePath()) << text;
        } else {
            std::filesystem::remove(first->localLrcFilePath());
        }
        open({first, playingStory(2, true)});
        ASSERT_EQ(screen->currentPage(), 2u);
        ASSERT_EQ(screen->lrcView()->showView()->superview() == screen->lrcView(), lyrics.downloaded);
        auto stroke = [&](double dx) {
            ASSERT_TRUE(ui::TestDriver::pan(screen->contentView(), ui::Point{dx, 0}, s.steps));
            advance(1.0);
        };
        stroke(200); // towards the playlist
        EXPECT_EQ(screen->currentPage(), 1u);
        stroke(200);
        EXPECT_EQ(screen->currentPage(), 0u);
        EXPECT_EQ(screen->pageView()->index(), 0u);
        stroke(-200); // back from the playlist
        EXPECT_EQ(screen->currentPage(), 1u) << "the playlist page kept the stroke";
        EXPECT_EQ(screen->pageView()->index(), 1u);
        stroke(-200);
        EXPECT_EQ(screen->currentPage(), 2u);
        if (lyrics.downloaded) {
            // A vertical stroke over the lines scrolls them and leaves the pages alone.
            auto lines = screen->lrcView()->showView()->lrcScrollView();
            const double before = lines->contentOffset().y;
            ASSERT_TRUE(ui::TestDriver::pan(lines, ui::Point{0, -80}, s.steps));
            advance(1.0);
            EXPECT_EQ(screen->currentPage(), 2u);
            EXPECT_NE(lines->contentOffset().y, before);
        }

        // Left on the playlist page, a new screen opens there and still pages away from it.
        stroke(200);
        stroke(200);
        openScreen();
        ASSERT_EQ(screen->currentPage(), 0u);
        stroke(-200);
        EXPECT_EQ(screen->currentPage(), 1u) << "reopened on the playlist, stuck there";
        // A stroke that starts on a row turns the page too, and plays no row.
        stroke(200);
        ASSERT_EQ(screen->currentPage(), 0u);
        auto row = screen->playlistView()->cellForRowAtIndexPath({0, 1});
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(ui::TestDriver::pan(row, ui::Point{-200, 0}, s.steps));
        advance(1.0);
        EXPECT_EQ(screen->currentPage(), 1u) << "a stroke from a row";
        EXPECT_EQ(player->currentIndex(), 0u) << "the row under the finger was not chosen";
        // A vertical stroke over the playlist still scrolls the list, not the pages.
        stroke(200);
        ASSERT_EQ(screen->currentPage(), 0u);
        ASSERT_TRUE(ui::TestDriver::pan(screen->playlistView(), ui::Point{0, -60}, s.steps));
        advance(1.0);
        EXPECT_EQ(screen->currentPage(), 0u);
        EXPECT_EQ(screen->contentView()->contentOffset().x, 0);
    }
}

TEST_F(MWNormalPlayingViewControllerTest, APageDotTurnsToItsPageEvenFromThePlaylist) {
    // The dots are the other way off the playlist page besides a swipe: a tap on a dot (found by its word,
    // as the command mode finds it) turns to that dot's page, which is then remembered like a swiped one.
    MWUserDefaults::setPageIndex(0, true);
    open({playingStory(1, true), playingStory(2, false)});
    ASSERT_EQ(screen->currentPage(), 0u);
    ASSERT_EQ(screen->pageDotButtons().size(), 3u);
    struct Step {
        const char* word;
        uint32_t page;
    };
    for (const Step& step :
         {Step{"故事图片", 1}, Step{"播放列表", 0}, Step{"歌词", 2}, Step{"播放列表", 0}}) {
        SCOPED_TRACE(step.word);
        ASSERT_TRUE(ui::TestDriver::tapText(step.word));
        advance(0.5);
        EXPECT_EQ(screen->currentPage(), step.page);
        EXPECT_EQ(screen->pageView()->index(), step.page);
    }
    // Each target covers its dot, so a finger on the dot itself lands on it.
    for (uint32_t i = 0; i < 3; ++i) {
        const ui::Rect dot =
            screen->pageView()->views()[i]->convertRect(screen->pageView()->views()[i]->bounds(), nullptr);
        ASSERT_TRUE(ui::TestDriver::tapAt(ui::Point{dot.midX(), dot.midY()}));
        advance(0.5);
        EXPECT_EQ(screen->currentPage(), i);
    }
    // The choice of the lyrics page survives a story without lyrics, whose two dots have two targets.
    player->setCurrentIndex(1);
    EXPECT_EQ(screen->currentPage(), 1u);
    EXPECT_EQ(screen->pageDotButtons().size(), 2u);
    EXPECT_EQ(ui::TestDriver::findView("歌词"), nullptr);
    ASSERT_TRUE(ui::TestDriver::tapText("播放列表"));
    advance(0.5);
    EXPECT_EQ(screen->currentPage(), 0u);
    openScreen();
    EXPECT_EQ(screen->currentPage(), 0u) << "the page chosen by a dot is remembered";
}

TEST_F(MWNormalPlayingViewControllerTest, EveryControlLiesInsideTheWindowOnBothScreenHeights) {
    for (double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        ui::Screen::main().setHeight(height);
        screen.reset();
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
        open({playingStory(1, true)});
        advance(1.1);
        // The companion button carries its own words ("互动模式"); the others are pictures alone.
        std::vector<std::shared_ptr<ui::Button>> controls{
            screen->playButton(),         screen->previousButton(), screen->nextButton(),
            screen->playbackModeButton(), screen->sleepButton(),    screen->favoriteButton(),
            screen->downloadButton()};
        for (const auto& b : screen->pageDotButtons()) {
            controls.push_back(b);
        }
        screen->showPage(MWNormalPlayingViewController::PagePicture); // the function bar shows
        for (const auto& control : controls) {
            const ui::Rect r = control->convertRect(control->bounds(), nullptr);
            SCOPED_TRACE(control->accessibilityLabel());
            EXPECT_GE(r.minX(), 0);
            EXPECT_GE(r.minY(), 0);
            EXPECT_LE(r.maxX(), 320);
            EXPECT_LE(r.maxY(), height);
            EXPECT_FALSE(control->accessibilityLabel().empty()) << "a picture-only button answers to a word";
            EXPECT_EQ(ui::TestDriver::findView(control->accessibilityLabel()), control);
        }
        const ui::Rect companion =
            screen->zirudaziButton()->convertRect(screen->zirudaziButton()->bounds(), nullptr);
        EXPECT_TRUE(ui::Rect(0, 0, 320, height).contains(companion)) << ui::toString(companion);
        EXPECT_EQ(screen->playButton()->convertRect(screen->playButton()->bounds(), nullptr),
                  ui::Rect(108, height - 100, 104, 100));
    }
    ui::Screen::main().setHeight(480);
}

TEST_F(MWNormalPlayingViewControllerTest, TheTimeLabelsFollowTheKnobWhileAFingerDragsIt) {
    open({playingStory(1, false)});
    ASSERT_EQ(screen->currentPage(), MWNormalPlayingViewController::PagePicture);
    auto bar = screen->progressView();
    bar->setDuration(100);
    bar->setPlayedTime(10);
    bar->setCachedTime(80);
    ASSERT_FALSE(bar->playedLabel()->isHidden());
    ASSERT_EQ(bar->playedLabel()->text(), "00:10");
    auto knob = bar->slider();
    const ui::Rect start = knob->convertRect(knob->bounds(), nullptr);
    ui::Point finger{start.midX(), start.midY()};
    double t = core::Clock::current();
    auto send = [&](ui::TouchPhase phase) {
        t += 0.05;
        ui::Application::shared().sendEvent({phase, finger, t});
    };
    send(ui::TouchPhase::Began);
    float before = bar->playedTime();
    double knobBefore = knob->center().x;
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        finger.x += 32; // 10 s of the 100 s story a step
        send(ui::TouchPhase::Moved);
        EXPECT_GT(bar->playedTime(), before);
        EXPECT_GT(knob->center().x, knobBefore);
        const int whole = static_cast<int>(bar->playedTime());
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", whole / 60, whole % 60);
        EXPECT_EQ(bar->playedLabel()->text(), text) << "the time under the knob, while it moves";
        EXPECT_EQ(bar->durationLabel()->text(), "01:40");
        // The player's own reports during the drag do not pull the texts back.
        bar->setPlayedTime(10);
        EXPECT_EQ(bar->playedLabel()->text(), text);
        before = bar->playedTime();
        knobBefore = knob->center().x;
    }
    send(ui::TouchPhase::Ended);
    EXPECT_NEAR(bar->playedTime(), 50, 1.0);
    EXPECT_EQ(bar->playedLabel()->text(), "00:50");
}

// ---- Playlist ----

TEST_F(MWNormalPlayingViewControllerTest,
       TheCurrentRowIsTallSelectedAndScrolledToTheMiddleAfterAnIndexChange) {
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (int i = 0; i < 30; ++i) {
        stories.push_back(playingStory(100 + i, false, i == 20 ? "3725" : "61"));
    }
    open(stories, 2);
    auto table = screen->playlistView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numberOfRowsInSection(0), 30);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 2}).height(), 75);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 3}).height(), 50);
    auto row = std::dynamic_pointer_cast<MWNormalPlaylistCell>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isCellSelected());
    EXPECT_EQ(row->storyDurationLabel()->text(), "01:01");
    EXPECT_EQ(row->storyNameLabel()->textColor(), ui::Color::rgb(90, 165, 23));

    player->setCurrentIndex(20);
    advance(0.5);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 20}).height(), 75);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 2}).height(), 50);
    // Scrolled before the rebuild grows the row (and shrinks the old one): the middle within that change.
    const ui::Rect current = table->rectForRowAtIndexPath({0, 20});
    EXPECT_NEAR(current.midY() - table->contentOffset().y, table->bounds().height() / 2, 12.5 + 1e-9);
    row = std::dynamic_pointer_cast<MWNormalPlaylistCell>(table->cellForRowAtIndexPath({0, 20}));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isCellSelected());
    EXPECT_EQ(row->storyDurationLabel()->text(), "62:05") << "minutes are not capped";
}

// A length with a fraction reads the same in the playlist row and under the player's bar: both count whole
// seconds (the row the story's length text, the bar the player's duration).
TEST_F(MWNormalPlayingViewControllerTest, AFractionalLengthReadsTheSameInTheRowAndOnTheBar) {
    open({playingStory(1, false, "102.6")});
    auto row = std::dynamic_pointer_cast<MWNormalPlaylistCell>(
        screen->playlistView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    screen->progressView()->setDuration(102.6f);
    screen->progressView()->setPlayedTime(0);
    EXPECT_EQ(row->storyDurationLabel()->text(), "01:42");
    EXPECT_EQ(screen->progressView()->durationLabel()->text(), "01:42");
}

// ---- The sleep bubble ----

TEST_F(MWNormalPlayingViewControllerTest, TheSleepBubbleShowsWhatRemainsAndGoesWhenTheTimerEnds) {
    open({playingStory(1, false)});
    EXPECT_TRUE(screen->sleepImageView()->isHidden());
    auto alarm = MWAlarm::sharedInstance();
    alarm->startCounting(3);
    EXPECT_FALSE(screen->sleepImageView()->isHidden());
    const std::string counting = screen->sleepTextLabel()->text();
    EXPECT_EQ(counting.substr(counting.find('3')), "3个");
    alarm->stop();
    EXPECT_TRUE(screen->sleepImageView()->isHidden());
    EXPECT_EQ(screen->sleepButton()->currentImageName(), "p_alarm");

    alarm->startTiming(600);
    EXPECT_FALSE(screen->sleepImageView()->isHidden());
    const std::string atStart = screen->sleepTextLabel()->text();
    EXPECT_FALSE(atStart.empty());
    EXPECT_EQ(atStart.find("个"), std::string::npos);
    screen->progressView()->setDuration(100);
    screen->progressView()->setPlayedTime(50);
    advance(601);
    EXPECT_TRUE(screen->sleepImageView()->isHidden());
    EXPECT_LE(screen->progressView()->playedTime(), 0) << "running out also resets the bar";
}

// ---- Actions ----

TEST_F(MWNormalPlayingViewControllerTest, GuardedTapsActOnceUntilTheirGuardIsLowered) {
    struct Case {
        const char* name;
        std::function<void()> tap;
        uint32_t afterFirst, afterSecond, afterLater; // the player's index
    };
    std::vector<Case> cases{
        {"next", [this] { ui::TestDriver::tap(screen->nextButton()); }, 1, 1, 2},
        {"previous", [this] { ui::TestDriver::tap(screen->previousButton()); }, 4, 4, 3},
        {"row",
         [this] {
             screen->didSelectRowAtIndexPath(*screen->playlistView(),
                                             {0, static_cast<int>((player->currentIndex() + 2) % 5)});
         },
         2, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<MWAStory>> stories;
        for (int i = 0; i < 5; ++i) {
            stories.push_back(playingStory(10 + i, false));
        }
        open(stories, 0);
        Heard moved(kMWPlayerPlaylistIndexChangedNotification);
        c.tap();
        EXPECT_EQ(player->currentIndex(), c.afterFirst);
        advance(0.4);
        c.tap();
        EXPECT_EQ(player->currentIndex(), c.afterSecond);
        advance(0.15);
        c.tap();
        EXPECT_EQ(player->currentIndex(), c.afterLater);
        EXPECT_EQ(moved.count, 2);
    }
}

// The play button against a story whose sound stalls on the content server: a tap leaves the player
// loading, where a second tap would stop it.
class MWNormalPlayingPlayButtonTest : public MWNormalPlayingViewControllerTest {
protected:
    static void SetUpTestSuite() { player_testing::LiveRadioScope::startServer(); }
    static void TearDownTestSuite() { player_testing::LiveRadioScope::stopServer(); }
};

TEST_F(MWNormalPlayingPlayButtonTest, ASecondTapWithinHalfASecondIsIgnored) {
    player_testing::StalledSounds stalled;
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi); // the story's address is used

    auto story = playingStory(50, false);
    story->setHstory(stalled.address("play-button.mp3"));
    open({story});
    ui::TestDriver::tap(screen->playButton());
    ASSERT_EQ(player->state(), MWStoryPlayerAction::StateLoading);
    advance(0.3);
    // Loading turns the play picture an eighth of a turn every 0.2 s, each step going on from the last.
    EXPECT_NEAR(screen->playImageView()->layer().presentationScalar("transform.rotation.z").value_or(-1),
                1.5 * std::numbers::pi / 4, 1e-4);
    advance(0.1);
    ui::TestDriver::tap(screen->playButton());
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StateLoading) << "the second tap stopped the story";
    advance(0.15);
    ui::TestDriver::tap(screen->playButton());
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StateStopped) << "a tap after the guard is heard";
    player->cancel();
}

TEST_F(MWNormalPlayingViewControllerTest, NextEmptiesTheProgressBarBeforeTheStoryChanges) {
    // Registered before the screen's own observer (which empties the bar too), so it sees the bar as the
    // player moves.
    float playedWhenMoved = 100;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayerPlaylistIndexChangedNotification, [&](const core::Notification&) {
            if (screen) {
                playedWhenMoved = screen->progressView()->playedTime();
            }
        });
    open({playingStory(1, false), playingStory(2, false)});
    screen->progressView()->setDuration(100);
    screen->progressView()->setPlayedTime(40);
    ui::TestDriver::tap(screen->nextButton());
    EXPECT_EQ(player->currentIndex(), 1u);
    EXPECT_LE(playedWhenMoved, 0);
}

TEST_F(MWNormalPlayingViewControllerTest, TheCompanionButtonWaitsOneSecondAndPostsOncePerSecond) {
    open({playingStory(1, false)});
    Heard asked(kMWPlayingViewShouldShowZiruDaziNotification);
    ui::TestDriver::tap(screen->zirudaziButton());
    EXPECT_EQ(asked.count, 0) << "disabled for the screen's first second";
    advance(1.05);
    ASSERT_TRUE(screen->zirudaziButton()->isEnabled());
    ui::TestDriver::tap(screen->zirudaziButton());
    advance(0.9);
    ui::TestDriver::tap(screen->zirudaziButton());
    EXPECT_EQ(asked.count, 1);
    advance(0.15);
    ui::TestDriver::tap(screen->zirudaziButton());
    EXPECT_EQ(asked.count, 2);
    // Becoming active again lowers the guards at once, also after an interruption that never left the
    // foreground (a call, an alert of the system).
    ui::TestDriver::tap(screen->zirudaziButton());
    EXPECT_EQ(asked.count, 2) << "guarded";
    ui::Application::shared().resignActive();
    ui::Application::shared().becomeActive();
    ui::TestDriver::tap(screen->zirudaziButton());
    EXPECT_EQ(asked.count, 3);
}

TEST_F(MWNormalPlayingViewControllerTest, ThePlayModeButtonTogglesListCycleAndSingleRepeatAndIsRemembered) {
    struct Case {
        int32_t from, to;
        const char* toast;
        const char* image;
    };
    for (const Case& c :
         {Case{0, 4, "单首循环", "p_mode_single_cycle"}, Case{4, 0, "列表循环", "p_mode_list_cycle"},
          Case{2, 0, "列表循环", "p_mode_list_cycle"}}) {
        SCOPED_TRACE(c.from);
        open({playingStory(1, false)});
        player->setMode(c.from);
        ui::TestDriver::tap(screen->playbackModeButton());
        EXPECT_EQ(player->mode(), c.to);
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(screen->playbackModeButton()->currentImageName(), c.image);
        player->setMode(MWStoryPlayerAction::ModeRandom);
        openScreen();
        EXPECT_EQ(player->mode(), c.to) << "the next screen takes the stored mode";
    }
}

TEST_F(MWNormalPlayingViewControllerTest, TheSleepButtonOpensOnePanel) {
    open({playingStory(1, false)});
    ui::TestDriver::tap(screen->sleepButton());
    auto panel = screen->alarmSettingVC();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->view()->superview(), window);
    EXPECT_FALSE(screen->sleepButton()->isEnabled());
    screen->onClickSleepButton(*screen->sleepButton()); // the open panel blocks a second one
    EXPECT_EQ(screen->alarmSettingVC(), panel);
    advance(0.25);
    EXPECT_TRUE(screen->sleepButton()->isEnabled());
    EXPECT_EQ(panel->contentView()->frame(), ui::Rect(0, 480 - 240, 320, 240));
    screen->onCloseNormalAlarmSettingViewController(*panel);
    EXPECT_EQ(screen->alarmSettingVC(), nullptr);
    EXPECT_EQ(panel->view()->superview(), nullptr);
}

TEST_F(MWNormalPlayingViewControllerTest, TheFavouriteToastComesOnlyWhenTheLibraryTookTheStory) {
    open({playingStory(1, false)});
    ui::TestDriver::tap(screen->favoriteButton());
    EXPECT_EQ(toasts().back(), "   喜欢   ");
    EXPECT_EQ(screen->favoriteButton()->currentImageName(), "p_favorited");
    drain();
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInMylove(1));

    ui::TestDriver::tap(screen->favoriteButton());
    EXPECT_EQ(toasts().back(), "取消喜欢");
    drain();
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(1));
    EXPECT_EQ(screen->favoriteButton()->currentImageName(), "p_favorite");

    // Full favourites: the library refuses with its own message and this screen confirms nothing.
    std::vector<std::shared_ptr<MWAStory>> hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(playingStory(5000 + i, false));
    }
    onWorkQueue(
        [&] { ASSERT_TRUE(MWLocalStoryHandler::addStorys(hundred, MWLocalStoryHelper::getMyLoveFolder())); });
    const size_t toastsBefore = toasts().size();
    ui::TestDriver::tap(screen->favoriteButton());
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_EQ(screen->favoriteButton()->currentImageName(), "p_favorite");
    EXPECT_FALSE(player->currentStory()->bIsInFavorite());
}

TEST_F(MWNormalPlayingViewControllerTest, DownloadNeedsTheNetworkAndIsSilentForAQueuedStory) {
    open({playingStory(1, false)});
    ui::TestDriver::tap(screen->downloadButton());
    EXPECT_EQ(toasts().back(), "网络错误");
    EXPECT_TRUE(screen->downloadButton()->isEnabled());
    EXPECT_FALSE(MWDownLoadManager::sharedInstance()->isInMyStoryList(1));

    // With a network the story is queued, said once, and the button stays off.
    net::Reachability::setNetworkStatus(net::ReachableViaWiFi);
    ui::TestDriver::tap(screen->downloadButton());
    EXPECT_EQ(toasts().back(), "开始下载");
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isInMyStoryList(1));
    EXPECT_FALSE(screen->downloadButton()->isEnabled());
    EXPECT_TRUE(player->currentStory()->bIsInLocal());

    // Already queued: a second request is silent and queues nothing more.
    const size_t toastsBefore = toasts().size();
    screen->onClickDownloadButton(*screen->downloadButton());
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_TRUE(MWDownLoadManager::sharedInstance()->isInMyStoryList(1));
}

} // namespace
