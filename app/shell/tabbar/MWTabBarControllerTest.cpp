// The root tab bar over the four tab roots: tab switching, the faces that screens ask for on push and pop
// (with their navigation-bar views), the slide-up playing screen with its guards, the faces for player
// states, and a picture of a tab root.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

#include "app/account/MWMyPageViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/MWHomeController.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/MWTabPlayingButton.h"
#include "app/player/radio/MWRadioColumManager.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "app/shell/tabbar/MWTabControlView.h"
#include "app/shell/tabbar/MWTabMiddleItem.h"
#include "app/shell/tabbar/MWTabPlayStateImage.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/content-server/SampleData.h"
#include "testing/support/OutputTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// A downloaded story (a short MP3 in the app home's story folder), so that the player really plays it.
std::shared_ptr<MWAStory> story(int64_t id, const std::string& name, const std::string& speaker) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName(name);
    s->setSpeakerName(speaker);
    s->setStoryUpdateTime(static_cast<int64_t>(core::Clock::current()));
    std::filesystem::create_directories(std::filesystem::path(s->localAudioFilePath()).parent_path());
    EXPECT_TRUE(content_server::SampleData::encodeTones(s->localAudioFilePath(), 3.0, {440}, name).ok());
    return s;
}

// A pushed screen that hangs a title into the bar when it appears, as feature screens do.
class TitledScreen : public MWBaseViewController {
public:
    explicit TitledScreen(std::string title) : title_(std::move(title)) {}
    void viewWillAppear(bool animated) override {
        MWBaseViewController::viewWillAppear(animated);
        setNavBarTitle(title_);
    }

private:
    std::string title_;
};

class TabBarTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        installFloorHooks(); // the screens' tab bar faces and the playing screen reach this tab bar
        MWTabBarController::resetProcessState();
        firstAppearances = 0;
        firstAppearObserver = core::NotificationCenter::defaultCenter().addObserver(
            kMWTabBarControllerDidFirstAppearNotification,
            [this](const core::Notification&) { ++firstAppearances; });
        MWStoryPlayerAction::clearPlayer();
        MWRadioManager::destroyInstance();
        sdk::TapLog::reset();
        home = std::make_shared<MWHomeController>();
        roots = {home, std::make_shared<MWStoryCategoryViewController>(),
                 std::make_shared<MWBabyShowViewController>(), std::make_shared<MWMyPageViewController>()};
        std::vector<std::shared_ptr<ui::ViewController>> navs;
        for (auto& r : roots)
            navs.push_back(ui::NavigationController::create(r));
        tabs = std::make_shared<MWTabBarController>();
        tabs->setViewControllers(navs);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        advance(1); // every slide ends (their guards are process-wide)
        firstAppearObserver.reset();
        tabs.reset();
        roots.clear();
        home.reset();
        MWStoryPlayerAction::clearPlayer();
        MWRadioManager::destroyInstance();
        ui::UiTest::TearDown();
    }
    std::shared_ptr<ui::NavigationController> nav(int i) {
        return std::dynamic_pointer_cast<ui::NavigationController>(
            tabs->viewControllers()[static_cast<size_t>(i)]);
    }
    bool tabBarShown() { return tabs->tabBar()->superview() == tabs->view() && !tabs->tabBar()->isHidden(); }
    bool showsItemsFace() { return tabs->itemsView()->superview() == tabs->contentView(); }
    bool showsMiniPlayer() { return tabs->controlView()->superview() == tabs->contentView(); }
    std::shared_ptr<ui::View> playingView() { return tabs->playingController()->view(); }
    std::vector<std::string> events(const std::string& label = {}) {
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> out;
        for (auto& c : sdk::TapLog::log().callsNamed("event")) {
            if (label.empty() || c.args.value("label", "") == label) out.push_back(c.args.value("event", ""));
        }
        return out;
    }

    // Runs the main loop until the shared player is in `state` (bounded by real time). With `play`, the
    // clock moves on in small steps meanwhile, so that the stream player feeds and plays; without, the
    // clock stands still (a state on the way, such as loading, is seen before playback moves past it).
    bool waitForPlayerState(int state, bool play) {
        auto player = MWStoryPlayerAction::sharedPlayer();
        auto reached = [&] { return player->state() == state; };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (core::RunLoop::main()->runUntil(reached, std::chrono::milliseconds(5))) return true;
            if (play) clock.advance(0.02);
        }
        return reached();
    }

    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<MWHomeController> home;
    std::vector<std::shared_ptr<MWBaseViewController>> roots;
    std::shared_ptr<MWTabBarController> tabs;
    int firstAppearances = 0;
    core::ObserverToken firstAppearObserver;
};

TEST_F(TabBarTest, TabButtonsSwitchTabsAndTheSelectedOnePopsToItsRoot) {
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_TRUE(showsItemsFace()) << "the tab roots ask for the tab buttons";
    EXPECT_TRUE(tabs->itemsView()->buttonAtIndex(0)->pressed());

    ASSERT_TRUE(ui::TestDriver::tap(tabs->itemsView()->buttonAtIndex(1)));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    int pressed = 0;
    for (size_t i = 0; i < 4; ++i)
        pressed += tabs->itemsView()->buttonAtIndex(i)->pressed() ? 1 : 0;
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(tabs->itemsView()->buttonAtIndex(1)->pressed());
    EXPECT_EQ(events("分类"), std::vector<std::string>{"MWSubStat_4_3_OneTabClicked"});
    EXPECT_EQ(events("category"), std::vector<std::string>{"MWSubStat_4_4_OneTabClicked_Vezavi"});
    EXPECT_EQ(events().front(), "MWSubStat_4_5_categoryTabClicked");

    nav(1)->pushViewController(std::make_shared<TitledScreen>("Albums"), false);
    ASSERT_EQ(nav(1)->viewControllers().size(), 2u);
    // The pushed screen shows the mini player; tap the selected tab through the tab buttons' handler.
    ui::Button& categoryButton = *tabs->itemsView()->buttonAtIndex(1);
    tabs->onClickTabButton(categoryButton);
    advance(1);
    EXPECT_EQ(nav(1)->viewControllers().size(), 1u) << "the selected tab pops to its root";
    EXPECT_TRUE(showsItemsFace());

    tabs->switchTab(4);
    EXPECT_EQ(tabs->selectedIndex(), 1) << "no fifth tab";
    tabs->statClickTab(7);
    EXPECT_EQ(events("unknown"), std::vector<std::string>{"MWSubStat_4_4_OneTabClicked_Vezavi"});
}

TEST_F(TabBarTest, OnlyTheContentViewStaysInTheTabBar) {
    // The system bar made its own item buttons for the four controllers; none survive.
    ASSERT_EQ(tabs->tabBar()->subviews().size(), 1u);
    EXPECT_EQ(tabs->tabBar()->subviews()[0], tabs->contentView());
    tabs->setViewControllers(tabs->viewControllers());
    EXPECT_EQ(tabs->tabBar()->subviews().size(), 1u);
    auto stray = ui::make<ui::View>(ui::Rect(0, 0, 10, 10));
    tabs->tabBar()->addSubview(stray);
    tabs->switchTab(2);
    EXPECT_TRUE(stray->isHidden()) << "anything else put into the bar is hidden";
    EXPECT_FALSE(tabs->contentView()->isHidden());
}

TEST_F(TabBarTest, PushAndPopSetTheFaceAndTheBarViews) {
    auto detail = std::make_shared<TitledScreen>("Detail");
    nav(0)->pushViewController(detail, false);
    EXPECT_TRUE(showsMiniPlayer()) << "an ordinary screen shows the mini player";
    EXPECT_FALSE(showsItemsFace());
    auto bar = nav(0)->navigationBar();
    ASSERT_NE(detail->customTitleView(), nullptr);
    EXPECT_EQ(detail->customTitleView()->superview(), bar);
    ASSERT_NE(ui::TestDriver::findView("Detail", bar), nullptr);
    ASSERT_NE(detail->leftItemButton(), nullptr) << "a pushed screen gets the back arrow";
    EXPECT_EQ(detail->leftItemButton()->frame(), ui::Rect(0, 9, 50, 28));
    EXPECT_EQ(detail->leftItemButton()->currentImageName(), "nav_back_arrow_2.png");

    // A second title leaves one title view; a background put in after it stays below it.
    detail->setNavBarTitle("Detail 2");
    EXPECT_EQ(ui::TestDriver::findView("Detail", bar), nullptr);
    detail->setNavBarBackgroundWithImage(nullptr, "nav_default_bg.png");
    auto& subs = bar->subviews();
    auto at = [&](const ui::ViewPtr& v) { return std::find(subs.begin(), subs.end(), v) - subs.begin(); };
    EXPECT_LT(at(detail->customImgView()), at(detail->customTitleView()));
    EXPECT_EQ(detail->customImgView()->frame(), ui::Rect(0, -20, 320, 64));

    // The back arrow pops; the leaving screen takes its views out of the bar.
    auto back = detail->leftItemButton();
    auto title = detail->customTitleView();
    ASSERT_TRUE(ui::TestDriver::tap(back));
    advance(1);
    EXPECT_EQ(nav(0)->topViewController(), home);
    EXPECT_EQ(back->superview(), nullptr);
    EXPECT_EQ(title->superview(), nullptr);
    EXPECT_EQ(detail->customTitleView(), nullptr);
    EXPECT_TRUE(showsItemsFace()) << "the root asks for the tab buttons again";

    // The root gets a title but no back arrow: its left item stays what it was (the home's search button).
    auto left = home->leftItemButton();
    home->setNavBarTitle("Home");
    EXPECT_NE(home->customTitleView(), nullptr);
    EXPECT_EQ(home->leftItemButton(), left);
}

TEST_F(TabBarTest, ScreensThatHideTheBottomBarHideTheTabBarUntilPopped) {
    auto full = std::make_shared<TitledScreen>("Full");
    full->setHidesBottomBarWhenPushed(true);
    full->setHideNavigationBarWhenPush(true);
    nav(0)->pushViewController(full, false);
    EXPECT_FALSE(tabBarShown());
    EXPECT_TRUE(playingView()->isHidden());
    EXPECT_TRUE(nav(0)->isNavigationBarHidden());

    auto next = std::make_shared<TitledScreen>("Next");
    nav(0)->pushViewController(next, false);
    EXPECT_FALSE(nav(0)->isNavigationBarHidden()) << "a screen over a bar-less one shows the bar again";
    EXPECT_TRUE(tabBarShown());
    EXPECT_FALSE(playingView()->isHidden());
    nav(0)->popToRootViewController(false);
    EXPECT_TRUE(tabBarShown());
}

TEST_F(TabBarTest, AnotherTabBarControllerIsLeftAlone) {
    ui::Application::reset();
    auto w = std::make_shared<ui::Window>();
    auto plain = std::make_shared<ui::TabBarController>();
    auto screen = std::make_shared<TitledScreen>("Plain");
    screen->setHidesBottomBarWhenPushed(true);
    plain->setViewControllers({ui::NavigationController::create(screen)});
    w->setRootViewController(plain);
    w->makeKeyAndVisible();
    EXPECT_EQ(plain->tabBar()->superview(), plain->view());
    EXPECT_FALSE(plain->tabBar()->isHidden());
}

TEST_F(TabBarTest, PlayingViewSlidesUpAndDownWithItsGuards) {
    double rest = MWTabBarController::playingViewRestY();
    EXPECT_EQ(playingView()->frame().y(), rest);
    auto player = MWStoryPlayerAction::sharedPlayer();
    player->setPlaylist({story(7, "The Little Star", "Grandma")}, 0, false);
    tabs->playingController()->setPlayingType(MWPlayingViewController::PlayingStoryList);
    MWUserDefaults::setCurrentPlayingModeNormal(true);

    tabs->showPlayingView();
    EXPECT_TRUE(MWTabBarController::isShowingPlayingView());
    EXPECT_TRUE(waitForPlayerState(MWStoryPlayerAction::StateLoading, false))
        << "a story list plays as it opens";
    EXPECT_EQ(tabs->playingController()->subScreen(), MWPlayingViewController::SubScreen::Normal);
    player->stop();
    tabs->showPlayingView(); // ignored while the slide runs
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StateStopped);
    EXPECT_FALSE(player->audioModel()) << "not started again";

    advance(0.31);
    EXPECT_FALSE(MWTabBarController::isShowingPlayingView());
    EXPECT_EQ(playingView()->frame().y(), 0);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(tabs->contentView()->alpha(), 0);

    tabs->hidePlayingView();
    tabs->hidePlayingView(); // ignored while the slide runs
    EXPECT_TRUE(MWTabBarController::isHidingPlayingView());
    EXPECT_NE(tabs->playingController()->subScreen(), MWPlayingViewController::SubScreen::None)
        << "the content stays until the slide ends";
    advance(0.26);
    EXPECT_EQ(playingView()->frame().y(), rest);
    EXPECT_EQ(tabs->playingController()->subScreen(), MWPlayingViewController::SubScreen::None);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(tabs->contentView()->alpha(), 1);
    EXPECT_EQ(tabs->contentView()->frame().y(), 0);

    // The middle playing button opens it without playing.
    ASSERT_TRUE(ui::TestDriver::tap(tabs->itemsView()->playingButton()));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StateStopped);
    EXPECT_FALSE(player->audioModel());
    advance(0.31);
    EXPECT_EQ(playingView()->frame().y(), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"MWStat_4_3_HomeTabBarMiddlePlayingButtonClicked"});
}

TEST_F(TabBarTest, DraggingThePlayingViewSlidesAndFadesTheFaces) {
    auto pc = tabs->playingController();
    double rest = MWTabBarController::playingViewRestY();
    double h = playingView()->frame().height();
    struct Case {
        double top;
        double alpha;
        double faceY;
        bool barHidden;
    };
    for (const Case& c : {Case{rest - h / 6, 0.5, 24.5, false}, Case{rest - h / 3, 0, 49, true},
                          Case{rest - h / 2, 0, 73.5, true}, Case{rest, 1, 0, false}}) {
        pc->setViewFrame(ui::Rect(0, c.top, 320, h));
        EXPECT_NEAR(tabs->contentView()->alpha(), c.alpha, 1e-9) << c.top;
        EXPECT_NEAR(tabs->contentView()->frame().y(), c.faceY, 1e-9) << c.top;
        EXPECT_EQ(tabs->tabBar()->isHidden(), c.barHidden) << c.top;
        EXPECT_EQ(playingView()->isUserInteractionEnabled(), c.top < rest) << c.top;
    }
}

// Parked, the playing page lies under the tab bar and past the window's foot: none of its controls takes
// a touch there (the audit finds none outside the window), and its back button answers once the page is up.
TEST_F(TabBarTest, TheParkedPlayingPageTakesNoTouches) {
    auto pc = tabs->playingController();
    auto offWindow = [] { return ui::ScreenAudit().findingsUnder({ui::AuditRule::OffWindowControl}); };
    const std::vector<std::string> none;
    EXPECT_EQ(offWindow(), none) << "parked at start";
    EXPECT_FALSE(ui::TestDriver::tap(pc->backButton()));

    ASSERT_TRUE(ui::TestDriver::tap(tabs->itemsView()->playingButton()));
    advance(0.31);
    EXPECT_EQ(playingView()->frame().y(), 0);
    EXPECT_EQ(offWindow(), none) << "up";
    ASSERT_TRUE(ui::TestDriver::tap(pc->backButton())) << "up, the page takes touches";
    tabs->hidePlayingView(); // what the back button asks of the launch's tab bar, which this is not
    advance(0.3);
    EXPECT_EQ(playingView()->frame().y(), MWTabBarController::playingViewRestY());
    EXPECT_EQ(offWindow(), none) << "parked again";
    EXPECT_FALSE(ui::TestDriver::tap(pc->backButton()));
}

TEST_F(TabBarTest, MiniPlayerFollowsThePlayerAndTheRadio) {
    nav(0)->pushViewController(std::make_shared<TitledScreen>("Detail"), false);
    auto face = tabs->controlView();
    ASSERT_TRUE(showsMiniPlayer());
    EXPECT_EQ(face->titleLabel()->text(), "没有正在播放的故事");
    EXPECT_EQ(face->authorLabel()->text(), "未知");
    EXPECT_EQ(face->playStateView()->imageName(), "t_paused");

    auto player = MWStoryPlayerAction::sharedPlayer();
    player->setPlaylist({story(7, "The Little Star", "Grandma")}, 0, false);
    EXPECT_EQ(face->titleLabel()->text(), "The Little Star");
    EXPECT_EQ(face->authorLabel()->text(), "Grandma");
    EXPECT_EQ(face->iconButton()->pictureURL(), "bundle://storyDefaultIcon.png") << "no picture address";

    // Through a real playback: loading, playing, paused, loading again (a new start), stopped.
    struct Case {
        int state;
        const char* picture;
        bool turning;
        std::function<void()> action;
        bool play;
    };
    for (const Case& c : {Case{2, "t_loading", true, [&] { player->play(); }, false},
                          Case{1, "t_playing", false, [] {}, true},
                          Case{3, "t_paused", false, [&] { player->pause(); }, true},
                          Case{2, "t_loading", true, [&] { player->play(); }, false},
                          Case{0, "t_paused", false, [&] { player->stop(); }, false}}) {
        c.action();
        ASSERT_TRUE(waitForPlayerState(c.state, c.play)) << c.state;
        EXPECT_EQ(face->playStateView()->imageName(), c.picture) << c.state;
        EXPECT_EQ(face->playStateView()->layer().animationForKey(MWTabPlayStateImage::kLoadingAnimationKey) !=
                      nullptr,
                  c.turning)
            << c.state;
    }

    // The live radio takes over the face; the next button stops reacting until a story shows again.
    auto radio = MWRadioManager::shareInstance()->streamingRadioController();
    auto column = std::make_shared<MWColumnInfo>();
    column->setColumnID(1);
    column->setBegin(3600);
    column->setEnd(7200);
    column->setColumnName("Bedtime");
    column->setColumnInfo("Songs");
    // The schedule's clock (the device's plus the server's offset) stands inside the programme.
    auto schedule = MWRadioColumManager::instance();
    schedule->setColumns({column});
    schedule->setDateOffset(static_cast<int32_t>(5000 - static_cast<int64_t>(core::Clock::current())));
    radio->checkAndUpdateUI();
    EXPECT_TRUE(face->isRadio());
    EXPECT_EQ(face->titleLabel()->text(), "Bedtime");
    EXPECT_EQ(face->nextButton()->currentImageName(), "t_playing_new_next");
    EXPECT_FALSE(face->nextButton()->isUserInteractionEnabled());
    player->setPlaylist({story(8, "Moon Rabbit", "Uncle")}, 0, false);
    EXPECT_FALSE(face->isRadio());
    EXPECT_EQ(face->nextButton()->currentImageName(), "t_next");
    EXPECT_TRUE(face->nextButton()->isUserInteractionEnabled());
    schedule->setColumns({});
}

TEST_F(TabBarTest, MiniPlayerButtonsAreDebounced) {
    nav(0)->pushViewController(std::make_shared<TitledScreen>("Detail"), false);
    auto player = MWStoryPlayerAction::sharedPlayer();
    player->setPlaylist({story(7, "A", "B"), story(8, "C", "D")}, 0, false);
    auto face = tabs->controlView();

    ASSERT_TRUE(ui::TestDriver::tap(face->playButton()));
    ASSERT_TRUE(waitForPlayerState(MWStoryPlayerAction::StateLoading, false));
    ASSERT_TRUE(ui::TestDriver::tap(face->playButton())); // would stop a loading story
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(player->state(), MWStoryPlayerAction::StateLoading) << "the second tap within 0.5 s is ignored";
    advance(0.51);
    ASSERT_TRUE(waitForPlayerState(MWStoryPlayerAction::StatePlaying, true));
    ASSERT_TRUE(ui::TestDriver::tap(face->playButton()));
    EXPECT_TRUE(waitForPlayerState(MWStoryPlayerAction::StatePaused, false));
    core::NotificationCenter::defaultCenter().post(kUIApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(ui::TestDriver::tap(face->playButton()));
    EXPECT_TRUE(waitForPlayerState(MWStoryPlayerAction::StatePlaying, true))
        << "becoming active clears the flag early";

    ASSERT_TRUE(ui::TestDriver::tap(face->nextButton()));
    ASSERT_TRUE(ui::TestDriver::tap(face->nextButton()));
    EXPECT_EQ(player->currentIndex(), 1u);
    advance(0.51);
    tabs->playingController()->setPlayingType(MWPlayingViewController::PlayingLiveRadio);
    tabs->onClickNextButton();
    EXPECT_EQ(player->currentIndex(), 1u) << "no next story while the live radio plays";
}

TEST_F(TabBarTest, NewsFlags) {
    core::NotificationCenter::defaultCenter().post("MWShowBadgeIconNotification");
    EXPECT_FALSE(tabs->itemsView()->babyshowFlagView()->isHidden());
    tabs->switchTab(2);
    EXPECT_TRUE(tabs->itemsView()->babyshowFlagView()->isHidden()) << "opening the tab hides its flag";
    core::NotificationCenter::defaultCenter().post("MWShowBadgeIconNotification");
    EXPECT_TRUE(tabs->itemsView()->babyshowFlagView()->isHidden()) << "not shown over the selected tab";

    core::NotificationCenter::defaultCenter().post("MWShowMineBadgeIconNotification");
    EXPECT_FALSE(tabs->itemsView()->mineFlagView()->isHidden());
    MWUserDefaults::setShowNeedUpdateFlagInTabBar(true);
    tabs->switchTab(3);
    EXPECT_TRUE(tabs->itemsView()->mineFlagView()->isHidden());
    EXPECT_FALSE(MWUserDefaults::shouldShowNeedUpdateFlagInTabBar());

    MWUserDefaults::setShowNeedUpdateFlagInTabBar(true);
    auto fresh = MWTabBarItemsView::create();
    EXPECT_FALSE(fresh->mineFlagView()->isHidden()) << "the stored flag shows at start";
    fresh->setSelectedIndex(4);
    EXPECT_EQ(fresh->selectedIndex(), 0u);
}

TEST_F(TabBarTest, FirstAppearanceIsAnnouncedOncePerProcess) {
    EXPECT_EQ(firstAppearances, 1) << "the window's first showing announces it";
    struct CountingTabs : MWTabBarController {
        int appeared = 0;
        void viewDidAppear(bool animated) override {
            MWTabBarController::viewDidAppear(animated);
            ++appeared;
        }
    };
    // Another tab bar controller that appears twice, and the first one back again: no more announcements.
    auto other = std::make_shared<CountingTabs>();
    other->setViewControllers({ui::NavigationController::create(std::make_shared<MWHomeController>())});
    window->setRootViewController(other);
    window->setRootViewController(tabs);
    window->setRootViewController(other);
    EXPECT_EQ(other->appeared, 2);
    EXPECT_EQ(firstAppearances, 1);
    window->setRootViewController(tabs);
}

TEST_F(TabBarTest, HelperReachesTheTabsOfTheWindow) {
    EXPECT_EQ(MWHelper::tabBarController(), tabs);
    EXPECT_EQ(MWHelper::selectedNavigationController(), nav(0));
    EXPECT_EQ(MWHelper::babyshowNavigationController(), tabs->viewControllers()[2]);
}

// The mini player's texts read on the bar (its grey author line did not on the bar's default light grey).
TEST_F(TabBarTest, TheMiniPlayersTextsReadOnTheBar) {
    nav(0)->pushViewController(std::make_shared<TitledScreen>("Detail"), false);
    ui::TestDriver::runDue();
    ASSERT_TRUE(showsMiniPlayer());
    std::vector<std::string> faint;
    for (const auto& f : ui::ScreenAudit().run().findings) {
        if (f.rule == ui::AuditRule::LowContrast &&
            f.viewPath.find("MWTabControlView") != std::string::npos) {
            faint.push_back(f.viewPath + ": " + f.reason);
        }
    }
    EXPECT_EQ(faint, std::vector<std::string>{});
}

// Each tab's name reads under its icon tile: in words of at least 10 points, wholly below the tile and
// inside the bar, and a tap on the name selects the tab; the screen audit finds the names neither cut nor
// overlapped.
TEST_F(TabBarTest, TheTabNamesReadUnderTheirIcons) {
    const char* names[] = {"首页", "分类", "宝贝秀", "我的"};
    const auto& items = tabs->itemsView()->tabItems();
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto& label = items[i]->nameLabel();
        EXPECT_EQ(label->text(), names[i]);
        EXPECT_GE(label->font().pointSize(), 10);
        auto button = items[i]->button();
        button->layoutIfNeeded();
        const ui::Rect tile = button->imageView()->convertRect(button->imageView()->bounds(), items[i].get());
        const ui::Size words = label->font().sizeOfText(names[i], 1000, 1);
        // The words as drawn: centred in the label, vertically too.
        const ui::Rect frame = label->frame();
        EXPECT_GE(frame.y() + (frame.height() - words.height) / 2, tile.maxY()) << "below the tile";
        EXPECT_LE(words.height, frame.height());
        EXPECT_LE(words.width, frame.width());
        EXPECT_LE(frame.maxY(), items[i]->bounds().height()) << "inside the bar";
    }
    ASSERT_TRUE(ui::TestDriver::tapAt(items[2]->nameLabel()->convertPoint(ui::Point{30, 7}, nullptr)));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    std::vector<std::string> findings;
    for (const auto& f : ui::ScreenAudit().run().findings) {
        if (f.viewPath.find("MWTabBarItem") != std::string::npos)
            findings.push_back(f.viewPath + ": " + f.reason);
    }
    EXPECT_EQ(findings, std::vector<std::string>{});
}

// The turn a view is drawn with (its own transform and its layer's, as the renderer combines them), in
// [0, 2π).
double shownTurn(const ui::View& view) {
    ui::AffineTransform t =
        view.presentationTransform().concat(view.layer().presentationTransform3D().affine());
    double turn = std::atan2(t.b, t.a);
    return turn < -1e-9 ? turn + 2 * std::numbers::pi : std::max(0.0, turn);
}

class PlayStateImageTest : public ui::UiTest {};

// Loading turns the picture steadily: an eighth of a turn every 0.2 s, each step going on from where the
// last one ended, until another state arrives. Both pictures that show the state do so.
TEST_F(PlayStateImageTest, LoadingTurnsAnEighthOfATurnEveryFifthOfASecondUntilAnotherState) {
    constexpr double kEighth = std::numbers::pi / 4;
    auto miniPlayer = ui::make<ui::ImageView>(ui::Rect(8, 2, 45, 45));
    window->addSubview(miniPlayer);
    auto middle = MWTabMiddleItem::create(ui::Rect(0, 0, 60, 49));
    window->addSubview(middle);
    const std::vector<std::pair<const char*, std::function<ui::View&()>>> pictures = {
        {"mini player",
         [&]() -> ui::View& {
             MWTabPlayStateImage::show(*miniPlayer, 2);
             return *miniPlayer;
         }},
        {"middle item", [&]() -> ui::View& {
             middle->setState(2);
             return *middle->imageView();
         }}};
    for (const auto& [name, startLoading] : pictures) {
        ui::View& picture = startLoading();
        double elapsed = 0;
        // Half a step, one step and a half, five steps (past half a turn), eight and a half (past a turn).
        for (double at : {0.1, 0.3, 1.0, 1.7}) {
            advance(at - elapsed);
            elapsed = at;
            const double expected = std::fmod(at / 0.2 * kEighth, 2 * std::numbers::pi);
            EXPECT_NEAR(shownTurn(picture), expected, 1e-4) << name << " at " << at << " s";
        }
    }
    MWTabPlayStateImage::show(*miniPlayer, 1);
    middle->setState(3);
    advance(0.1);
    EXPECT_NEAR(shownTurn(*miniPlayer), 0, 1e-9) << "playing stops the turning";
    EXPECT_NEAR(shownTurn(*middle->imageView()), 0, 1e-9) << "paused stops the turning";
}

// The middle item shows a picture only: it is found by its text, and a tap reaches its delegate.
TEST_F(PlayStateImageTest, TheMiddleItemIsTappedByItsText) {
    struct Taps : MWTabMiddleItemDelegate {
        int count = 0;
        void onClickMiddleItem(MWTabMiddleItem&) override { ++count; }
    };
    auto taps = std::make_shared<Taps>();
    auto middle = MWTabMiddleItem::create(ui::Rect(130, 400, 60, 49));
    middle->setDelegate(taps);
    window->addSubview(middle);
    window->makeKeyAndVisible();
    ASSERT_TRUE(ui::TestDriver::tapText("正在播放"));
    EXPECT_EQ(taps->count, 1);
}

TEST_F(TabBarTest, RendersATabRoot) {
    home->setNavBarTitle("首页");
    MWStoryPlayerAction::sharedPlayer()->setPlaylist({story(6, "The Playing Story", "Grandpa")}, 0, true);
    ASSERT_TRUE(waitForPlayerState(MWStoryPlayerAction::StatePlaying, true));
    core::NotificationCenter::defaultCenter().post("MWShowMineBadgeIconNotification");
    ui::TestDriver::runDue();
    // In the test output folder, so that the pictures can be looked at.
    auto dir = testing_support::outputFolder("shell-screens");
    ASSERT_TRUE(ui::Renderer::writeScreenPng((dir / "tab_root.png").string()).ok());
    nav(0)->pushViewController(std::make_shared<TitledScreen>("Detail"), false);
    MWStoryPlayerAction::sharedPlayer()->setPlaylist({story(7, "The Little Star", "Grandma")}, 0, false);
    ui::TestDriver::runDue();
    ASSERT_TRUE(ui::Renderer::writeScreenPng((dir / "mini_player.png").string()).ok());
}

} // namespace
