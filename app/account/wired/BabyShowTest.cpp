// Baby-show pages: the totals row and work rows, the header view with its photo strip, and another user's
// page against the content server (profile, works, paging, empty and failed answers).
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWMyParticipatedCell.h"
#include "app/account/MWOtherPersonalCell.h"
#include "app/account/MWOtherPersonalHeaderCell.h"
#include "app/account/MWSomebodyHeaderView.h"
#include "app/account/MWSomebodyHomePageActions.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/account/wired/WorkPagesTestSupport.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "testing/content-server/AccountServant.h"
#include "testing/content-server/PhotoWallServant.h"

namespace account_test {
namespace {

// Noon leaves room on both sides: an hour earlier is still the same day. The fixture's clock has
// to stand on this day for the row of today to show its today form.
constexpr core::TimePoint kNoonShanghai = 1398916800.0; // 2014-05-01 12:00

std::shared_ptr<MWGVMetaData> work(int32_t id, uint32_t created, const std::string& name = "作品") {
    auto w = std::make_shared<MWGVMetaData>();
    w->recordID = id;
    w->recordName = name;
    w->creatTime = created;
    return w;
}

// The icon address names port 1 of this machine, where no picture is to be had; the views have to
// lay out their thumbnails without one.
MWPhotoData photo(uint32_t id, bool inlegal = false) {
    MWPhotoData p;
    p.photoID = id;
    p.isInlegal = inlegal;
    p.iconURL = "http://127.0.0.1:1/icon" + std::to_string(id);
    return p;
}

// Cases on single views: cells and headers are built and filled by hand, without a page or a
// content server.
class BabyShowViewsTest : public ShellTest {};

// 99999 is the last value both texts show whole. From 100000 on a total is given in units of ten
// thousand, so 123456 reads 12W, while a row's count stays at 99999+.
TEST_F(BabyShowViewsTest, TotalsAndCountsShortenFromOneHundredThousand) {
    struct Case {
        int32_t value;
        const char* total;
        const char* count;
    };
    const Case cases[] = {
        {0, "赞 0", "0"},
        {99999, "赞 99999", "99999"},
        {100000, "赞 10W", "99999+"},
        {123456, "赞 12W", "99999+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWOtherPersonalHeaderCell::totalText("赞", c.value), c.total);
        EXPECT_EQ(MWOtherPersonalCell::countText(c.value), c.count);
    }
    // The comment total is left unset on purpose and has to read 0.
    auto data = std::make_shared<MWHomePageData>();
    data->total = 3;
    data->totalpraise = 99999;
    data->totalCount = 123456;
    data->totalShare = 100000;
    auto cell = MWOtherPersonalHeaderCell::create();
    cell->setCellData(data);
    cell->update();
    EXPECT_EQ(cell->title()->text(), "我的作品 3");
    EXPECT_EQ(cell->praise()->text(), "赞 99999");
    EXPECT_EQ(cell->listen()->text(), "收听 12W");
    EXPECT_EQ(cell->share()->text(), "分享 10W");
    EXPECT_EQ(cell->comment()->text(), "评论 0");
    // Each total starts after the previous one's text.
    EXPECT_GT(cell->listen()->frame().origin.x, cell->praise()->frame().origin.x + 8);
    EXPECT_GT(cell->share()->frame().origin.x, cell->listen()->frame().origin.x + 8);
}

// A row is compared with the work listed before it: without one, or with one from another day, it
// shows the date header, otherwise the clock icon.
TEST_F(BabyShowViewsTest, WorkRowsShowTheDateHeaderOnlyWhereTheDayChanges) {
    // Today's work is from 11:00 on the fixed day, the older one from three days before at the
    // same hour.
    const uint32_t today = uint32_t(kNoonShanghai) - 3600;
    const uint32_t earlier = today - 86400 * 3;
    // Passing a cell fills it again the way a table reuses its rows; without one a new cell is
    // made.
    auto rowFor = [](std::shared_ptr<MWGVMetaData> w, std::shared_ptr<MWGVMetaData> previous,
                     std::shared_ptr<MWOtherPersonalCell> cell = nullptr) {
        if (!cell) cell = MWOtherPersonalCell::create();
        cell->setParticipatedData(std::move(w));
        // The previous work is set even when it is null, since a reused cell would otherwise still
        // compare with the one from its last row.
        cell->setPreivousPartData(std::move(previous));
        cell->update();
        return cell;
    };
    auto first = work(1, earlier, "小猪");
    auto second = work(2, earlier + 60);
    auto third = work(3, earlier + 120);
    auto row0 = rowFor(first, nullptr);
    EXPECT_EQ(row0->title()->text(), "小猪");
    EXPECT_FALSE(row0->dateHeader()->isHidden());
    EXPECT_TRUE(row0->clockIcon()->isHidden());
    EXPECT_FALSE(row0->dateHeader()->showToday());
    // Both works follow their predecessor by 60 seconds on the same day, so the clock icon takes
    // the header's place.
    for (auto [w, prev] : {std::pair{second, first}, std::pair{third, second}}) {
        auto row = rowFor(w, prev);
        EXPECT_TRUE(row->dateHeader()->isHidden());
        EXPECT_FALSE(row->clockIcon()->isHidden());
    }
    // A first row of today shows the today form; the same cell reused for an older work does not keep it.
    auto reused = rowFor(work(4, today), nullptr);
    EXPECT_TRUE(reused->dateHeader()->showToday());
    rowFor(first, nullptr, reused);
    EXPECT_FALSE(reused->dateHeader()->showToday());
    // The day changes here, so the header shows, but the today form stays off because the row has
    // a predecessor.
    rowFor(work(5, today), first, reused);
    EXPECT_FALSE(reused->dateHeader()->isHidden());
    EXPECT_FALSE(reused->dateHeader()->showToday());
}

// The date bubble's "year-month" shows whole on both pages' rows, for every month of a four-digit year.
TEST_F(BabyShowViewsTest, TheDateBubbleShowsTheWholeYearAndMonth) {
    // Months of one and two digits are both among the samples, as the two-digit ones need the most
    // room.
    const uint32_t created[] = {1798761600,  // 2027-01-01 08:00 Shanghai
                                1796083200,  // 2026-12-01 08:00
                                1790812800,  // 2026-10-01 08:00
                                1398916800}; // 2014-05-01 12:00
    for (const uint32_t when : created) {
        auto other = MWOtherPersonalCell::create();
        other->setParticipatedData(work(1, when));
        other->update();
        // The own page's row takes another data type, of which only the time is needed here; its
        // bubble has to pass the same checks.
        auto own = MWMyParticipatedCell::create();
        auto entry = std::make_shared<MWParticipatedData>();
        entry->creatTime = when;
        own->setParticipatedData(entry);
        own->update();
        for (const auto& header : {other->dateHeader(), own->dateHeader()}) {
            const auto& label = header->yearMonthLabel();
            ASSERT_FALSE(label->text().empty());
            // The text's own width must not exceed the label's frame, or the end of the month
            // would be cut off.
            EXPECT_LE(label->sizeThatFits(ui::Size{0, 0}).width, label->frame().size.width)
                << "\"" << label->text() << "\" is cut";
            EXPECT_NEAR(label->frame().midX(), header->bubbleView()->frame().midX(), 0.5)
                << "centred on the bubble";
        }
    }
}

// Counts which of its two calls the header makes: photoWallClick for another user's wall,
// setPhotoWallClick for the own one.
class RecordingHeaderDelegate : public MWSomebodyHeaderDelegate {
public:
    void photoWallClick() override { ++other; }
    void setPhotoWallClick() override { ++own; }
    int other = 0;
    int own = 0;
};

// Photos that are not allowed are dropped before the last five are taken. Of 1 to 7 without 2 and
// 6 that leaves 1, 3, 4, 5 and 7; taking the last five first would give 3 to 7 and then only four.
TEST_F(BabyShowViewsTest, TheStripShowsTheLastFiveAllowedPhotos) {
    std::vector<MWPhotoData> photos;
    for (uint32_t id = 1; id <= 7; ++id)
        photos.push_back(photo(id, id == 6 || id == 2));
    std::vector<uint32_t> shown;
    for (const auto& p : MWSomebodyHeaderView::shownPhotos(photos))
        shown.push_back(p.photoID);
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 3, 4, 5, 7}));
    // With all seven allowed, the first two fall out.
    for (auto& p : photos)
        p.isInlegal = false;
    shown.clear();
    for (const auto& p : MWSomebodyHeaderView::shownPhotos(photos))
        shown.push_back(p.photoID);
    EXPECT_EQ(shown, (std::vector<uint32_t>{3, 4, 5, 6, 7}));

    auto header = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, 167});
    MWHomePageData data;
    data.photos = photos;
    header->updateUserInfo(data);
    // A thumbnail's tag is 10010 plus its position, so five of them use 10010 to 10014 and nothing
    // may carry 10015.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(header->photoView()->viewWithTag(10010 + i)) << i;
    EXPECT_FALSE(header->photoView()->viewWithTag(10015));
    EXPECT_FALSE(header->arrow()->isHidden());
    EXPECT_TRUE(header->countLabel()->isHidden());
    // A shorter wall leaves no stale thumbnails.
    data.photos.resize(2);
    header->refreshPhotoWall(data);
    // Two photos use the tags 10010 and 10011; a view at 10012 would be left over from the five
    // before.
    EXPECT_TRUE(header->photoView()->viewWithTag(10011));
    EXPECT_FALSE(header->photoView()->viewWithTag(10012));
}

// The own empty wall offers the set button and can be opened. Another user's shows a label instead
// and its wall button is off.
TEST_F(BabyShowViewsTest, EmptyWallsDifferBetweenTheOwnPageAndAnotherUsers) {
    auto delegate = std::make_shared<RecordingHeaderDelegate>();
    struct Case {
        bool isSelf;
        int32_t gender;
        bool setWallShown;
        const char* photoLabel; // nullptr: hidden
        bool wallEnabled;
    };
    // Only gender 2 gives 她; the rows with 1 and with the unset 0 both read 他.
    const Case cases[] = {
        {true, 1, true, nullptr, true},
        {false, 1, false, "他的照片墙", false},
        {false, 2, false, "她的照片墙", false},
        {false, 0, false, "他的照片墙", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gender);
        auto header = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, 167});
        header->setHeaderDelegate(delegate);
        header->setIsSelf(c.isSelf);
        MWHomePageData data;
        data.gender = c.gender;
        data.userName = "小星星";
        data.districtCode = 440300;
        header->updateUserInfo(data);
        // The strip lies under the name block: nothing in the header is drawn over another text.
        for (const auto& finding : ui::ScreenAudit().runOn(*header).findings) {
            EXPECT_NE(finding.rule, ui::AuditRule::OverlappingText)
                << finding.viewPath << ": " << finding.reason;
        }
        EXPECT_EQ(header->setWallButton()->isHidden(), !c.setWallShown);
        EXPECT_FALSE(header->countLabel()->isHidden());
        EXPECT_EQ(header->countLabel()->text(), "(0张)");
        EXPECT_EQ(header->photoLabel()->isHidden(), c.photoLabel == nullptr);
        if (c.photoLabel) {
            EXPECT_EQ(header->photoLabel()->text(), c.photoLabel);
        }
        EXPECT_EQ(header->imageWallButton()->isEnabled(), c.wallEnabled);
    }
    // The own empty wall's "我的照片墙" lies under the strip's transparent wall button, which takes a tap on
    // the text and opens the own wall page, as the text's own button would.
    auto own = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, 167});
    own->setHeaderDelegate(delegate);
    own->setIsSelf(true);
    own->updateUserInfo(MWHomePageData{});
    // The tap is sent to what is on screen, so the header needs a visible window. Calling the
    // button's method, as for the other header below, would not show which view takes the touch.
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->addSubview(own);
    ASSERT_TRUE(ui::TestDriver::tapText("我的照片墙"));
    auto other = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, 167});
    other->setHeaderDelegate(delegate);
    other->imageWallButtonPress();
    // One call each, the tap on the own wall and the direct press on the other. The table above
    // presses no button, so it adds nothing to the shared delegate.
    EXPECT_EQ(delegate->own, 1);
    EXPECT_EQ(delegate->other, 1);
}

// The age goes in as seconds and comes out in full years: 3 years and 5 seconds read 3岁. Zero
// counts as unknown, a negative age as 0岁, and 13 years already fall under 12岁+.
TEST_F(BabyShowViewsTest, AgeSexAndRegionLines) {
    auto other = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, 167});
    auto own = MWSomebodyHeaderView::create(ui::Rect{0, 0, 320, 167});
    own->setIsSelf(true);
    constexpr int32_t kYear = 31536000;
    EXPECT_EQ(other->sexAndAgeText(0, 1), "未知 男宝宝");
    EXPECT_EQ(other->sexAndAgeText(13 * kYear, 2), "12岁+ 女宝宝");
    EXPECT_EQ(other->sexAndAgeText(3 * kYear + 5, 3), "3岁 未知");
    EXPECT_EQ(other->sexAndAgeText(-kYear, 9), "0岁 女宝宝");
    // Born on 31 December of last year: one year old on the first of January already.
    const int32_t lastNewYearsEve = 1388419200; // 2013-12-31 00:00 Shanghai
    // By the clock's date in spring 2014 less than a year has passed since that birthday, so the 1
    // comes from the change of the calendar year and not from the elapsed days.
    EXPECT_EQ(own->converToAge(lastNewYearsEve), 1);
    // A code that belongs to no region and the unset 0 give the same text.
    EXPECT_EQ(MWSomebodyHeaderView::regionText(999999999), "地点未知");
    EXPECT_EQ(MWSomebodyHeaderView::regionText(0), "地点未知");
}

// A field of the wrong kind has to read as if it were missing: the total "9" is text and counts as
// 0, and an itemlist that is an object is no list. None of the replies may throw.
TEST_F(BabyShowViewsTest, RepliesOfWrongShapesReadAsEmpty) {
    const core::Json replies[] = {
        core::Json(), core::Json::array(), core::Json{{"response", "x"}},
        core::Json{{"response", {{"user", {{"name", 5}, {"age", "old"}, {"photos", 3}}}}}},
        core::Json{{"response", {{"total", "9"}, {"itemlist", {{"id", 1}}}}}}};
    for (const auto& reply : replies) {
        auto profile = MWGetSomebodyInfoAction::profileOfReply(reply);
        EXPECT_FALSE(profile->userName);
        EXPECT_EQ(profile->birthday, 0);
        EXPECT_TRUE(profile->photos.empty());
        auto works = MWGetSomebodyUploadListAction::worksOfReply(reply);
        EXPECT_EQ(works->total, 0);
    }
    // A well-formed reply for contrast: state 1 sets isInlegal, and the icon address is the
    // zoomurl with 210 added, so "z" becomes "z210". An empty zoomurl gives no icon address at
    // all, not a bare "210".
    auto profile = MWGetSomebodyInfoAction::profileOfReply(
        core::Json{{"response",
                    {{"user",
                      {{"name", "豆豆"},
                       {"age", 100},
                       {"gender", 2},
                       {"district", 440300},
                       {"id", 7},
                       {"photos",
                        {{{"id", 3}, {"state", 1}, {"url", "u"}, {"zoomurl", "z"}, {"default", 1}},
                         {{"id", 4}, {"url", "v"}, {"zoomurl", ""}}}}}}}}});
    EXPECT_EQ(profile->userName, "豆豆");
    EXPECT_EQ(profile->userId, 7);
    ASSERT_EQ(profile->photos.size(), 2u);
    EXPECT_TRUE(profile->photos[0].isInlegal);
    EXPECT_TRUE(profile->photos[0].isDefault);
    EXPECT_EQ(profile->photos[0].iconURL, "z210");
    EXPECT_FALSE(profile->photos[1].iconURL);
}

// ---- Another user's page against the content server ----

class SomebodyPageTest : public CommandServerTest {
protected:
    // Handlers of an earlier case are removed and a new request record is made, so the lists
    // compared below hold this case's requests only.
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        requests_ = std::make_shared<SeenRequests>();
    }
    // Drops the case's own answers, so that they do not stay with the server for the next case.
    void TearDown() override {
        server_->protocol().reset();
        CommandServerTest::TearDown();
    }

    // Answers command 532 with `total` works of ids 1..total, `percount` after "lastid"; `failFrom` on,
    // requests answer ret 1.
    void serveWorks(int total, size_t failFrom = SIZE_MAX) {
        // failFrom counts requests from zero: 1 answers the first page and refuses the second,
        // while the default SIZE_MAX is never reached.
        serveWorkPages(server_->protocol(), 532, requests_, total, failFrom, [](int id) {
            return core::Json{{"id", id}, {"name", "作品" + std::to_string(id)}, {"praise", 1}, {"count", 2}};
        });
    }

    // Launches first, since the page is pushed onto the running app's navigation controller, and
    // returns when both requests have ended. The answers therefore have to be set before the call.
    std::shared_ptr<MWSomebodyHomePageController> openPage(uint32_t user) {
        launchLater();
        auto page = MWSomebodyHomePageController::initWithUserId(user);
        MWHelper::selectedNavigationController()->pushViewController(page, false);
        settle(page);
        return page;
    }

    // An action is gone after a failure as well as after a success, so this ends for refused
    // requests too. What came of them is for the caller to check.
    static void settle(const std::shared_ptr<MWSomebodyHomePageController>& page) {
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [&] { return !page->hasListAction() && !page->hasInfoAction(); }, std::chrono::seconds(10)));
    }

    // Shared with the handler that serveWorks installs, which records the requests it gets here.
    std::shared_ptr<SeenRequests> requests_;
};

// Photo 12 is not allowed: it counts among the three photos of the data but gets no thumbnail, so
// the strip ends at tag 10011.
TEST_F(SomebodyPageTest, ShowsTheProfileAndWorksOfASampleUser) {
    content_server::PhotoWallServant::shared().setPhotos(
        content_server::AccountServant::kSampleStarUser,
        {{11, true, true}, {12, false, false}, {13, true, false}});
    // Three works are less than a page of twenty, so there is nothing more to load and no footer.
    serveWorks(3);
    auto page = openPage(uint32_t(content_server::AccountServant::kSampleStarUser));
    EXPECT_FALSE(page->isWaiting());
    EXPECT_EQ(page->userData()->userName, "小星星");
    EXPECT_EQ(page->header()->name()->text(), "小星星");
    EXPECT_EQ(page->header()->sexAndAge()->text(), "4岁 女宝宝");
    EXPECT_EQ(page->userData()->photos.size(), 3u);
    EXPECT_TRUE(page->header()->photoView()->viewWithTag(10011));
    EXPECT_FALSE(page->header()->photoView()->viewWithTag(10012));
    ASSERT_EQ(page->itemArray().size(), 3u);
    EXPECT_EQ(page->itemArray()[2]->recordName, "作品3");
    EXPECT_FALSE(page->refreshFooterView());
    EXPECT_FALSE(page->tableView()->viewWithTag(MWSomebodyHomePageController::kEmptyViewTag));
    // The totals are the first row of the table, ahead of the works.
    auto totals = std::dynamic_pointer_cast<MWOtherPersonalHeaderCell>(
        page->cellForRowAtIndexPath(*page->tableView(), ui::IndexPath{0, 0}));
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->title()->text(), "我的作品 3");
    EXPECT_EQ(totals->listen()->text(), "收听 40");
    auto requests = requests_->all();
    // One request only: a short first page must not lead to a second one.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (core::Json{{"user", 7}, {"lastid", 0}, {"percount", 20}}));
}

// 45 works come in pages of 20, 20 and 5. The footer stays while more may follow and goes with the
// short third page.
TEST_F(SomebodyPageTest, PagesOfTwentyFollowTheLastListedWork) {
    serveWorks(45);
    auto page = openPage(uint32_t(content_server::AccountServant::kSampleQuietUser));
    EXPECT_EQ(page->itemArray().size(), 20u);
    ASSERT_TRUE(page->refreshFooterView());
    EXPECT_TRUE(page->canAddMore());
    for (size_t expected : {40u, 45u}) {
        // Calls the footer's trigger directly, as a pull at the end of the list would. The loading
        // flag has to be up at once and down again when the reply is in.
        page->loadMoreTableFooterDidTriggerRefresh();
        EXPECT_TRUE(page->refreshLoading());
        settle(page);
        EXPECT_EQ(page->itemArray().size(), expected);
        EXPECT_FALSE(page->refreshLoading());
    }
    EXPECT_FALSE(page->refreshFooterView());
    EXPECT_FALSE(page->canAddMore());
    std::vector<int> lastIds;
    for (const auto& r : requests_->all())
        lastIds.push_back(r.value("lastid", -1));
    // A request carries the id of the last listed work, 0 for the first page. The ids run from 1
    // to 45 here, so that id equals the number of works already listed.
    EXPECT_EQ(lastIds, (std::vector<int>{0, 20, 40}));
}

// The first page is answered and the pull-up refused. The twenty works stay and both loading flags
// must fall, otherwise a further pull would look like one still running.
TEST_F(SomebodyPageTest, AFailedPullUpLeavesTheFooterUsable) {
    serveWorks(45, 1);
    auto page = openPage(8);
    ASSERT_EQ(page->itemArray().size(), 20u);
    page->loadMoreTableFooterDidTriggerRefresh();
    settle(page);
    EXPECT_EQ(page->itemArray().size(), 20u);
    EXPECT_FALSE(page->refreshLoading());
    EXPECT_FALSE(page->loadMoreTableFooterDataSourceIsLoading());
    ASSERT_TRUE(page->refreshFooterView());
}

// Two different ends are told apart: an answer without works brings up the empty view, while a
// refused one has to end the waiting view and leave the list empty.
TEST_F(SomebodyPageTest, NoWorksShowsTheEmptyViewAndAFailedListEndsTheWait) {
    serveWorks(0);
    auto page = openPage(8);
    EXPECT_TRUE(page->tableView()->viewWithTag(MWSomebodyHomePageController::kEmptyViewTag));
    EXPECT_TRUE(ui::TestDriver::findView(MWSomebodyHomePageController::kEmptyText, page->view()));
    EXPECT_FALSE(page->refreshFooterView());
    EXPECT_EQ(page->header()->name()->text(), "小石头");

    // Takes the place of the answer with no works, so only the second page sees the refusal.
    server_->protocol().handleCommand(532, [](const core::Json&) { return core::Json{{"ret", 1}}; });
    auto failing = MWSomebodyHomePageController::initWithUserId(99999);
    MWHelper::selectedNavigationController()->pushViewController(failing, false);
    settle(failing);
    EXPECT_FALSE(failing->isWaiting());
    EXPECT_TRUE(failing->itemArray().empty());
    // The unknown user's profile fails too: the header keeps its empty state.
    EXPECT_EQ(failing->header()->name()->text(), "");
}

// openPage would wait for the replies, so the page is pushed by hand and left while both requests
// are out.
TEST_F(SomebodyPageTest, LeavingBeforeTheRepliesAsksAgainOnReturn) {
    serveWorks(2);
    launchLater();
    auto page = MWSomebodyHomePageController::initWithUserId(8);
    auto nav = MWHelper::selectedNavigationController();
    nav->pushViewController(page, false);
    EXPECT_TRUE(page->hasListAction());
    EXPECT_TRUE(page->hasInfoAction());
    // Leaving drops both actions. Nothing has been loaded by then, so coming back must start them
    // again; otherwise settle would return at once with an empty page.
    page->viewWillDisappear(false);
    EXPECT_FALSE(page->hasListAction());
    EXPECT_FALSE(page->hasInfoAction());
    page->viewWillAppear(false);
    settle(page);
    EXPECT_EQ(page->itemArray().size(), 2u);
    EXPECT_EQ(page->header()->name()->text(), "小石头");
}

// The two refused commands come last, so the page of user 7 on top also shows that they opened
// nothing. Without an id the command means the signed-in user, and nobody is signed in here.
TEST_F(SomebodyPageTest, CommandModeOpensTheMyTabAndABabyShowPage) {
    serveWorks(1);
    launchLater();
    auto lines = run("open my\nopen babyshow 7\nopen babyshow x\nopen babyshow\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[2], "ok");
    EXPECT_NE(lines[3].find("no user id"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("not signed in"), std::string::npos) << lines[4];
    auto page = std::dynamic_pointer_cast<MWSomebodyHomePageController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userId(), 7u);
    // "open my" chose this tab, and the baby-show page opens on it without switching away.
    EXPECT_EQ(MWHelper::tabBarController()->selectedIndex(), 3);
    // Lets the page's requests finish before the fixture takes the app and the server's answers
    // away.
    settle(page);
}

} // namespace
} // namespace account_test
