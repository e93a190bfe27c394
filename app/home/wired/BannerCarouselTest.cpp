// The banner store (which banners show, in which order) and the carousel (pages, dots, timer, taps).
#include <gtest/gtest.h>

#include "app/home/MWHomeBannerData.h"
#include "app/home/MWHomeBannerViewController.h"
#include "app/home/wired/HomeTestSupport.h"
#include "app/kit/common/MWPageView.h"
#include "platform/ui/Button.h"

namespace {

using home_test::HomeTest;

core::Json banner(int id, const std::string& run, double start, double end) {
    return {{"id", id},       {"img_url", ""},       {"describe_msg", "b" + std::to_string(id)},
            {"run_url", run}, {"start_time", start}, {"end_time", end}};
}

std::vector<int64_t> idsOf(const std::vector<std::shared_ptr<MWHomeBannerData>>& banners) {
    std::vector<int64_t> ids;
    for (const auto& b : banners)
        ids.push_back(b->bannerID);
    return ids;
}

class BannerStoreTest : public HomeTest {
protected:
    void store(const core::Json& list) {
        int refreshes = 0;
        auto token = core::NotificationCenter::defaultCenter().addObserver(
            kMWHomeBannerShouldRefreshNotification, [&](const core::Notification&) { ++refreshes; });
        MWHomeBannerData::updateBanners(list);
        drainWorkQueue();
        EXPECT_EQ(refreshes, 1);
    }
};

TEST_F(BannerStoreTest, ShowsTheBannersValidNowInOrder) {
    MWUserDefaults::setBool(true, "videoEnable");
    const double now = kNoon;
    store(core::Json::array({
        banner(1, "self://course/a", now, now + 10),        // begins this second: shown
        banner(2, "self://course/a", now - 100, now - 1),   // ended a second ago
        banner(3, "self://course/a", now - 100, now + 100), // same dictionary twice below:
        banner(3, "self://course/a", now - 100, now + 100), //  both take the first position
        {{"id", "7"}, {"run_url", 5}, {"start_time", now}, {"end_time", now}}, // text id, no link
        {{"id", 8}, {"start_time", "soon"}, {"end_time", now + 5}}, // no numeric start: never shown
        "not a dictionary",
    }));
    EXPECT_EQ(MWHomeBannerData::storedBanners().size(), 6u);
    // Positions 0, 2, 2 and 4; between the equal positions the larger id first (equal here).
    EXPECT_EQ(idsOf(MWHomeBannerData::avalibleBanners()), (std::vector<int64_t>{1, 3, 3, 7}));
    auto shown = MWHomeBannerData::avalibleBanners();
    EXPECT_EQ(shown[3]->openURL, "");
    EXPECT_EQ(shown[3]->type(), 0);
    clock.advance(11);
    EXPECT_EQ(idsOf(MWHomeBannerData::avalibleBanners()), (std::vector<int64_t>{3, 3}));

    // A new answer replaces everything; an empty one empties the store.
    store(core::Json::array());
    EXPECT_TRUE(MWHomeBannerData::storedBanners().empty());
}

TEST_F(BannerStoreTest, EqualPositionsShowTheLargerIdFirstAndVideoOffHidesCatalogueLinks) {
    MWUserDefaults::setBool(true, "videoEnable");
    const double now = kNoon;
    store(core::Json::array({
        banner(5, "self://album/0/21/Album/2", now - 1, now + 1),
        banner(9, "self://collection/0/31/Set", now - 1, now + 1),
        banner(6, "self://albumlist/1/3/41/Category", now - 1, now + 1),
        banner(4, "webview://https://example.com/", now - 1, now + 1),
    }));
    EXPECT_EQ(idsOf(MWHomeBannerData::avalibleBanners()), (std::vector<int64_t>{5, 9, 6, 4}));
    MWUserDefaults::setBool(false, "videoEnable");
    EXPECT_EQ(idsOf(MWHomeBannerData::avalibleBanners()), (std::vector<int64_t>{4}));
}

class CarouselTest : public BannerStoreTest {
protected:
    void SetUp() override {
        BannerStoreTest::SetUp();
        MWUserDefaults::setBool(true, "videoEnable");
        screen = std::make_shared<ui::ViewController>();
        carousel = std::make_shared<MWHomeBannerViewController>(ui::Rect{0, 0, 320, 130});
        screen->addChildViewController(carousel);
        screen->view()->addSubview(carousel->view());
    }
    void TearDown() override {
        carousel.reset();
        screen.reset();
        BannerStoreTest::TearDown();
    }
    void storeBanners(int count) {
        core::Json list = core::Json::array();
        for (int i = 1; i <= count; ++i)
            list.push_back(banner(i, "self://mainlist/" + std::to_string(i) + "/List/newstory", 0, 2e9));
        store(list);
    }
    void show() {
        nav()->pushViewController(screen, false);
        ui::TestDriver::runDue();
    }
    uint32_t page() { return carousel->pageView()->index(); }

    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<MWHomeBannerViewController> carousel;
};

TEST_F(CarouselTest, ThreeBannersAdvanceEveryFiveSecondsWhileOnScreen) {
    storeBanners(3); // the refresh notification rebuilds the pages
    ASSERT_EQ(carousel->pageButtons().size(), 3u);
    ASSERT_TRUE(carousel->pageView());
    EXPECT_EQ(carousel->pageView()->frame(), (ui::Rect{146, 116, 28, 6}));
    EXPECT_EQ(carousel->scrollView()->contentSize(), (ui::Size{960, 130}));
    EXPECT_FALSE(carousel->isTimerRunning()); // not on screen yet

    show();
    EXPECT_TRUE(carousel->isTimerRunning());
    advance(4.9);
    EXPECT_EQ(page(), 0u);
    advance(0.6); // the tick at 5 s and its scroll animation
    EXPECT_EQ(page(), 1u);
    advance(5);
    EXPECT_EQ(page(), 2u);
    EXPECT_EQ(carousel->scrollView()->contentOffset().x, 640);
    advance(5);
    EXPECT_EQ(page(), 0u); // back on the first banner after 15 seconds

    // Leaving stops the advance; coming back reloads (an expired banner is gone) and restarts it.
    nav()->pushViewController(std::make_shared<ui::ViewController>(), false);
    ui::TestDriver::runDue();
    EXPECT_FALSE(carousel->isTimerRunning());
    storeBanners(1);
    nav()->popViewController(false);
    ui::TestDriver::runDue();
    EXPECT_EQ(carousel->dataArray().size(), 1u);
    EXPECT_FALSE(carousel->pageView()); // one banner: no dots, no timer
    EXPECT_FALSE(carousel->isTimerRunning());
}

TEST_F(CarouselTest, DraggingHalfAPageMarksTheNextDot) {
    storeBanners(2);
    show();
    struct Case {
        double x;
        uint32_t dot;
    } cases[] = {{159, 0}, {160, 1}, {320, 1}, {479, 1}, {0, 0}};
    for (const auto& c : cases) {
        carousel->scrollView()->setContentOffset({c.x, 0});
        carousel->scrollViewDidScroll(*carousel->scrollView());
        EXPECT_EQ(page(), c.dot) << c.x;
    }
}

TEST_F(CarouselTest, ATappedBannerOpensItsLink) {
    registerRecorders({kMWScreenNewest});
    carousel->view()->setFrame({0, 100, 320, 130}); // below the navigation bar
    storeBanners(2);
    show();
    // A page is a picture alone: it answers to its place, so a tap by text reaches it.
    EXPECT_EQ(ui::TestDriver::textOf(*carousel->pageButtons()[1]), "横幅2");
    ASSERT_TRUE(ui::TestDriver::tapText("横幅1"));
    auto r = topRequest();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->screen, kMWScreenNewest);
    EXPECT_EQ(r->mainID, 1);
}

TEST_F(CarouselTest, NoBannersLeavesTheDefaultPictureAlone) {
    store(core::Json::array());
    show();
    EXPECT_TRUE(carousel->pageButtons().empty());
    EXPECT_FALSE(carousel->pageView());
    EXPECT_FALSE(carousel->isTimerRunning());
}

} // namespace
