// The command mode: arguments are checked whole and in range before anything acts; a bad line answers
// "failed: <reason>" and the next line still runs.
#include "app/driver/CommandMode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/courses/MWEducationController.h"
#include "app/courses/MWEducationNewInfoController.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/courses/MWEducationPlayInfoController.h"
#include "app/courses/MWNewEducationController.h"
#include "app/courses/MWTeacherInfoController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWCacheCleanController.h"
#include "app/library/MWCustomDetailController.h"
#include "app/library/MWCustomListChooseController.h"
#include "app/library/MWCustomListContrller.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/video/ClipDeck.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/Text.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "testing/content-server/ContentServer.h"

namespace {

TEST(CommandArgumentsTest, IndexesAreWholeDecimalNumbersBelowTheLimit) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"3", true, 3},
        {"003", true, 3},
        {"4", false, 0},
        {"7", false, 0},
        {"4294967298", false, 0},              // 2^32 + 2 must not wrap to 2
        {"99999999999999999999999", false, 0}, // past 64 bits
        {"-1", false, 0},
        {"+1", false, 0},
        {"abc", false, 0},
        {"1abc", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1e1", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto index = CommandMode::parseIndex(c.text, 4);
        ASSERT_EQ(index.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*index, c.value);
        } else {
            EXPECT_FALSE(index.error().message.empty());
        }
    }
    auto none = CommandMode::parseIndex("1", 0);
    ASSERT_FALSE(none.ok()) << "nothing is in range of an empty list";
    EXPECT_EQ(none.error().message, "1 is out of range: there is none to choose")
        << "an empty list names no range (its last index would wrap)";
}

TEST(CommandArgumentsTest, SecondsAreFiniteAndBounded) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0", true, 0},       {"1.5", true, 1.5},  {"2e1", true, 20},    {"3600", true, 3600},
        {"3600.5", false, 0}, {"1e400", false, 0}, {"-1e400", false, 0}, {"1e-400", true, 0},
        {"nan", false, 0},    {"-nan", false, 0},  {"inf", false, 0},    {"-0.5", false, 0},
        {"abc", false, 0},    {"1s", false, 0},    {"", false, 0},       {" 1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto seconds = CommandMode::parseSeconds(c.text);
        ASSERT_EQ(seconds.ok(), c.ok) << (seconds.ok() ? "" : seconds.error().message);
        if (c.ok) {
            EXPECT_NEAR(*seconds, c.value, 1e-12);
        }
    }
}

TEST(CommandArgumentsTest, JsonPayloadsAreRefusedWhenNestedTooDeepBeforeADocumentIsBuilt) {
    auto nested = [](size_t depth, bool closed) {
        std::string s(depth, '[');
        if (closed) {
            s += std::string(depth, ']');
        }
        return s;
    };
    // 100 000 levels: copying such a document recursively overflows the stack.
    auto deep = CommandMode::parseJsonPayload(nested(100000, true));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().code, 1);
    EXPECT_FALSE(CommandMode::parseJsonPayload(nested(100000, false)).ok());
    EXPECT_FALSE(CommandMode::parseJsonPayload(nested(CommandMode::kMaxJsonDepth + 1, true)).ok());
    std::string objects;
    for (size_t i = 0; i <= CommandMode::kMaxJsonDepth; ++i) {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(CommandMode::kMaxJsonDepth + 1, '}');
    EXPECT_EQ(CommandMode::parseJsonPayload(objects).error().code, 1);

    auto atLimit = CommandMode::parseJsonPayload(nested(CommandMode::kMaxJsonDepth, true));
    ASSERT_TRUE(atLimit.ok());
    EXPECT_TRUE(atLimit->is_array());
    auto push = CommandMode::parseJsonPayload(R"({"aps":{"alert":"hi"},"ids":[1,2]})");
    ASSERT_TRUE(push.ok());
    EXPECT_EQ((*push)["aps"]["alert"], "hi");
    // Brackets inside strings do not count as nesting.
    EXPECT_TRUE(CommandMode::parseJsonPayload("\"" + nested(1000, false) + "\"").ok());
    EXPECT_EQ(CommandMode::parseJsonPayload("plain text").error().code, 2);
    EXPECT_EQ(CommandMode::parseJsonPayload(std::string(CommandMode::kMaxJsonBytes + 1, ' ')).error().code,
              1);
}

class CommandModeTest : public ShellTest {};

TEST_F(CommandModeTest, BadLinesAnswerFailedWithAReasonAndTheModeGoesOn) {
    launchLater();
    auto tabs = MWHelper::tabBarController();
    ASSERT_TRUE(tabs);
    {
        // Over the splash the tab buttons cannot be reached: refused, and the tab stays.
        std::istringstream early("tab 2\n");
        std::ostringstream out;
        CommandMode().run(early, out);
        EXPECT_NE(out.str().find("failed: the splash is on screen"), std::string::npos) << out.str();
        EXPECT_EQ(tabs->selectedIndex(), 0);
    }
    advance(5); // the splash goes
    std::istringstream in("tab 2\n"
                          "tab abc\n"
                          "tab 7\n"
                          "tab 4294967298\n"
                          "wait 1e400\n"
                          "wait nan\n"
                          "wait 0\n"
                          "row 0 99999\n"
                          "event push " +
                          std::string(100000, '[') +
                          "\n"
                          "event push {\"aps\":{\"alert\":\"hello\"}}\n"
                          "event remote 1e10\n"
                          "event remote 999\n"
                          "event push {\"aps\": \n"
                          "event push plain words\n"
                          "event push notjson\n"
                          "event push [1,2]\n"
                          "dump --top\n"
                          "dump everything\n"
                          "frobnicate\n"
                          "\n"
                          "quit\n"
                          "tab 1\n");
    std::ostringstream out;
    CommandMode mode;
    EXPECT_EQ(mode.run(in, out), 0);
    std::istringstream replies(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(replies, line);) {
        if (line == "ready" || line == "ok" || line.rfind("failed: ", 0) == 0) {
            lines.push_back(line.substr(0, line.find(' ', 8)));
        }
    }
    const std::vector<std::string> expected = {"ready",
                                               "ok",
                                               "failed: tab:",
                                               "failed: tab:",
                                               "failed: tab:",
                                               "failed: wait:",
                                               "failed: wait:",
                                               "ok",
                                               "failed:",
                                               "failed: push",
                                               "ok",
                                               "failed: remote",
                                               "failed: remote",
                                               "failed: push",
                                               "failed: push",
                                               "failed: push",
                                               "failed: push",
                                               "ok",
                                               "failed: dump",
                                               "failed: unknown"};
    ASSERT_EQ(lines.size(), expected.size()) << out.str();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << i << ": " << lines[i] << "\n" << out.str();
    }
    // Only the good tab command after the splash moved the tab bar; nothing after quit ran.
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_TRUE(mode.quitRequested());
}

TEST_F(CommandModeTest, ATerminateEventEndsTheCommandModeAsTheAppEnds) {
    launchLater();
    advance(5);
    auto tabs = MWHelper::tabBarController();
    ASSERT_TRUE(tabs);
    std::istringstream in("event terminate now\nevent terminate\ntab 2\n");
    std::ostringstream out;
    CommandMode mode;
    EXPECT_EQ(mode.run(in, out), 0);
    EXPECT_TRUE(mode.quitRequested());
    EXPECT_NE(out.str().find("failed: terminate takes no argument"), std::string::npos) << out.str();
    EXPECT_EQ(tabs->selectedIndex(), 0) << "nothing after the terminate ran";
}

TEST_F(CommandModeTest, AHostileTextCannotForgeAnAnswerLine) {
    launchLater();
    advance(5); // the splash goes
    // A name from the server on screen, holding line breaks and a terminal escape.
    auto window = ui::Application::shared().keyWindow();
    ASSERT_TRUE(window);
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 100, 320, 40});
    label->setText("小白兔\nok\r\nfailed: forged\x1b[2J");
    window->addSubview(label);
    // A story name read from a damaged store: bytes that are no UTF-8.
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(200106);
    story->setName("小熊\xad\xc2");
    MWStoryPlayerAction::sharedPlayer()->setPlaylist({story}, 0, false);
    std::istringstream in("dump\nquit\n");
    std::ostringstream out;
    CommandMode().run(in, out);
    std::istringstream replies(out.str());
    std::vector<std::string> answers;
    for (std::string line; std::getline(replies, line);) {
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        if (line == "ok" || line.rfind("failed", 0) == 0) answers.push_back(line);
    }
    EXPECT_EQ(answers, std::vector<std::string>{"ok"}) << out.str();
    EXPECT_NE(out.str().find("小白兔\\nok\\r\\nfailed: forged\\x1b[2J"), std::string::npos) << out.str();
    EXPECT_TRUE(core::isValidUtf8(out.str()));
    EXPECT_NE(out.str().find("\"小熊\\xad\\xc2\""), std::string::npos) << out.str();
}

// The network the app sees is set as the system would report a change; a word it does not know is refused.
TEST_F(CommandModeTest, TheNetworkCommandReportsAChangeAsTheSystemWould) {
    launchLater();
    advance(5);
    const net::NetworkStatus saved = net::Reachability::networkStatus();
    std::istringstream in("network none\nnetwork mobile\nnetwork cable\nquit\n");
    std::ostringstream out;
    CommandMode().run(in, out);
    EXPECT_EQ(net::Reachability::networkStatus(), net::ReachableViaWWAN);
    EXPECT_NE(out.str().find("ok\nok\nfailed: network: wifi, mobile or none\n"), std::string::npos)
        << out.str();
    net::Reachability::setNetworkStatus(saved);
}

// A tap lands where a finger would: a view covered by another is refused with the cover's name, a row is
// reached by its text, and the first start's pages are passed by their own buttons.
class TextRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::vector<int> selected;
    int numberOfRowsInSection(ui::TableView&, int) override { return 5; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
        cell->textLabel()->setText("第" + std::to_string(ip.row) + "行");
        // A decoration under the label, as the settings rows have: a finger on the label lands on it and
        // the row still answers.
        auto decoration = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 44});
        cell->contentView()->insertSubview(decoration, 0);
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        selected.push_back(ip.row);
    }
};

TEST_F(CommandModeTest, TapsLandWhereAFingerWouldAndTheFirstStartIsPassedByItsButtons) {
    launch(); // a first start: the welcome pages, then the birthday page
    auto run = [](const std::string& lines) {
        std::istringstream in(lines);
        std::ostringstream out;
        CommandMode mode;
        mode.run(in, out);
        return out.str();
    };
    EXPECT_NE(run("tab 1\n").find("failed: the welcome pages are on screen"), std::string::npos);
    EXPECT_NE(run("welcome done\n").find("ok"), std::string::npos);
    EXPECT_NE(run("welcome done\n").find("failed: welcome: the welcome pages are not on screen"),
              std::string::npos);

    auto window = MWHelper::window();
    ASSERT_TRUE(window);
    int pressed = 0;
    auto button = std::make_shared<ui::Button>(ui::Rect{20, 300, 120, 40});
    button->setTitle("在下面");
    button->addHandler(ui::ControlEventTouchUpInside, [&](ui::Control&) { ++pressed; });
    window->addSubview(button);
    auto cover = std::make_shared<ui::View>(ui::Rect{0, 280, 320, 100});
    window->addSubview(cover);
    EXPECT_NE(run("tap 在下面\n").find("failed: \"在下面\" is covered by"), std::string::npos);
    EXPECT_EQ(pressed, 0) << "the cover took nothing either";
    cover->removeFromSuperview();
    EXPECT_NE(run("tap 在下面\n").find("ok"), std::string::npos);
    EXPECT_EQ(pressed, 1);
    button->removeFromSuperview();

    // A caption under a clear button laid over it (an avatar's "未登录") presses that button; under a
    // button that draws something it is covered.
    auto caption = std::make_shared<ui::Label>(ui::Rect{20, 300, 60, 15});
    caption->setText("说明文字");
    window->addSubview(caption);
    auto clear = std::make_shared<ui::Button>(ui::Rect{10, 280, 80, 60});
    clear->addHandler(ui::ControlEventTouchUpInside, [&](ui::Control&) { ++pressed; });
    window->addSubview(clear);
    EXPECT_NE(run("tap 说明文字\n").find("ok"), std::string::npos);
    EXPECT_EQ(pressed, 2);
    clear->setBackgroundColor(ui::Color::whiteColor());
    EXPECT_NE(run("tap 说明文字\n").find("is covered by Button"), std::string::npos);
    EXPECT_EQ(pressed, 2);
    clear->removeFromSuperview();
    caption->removeFromSuperview();

    auto rows = std::make_shared<TextRows>();
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, 480});
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->reloadData();
    EXPECT_NE(run("tap 第3行\n").find("ok"), std::string::npos);
    EXPECT_EQ(rows->selected, std::vector<int>{3});
    table->removeFromSuperview();
}

// A swipe answers "ok" only when it turned a page, scrolled, or changed the screen: a stroke at a pager's
// edge, or one right after another while the page still slides (the program's clock runs only in a wait),
// fails.
TEST_F(CommandModeTest, ASwipeThatMovesNothingFails) {
    launch(); // a first start: the welcome pages
    auto run = [](const std::string& line) {
        std::istringstream in(line + "\n");
        std::ostringstream out;
        CommandMode().run(in, out);
        return out.str();
    };
    std::shared_ptr<ui::ScrollView> pager;
    for (const auto& welcome : ui::TestDriver::findAll<MWNewSplash40View>())
        if (ui::TestDriver::isVisible(*welcome)) pager = welcome->scrollView();
    ASSERT_TRUE(pager);
    ASSERT_EQ(pager->contentOffset().x, 0);
    const double page = pager->bounds().width();

    EXPECT_NE(run("swipe right").find("failed: swipe: nothing moved (nothing there turns or scrolls right)"),
              std::string::npos)
        << "the first page";
    EXPECT_NE(run("swipe left").find("ok"), std::string::npos);
    EXPECT_NE(run("swipe left")
                  .find("failed: swipe: nothing moved: the page was still settling from the last swipe"),
              std::string::npos);
    advance(1.0); // the page slides on the test's clock (a wait's time in the program)
    EXPECT_EQ(pager->contentOffset().x, page) << "one page turned";
    EXPECT_NE(run("swipe left").find("ok"), std::string::npos);
    advance(1.0); // the page slides on the test's clock (a wait's time in the program)
    EXPECT_EQ(pager->contentOffset().x, 2 * page);
    EXPECT_NE(run("swipe right").find("ok"), std::string::npos);
    advance(1.0); // the page slides on the test's clock (a wait's time in the program)
    EXPECT_EQ(pager->contentOffset().x, page);
}

// The play command against the sample catalogue: the records come from the story servant, the list goes
// through the player facade, and the story plays from the content server.
class PlayCommandTest : public CommandServerTest {
protected:
    void TearDown() override {
        MWStoryPlayerAction::sharedPlayer()->stop();
        ShellTest::TearDown();
        MWStoryPlayerAction::clearPlayer();
        MWPlayerHelper::resetForTesting();
    }
};

TEST_F(PlayCommandTest, PlaysTheStoriesAsOneListAndReportsThePlayer) {
    launchLater();
    auto lines = run("play 1002 1001\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    auto player = MWStoryPlayerAction::sharedPlayer();
    ASSERT_EQ(player->playlist().size(), 2u);
    EXPECT_EQ(player->playlist()[0]->storyID(), 1002) << "the list keeps the order asked";
    EXPECT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            return player->state() == MWStoryPlayerAction::StatePlaying;
        },
        std::chrono::seconds(20)));
    auto reply = run("player\n");
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(reply[1].rfind("player: playing, story 1002 \"月亮兔\", index 0 of 2", 0), 0u) << reply[1];
}

// The sample stories' records carry the address of their lyric file when the server has one.
TEST_F(PlayCommandTest, FetchedSampleStoriesCarryTheirLyricAddress) {
    launchLater();
    auto stories = CommandMode::fetchStories({1001, 1004});
    ASSERT_TRUE(stories.ok()) << stories.error().message;
    ASSERT_EQ(stories->size(), 2u);
    EXPECT_EQ((*stories)[0]->lrcShowAddress(), server_->baseUrl() + "/lrc/1001_V1.lrc");
    EXPECT_FALSE((*stories)[1]->lrcShowAddress());
}

TEST_F(PlayCommandTest, BadIdsAndUnknownStoriesFailWithAReason) {
    launchLater();
    // Guarded hand-overs need two seconds between lists; each case here is refused before any hand-over.
    auto lines = run("play\nplay 12x\nplay 4294967296\nplay 777\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "failed: play: story ids are missing");
    EXPECT_EQ(lines[2].rfind("failed: play: not a whole number", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("failed: play: 4294967296 is out of range", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "failed: no such story");
    EXPECT_TRUE(MWStoryPlayerAction::sharedPlayer()->playlist().empty());
}

// The download command queues the stories in the download engine, which fetches them from the content
// server into the local library; the library command shows both lists.
TEST_F(PlayCommandTest, DownloadsStoriesIntoTheLocalLibrary) {
    launchLater();
    auto lines = run("download 1001 777\ndownload\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "ok") << "an unknown id among known ones is left out";
    EXPECT_EQ(lines[2], "failed: download: story ids are missing");
    EXPECT_TRUE(core::RunLoop::main()->runUntil(
        [&] {
            ui::TestDriver::advance(0.1, 0.05);
            // Local first, then out of the engine's downloading list.
            return MWLocalStoryHandler::hasStoryInLocal(1001) &&
                   MWDownLoadManager::sharedInstance()->downLoadingStorys().empty();
        },
        std::chrono::seconds(20)));
    auto reply = run("library\ndownload 1001\nlibrary\n");
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[1], "downloading: none");
    EXPECT_EQ(reply[2], "local: 1001");
    EXPECT_EQ(reply[4], "ok") << "a story already kept is left alone";
    EXPECT_EQ(reply[5], "downloading: none");
    MWDownLoadManager::destorySharedInstance();
}

// The open command pushes each library screen on the selected tab's navigation controller; a list is found
// by its name, the chooser gets the story's record from the servant.
TEST_F(PlayCommandTest, OpensEveryLibraryScreen) {
    launchLater();
    bool made = false;
    ASSERT_TRUE(
        MWMyStoriesManager::sharedInstance()->creatNewFolderToCustomList("睡前", [&] { made = true; }));
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return made; }, std::chrono::seconds(10)));
    auto top = [] {
        auto nav = MWHelper::selectedNavigationController();
        return nav ? nav->topViewController() : nullptr;
    };
    struct Case {
        std::string command;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> shows;
    };
    auto is = [](auto* tag) {
        using Screen = std::remove_pointer_t<decltype(tag)>;
        return [](const std::shared_ptr<ui::ViewController>& c) {
            return std::dynamic_pointer_cast<Screen>(c) != nullptr;
        };
    };
    const std::vector<Case> cases = {
        {"open local", is(static_cast<MWLocalStoryController*>(nullptr))},
        {"open local video",
         [](const auto& c) {
             auto s = std::dynamic_pointer_cast<MWLocalStoryController>(c);
             return s && s->localType() == 1;
         }},
        {"open history", is(static_cast<MWStoryHistoryController*>(nullptr))},
        {"open favorites",
         [](const auto& c) {
             auto s = std::dynamic_pointer_cast<MWMyFavoriteController>(c);
             return s && s->folder() != nullptr;
         }},
        {"open lists", is(static_cast<MWCustomListContrller*>(nullptr))},
        {"open list 睡前",
         [](const auto& c) {
             auto s = std::dynamic_pointer_cast<MWCustomDetailController>(c);
             return s && s->folder() && s->folder()->name() == std::optional<std::string>("睡前");
         }},
        {"open chooser 1001",
         [](const auto& c) {
             auto s = std::dynamic_pointer_cast<MWCustomListChooseController>(c);
             return s && s->story() && s->story()->storyID() == 1001;
         }},
        {"open downloading", is(static_cast<MWDownloadingController*>(nullptr))},
        {"open cleancache", is(static_cast<MWCacheCleanController*>(nullptr))},
    };
    for (const auto& c : cases) {
        auto lines = run(c.command + "\n");
        ASSERT_EQ(lines.size(), 2u) << c.command;
        EXPECT_EQ(lines[1], "ok") << c.command;
        EXPECT_TRUE(c.shows(top())) << c.command;
    }
    auto before = top();
    auto lines = run("open\nopen attic\nopen list 没有\nopen local sideways\nopen chooser 777\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "failed: open: unknown screen \"\" (help lists them)");
    EXPECT_EQ(lines[2], "failed: open: unknown screen \"attic\" (help lists them)");
    EXPECT_EQ(lines[3], "failed: open list: no list is named \"没有\"");
    EXPECT_EQ(lines[4], "failed: open local: audio or video");
    EXPECT_EQ(lines[5], "failed: open chooser: no such story");
    EXPECT_EQ(top(), before) << "a refused open pushes nothing";

    // A screen that would show under an alert or a presented screen is not opened: a person could not
    // have reached it, and the command says what is on top.
    auto alert =
        std::make_shared<ui::AlertView>("提示", "还在这里", std::weak_ptr<ui::AlertViewDelegate>{}, "好");
    alert->show();
    lines = run("open downloading\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "failed: open downloading: the screen would show under the alert \"提示\" (close it first)");
    EXPECT_EQ(top(), before);
    alert->dismissWithClickedButtonIndex(0, false);
    auto modal = std::make_shared<ui::ViewController>();
    auto root = MWHelper::window()->rootViewController();
    root->presentViewController(modal, false);
    lines = run("open local\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "failed: open local: the screen would show under the screen " +
                            ui::classNameOf(typeid(ui::ViewController)) +
                            " presented over the tabs (close it first)");
    EXPECT_EQ(top(), before);
    root->dismissViewController(false);
    lines = run("open local\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_TRUE(std::dynamic_pointer_cast<MWLocalStoryController>(top()));
}

// The course screens: the list of the sample home entry loads its courses, after which a course's pages can
// be opened by id; an id no list holds fails with a reason.
TEST_F(PlayCommandTest, OpensTheCourseScreensOnceTheListHasLoadedThem) {
    launchLater();
    auto top = [] {
        auto nav = MWHelper::selectedNavigationController();
        return nav ? nav->topViewController() : nullptr;
    };
    auto early = run("open course 7014\n");
    ASSERT_EQ(early.size(), 2u);
    EXPECT_EQ(early[1].rfind("failed: open course: no course 7014", 0), 0u) << early[1];

    auto lines = run("open courses 301\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ok");
    EXPECT_TRUE(std::dynamic_pointer_cast<MWNewEducationController>(top()));
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] {
            ui::TestDriver::advance(0.1, 0.05);
            return CommandMode::isCourseLoaded(7014) && CommandMode::isCourseLoaded(7110);
        },
        std::chrono::seconds(20)));

    struct Case {
        std::string command;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> shows;
    };
    const std::vector<Case> cases = {
        {"open course 7014",
         [](const auto& c) { return std::dynamic_pointer_cast<MWEducationPlayController>(c) != nullptr; }},
        {"open course 7110",
         [](const auto& c) { return std::dynamic_pointer_cast<MWEducationNewInfoController>(c) != nullptr; }},
        {"open specialist 7014",
         [](const auto& c) { return std::dynamic_pointer_cast<MWNewDetailController>(c) != nullptr; }},
        {"open coursedetail 7014",
         [](const auto& c) {
             return std::dynamic_pointer_cast<MWEducationPlayInfoController>(c) != nullptr;
         }},
        {"open teacher",
         [](const auto& c) { return std::dynamic_pointer_cast<MWTeacherInfoController>(c) != nullptr; }},
    };
    for (const auto& c : cases) {
        auto reply = run(c.command + "\n");
        ASSERT_EQ(reply.size(), 2u) << c.command;
        EXPECT_EQ(reply[1], "ok") << c.command;
        EXPECT_TRUE(c.shows(top())) << c.command;
    }
    auto bad = run("open course 9999\nopen courses x\n");
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[1].rfind("failed: open course: no course 9999", 0), 0u) << bad[1];
    EXPECT_EQ(bad[2].rfind("failed: open courses: not a whole number", 0), 0u) << bad[2];
    ClipDeck::destroyForTesting();
}

} // namespace
