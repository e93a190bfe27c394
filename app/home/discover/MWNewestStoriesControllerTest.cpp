// The newest list driven against the local content server: day groups, header and sections, paging by the
// last album entry received, the video switch, and its error view.
#include <gtest/gtest.h>

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/discover/DiscoverTestSupport.h"
#include "app/home/discover/MWNewestStoriesController.h"
#include "app/protocol/wire/HomeStructures.h"

namespace discover_test {
namespace {

using ui::TestDriver;

constexpr uint32_t kDay = 86400;

class MWNewestStoriesControllerTest : public DiscoverScreenTest {
protected:
    void SetUp() override {
        DiscoverScreenTest::SetUp();
        MWUserDefaults::setBool(true, "videoEnable");
    }
    std::shared_ptr<MWNewestStoriesController> openNewest(size_t books) {
        auto screen = MWNewestStoriesController::initWithHomeData(DiscoverServant::kNewestHomeID, "最新上架");
        show(screen);
        EXPECT_TRUE(waitForItems(*screen, books));
        TestDriver::runDue();
        return screen;
    }
    // Answers "getHistory" from `entries` (entry id, album id, day), five albums in all, three a page.
    void serveEntries(std::vector<std::array<uint32_t, 3>> entries, const std::string& intro = "") {
        protocol().handleWup("story", "getHistory", [entries, intro](const UniPacket& packet) {
            auto request = packet.getObjectAttr<SGetHistoryReq>("req");
            auto answer = std::make_shared<SGetHistorysResp>();
            answer->uTotal = static_cast<uint32_t>(entries.size());
            answer->vecAlbums.emplace();
            bool after = request->sComm.uLastID == 0;
            for (const auto& [id, album, day] : entries) {
                if (after && answer->vecAlbums->size() < 3) {
                    SHAlbum h;
                    h.uID = id;
                    h.sAlbum.uID = album;
                    h.sAlbum.strName = "Album " + std::to_string(album);
                    h.sAlbum.strIntro = intro;
                    h.uUpdateTime = DiscoverServant::kNewestDay - day * kDay;
                    h.uUpdates = 2;
                    answer->vecAlbums->push_back(h);
                }
                if (id == request->sComm.uLastID) after = true;
            }
            return content_server::WupReply{0, "resp", answer};
        });
    }
    static std::vector<std::string> titles(const std::vector<std::shared_ptr<MWBook>>& books) {
        std::vector<std::string> out;
        for (const auto& b : books)
            out.push_back(b->title());
        return out;
    }
};

TEST_F(MWNewestStoriesControllerTest, DayGroupsMakeTheHeaderAndTheSections) {
    auto screen = openNewest(99);
    auto sent = lastRequest<SGetHistoryReq>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->uHomeID, DiscoverServant::kNewestHomeID);
    EXPECT_EQ(sent->sComm.uAgeplanID, 99u);
    // Four albums a day: the header shows the first, section 0 the other three of that day.
    ASSERT_TRUE(screen->header()->book());
    EXPECT_EQ(screen->header()->book()->albumID(), "1");
    EXPECT_TRUE(screen->header()->book()->isNewest());
    auto& table = *screen->tableView();
    EXPECT_EQ(table.numberOfSections(), 25);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.numberOfRowsInSection(24), 3);
    EXPECT_EQ(screen->dayTextOfSection(1),
              MWDateCategories::yearFormatDateTime(DiscoverServant::kNewestDay - kDay));

    // The next page joins the last day's group and opens new days.
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    ASSERT_TRUE(waitForItems(*screen, 120));
    EXPECT_EQ(lastRequest<SGetHistoryReq>()->sComm.uLastID, 99u);
    EXPECT_EQ(table.numberOfSections(), 30);
    EXPECT_EQ(table.numberOfRowsInSection(24), 4);
    TestDriver::runDue();
    EXPECT_FALSE(screen->loadMoreFooter() && TestDriver::isVisible(*screen->loadMoreFooter()));
}

// The top content inset follows the offset down to -30 so that the day headers stay under the table
// header; a pull past the top leaves the inset where it was.
TEST_F(MWNewestStoriesControllerTest, TheTopInsetFollowsTheOffsetUpToThirtyPoints) {
    auto screen = openNewest(99);
    auto& table = *screen->tableView();
    const std::pair<double, double> steps[] = {
        {0, 0}, {10, -10}, {30, -30}, {200, -30}, {12, -12}, {-40, -12}, {0, 0},
    };
    for (const auto& [offset, top] : steps) {
        table.setContentOffset(ui::Point{0, offset}, false);
        EXPECT_EQ(table.contentInset().top, top) << offset;
    }
}

TEST_F(MWNewestStoriesControllerTest, NextPageStartsAfterTheLastEntryReceivedNotTheLastOfTheLastDay) {
    // Entry 3 (day 0) arrives after entry 2 (day 1) and joins the first day: the last book of the last
    // group is entry 2, the last one received entry 3.
    serveEntries({{1, 501, 0}, {2, 502, 1}, {3, 503, 0}, {4, 504, 2}, {5, 505, 2}});
    auto screen = openNewest(3);
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(titles(screen->booksInSection(0)), std::vector<std::string>{"Album 503"});
    ASSERT_TRUE(pullUpAtTheEnd(*screen));
    ASSERT_TRUE(waitForItems(*screen, 5));
    EXPECT_EQ(lastRequest<SGetHistoryReq>()->sComm.uLastID, 3u);
    EXPECT_EQ(table.numberOfSections(), 3);
}

// The header's intro takes the lines it needs: a short one keeps the 107-point header, a long one makes it
// taller with the count below the intro's last line, and the table's header follows.
TEST_F(MWNewestStoriesControllerTest, ALongIntroMakesTheHeaderTallerWithTheCountBelowIt) {
    const std::string longIntro(120, 'w');
    for (const std::string& intro : {std::string("短"), longIntro}) {
        SCOPED_TRACE(intro.size());
        serveEntries({{1, 501, 0}, {2, 502, 1}}, intro);
        MWDataManager::shareInstance()->lastestDicInfo().clear();
        auto screen = openNewest(2);
        auto header = screen->header();
        const ui::Rect introFrame = header->introLabel()->frame();
        const double needed = header->introLabel()->sizeThatFits(ui::Size{200, 100000}).height;
        EXPECT_GE(introFrame.height(), needed);
        EXPECT_GE(header->countLabel()->frame().y(), introFrame.maxY());
        EXPECT_LE(header->countLabel()->frame().maxY(), header->bounds().height());
        if (intro.size() < 10)
            EXPECT_EQ(header->bounds().height(), 107);
        else
            EXPECT_GT(header->bounds().height(), 107);
        EXPECT_EQ(screen->tableView()->tableHeaderView(), header);
        EXPECT_EQ(screen->tableView()->tableHeaderView()->frame().height(), header->bounds().height());
    }
}

TEST_F(MWNewestStoriesControllerTest, AFirstDayOfOneBookLeavesItToTheHeader) {
    serveEntries({{1, 501, 0}, {2, 502, 1}, {3, 503, 1}});
    auto screen = openNewest(3);
    EXPECT_EQ(screen->header()->book()->title(), "Album 501");
    ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
    EXPECT_EQ(titles(screen->booksInSection(0)), (std::vector<std::string>{"Album 502", "Album 503"}));
    EXPECT_EQ(screen->dayTextOfSection(0),
              MWDateCategories::yearFormatDateTime(DiscoverServant::kNewestDay - kDay));
}

TEST_F(MWNewestStoriesControllerTest, ChoosingAnAlbumOpensItsStoriesUnlessItIsAVideoWithVideoOff) {
    auto screen = openNewest(99);
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{0, 0}));
    settle();
    auto album = std::dynamic_pointer_cast<MWOneNewwstStorysController>(top());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->albumid(), screen->booksInSection(0)[0]->bookID());
    EXPECT_TRUE(hasEvent("MWStat_4_3_album 故事专辑ID:<" + album->albumid() + ">"));
    navigation->popViewController(false);
    settle();

    // Entry 24 is the video album (section 5, its last row).
    MWUserDefaults::setBool(false, "videoEnable");
    auto video = screen->booksInSection(5).back();
    ASSERT_TRUE(video->isVideo());
    ASSERT_TRUE(TestDriver::selectRow(screen->tableView(), ui::IndexPath{5, 3}));
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(ui::Application::shared().toastHistory().back(), MWNewestStoriesController::kVideoOffToast);
}

TEST_F(MWNewestStoriesControllerTest, FailureShowsTheErrorViewAndReopeningUsesTheCache) {
    DiscoverServant::fail(protocol(), "getHistory");
    auto failed = MWNewestStoriesController::initWithHomeData(DiscoverServant::kNewestHomeID, "最新上架");
    show(failed);
    ASSERT_TRUE(waitForAnswer(*failed));
    EXPECT_TRUE(failed->errorView());
    EXPECT_EQ(failed->tableView()->numberOfSections(), 0);

    protocol().reset();
    openNewest(99);
    const size_t requests = wupCount();
    openNewest(99);
    EXPECT_EQ(wupCount(), requests);
}

} // namespace
} // namespace discover_test
