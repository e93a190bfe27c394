// The activity and contest detail pages against the local content server: what 429 and 430 answers read
// as, the content built from them (links, hidden links, single line breaks, titles) and the retry views
// for failed answers.
#include <gtest/gtest.h>

#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWCustomLabel.h"
#include "app/foundation/MWDateCategories.h"
#include "app/home/MWHomeBannerData.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testing/content-server/ContestPageServant.h"
#include "testing/content-server/SuiteServerTestSupport.h"

namespace {

// These cases run real detail pages inside a window. A page is pushed without animation, its
// appearance starts the request, the main run loop turns until the request has ended, and then
// labels, frames and view states are compared. SetUp builds the window and navigation stack after
// the base fixture, and TearDown releases them before the base cleans up. The reading case needs
// none of this and calls fromResponse directly on JSON values.
class ActivityDetailPageTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        // Done before and after a case, so a handler installed with handleCommand, such as the 430
        // refusal below, does not carry over into the next one.
        server_->protocol().reset();
        window = std::make_shared<ui::Window>();
        nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        nav.reset();
        window.reset();
        server_->protocol().reset();
        CommandServerTest::TearDown();
    }
    // Pushes the page and waits until its request has answered.
    void show(const std::shared_ptr<MWActivityDetailViewController>& page) {
        nav->pushViewController(page, false);
        core::RunLoop::main()->runUntilIdle();
        waitForAnswer(page);
    }
    // Call this once a request has started: a page with nothing outstanding passes at once. A
    // timeout after 20 seconds ends just this function, so the caller goes on to its own checks.
    // The last run of the loop lets work queued by the answer finish before anything is read.
    static void waitForAnswer(const std::shared_ptr<MWActivityDetailViewController>& page) {
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !page->hasOutstandingRequest(); },
                                                    std::chrono::seconds(20)));
        core::RunLoop::main()->runUntilIdle();
    }
    // The servant's offset is added to 101 to form the activity id. The titles and the three links
    // expected below belong to this record.
    static constexpr uint32_t kRunningActivity = 101 + content_server::ContestPageServant::kActivityIdOffset;

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST(ActivityDetailReading, MissingAndMistypedValuesReadAsEmptyOrZero) {
    struct Case {
        // The fields are filled by position: after the JSON come the expected id, content, link
        // count, title, begin time and hot value.
        const char* name;
        core::Json response;
        uint32_t id;
        std::string content;
        size_t links;
        std::optional<std::string> title;
        double begin;
        int32_t hot;
    };
    const core::Json link{{"urltext", "t"}, {"url", "self://newest/1/N"}, {"type", 2}};
    for (const auto& c : {
             Case{"complete",
                  {{"id", 7},
                   {"content", "c"},
                   {"urllist", {link, link}},
                   {"title", "T"},
                   {"btime", 1000},
                   {"hot", 1}},
                  7,
                  "c",
                  2,
                  "T",
                  1000,
                  1},
             Case{"mistyped",
                  {{"id", "7"},
                   {"content", 5},
                   {"urllist", "x"},
                   {"title", 3},
                   {"btime", "1000"},
                   {"hot", "1"}},
                  0,
                  "",
                  0,
                  std::nullopt,
                  0,
                  0},
             Case{"links that are not objects are skipped",
                  {{"urllist", {1, link, "x", nullptr}}},
                  0,
                  "",
                  1,
                  std::nullopt,
                  0,
                  0},
             Case{"not an object", core::Json::array({1, 2}), 0, "", 0, std::nullopt, 0, 0},
         }) {
        // With false no record is built and businessData stays null. Values of the wrong type are
        // not converted: the string "7" reads as id 0, not 7.
        auto detail = MWActivityDetailData::fromResponse(c.response, false);
        EXPECT_EQ(detail->activityId, c.id) << c.name;
        EXPECT_EQ(detail->content, c.content) << c.name;
        EXPECT_EQ(detail->urlList.size(), c.links) << c.name;
        // urlTypes runs parallel to urlList, so a skipped entry must be missing from both. Of the
        // four entries 1, link, "x" and null, one remains in each list.
        EXPECT_EQ(detail->urlTypes.size(), c.links) << c.name;
        EXPECT_FALSE(detail->businessData) << c.name;
        // With true a record is built even from the array [1, 2]. Its title is then nullopt, not
        // an empty string, so an absent title can be told from an empty one.
        auto whole = MWActivityDetailData::fromResponse(c.response, true);
        ASSERT_TRUE(whole->businessData) << c.name;
        EXPECT_EQ(whole->businessData->title, c.title) << c.name;
        EXPECT_EQ(whole->businessData->beginTime, c.begin) << c.name;
        EXPECT_EQ(whole->businessData->hot, c.hot) << c.name;
    }
    // An entry that is an object is kept even if every field in it is mistyped. It reads as empty
    // text, empty address and type 0, unlike the non-object entries above, which are dropped.
    const core::Json mistypedLink{{"urllist", {{{"urltext", 1}, {"url", nullptr}, {"type", "2"}}}}};
    auto detail = MWActivityDetailData::fromResponse(mistypedLink, false);
    ASSERT_EQ(detail->urlList.size(), 1u);
    EXPECT_EQ(detail->urlList[0].urlText, "");
    EXPECT_EQ(detail->urlList[0].url, "");
    EXPECT_EQ(detail->urlTypes[0], 0u);
}

TEST_F(ActivityDetailPageTest, WholeDetailShowsRecordTextAndLinks) {
    auto page = MWOneActivityWholeDetailViewController::initWithActiviyId(kRunningActivity, false);
    show(page);
    EXPECT_EQ(page->navTitle(), "比赛详情");
    EXPECT_FALSE(page->isLoading());
    EXPECT_FALSE(page->emptyView());
    ASSERT_TRUE(page->data());
    EXPECT_EQ(page->titleLabel()->text(), "春天的故事会");
    EXPECT_EQ(page->dateLabel()->text(), MWDateCategories::stringValue(page->data()->beginTime));
    // Blank lines between paragraphs become single line breaks.
    ASSERT_TRUE(page->textLabel()->attributedText());
    EXPECT_EQ(page->textLabel()->attributedText()->find("\n\n"), std::string::npos);
    EXPECT_NE(page->textLabel()->attributedText()->find("春天的故事会\n用你"), std::string::npos);

    auto links = page->linkLabels();
    ASSERT_EQ(links.size(), 3u);
    for (size_t i = 0; i < links.size(); ++i) {
        // Positions are relative to the links view: the three labels start at 0, 33 and 66. The
        // tag holds the same index as the label's place in the list.
        EXPECT_EQ(links[i]->frame().y(), 33.0 * static_cast<double>(i));
        EXPECT_EQ(links[i]->tag(), static_cast<int>(i));
    }
    EXPECT_EQ(links[1]->text(), "听听去年的获奖作品");
    // Every link the server sends is one the router opens (a link outside its grammar is refused on tap).
    ASSERT_TRUE(page->detailData());
    for (const auto& link : page->detailData()->urlList) {
        EXPECT_NE(MWHomeBannerData::dataWithMWActivityUrlData(link)->type(), 0) << link.url;
    }
    // The layout is a chain: links start 20 below the text, and the content ends 20 below the
    // links. A text of another height moves both.
    EXPECT_EQ(page->linksView()->frame().y(), page->textLabel()->frame().maxY() + 20);
    EXPECT_EQ(page->scrollView()->contentSize().height, page->linksView()->frame().maxY() + 20);

    // Under the navigation bar the scroll view fits the page, so scrolling to the end brings the last link
    // whole into the window.
    EXPECT_EQ(page->scrollView()->frame(), page->view()->bounds());
    // Scroll first, then convert: the label's place in the window depends on the offset. A null
    // target gives window coordinates, which can be compared with the window's bounds.
    page->scrollView()->setContentOffset(page->scrollView()->maximumContentOffset());
    const ui::Rect last = links.back()->convertRect(links.back()->bounds(), nullptr);
    EXPECT_TRUE(window->bounds().contains(last)) << last.y() << "+" << last.height();
}

TEST_F(ActivityDetailPageTest, HiddenLinksEndBelowTheTextAndTitlesFollowTheOpener) {
    struct Case {
        std::string title;
        std::string shown;
    };
    // An empty title falls back to the default heading, while a given one replaces it.
    for (const auto& c : {Case{"", "比赛详情"}, Case{"Reading week", "Reading week"}}) {
        auto page =
            MWOneActivityWholeDetailViewController::initWithActiviyId(kRunningActivity, true, c.title);
        // Set before the page is shown, so the choice is in place when the answer is laid out.
        page->setNotShowJumpLink(true);
        show(page);
        EXPECT_EQ(page->navTitle(), c.shown);
        EXPECT_TRUE(page->linkLabels().empty());
        EXPECT_FALSE(page->linksView());
        // Without a links view the content ends 20 below the text itself: text ending at 300 gives
        // a height of 320.
        EXPECT_EQ(page->scrollView()->contentSize().height, page->textLabel()->frame().maxY() + 20);
        nav->popViewController(false);
    }
}

TEST_F(ActivityDetailPageTest, RecordPageFetchesTextOnlyAndKeepsItsRecord) {
    auto record = std::make_shared<MWBusinessData>();
    record->ID = 301;
    record->title = "Reading week";
    record->beginTime = 1700000000;
    auto page = MWActivityDetailViewController::initWithData(record, false);
    show(page);
    EXPECT_EQ(page->navTitle(), "Reading week");
    ASSERT_TRUE(page->detailData());
    EXPECT_EQ(page->detailData()->activityId, 301u);
    // This compares pointers: the page must go on using the caller's record object, not an equal
    // copy or one built from the answer.
    EXPECT_EQ(page->data(), record);
    EXPECT_EQ(page->titleLabel()->text(), "Reading week");
    EXPECT_EQ(page->linkLabels().size(), 3u);
    // Fetched once per page: a second appearance sends nothing.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    // Popping the covering page makes this one appear again, which would start a request if the
    // text were not already there.
    nav->popViewController(false);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(page->hasOutstandingRequest());
}

TEST_F(ActivityDetailPageTest, FailuresShowATappableRetryNeverAWaitingPage) {
    struct Case {
        const char* name;
        bool offline;
        std::string text;
    };
    for (const auto& c : {Case{"server refusal", false, MWActivityDetailViewController::kLoadFailedText},
                          Case{"no connection", true, MWActivityDetailViewController::kNoNetworkText}}) {
        if (c.offline) {
            // Nothing listens on the discard port: the connection fails.
            const auto config = server_->appConfig();
            for (const auto& [key, value] : config.items()) {
                // Configuration values can be of other types, and reading those as a string would
                // throw.
                if (!value.is_string()) continue;
                std::string text = value.get<std::string>();
                const std::string host = "127.0.0.1:" + std::to_string(server_->port());
                for (size_t at = text.find(host); at != std::string::npos; at = text.find(host, at))
                    text.replace(at, host.size(), "127.0.0.1:9");
                core::Config::shared().set(key, text);
            }
        } else {
            // Here the connection works and an answer arrives, but its non-zero return code counts
            // as a failure, so the text differs from the offline case.
            server_->protocol().handleCommand(430, [](const core::Json&) { return core::Json{{"ret", 5}}; });
        }
        auto page = MWOneActivityWholeDetailViewController::initWithActiviyId(kRunningActivity);
        show(page);
        EXPECT_FALSE(page->isLoading()) << c.name;
        auto empty = page->emptyView();
        ASSERT_TRUE(empty) << c.name;
        EXPECT_EQ(empty->emptyTextlabel()->text(), c.text) << c.name;
        EXPECT_FALSE(empty->gestureRecognizers().empty()) << c.name;

        // The server answers again: a tap asks again and shows the detail.
        content_server::pointAppAt(*server_);
        page->touchEmptyView();
        // Checked before the run loop turns again: touchEmptyView itself must remove the retry
        // view and enter the loading state, without waiting for the answer.
        EXPECT_TRUE(page->isLoading()) << c.name;
        EXPECT_FALSE(page->emptyView()) << c.name;
        waitForAnswer(page);
        EXPECT_FALSE(page->isLoading()) << c.name;
        EXPECT_EQ(page->linkLabels().size(), 3u) << c.name;
        nav->popViewController(false);
    }
}

TEST_F(ActivityDetailPageTest, LeavingWhileLoadingCancelsAndComingBackAsksAgain) {
    auto page = MWOneActivityWholeDetailViewController::initWithActiviyId(kRunningActivity);
    // Pushed directly, not through show(), which would wait for the answer and leave no request to
    // cancel.
    nav->pushViewController(page, false);
    EXPECT_TRUE(page->hasOutstandingRequest());
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    // Covering the page must cancel at once and also end the loading state, with no turn of the
    // run loop in between.
    EXPECT_FALSE(page->hasOutstandingRequest());
    EXPECT_FALSE(page->isLoading());
    nav->popViewController(false);
    // No detail was stored before the cancel, so this appearance asks again, unlike a page that
    // already has its text.
    EXPECT_TRUE(page->hasOutstandingRequest());
    waitForAnswer(page);
    EXPECT_EQ(page->linkLabels().size(), 3u);
}

} // namespace
