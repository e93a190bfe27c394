// The older list screens: action states, error texts, one selection per appearance, and the gift-eggs
// offer under the older tab bar.
#include <gtest/gtest.h>

#include "app/community/MWWebViewController.h"
#include "app/foundation/MWAStory.h"
#include "app/kit/base/MWBaseCell.h"
#include "app/kit/common/MWNavButton.h"
#include "app/library/MWTableViewController.h"
#include "app/player/MWPlayerManager.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/tabbar/MWCustomTabBarController.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Answers at once with what the test set: an error, an answer of any kind, or a list.
class ScriptedAction : public MWBaseAction {
public:
    // An error wins over a set answer, and an answer wins over the list. The report is made inside
    // the call, so a load is over by the time the screen has appeared and the tests need not wait
    // for it.
    void start() override {
        ++starts;
        if (error)
            reportError(*error);
        else if (answer)
            reportData(answer);
        else
            reportData(MWActionData(list));
    }
    // Left empty it counts as not set, and the script answers with the list.
    MWActionData answer;
    // There from the start, so that rows can be put in before the screen asks. Left without rows,
    // it is the empty answer.
    std::shared_ptr<MWListInfo> list = std::make_shared<MWListInfo>();
    std::optional<core::Error> error;
    int starts = 0;
};

class OldList : public MWListViewController {
public:
    // Hands out the same script on every call, so its start count adds up over all the loads of a
    // screen. The delegate is passed as a weak reference: the screen owns the script, and a strong
    // one back would keep both alive for good.
    std::shared_ptr<MWBaseAction> action() override {
        script->setActionDelegate(
            std::weak_ptr<MWBaseActionDelegate>(std::static_pointer_cast<OldList>(shared_from_this())));
        setAction(script);
        return script;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 57; }
    void requestNullData() override { ++nullAnswers; }
    // The rows are stored as untyped cache values. The cast relies on the tests putting nothing
    // but stories into them.
    void didSelectedAtObject(const MWCacheValue& object) override {
        selected.push_back(object.as<MWAStory>()->storyID());
    }

    std::shared_ptr<ScriptedAction> script = std::make_shared<ScriptedAction>();
    int nullAnswers = 0;
    std::vector<int64_t> selected;
};

class OldListTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        installPlayPageHooks(); // the special play pages the playing button opens
        // Each call makes a new screen with a new script and a new navigation controller; the
        // error test depends on this when it calls SetUp again for each of its cases.
        screen = std::make_shared<OldList>();
        nav = ui::NavigationController::create(screen);
    }
    void show() {
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void stories(int n) {
        // The script's own list is edited in place, so calling this again replaces the rows of the
        // next answer. The ids run from 1 to n.
        screen->script->list->editableResult().clear();
        for (int i = 1; i <= n; ++i) {
            auto s = std::make_shared<MWAStory>();
            s->setStoryID(i);
            screen->script->list->editableResult().push_back(MWCacheValue(s));
        }
        screen->script->list->setCountInNet(n);
    }
    // Covering the screen and uncovering it makes it disappear and appear again without loading a
    // new one. The appearance is the moment when the screen decides whether to ask for data, so
    // most of the tests turn on this step.
    void leaveAndReturn() {
        nav->pushViewController(std::make_shared<MWBaseViewController>(), false);
        nav->popViewController(false);
    }
    // Gives the same empty string whether there is no error view or one without text, so an
    // expected "" means that the user sees no message.
    std::string errorText() {
        auto v = std::dynamic_pointer_cast<MWEmptyView>(
            screen->view()->viewWithTag(MWListViewController::kErrorTag));
        return v ? v->emptyTextlabel()->text() : "";
    }
    // Declared before appHome, which is built from its path. Members are destroyed in reverse
    // order, so the home folder is given up before the directory goes.
    testing_support::TempDir homeDir;
    core::AppHomeScope appHome{homeDir.str()};
    std::shared_ptr<OldList> screen;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(OldListTest, LoadedListIsNotAskedAgainAndOneSelectionCountsPerAppearance) {
    stories(3);
    show();
    EXPECT_EQ(screen->actionState(), MWListViewController::StateLoaded);
    EXPECT_EQ(screen->loadingView(), nullptr) << "the answer hides the loading view";
    EXPECT_EQ(screen->ropeView()->superview(), screen->view());
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), {0, 0}));
    // The row can be selected, but the hook is not called a second time: one choice is taken until
    // the screen has been left and shown again. This keeps a quick double tap from opening two
    // pages.
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), {0, 1}));
    EXPECT_EQ(screen->selected, std::vector<int64_t>{1});
    leaveAndReturn();
    EXPECT_EQ(screen->script->starts, 1);
    ASSERT_TRUE(ui::TestDriver::selectRow(screen->tableView(), {0, 2}));
    EXPECT_EQ(screen->selected, (std::vector<int64_t>{1, 3}));
}

// A dictionary answer gives its "ArrayList" as the rows and is kept whole, so that a subclass can read the
// answer's other members; an answer of another kind leaves no dictionary behind.
TEST_F(OldListTest, ADictionaryAnswerIsKeptWholeBesideItsRows) {
    auto rows = std::make_shared<MWCacheArray>();
    for (int i = 1; i <= 2; ++i) {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(i);
        rows->push_back(MWCacheValue(s));
    }
    auto header = std::make_shared<std::string>("header of the answer");
    auto answer = std::make_shared<MWCacheDictionary>(
        MWCacheDictionary{{"ArrayList", MWCacheValue(rows)}, {"header", MWCacheValue(header)}});
    screen->script->answer = MWActionData(answer);
    show();
    EXPECT_EQ(screen->itemArray().size(), 2u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    ASSERT_EQ(screen->itemDictionary().size(), 2u);
    // Compares the two pointers, so it is the very object from the answer that is kept, not an
    // equal copy.
    EXPECT_EQ(screen->itemDictionary().at("header").as<std::string>(), header);

    // The next answer is a list: the rows are its stories and no dictionary is kept.
    stories(3);
    screen->script->answer = MWActionData();
    // A loaded list does not ask again when it appears, so the state is put back to idle to get a
    // second request.
    screen->setActionState(MWListViewController::StateIdle);
    // The old rows are taken out and the table told so, which keeps the two in step and makes sure
    // that the three rows below come from the new answer.
    screen->setItemArray({});
    screen->tableView()->reloadData();
    leaveAndReturn();
    EXPECT_EQ(screen->script->starts, 2);
    EXPECT_EQ(screen->itemArray().size(), 3u);
    EXPECT_TRUE(screen->itemDictionary().empty());
}

TEST_F(OldListTest, EmptyAnswerCallsTheHookAndIsNotAskedAgain) {
    // Nothing was set on the script, so it answers with a list without rows.
    show();
    EXPECT_EQ(screen->nullAnswers, 1);
    // An empty answer counts as loaded. Treated otherwise, it would be asked for again on every
    // return to the screen.
    EXPECT_EQ(screen->actionState(), MWListViewController::StateLoaded);
    leaveAndReturn();
    EXPECT_EQ(screen->script->starts, 1);
}

TEST_F(OldListTest, ErrorTextsFollowTheCodeAndTheRowsShown) {
    struct Case {
        int64_t code;
        int rows;
        std::string text;
    };
    // Without rows, codes -4 and -3 put up their own texts. With two rows on the screen, -4 shows
    // nothing, as the user still has the list, but -7 shows its text all the same and takes the
    // table's header away.
    for (const Case& c : {Case{-4, 0, "当前无网络\n请点击屏幕刷新\n  或者去听听本地故事吧！"},
                          Case{-3, 0, "网络信息读取失败\n请点击屏幕重试\n  或者去听听本地故事吧！"},
                          Case{-7, 2, "抱歉\n没有相关信息\n\n"}, Case{-4, 2, ""}}) {
        SetUp();
        stories(c.rows);
        // The first load runs without an error and brings in the rows, so the failure below meets
        // a screen that already shows them.
        show();
        screen->script->error = core::Error{"com.garrow.service", c.code, ""};
        // Retrying asks again even though the state is already loaded, which an appearance would
        // not do.
        screen->retryAction(nullptr);
        EXPECT_EQ(screen->actionState(), MWListViewController::StateFailed);
        EXPECT_EQ(errorText(), c.text) << c.code << " " << c.rows;
        EXPECT_EQ(screen->loadingView(), nullptr);
        if (c.code == -7) {
            EXPECT_EQ(screen->tableView()->tableHeaderView(), nullptr);
        }
    }
}

// Pictures load only while the screen is shown: leaving stops the rows' and the header's pictures, coming
// back asks for them again. (Their address is a closed port: a request stays in flight until the loop runs.)
TEST_F(OldListTest, PicturesLoadOnlyWhileTheScreenIsShown) {
    class PictureList : public OldList {
    public:
        std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                                          const std::string& id) override {
            auto cell = std::make_shared<MWBaseCell>(ui::TableViewCellStyle::Default, id);
            auto picture = std::make_shared<MWNetImageView>(ui::Rect(10, 5, 47, 47));
            // This tag is what marks the view as the cell's picture; the test gets it back through
            // baseNetImageView().
            picture->setTag(MWBaseCell::kPictureTag);
            picture->setUrlPath("http://127.0.0.1:1/row.png");
            cell->contentView()->addSubview(picture);
            return cell;
        }
    };
    auto list = std::make_shared<PictureList>();
    // The screen from SetUp is replaced, so the navigation controller has to be made anew around
    // this one before anything is shown.
    screen = list;
    nav = ui::NavigationController::create(screen);
    stories(2);
    show();
    // Added after show(), because the table's header view it goes into is there once the view has
    // loaded.
    auto header = std::make_shared<MWNetImageView>(ui::Rect(0, 0, 320, 61));
    header->setTag(MWTableViewController::kHeaderPictureTag);
    header->setUrlPath("http://127.0.0.1:1/header.png");
    screen->tableView()->tableHeaderView()->addSubview(header);
    // Collected afresh on each call, since the table may have other cell objects once it has been
    // away. The header's picture comes first, then one for each visible row: three with two rows.
    auto pictures = [&] {
        std::vector<std::shared_ptr<MWNetImageView>> out{header};
        for (auto& cell : screen->tableView()->visibleCells())
            out.push_back(std::dynamic_pointer_cast<MWBaseCell>(cell)->baseNetImageView());
        return out;
    };
    ASSERT_EQ(pictures().size(), 3u);
    // Starts the requests by hand, so that the check after leaving shows loads being stopped and
    // not merely missing.
    for (auto& picture : pictures())
        picture->reload();

    nav->pushViewController(std::make_shared<MWBaseViewController>(), false);
    for (auto& picture : pictures())
        EXPECT_FALSE(picture->isLoading()) << "a hidden screen loads no pictures";
    nav->popViewController(false);
    for (auto& picture : pictures())
        EXPECT_TRUE(picture->isLoading()) << "the shown screen asks for its pictures again";
}

// Picture loads wait while the list moves: from the start of a drag to its end (or the end of the fling
// after it), and while a tap on the status bar scrolls the list to its top.
TEST_F(OldListTest, PictureLoadsWaitWhileTheListMoves) {
    class MovingList : public OldList {
    public:
        void scrollViewDidScroll(ui::ScrollView& scrollView) override {
            // The base class acts first and the sample is taken after it, so each entry tells what
            // the screen itself has made of the queue by that step.
            OldList::scrollViewDidScroll(scrollView);
            suspendedWhileScrolling.push_back(net::ImageRequestQueue::shared()->isSuspended());
        }
        std::vector<bool> suspendedWhileScrolling;
    };
    auto list = std::make_shared<MovingList>();
    screen = list;
    nav = ui::NavigationController::create(screen);
    stories(20);
    show();
    auto queue = net::ImageRequestQueue::shared();
    // The queue is shared by the process, so it is put into a known state before the drag.
    queue->setSuspended(false);
    auto& table = *screen->tableView();
    table.layoutIfNeeded();

    table.beginDragging();
    EXPECT_TRUE(queue->isSuspended());
    // Twenty rows of 57 points make 1140 points of content, enough for a drag of 300 to end inside
    // it.
    table.dragBy(0, -300);
    table.endDragging(); // inside the content: no fling
    EXPECT_FALSE(queue->isSuspended());

    // The list has to be away from its top, or the scroll below would have nothing to do.
    ASSERT_GT(table.contentOffset().y, 0);
    // Drops the samples taken during the drag, so that the single entry expected below belongs to
    // the move to the top.
    list->suspendedWhileScrolling.clear();
    table.scrollToTop();
    EXPECT_EQ(table.contentOffset().y, 0);
    EXPECT_EQ(list->suspendedWhileScrolling, std::vector<bool>{true}) << "no loads while it moves to the top";
    EXPECT_FALSE(queue->isSuspended()) << "loads go on once it is there";
}

TEST_F(OldListTest, SubclassFilledListNeverAsks) {
    // Set before the view appears, since the appearance is what would start a request.
    screen->setActionState(MWListViewController::StateOwnList);
    show();
    EXPECT_EQ(screen->script->starts, 0);
}

// The offer asks the root through the hooks the real start-up installs.
TEST_F(OldListTest, GiftEggsOfferOpensOnlyOurPages) {
    installLibraryHooks();
    std::vector<std::shared_ptr<ui::ViewController>> navs{nav};
    // The list's own navigation controller comes first in the tab bar, so it is the selected one
    // and receives the page that is pushed.
    for (int i = 0; i < 3; ++i)
        navs.push_back(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
    auto tabs = std::make_shared<MWCustomTabBarController>();
    tabs->setViewControllers(navs);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // The offer follows the engine's slot, not whatever the window shows.
    core::NotificationCenter::defaultCenter().post("gift_eggs_show_notification", nullptr,
                                                   core::Json{{"run_url", "http://x/"}});
    EXPECT_FALSE(ui::Application::shared().topAlert()) << "no offer while the engine has no older tab bar";
    auto engine = MWIPhoneStartEngine::sharedInstance();
    engine->setTabCtr(tabs);
    // Lets go of the shared engine when the test ends, including when a failed assertion leaves it
    // early, so that later tests do not find this tab bar in it.
    struct Release {
        ~Release() { MWIPhoneStartEngine::releaseInstance(); }
    } release;
    std::string host = core::Config::shared().string("host.json");
    // Both addresses bring up the offer, and the host is judged once the button is pressed. The
    // foreign one comes first; had it opened, the navigation controller would hold three screens
    // at the end instead of the root and one page.
    for (const std::string& url : {std::string("http://evil.example/prize"), "http://" + host + "/prize"}) {
        core::NotificationCenter::defaultCenter().post("gift_eggs_show_notification", nullptr,
                                                       core::Json{{"run_url", url}});
        ASSERT_TRUE(ui::TestDriver::clickAlertButton("去看看")) << url;
        // Gives the push time to finish before the next offer or the final count.
        advance(1);
    }
    ASSERT_EQ(nav->viewControllers().size(), 2u) << "only our own page was pushed";
    auto web = std::dynamic_pointer_cast<MWWebViewController>(nav->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->url(), "http://" + host + "/prize");
    EXPECT_EQ(web->theTitle(), "活动");
}

TEST_F(OldListTest, PlayingButtonOpensTheActiveSpecialPlayer) {
    // Destroys the shared player manager on every way out of the test, so that the active
    // recording does not carry over to another one.
    struct Release {
        ~Release() { MWPlayerManager::destroySharedInstance(); }
    } release;
    auto button = std::make_shared<MWNavButton>(ui::Rect(270, 20, 44, 44));
    button->setHidden(true);
    screen->setPlayingButton(button);
    show();
    // Put into the screen's view so that a tap can reach it.
    screen->view()->addSubview(button);
    leaveAndReturn(); // appearing again wires the button
    EXPECT_TRUE(button->isHidden()) << "no special player: the button stays hidden";

    auto page = MWPlayerManager::sharedInstance()->newRecordPlayer(); // a local recording takes the audio
    // The button is brought up to date when the screen appears, so the screen has to come back
    // before it shows the new player.
    leaveAndReturn();
    ASSERT_FALSE(button->isHidden());
    ASSERT_TRUE(ui::TestDriver::tap(button));
    advance(1);
    // The same object is compared, so the tap must bring up the page already playing and not make
    // a second one.
    EXPECT_EQ(nav->topViewController(), page) << "the tap opens the recording's page";
}

} // namespace
