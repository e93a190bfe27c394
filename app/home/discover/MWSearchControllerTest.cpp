// The search screen: its history rules, the keyword cleaning, the hot words, and the results list driven as a
// person would against the local content server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "app/foundation/MWUserDefaults.h"
#include "app/home/discover/DiscoverTestSupport.h"
#include "app/home/discover/MWGetSearchAction.h"
#include "app/home/discover/MWSearchController.h"
#include "app/home/discover/MWSearchResultContrller.h"
#include "app/home/discover/MWTagCloudView.h"
#include "app/kit/common/MWNewErrorView.h"
#include "app/protocol/wire/HomeStructures.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace discover_test {
namespace {

using ui::TestDriver;
using Words = std::vector<std::string>;

class MWSearchControllerTest : public DiscoverScreenTest {
protected:
    std::shared_ptr<MWSearchController> openSearch() {
        auto screen = std::make_shared<MWSearchController>();
        show(screen);
        // A fresh screen asks for the hot words on its own. Its answer comes first: left running, it may
        // reach the server after the searches a case makes next, and be what the server saw last.
        EXPECT_TRUE(waitFor([] { return net::HttpClient::shared().activeCount() == 0; }));
        core::RunLoop::main()->runUntilIdle();
        return screen;
    }
    // Types the keyword into the bar and presses the search key; waits for the results' answer.
    std::shared_ptr<MWSearchResultContrller> search(MWSearchController& screen, const std::string& keyWord) {
        auto field = screen.searchBar()->textField();
        field->setText("");
        EXPECT_TRUE(TestDriver::typeText(field, keyWord));
        EXPECT_TRUE(TestDriver::pressReturn(field));
        auto results = screen.resultController();
        EXPECT_TRUE(results);
        if (results) {
            EXPECT_TRUE(waitForAnswer(*results));
        }
        TestDriver::runDue();
        return results;
    }
    static Words stored(const char* key) {
        Words out;
        for (const auto& w : MWUserDefaults::valueForKey(key))
            out.push_back(w.get<std::string>());
        return out;
    }
};

TEST_F(MWSearchControllerTest, HistoryAppendRules) {
    struct Case {
        const char* name;
        Words before;
        int cap;
        std::string word;
        Words after;
    };
    const Case cases[] = {
        {"new word into an empty list", {}, 7, "a", {"a"}},
        {"new word below the cap", {"b", "c"}, 7, "a", {"a", "b", "c"}},
        {"new word at the cap drops the oldest", {"b", "c", "d"}, 3, "a", {"a", "b", "c"}},
        {"known word moves to the front, nothing dropped", {"b", "a", "c"}, 3, "a", {"a", "b", "c"}},
        {"cap fell below the stored count: trimmed to the cap",
         {"b", "c", "d", "e", "f", "g", "h"},
         4,
         "a",
         {"a", "b", "c", "d"}},
        {"known word with a fallen cap", {"b", "c", "a", "d", "e"}, 3, "a", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MWUserDefaults::setValue(core::Json(c.before), MWSearchController::kHistoryKey);
        MWSearchController screen;
        screen.setMaxHintTextNumberToShow(c.cap);
        screen.appendHintTextsWithWord(c.word);
        EXPECT_EQ(screen.hintTexts(), c.after);
        EXPECT_EQ(stored(MWSearchController::kHistoryKey), c.after);
    }
}

TEST_F(MWSearchControllerTest, KeywordsAreCleanedBeforeTheyAreSearched) {
    const std::string longText(10000, 'x');
    struct Case {
        std::string typed;
        std::string searched;
    };
    const Case cases[] = {
        {"story", "story"},
        {"  story  ", "story"},
        {"st\x01or\ny\t\x7f", "story"},
        {"\r\n\t", ""},
        {"小\xc2\x85燕子", "小燕子"}, // a C1 control inside Chinese text
        {longText, std::string(MWSearchController::kMaxKeyWordLength, 'x')},
        {std::string(60, 'x') + "\xe5\xb0", std::string(MWSearchController::kMaxKeyWordLength, 'x')},
        {std::string(49, 'a') + "燕子", std::string(49, 'a') + "燕"}, // cut after whole characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        EXPECT_EQ(MWSearchController::searchableKeyWord(c.typed), c.searched);
    }
}

// A data source of fixed words for the cloud alone.
class FixedWords : public MWTagCloudDataSource {
public:
    explicit FixedWords(Words words) : words_(std::move(words)) {}
    size_t numberOfTags() override { return words_.size(); }
    std::string tagAtIndex(size_t index) override { return words_[index]; }

private:
    Words words_;
};

TEST(MWTagCloudViewTest, EveryTagShowsItsWholeWord) {
    // Short and long words of the built-in list, digits among them, and one too wide for a row.
    const Words words = {
        "儿歌",     "365童话故事", "白雪公主", "小老鼠上灯台", "爱我你就抱抱我",
        "宝宝的脸", "咏鹅",        "数鸭子",   "ABC字母歌",    "一二三四五六七八九十一二三四五六七八九十"};
    auto source = std::make_shared<FixedWords>(words);
    auto cloud = std::make_shared<MWTagCloudView>(ui::Rect(0, 10, 320, 300));
    cloud->setDataSource(source);
    cloud->reloadData();
    ASSERT_EQ(cloud->tagButtons().size(), 10u);
    for (const auto& b : cloud->tagButtons()) {
        b->layoutIfNeeded();
        const auto label = b->titleLabel();
        SCOPED_TRACE(label->text());
        EXPECT_LE(b->frame().maxX(), 310.0) << "inside the cloud";
        if (label->text() == words.back()) continue; // wider than a row: the one word that may be cut
        EXPECT_GE(label->frame().width() + 0.5, label->sizeThatFits(ui::Size{0, 0}).width) << "not cut";
    }
}

TEST_F(MWSearchControllerTest, OpeningFirstStoresTheBuiltInWordsAndAsksTheServerOnce) {
    auto screen = openSearch();
    // The screen's words, loaded before its hot-word request could answer: the built-in list (stored then).
    auto builtIn = screen->hotWords();
    std::sort(builtIn.begin(), builtIn.end());
    auto expected = Words{"儿歌", "小燕子"};
    ASSERT_EQ(builtIn.size(), 20u);
    for (const auto& w : expected)
        EXPECT_TRUE(std::binary_search(builtIn.begin(), builtIn.end(), w)) << w;
    ASSERT_EQ(screen->tagCloud()->tagButtons().size(), 10u);
    for (const auto& b : screen->tagCloud()->tagButtons()) {
        const auto title = b->titleForState(ui::ControlStateNormal);
        EXPECT_NE(std::find(builtIn.begin(), builtIn.end(), title), builtIn.end()) << title;
    }
    ASSERT_TRUE(
        waitFor([] { return MWDataManager::shareInstance()->lastRequestHotWordsDate().has_value(); }));
    // The new words are stored for the next screen; this cloud stays as it was.
    EXPECT_EQ(stored(MWSearchController::kHotWordsKey), DiscoverServant::hotWords());
    EXPECT_EQ(screen->hotWords().size(), 20u);

    const size_t requests = wupCount();
    auto second = openSearch();
    EXPECT_EQ(wupCount(), requests); // within 600 s: no second request
    EXPECT_EQ(second->tagCloud()->tagButtons().size(), 10u);
    EXPECT_EQ(second->hotWords().size(), DiscoverServant::hotWords().size());
}

TEST_F(MWSearchControllerTest, HistoryCapFollowsTheScreenAndAnEmptyHistoryHasNoRows) {
    auto screen = openSearch();
    const double content = ui::Screen::main().bounds().height() - 44 - 58 - 20 - 51;
    EXPECT_EQ(screen->maxHintTextNumberToShow(), static_cast<int>(content / 58) - 1);
    TestDriver::tap(screen->searchBar()->textField());
    ASSERT_TRUE(screen->historyTable());
    EXPECT_EQ(screen->historyTable()->numberOfRowsInSection(0), 0);
}

TEST_F(MWSearchControllerTest, TypedSearchShowsMatchesAndLoadMoreAsksAfterTheLastStory) {
    auto screen = openSearch();
    auto results = search(*screen, "故事");
    ASSERT_TRUE(results);
    ASSERT_EQ(results->receivedItems().size(), 99u);
    EXPECT_EQ(stored(MWSearchController::kHistoryKey), Words{"故事"});
    EXPECT_TRUE(hasEvent("MWStat_4_3_SearchResultListClicked"));
    EXPECT_TRUE(results->emptyView()->isHidden());
    const auto lastShown = results->receivedItems().back().as<MWAStory>()->storyID();

    ASSERT_TRUE(results->loadMoreFooter());
    ASSERT_TRUE(pullUpAtTheEnd(*results));
    ASSERT_TRUE(waitFor([&] { return results->receivedItems().size() > 99; }));
    EXPECT_EQ(lastRequest<SSearchReq>()->sComm.uLastID, static_cast<uint32_t>(lastShown));
    EXPECT_EQ(results->receivedItems().size(), 198u);
    std::set<int64_t> ids;
    for (const auto& item : results->receivedItems())
        ids.insert(item.as<MWAStory>()->storyID());
    EXPECT_EQ(ids.size(), 198u); // the second page, not the first again
}

TEST_F(MWSearchControllerTest, NoMatchShowsTheEmptyTextAndAFailureTheErrorView) {
    auto screen = openSearch();
    auto results = search(*screen, "nothing-matches-this");
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->emptyView()->isHidden());
    EXPECT_FALSE(results->errorView());

    // A second search after an empty one is still made.
    DiscoverServant::fail(protocol(), "search");
    TestDriver::tap(screen->searchBar()->textField());
    results = search(*screen, "story");
    EXPECT_EQ(lastRequest<SSearchReq>()->strKey, "story");
    EXPECT_TRUE(results->emptyView()->isHidden());
    EXPECT_TRUE(results->errorView());

    protocol().reset();
    TestDriver::tap(screen->searchBar()->textField());
    results = search(*screen, "故事");
    EXPECT_EQ(results->receivedItems().size(), 99u);
    EXPECT_FALSE(results->errorView());
}

TEST_F(MWSearchControllerTest, HostileTypedTextIsSearchedCleanedAndBounded) {
    auto screen = openSearch();
    auto results = search(*screen, std::string("st\x01ory") + std::string(10000, ' ') + "x");
    ASSERT_TRUE(results);
    auto sent = lastRequest<SSearchReq>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->strKey, "story");
    EXPECT_EQ(stored(MWSearchController::kHistoryKey), Words{"story"});
}

TEST_F(MWSearchControllerTest, HistoryRowSearchesWithoutReorderingAndCancelShowsTheCloud) {
    MWUserDefaults::setValue(core::Json(Words{"儿歌", "story"}), MWSearchController::kHistoryKey);
    auto screen = openSearch();
    TestDriver::tap(screen->searchBar()->textField());
    auto table = screen->historyTable();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    ASSERT_TRUE(TestDriver::selectRow(table, ui::IndexPath{0, 1}));
    auto results = screen->resultController();
    ASSERT_TRUE(results && waitForAnswer(*results));
    EXPECT_EQ(lastRequest<SSearchReq>()->strKey, "story");
    EXPECT_EQ(stored(MWSearchController::kHistoryKey), (Words{"儿歌", "story"}));
    EXPECT_FALSE(table->superview());
    EXPECT_TRUE(results->view()->superview());

    TestDriver::advance(1.0);
    ASSERT_TRUE(TestDriver::tap(screen->searchBar()->cancelButton()));
    EXPECT_FALSE(results->view()->superview());
    EXPECT_EQ(screen->searchBar()->text(), "");
    EXPECT_TRUE(TestDriver::isVisible(*screen->tagCloud()));

    // The clear row empties the history.
    TestDriver::tap(screen->searchBar()->textField());
    ASSERT_TRUE(TestDriver::selectRow(table, ui::IndexPath{0, 2}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(stored(MWSearchController::kHistoryKey).empty());
}

// The results and the history lie over the hot words: while either is there, the words and "换一批" hide
// (no control waits under them for a tap that cannot reach it); both come back when the bar's cancel
// takes the results out, and a hot word then searches.
TEST_F(MWSearchControllerTest, ResultsAndHistoryHideTheCloudUntilCancel) {
    auto covered = [] { return ui::ScreenAudit().findingsUnder({ui::AuditRule::CoveredControl}); };
    auto cloudShown = [](MWSearchController& screen) {
        const auto words = screen.tagCloud()->tagButtons();
        auto switchButton = TestDriver::findButton("换一批");
        return TestDriver::isVisible(*screen.tagCloud()) && !words.empty() &&
               TestDriver::isVisible(*words.front()) && switchButton && TestDriver::isVisible(*switchButton);
    };
    auto screen = openSearch();
    EXPECT_TRUE(cloudShown(*screen));

    auto results = search(*screen, "故事");
    ASSERT_TRUE(results && results->view()->superview());
    EXPECT_FALSE(cloudShown(*screen)) << "under the results";
    EXPECT_EQ(covered(), Words{});

    TestDriver::tap(screen->searchBar()->textField());
    ASSERT_TRUE(screen->historyTable()->superview());
    EXPECT_FALSE(cloudShown(*screen)) << "under the history";

    TestDriver::advance(1.0);
    ASSERT_TRUE(TestDriver::tap(screen->searchBar()->cancelButton()));
    EXPECT_TRUE(cloudShown(*screen));
    EXPECT_EQ(covered(), Words{});
    const auto word = screen->tagCloud()->tagButtons().front()->titleForState(ui::ControlStateNormal);
    ASSERT_TRUE(TestDriver::tap(screen->tagCloud()->tagButtons().front()));
    ASSERT_TRUE(waitForAnswer(*results));
    EXPECT_EQ(lastRequest<SSearchReq>()->strKey, word);
    EXPECT_FALSE(cloudShown(*screen));
}

// A screen pushed over the search (a story's album, the list chooser) leaves its requests running: the hot
// words asked at opening still land, and the results are there on the way back. Only a pop cancels them.
TEST_F(MWSearchControllerTest, PushedOverKeepsItsRequestsAndAPopCancelsThem) {
    show(std::make_shared<ui::ViewController>());
    auto screen = std::make_shared<MWSearchController>();
    navigation->pushViewController(screen, false);
    TestDriver::runDue();
    ASSERT_TRUE(screen->hotWordsAction()) << "asked at opening";

    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    TestDriver::runDue();
    EXPECT_TRUE(screen->hotWordsAction());
    ASSERT_TRUE(
        waitFor([] { return MWDataManager::shareInstance()->lastRequestHotWordsDate().has_value(); }));
    EXPECT_EQ(stored(MWSearchController::kHotWordsKey), DiscoverServant::hotWords());

    navigation->popViewController(false);
    TestDriver::runDue();
    auto results = search(*screen, "故事");
    ASSERT_TRUE(results);
    ASSERT_EQ(results->receivedItems().size(), 99u);
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    navigation->popViewController(false);
    TestDriver::runDue();
    EXPECT_EQ(results->receivedItems().size(), 99u) << "the same results on the way back";
    EXPECT_TRUE(results->view()->superview());

    // A new screen asks again once the words are old; popping it cancels the request. The server holds its
    // answer until after the pop (bounded), so the pop comes first however fast the answer would be.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool asked = false;
    };
    auto gate = std::make_shared<Gate>();
    protocol().handleWup("story", "getHotWords", [gate](const UniPacket&) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->asked = true;
        gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
        auto answer = std::make_shared<SGetHotWordsResp>();
        answer->vecWords = DiscoverServant::hotWords();
        return content_server::WupReply{0, "resp", answer};
    });
    struct Opener {
        std::shared_ptr<Gate> gate;
        ~Opener() {
            std::lock_guard<std::mutex> lock(gate->mutex);
            gate->open = true;
            gate->changed.notify_all();
        }
    } opener{gate};
    const auto asked = [gate] {
        std::lock_guard<std::mutex> lock(gate->mutex);
        return gate->asked;
    };
    MWDataManager::destroyInstance();
    auto second = std::make_shared<MWSearchController>();
    navigation->pushViewController(second, false);
    TestDriver::runDue();
    ASSERT_TRUE(second->hotWordsAction());
    ASSERT_TRUE(waitFor(asked)) << "the request reached the server";
    navigation->popViewController(false);
    TestDriver::runDue();
    EXPECT_FALSE(second->hotWordsAction());
    EXPECT_TRUE(waitFor([] { return net::HttpClient::shared().activeCount() == 0; }));
    EXPECT_FALSE(MWDataManager::shareInstance()->lastRequestHotWordsDate().has_value());
}

} // namespace
} // namespace discover_test
