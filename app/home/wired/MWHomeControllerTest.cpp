// The home screen against the content server: the first request, the rows, the carousel header, the
// re-request rule on appearance and opening entries.
#include "app/home/MWHomeController.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWHomeBannerViewController.h"
#include "app/home/wired/HomeTestSupport.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/Files.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "testing/content-server/HomeServant.h"

namespace {

using home_test::HomeServerTest;

class MWHomeControllerTest : public HomeServerTest {
protected:
    void SetUp() override {
        HomeServerTest::SetUp();
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        MWUserDefaults::setInteger(static_cast<int64_t>(kNoon), "LanchTime2");
        MWUserDefaults::setDouble(3600, "next_clear_catch");
        MWUserDefaults::setBool(true, "videoEnable");
        storeAgePlans();
    }
    // Shows a home screen on the home tab and waits (bounded) until the table has `rows` rows.
    std::shared_ptr<MWHomeController> showHome() {
        auto home = std::make_shared<MWHomeController>();
        nav()->pushViewController(home, false);
        ui::TestDriver::runDue();
        return home;
    }
    bool waitForRows(const std::shared_ptr<MWHomeController>& home, int rows) {
        return core::RunLoop::main()->runUntil(
            [&] { return home->tableView()->numberOfRowsInSection(0) == rows; }, std::chrono::seconds(10));
    }
    std::shared_ptr<MWNewHomeCell> cellAt(const std::shared_ptr<MWHomeController>& home, int row) {
        return std::dynamic_pointer_cast<MWNewHomeCell>(
            home->cellForRowAtIndexPath(*home->tableView(), {0, row}));
    }
};

TEST_F(MWHomeControllerTest, TheFirstAppearanceAsksTheServerAndLaysOutTwoEntriesARow) {
    auto home = std::make_shared<MWHomeController>();
    nav()->pushViewController(home, false);
    // Empty store: the waiting view and the request. Checked before the main loop runs: the loopback
    // server may answer while it runs, and the answer replaces the waiting view.
    EXPECT_TRUE(home->waitingView());
    EXPECT_FALSE(home->tableView()->tableHeaderView());
    ASSERT_TRUE(waitForRows(home, 5)); // nine accepted entries
    drainWorkQueue();
    EXPECT_EQ(homePageCalls(), 1u);
    EXPECT_EQ(home->tableView()->tableHeaderView(), home->bannerController()->view());
    EXPECT_EQ(home->tableView()->rectForRowAtIndexPath({0, 0}).height(), 90);

    auto first = cellAt(home, 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->leftView()->isHidden());
    EXPECT_EQ(first->leftView()->data->homeID, "101");
    EXPECT_EQ(first->rightView()->data->homeID, "102");
    EXPECT_FALSE(first->leftView()->newMark->isHidden()); // new entry
    EXPECT_TRUE(first->rightView()->newMark->isHidden()); // type 2 never shows the mark
    auto last = cellAt(home, 4);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->leftView()->data->homeID, "111");
    EXPECT_TRUE(last->rightView()->isHidden()); // an odd last entry: right tile hidden

    // Appearing again with a young stored list sends nothing; an old one asks again without waiting view.
    nav()->popViewController(false);
    ui::TestDriver::runDue();
    auto again = showHome();
    EXPECT_EQ(again->tableView()->numberOfRowsInSection(0), 5);
    EXPECT_FALSE(again->waitingView());
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(homePageCalls(), 1u);
    nav()->popViewController(false);
    ui::TestDriver::runDue();
    clock.advance(3601);
    auto later = showHome();
    EXPECT_FALSE(later->waitingView());
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return homePageCalls() == 2; }, std::chrono::seconds(10)));
}

TEST_F(MWHomeControllerTest, AFailedFirstRequestShowsTheErrorViewOnly) {
    server_->protocol().handleWup("story", "getHomePage", [](const UniPacket&) {
        return content_server::WupReply{1, "resp", nullptr};
    });
    auto home = showHome();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return home->errorView() != nullptr; },
                                                std::chrono::seconds(10)));
    EXPECT_FALSE(home->tableView()->tableHeaderView());
    EXPECT_EQ(home->tableView()->numberOfRowsInSection(0), 0);
    content_server::HomeServant::install(server_->protocol(), *server_);
}

TEST_F(MWHomeControllerTest, TappingATileOpensItsEntry) {
    registerRecorders({kMWScreenNewest, kMWScreenRanks, kMWScreenApps});
    auto home = showHome();
    ASSERT_TRUE(waitForRows(home, 5));
    auto first = cellAt(home, 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->leftView()->data->isNew);
    first->leftView()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto r = topRequest();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->screen, kMWScreenNewest);
    EXPECT_EQ(r->listID, "101");
    EXPECT_EQ(r->title, "最新故事");
    // Opening clears the mark, in memory and in "bookFile.plist".
    EXPECT_FALSE(first->leftView()->data->isNew);
    EXPECT_FALSE(MWUtilityClass::isNewBook("101_home"));
}

TEST_F(MWHomeControllerTest, PictureOnlyControlsAnswerToTheirNames) {
    registerRecorders({kMWScreenSearch, kMWScreenNewest});
    auto home = showHome();
    ASSERT_TRUE(waitForRows(home, 5));
    // A tile whose picture has loaded hides its title label: the tile itself still answers to the name.
    auto first = cellAt(home, 0);
    ASSERT_TRUE(first);
    first->leftView()->titleLabel->setHidden(true);
    EXPECT_EQ(ui::TestDriver::textOf(*first->leftView()), "最新故事");
    // The bar's two pictures: the search button opens the search screen by its name.
    ASSERT_TRUE(ui::TestDriver::findButton(MWHomeController::kRecentLabel));
    ASSERT_TRUE(ui::TestDriver::tapText(MWHomeController::kSearchLabel));
    ui::TestDriver::runDue();
    auto r = topRequest();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->screen, kMWScreenSearch);
}

TEST_F(MWHomeControllerTest, SystemBrowserEntriesOpenOnlyWebAddresses) {
    auto home = showHome();
    ASSERT_TRUE(waitForRows(home, 5));
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.org/", true},
        {"http://example.org/page", true},
        {"ftp://example.org/file", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"tel:12345", false},
        {"", false},
    };
    for (const auto& c : cases) {
        ui::Application::shared().openedURLs();
        const size_t before = ui::Application::shared().openedURLs().size();
        auto entry = std::make_shared<MWHomeData>();
        entry->homeID = "108";
        entry->type = "5";
        entry->url = c.url;
        home->didSelectOneItem(entry);
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), before + (c.opens ? 1 : 0)) << c.url;
    }
    // An entry of an unknown type only loses its mark.
    auto unknown = std::make_shared<MWHomeData>();
    unknown->homeID = "110";
    unknown->type = "42";
    unknown->isNew = true;
    home->didSelectOneItem(unknown);
    EXPECT_FALSE(unknown->isNew);
    EXPECT_EQ(nav()->topViewController(), home);
}

// Each entry type, by its name or its number: the screen it opens, the event reported before, and the
// function report (the entry's id plus 100000) after, which the recommended apps do not send.
TEST_F(MWHomeControllerTest, EachEntryTypeOpensItsScreenWithItsReports) {
    registerRecorders({kMWScreenRadio, kMWScreenNewest, kMWScreenRanks, kMWScreenCollections,
                       kMWScreenActivityZone, kMWScreenWebPage, kMWScreenCourses, kMWScreenApps});
    auto home = showHome();
    ASSERT_TRUE(waitForRows(home, 5));
    struct Case {
        const char* type;
        const char* screen; // "" for the system browser
        const char* event;  // "" for none
        bool functionReport;
        const char* url = "https://example.org/entry";
    } cases[] = {
        {"radio", kMWScreenRadio, "MWStat_4_3_RadioListButtonClicked", true},
        {"3", kMWScreenRadio, "MWStat_4_3_RadioListButtonClicked", true},
        {"newstory", kMWScreenNewest, "MWStat_4_3_NewestListClicked", true},
        {"1", kMWScreenNewest, "MWStat_4_3_NewestListClicked", true},
        {"rankstory", kMWScreenRanks, "MWStat_4_3_HotListClicked", true},
        {"2", kMWScreenRanks, "MWStat_4_3_HotListClicked", true},
        {"collection", kMWScreenCollections, "MWStat_4_3_CollectListClicked", true},
        {"9", kMWScreenCollections, "MWStat_4_3_CollectListClicked", true},
        {"activity", kMWScreenActivityZone, "MWStat_4_3_ActivityZoneListButtonClicked", true},
        {"7", kMWScreenActivityZone, "MWStat_4_3_ActivityZoneListButtonClicked", true},
        {"history", kMWScreenNewest, "MWStat_4_3_NewestListClicked", true},
        {"8", kMWScreenNewest, "MWStat_4_3_NewestListClicked", true},
        {"web_view", kMWScreenWebPage, "MWStat_4_3_MaMaQuanButtonClicked", true},
        {"6", kMWScreenWebPage, "MWStat_4_3_MaMaQuanButtonClicked", true},
        {"5", "", "MWStat_4_3_MaMaQuanButtonClicked", true},
        {"parentsClassroom", kMWScreenCourses, "MWStat_4_4_education_home", true},
        {"10", kMWScreenCourses, "MWStat_4_4_education_home", true},
        {"11", kMWScreenApps, "", false},
        {"4", nullptr, "", false}, // opens nothing
        // An address the app does not hand to the system browser: nothing opens, the tap still counts.
        {"5", nullptr, "MWStat_4_3_MaMaQuanButtonClicked", true, "tel:12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        MWRozAdazServantHelper::reset();
        core::RunLoop::main()->runUntilIdle();
        sdk::TapLog::reset();
        const size_t opened = ui::Application::shared().openedURLs().size();
        auto entry = std::make_shared<MWHomeData>();
        entry->homeID = "42";
        entry->type = c.type;
        entry->category = "入口";
        entry->url = c.url;
        entry->isNew = true;
        home->didSelectOneItem(entry);
        // The function report waits for the device id (none in a fresh home), in the order it was made.
        std::vector<int64_t> keys;
        for (const auto& r : MWRozAdazServantHelper::pendingReports())
            if (r.type == MWRozAdazServantHelper::kGateHomeFun) keys.push_back(r.uID);
        MWRozAdazServantHelper::reset(); // the registration it started goes no further
        EXPECT_EQ(keys, c.functionReport ? std::vector<int64_t>{100042} : std::vector<int64_t>{});
        core::RunLoop::main()->runUntilIdle();
        std::vector<std::string> events;
        for (const auto& call : sdk::TapLog::log().calls())
            if (call.args.is_object() && call.args.contains("event"))
                events.push_back(call.args["event"].get<std::string>());
        EXPECT_EQ(events, *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
        EXPECT_FALSE(entry->isNew);
        if (!c.screen) {
            EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened);
            EXPECT_EQ(nav()->topViewController(), home);
        } else if (!*c.screen) {
            EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened + 1);
            EXPECT_EQ(nav()->topViewController(), home);
        } else {
            auto r = topRequest();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->screen, c.screen);
            EXPECT_EQ(r->listID, "42");
            nav()->popToViewController(home, false);
        }
    }
}

TEST(MWNewHomeCellColour, SamplesOnlyLargePictures) {
    // A 300 x 200 picture, red from row 100 on: pixel 46740 is at (240, 155).
    auto big = ui::Image::draw({300, 200}, 1, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 100, 300, 100);
        cairo_fill(cr);
    });
    auto c = MWNewHomeCell::mostColor(big);
    EXPECT_DOUBLE_EQ(c.red(), 1);
    EXPECT_DOUBLE_EQ(c.blue(), 0);
    auto small = ui::Image::draw({240, 200}, 1, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
    });
    EXPECT_EQ(MWNewHomeCell::mostColor(small), ui::Color::rgb(85, 176, 248));
    EXPECT_EQ(MWNewHomeCell::mostColor(nullptr), ui::Color::rgb(85, 176, 248));
}

} // namespace
