// Lyrics end to end against the local content server: fetching each encoding, the cache (2xx only, keyed
// by story), the panel's loading, lyrics and retry states (a retry fetches again), the list's time → line
// walk with the drag hold on the manual clock, and which touches the list keeps.
#include "app/player/lrc/MWLrcView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWResourcePathCode.h"
#include "app/player/lrc/MWLRCCache.h"
#include "app/player/lrc/MWLRCManager.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/LyricFiles.h"

namespace mwlrcview_test {

using content_server::LyricFiles;
using ui::TestDriver;

// Records each answer instead of only the last, so a test can tell no answer, one answer and
// repeated answers apart. answers() adds both kinds, which lets a wait end on success or failure
// alike.
struct RecordingLrcDelegate : MWLRCGetDelegate {
    void getSuccess(const std::vector<MWOneLineLrcInfo>& lines) override { successes.push_back(lines); }
    void getFailed() override { ++failures; }
    size_t answers() const { return successes.size() + static_cast<size_t>(failures); }
    std::vector<std::vector<MWOneLineLrcInfo>> successes;
    int failures = 0;
};

// Reduces lines to their tag or time and their text. isShow and height are left out because the
// view sets them, so they say nothing about how the lyrics were read.
std::vector<std::pair<std::string, std::string>> records(const std::vector<MWOneLineLrcInfo>& lines) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& l : lines)
        out.emplace_back(l.timeORinfo, l.content);
    return out;
}

class LyricsTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        ui::Application::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        // Faults are kept by the server and not by the fixture, so they are cleared on both sides
        // of a test; one that was set but not used up would otherwise hit a later request.
        server().clearFileFaults();
    }
    void TearDown() override {
        server().clearFileFaults();
        // Queued callbacks run while the window and the application state still exist. Only then
        // are those torn down, and clear() drops whatever is still waiting in the loop.
        core::RunLoop::main()->runUntilIdle();
        window.reset();
        ui::Application::reset();
        core::RunLoop::main()->clear();
        ServerCallTest::TearDown();
    }

    static std::string address(int64_t id) { return server().baseUrl() + "/" + LyricFiles::lyricPath(id); }
    // Reads the served file straight from the data folder, without a request, so it does not raise
    // fetches(). The file must exist, as the result is dereferenced unchecked.
    static std::string serverBytes(int64_t id) {
        return *core::files::readAll((server().dataDir() / LyricFiles::lyricPath(id)).string());
    }
    // Counts the requests the server saw for this story's lyrics. A count that stays the same
    // across a load is how the tests show that the cache answered.
    static size_t fetches(int64_t id) {
        return server().filesRequested("/" + LyricFiles::lyricPath(id)).size();
    }

    // With withAddress false the story carries only its id and name, which leaves a local lyric
    // file as its one possible source.
    static std::shared_ptr<MWAStory> story(int64_t id, bool withAddress = true) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(id);
        s->setName("story " + std::to_string(id));
        if (withAddress) {
            // As the catalogue gives it: the server's host, the scrambled lyric folder and the version.
            s->setDomain("127.0.0.1:" + std::to_string(server().port()));
            s->setLrcaddress(MWResourcePathScramble(LyricFiles::kFolder));
            s->setLrcVer(LyricFiles::kVersion);
        }
        return s;
    }

    // Loads through a new manager and waits for its one answer.
    std::shared_ptr<RecordingLrcDelegate> load(const std::shared_ptr<MWAStory>& s, const std::string& path) {
        auto delegate = std::make_shared<RecordingLrcDelegate>();
        auto manager = std::make_shared<MWLRCManager>();
        manager->setStory(s);
        manager->setDelegate(delegate);
        manager->getLRCArrByPath(path);
        // The manager is a local that must live through this wait, since a dropped one reports
        // nothing. An answer given inside getLRCArrByPath satisfies the condition at once; the 10
        // seconds are only the limit for a failing run.
        EXPECT_TRUE(core::RunLoop::main()->runUntil([&] { return delegate->answers() > 0; },
                                                    std::chrono::milliseconds(10000)));
        return delegate;
    }

    static bool waitFor(const std::function<bool()>& pred) {
        return core::RunLoop::main()->runUntil(pred, std::chrono::milliseconds(10000));
    }

    std::shared_ptr<ui::Window> window;
};

TEST_F(LyricsTest, EachEncodingIsFetchedShownAndCachedAsReceived) {
    const struct {
        int64_t id;
        std::string text;
    } cases[] = {{LyricFiles::kUtf8Story, LyricFiles::utf8Text()},
                 {LyricFiles::kGb18030Story, LyricFiles::gb18030Text()}};
    for (const auto& c : cases) {
        auto s = story(c.id);
        auto fetched = load(s, address(c.id));
        ASSERT_EQ(fetched->successes.size(), 1u) << c.id;
        EXPECT_EQ(records(fetched->successes[0]), records(MWLRCManager::getLRCSuccess(c.text))) << c.id;
        // Compares raw bytes, not decoded text: for the GB 18030 story, a cache that stored
        // converted text would still show the right lines but fail here.
        EXPECT_EQ(core::files::readAll(MWLRCCache::cachePath(*s)), serverBytes(c.id))
            << "the bytes as received";
        EXPECT_EQ(fetches(c.id), 1u);

        // The cache answers at once for the same story, whatever the address now is.
        auto cached = std::make_shared<RecordingLrcDelegate>();
        auto manager = std::make_shared<MWLRCManager>();
        manager->setStory(s);
        manager->setDelegate(cached);
        manager->getLRCArrByPath(address(c.id) + "?moved=1");
        ASSERT_EQ(cached->successes.size(), 1u) << "answered synchronously from the cache";
        EXPECT_EQ(records(cached->successes[0]), records(fetched->successes[0]));
        // Still one request after the second load, so neither the new manager nor the changed
        // address led to a fetch.
        EXPECT_EQ(fetches(c.id), 1u);
    }
    // A downloaded lyric file in GB 18030 reads as well; a missing one fails at once.
    auto local =
        load(story(7), (server().dataDir() / LyricFiles::lyricPath(LyricFiles::kGb18030Story)).string());
    ASSERT_EQ(local->successes.size(), 1u);
    EXPECT_EQ(records(local->successes[0]), records(MWLRCManager::getLRCSuccess(LyricFiles::gb18030Text())));
    EXPECT_EQ(load(story(7), "/no/such/file.lrc")->failures, 1);
}

TEST_F(LyricsTest, BrokenLinesGiveWhatReads) {
    auto fetched = load(story(LyricFiles::kBrokenStory), address(LyricFiles::kBrokenStory));
    ASSERT_EQ(fetched->successes.size(), 1u);
    // A line without a tag joins the text of the timed line before it, with the line break kept as
    // \r\n. Start times are compared as decimal texts without trailing zeros, so two seconds is
    // "2".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ti", "Broken Lines"},
        {"0.5", "Line one\r\na line without any tag"},
        {"1.5", "Line two"},
        {"2", "Line three"}};
    EXPECT_EQ(records(fetched->successes[0]), expected);
}

// The failing load has to come first: once a good reply is cached, the cache would answer and the
// error page would never be requested.
TEST_F(LyricsTest, OnlyASuccessfulReplyIsLyricsOrCached) {
    const int64_t id = LyricFiles::kUtf8Story;
    auto s = story(id);
    content_server::FileFault fault;
    fault.mode = content_server::FileFault::Mode::ErrorPage;
    fault.status = 500;
    server().setFileFault("/" + LyricFiles::lyricPath(id), fault);
    EXPECT_EQ(load(s, address(id))->failures, 1) << "an error page is not lyrics";
    EXPECT_FALSE(core::files::exists(MWLRCCache::cachePath(*s))) << "nor is it cached";

    // Nothing clears the fault before this load, yet it succeeds: a fault set this way is used up
    // by one request.
    auto again = load(s, address(id));
    ASSERT_EQ(again->successes.size(), 1u) << "the next load fetches again";
    EXPECT_TRUE(core::files::exists(MWLRCCache::cachePath(*s)));

    auto none = story(LyricFiles::kNoLyricsStory);
    EXPECT_EQ(load(none, address(LyricFiles::kNoLyricsStory))->failures, 1) << "404";
    EXPECT_FALSE(core::files::exists(MWLRCCache::cachePath(*none)));
}

// Drops the manager in the middle of a transfer. The test holds the delegate itself, so a late
// answer would still have somewhere to arrive and would be counted.
TEST_F(LyricsTest, ADroppedManagerReportsNothing) {
    const int64_t id = LyricFiles::kUtf8Story;
    content_server::FileFault fault;
    fault.mode = content_server::FileFault::Mode::Stall;
    fault.bytes = 4;
    server().setFileFault("/" + LyricFiles::lyricPath(id), fault);
    auto delegate = std::make_shared<RecordingLrcDelegate>();
    auto manager = std::make_shared<MWLRCManager>();
    manager->setStory(story(id));
    manager->setDelegate(delegate);
    manager->getLRCArrByPath(address(id));
    // Waits until the server has the request; dropping the manager earlier could test a fetch that
    // never started.
    ASSERT_TRUE(waitFor([&] { return fetches(id) == 1; }));
    manager.reset();
    server().releaseStalls();
    // The condition is never true, so the loop runs for the full 200 ms and gives the released
    // reply time to come through.
    core::RunLoop::main()->runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(delegate->answers(), 0u);
}

// Walks one panel through its states in order: loading text, failed fetch, tap on retry, lyrics,
// then a local file without lines. Each step starts from the state the last one left.
TEST_F(LyricsTest, PanelShowsLoadingLyricsOrRetryAndARetryFetchesAgain) {
    const int64_t id = LyricFiles::kUtf8Story;
    auto panel = MWLrcView::create(ui::Rect(0, 0, 320, 300));
    window->addSubview(panel);
    const auto on = [&panel](const ui::ViewPtr& part) { return part->superview().get() == panel.get(); };
    EXPECT_TRUE(on(panel->loadingLabel()));
    EXPECT_EQ(panel->loadingLabel()->text(), "加载中");

    // No lyric file and no address: no load, the loading text stays.
    panel->setData(story(id, false));
    EXPECT_TRUE(on(panel->loadingLabel()));
    EXPECT_EQ(fetches(id), 0u);

    content_server::FileFault fault;
    fault.mode = content_server::FileFault::Mode::ErrorPage;
    server().setFileFault("/" + LyricFiles::lyricPath(id), fault);
    auto s = story(id);
    ASSERT_EQ(s->lrcShowAddress(), address(id));
    // This story has the same id as the one before but is a different object, so setData takes it
    // as new and loads.
    panel->setData(s);
    ASSERT_TRUE(waitFor([&] { return on(panel->retryButton()); }));
    EXPECT_FALSE(on(panel->loadingLabel()));
    EXPECT_TRUE(panel->retryButton()->titleForState(ui::ControlStateNormal).empty());

    panel->setData(s);
    EXPECT_TRUE(on(panel->retryButton())) << "the same story again starts nothing";
    // The bare target answers to its word (the command mode's `tap` finds it so).
    ASSERT_TRUE(TestDriver::tapText("重新加载歌词"));
    EXPECT_TRUE(on(panel->loadingLabel()));
    ASSERT_TRUE(waitFor([&] { return on(panel->showView()); })) << "the retry fetched the lyrics again";
    // Two requests in all: the one that got the error page and the one from the retry. Setting the
    // same story in between added none.
    EXPECT_EQ(fetches(id), 2u);
    EXPECT_FALSE(on(panel->retryButton()));
    EXPECT_TRUE(panel->showView()->isGetSuccess());
    EXPECT_FALSE(panel->showView()->lrcGuideLabelView()) << "the panel shows no swipe guide";

    // A lyric file that gives no lines is a failure.
    auto empty = story(8, false);
    std::filesystem::create_directories(std::filesystem::path(empty->localLrcFilePath()).parent_path());
    std::ofstream(empty->localLrcFilePath()) << "words without any time tag";
    panel->setData(empty);
    // Checked without waiting, because a local file is read and answered before setData returns.
    EXPECT_TRUE(on(panel->retryButton()));
}

// Adds a list loaded from a local file, so these tests need no server reply and can step the
// manual clock from a known state.
class LyricListTest : public LyricsTest {
protected:
    // A list of `text` at 320 x 300 in the window, loaded from a file.
    std::shared_ptr<MWLRCShowView> list(const std::string& text) {
        const std::string path = homeDir_.str() + "/list.lrc";
        std::ofstream(path) << text;
        auto view = MWLRCShowView::create(ui::Rect(0, 0, 320, 300));
        window->addSubview(view);
        view->setLRCPath(path);
        // No wait is needed: for a local path the answer arrives inside setLRCPath.
        EXPECT_TRUE(view->isGetSuccess());
        return view;
    }
    // A row with no cell or no line label gives the clear colour. That differs from the list's
    // default white highlight, so a missing row fails the comparison instead of crashing the test.
    static ui::Color colourOf(const std::shared_ptr<MWLRCShowView>& view, int row) {
        auto cell = view->lrcScrollView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
        if (!cell) return ui::Color::clear();
        auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(12345));
        return label ? label->textColor() : ui::Color::clear();
    }
};

TEST_F(LyricListTest, TheHighlightFollowsThePlayTime) {
    // In the first text the title is row 0 and a, b and c are rows 1 to 3. A line is current from
    // its exact start, so 2.9 stays on row 1 and 3.0 moves to row 2; 100 stays on the last row and
    // 0.2 goes back to the title. In the second text row 0 is already a timed line, and going back
    // to 0.5 lands on it although it starts at 1.0.
    const struct {
        const char* text;
        std::vector<std::pair<float, int>> steps; // time → highlighted line
    } cases[] = {
        {"[ti:T]\n[00:01.00]a\n[00:03.00]b\n[00:05.00]c",
         {{0.5f, 0}, {1.0f, 1}, {2.9f, 1}, {3.0f, 2}, {100.0f, 3}, {0.2f, 0}}},
        {"[00:01.00]a\n[00:03.00]b", {{3.0f, 1}, {0.5f, 0}, {2.0f, 0}}},
    };
    for (const auto& c : cases) {
        auto view = list(c.text);
        for (const auto& [time, line] : c.steps) {
            view->setTimeWithOutAni(time);
            EXPECT_EQ(view->currentIndex(), line) << c.text << " at " << time;
            int shown = 0;
            for (const auto& l : view->paraserArr())
                shown += l.isShow ? 1 : 0;
            // Exactly one line is marked, which shows that moving the highlight also unmarks the
            // old line, backwards as well as forwards.
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(colourOf(view, line), view->hightlightColor());
        }
        view->removeFromSuperview();
    }
    // A fresh list without a title highlights nothing before its first line has started.
    auto fresh = list("[00:01.00]a\n[00:03.00]b");
    fresh->setTimeWithOutAni(0.5f);
    EXPECT_EQ(fresh->currentIndex(), -1);
    fresh->removeFromSuperview();

    auto view = list("[ti:T]\n[00:01.00]a\n[00:03.00]b");
    EXPECT_EQ(view->headerCount(), 1);
    EXPECT_EQ(view->titleIndex(), 0);
    view->updateTime(3.0f);
    // updateTime scrolls with animation, so the manual clock is moved on before the offset is
    // read.
    TestDriver::advance(0.5);
    // The current row sits in the middle of the list.
    const ui::Rect row = view->lrcScrollView()->rectForRowAtIndexPath(ui::IndexPath{0, 2});
    // 150 is half the list's height of 300, so this is the content position at the middle of the
    // visible part.
    const double middle = view->lrcScrollView()->contentOffset().y + 150;
    EXPECT_NEAR(row.origin.y + row.size.height / 2, middle, 1.0);
}

TEST_F(LyricListTest, AUserScrollHoldsTheListForASecond) {
    std::string text;
    // Row 0 starts at 11 s and row 29 at 40 s, one second apart. So 12 s is row 1 and 20 s is row
    // 9, the indexes expected below.
    for (int i = 1; i <= 30; ++i)
        text += "[00:" + std::to_string(10 + i) + ".00]line " + std::to_string(i) + "\n";
    auto view = list(text);
    view->setTimeWithOutAni(12.0f);
    ASSERT_EQ(view->currentIndex(), 1);

    ASSERT_TRUE(TestDriver::drag(view->lrcScrollView(), 0, -60));
    EXPECT_TRUE(view->isDrag());
    const double scrolled = view->lrcScrollView()->contentOffset().y;
    view->setTimeWithOutAni(20.0f);
    EXPECT_EQ(view->currentIndex(), 1) << "time updates stop while the user scrolls";
    // Stops just short of the 1.0 s hold; the 0.5 s further down brings the total to 1.4 s and
    // passes it.
    TestDriver::advance(0.9);
    view->setTimeWithOutAni(20.0f);
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(view->lrcScrollView()->contentOffset().y, scrolled);

    TestDriver::advance(0.5);
    EXPECT_FALSE(view->isDrag());
    view->setTimeWithOutAni(20.0f);
    // Two updates with the same time are needed after the hold: this first one only scrolls back
    // to row 1, and the next one moves the highlight to row 9.
    EXPECT_EQ(view->currentIndex(), 1) << "the first update brings the list back to the held line";
    EXPECT_NE(view->lrcScrollView()->contentOffset().y, scrolled);
    view->setTimeWithOutAni(20.0f);
    EXPECT_EQ(view->currentIndex(), 9) << "then the time is tracked again";
}

TEST_F(LyricListTest, VerticalDragsStayWithTheListOthersReachTheScreenBehind) {
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "[00:" + std::to_string(10 + i) + ".00]line " + std::to_string(i) + "\n";
    // The screen carries the pan recognizer and becomes the list's parent, so a drag the table
    // does not claim can reach it. Only finished pans are counted.
    auto screen = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    window->addSubview(screen);
    int pans = 0;
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->addHandler(
        [&pans](ui::GestureRecognizer& g) { pans += g.state() == ui::GestureState::Ended ? 1 : 0; });
    screen->addGestureRecognizer(pan);
    auto view = list(text);
    screen->addSubview(view);

    const double before = view->lrcScrollView()->contentOffset().y;
    // No sideways part at all, the case claimsDrag accepts before it would divide by dx.
    ASSERT_TRUE(TestDriver::pan(view, ui::Point{0, -80}));
    EXPECT_NE(view->lrcScrollView()->contentOffset().y, before) << "a vertical drag scrolls the list";
    EXPECT_EQ(pans, 0) << "and stays with it";

    // Lets the drag hold and any remaining scrolling end, so that a changed offset below could
    // only come from the second drag.
    TestDriver::advance(2.0);
    const double after = view->lrcScrollView()->contentOffset().y;
    // Here dy / dx is 10 / 120, about 0.08 and well under 1, so the table does not claim the drag.
    ASSERT_TRUE(TestDriver::pan(view, ui::Point{-120, 10}));
    EXPECT_EQ(pans, 1) << "a sideways drag reaches the screen behind";
    EXPECT_EQ(view->lrcScrollView()->contentOffset().y, after);
}

} // namespace mwlrcview_test
