// The base table and list screens with an action that answers at once (as a cached answer does): cell
// tags, the footer rule and its switch, hiding video items, the empty view, and the repeat on appearance.
#include <gtest/gtest.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/AppFolders.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

std::shared_ptr<MWAStory> story(int64_t id, bool video = false) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("Story " + std::to_string(id));
    s->setIsVideo(video);
    return s;
}

// Answers during start() with the list the test prepared.
class ImmediateAction : public MWBaseAction {
public:
    explicit ImmediateAction(std::shared_ptr<MWListInfo> list) : list_(std::move(list)) {}
    // The whole of onAction() runs inside this call, and it releases the screen's reference to
    // this action. The action survives because startAction() holds one of its own, and nothing
    // here touches a member after the report.
    void start() override {
        ++starts;
        reportData(MWActionData(list_));
    }
    // Shared by all instances and not reset between tests, so the tests compare it with an earlier
    // reading and not with a fixed number.
    static inline int starts = 0;

private:
    std::shared_ptr<MWListInfo> list_;
};

// Takes the screen class as a parameter so that the plain and the video-hiding list run with the
// same immediate action. Inherited members need "this->" because the base depends on the template
// argument.
template <typename Base> class Screen : public Base {
public:
    std::shared_ptr<MWBaseAction> baseAction() override {
        if (!this->currentAction()) {
            auto a = std::make_shared<ImmediateAction>(answer);
            a->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
                std::static_pointer_cast<Screen>(this->shared_from_this())));
            this->setBaseAction(a);
        }
        return this->currentAction();
    }
    MWBaseTableViewController::SharedItems tableViewArrayWithObj(const MWActionData& d) override {
        return d.as<MWListInfo>()->sharedResult();
    }
    uint32_t tableViewCountWithObj(const MWActionData& d) override {
        return static_cast<uint32_t>(d.as<MWListInfo>()->countInNet());
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 57; }
    // Each request makes a new action but hands it this same object, so what a test changes here
    // is what the next request answers.
    std::shared_ptr<MWListInfo> answer = std::make_shared<MWListInfo>();
};

class BaseScreensTest : public ui::UiTest {
protected:
    // The action answers inside start(), so the first answer has been handled by the time this
    // returns and the tests can check the screen without running the loop. Whatever affects that
    // answer has to be set before the call.
    template <typename S> void show(const std::shared_ptr<S>& s) {
        window->setRootViewController(ui::NavigationController::create(s));
        window->makeKeyAndVisible();
    }
    static void fill(MWListInfo& list, std::vector<std::shared_ptr<MWAStory>> stories, int32_t total) {
        list.editableResult().clear();
        for (auto& s : stories)
            list.editableResult().push_back(MWCacheValue(s));
        list.setCountInNet(total);
    }
    testing_support::TempDir homeDir;
    // Declared after homeDir because it is built from that folder's path; members are destroyed in
    // reverse, so the scope ends before the folder object does.
    core::AppHomeScope appHome{homeDir.str()};
};

TEST_F(BaseScreensTest, CellsAreTaggedByPosition) {
    // A single row is both first and last, and the last-row tag wins.
    EXPECT_EQ(MWBaseTableViewController::positionTag(0, 1), 500);
    struct Case {
        size_t row;
        int tag;
    };
    for (const Case& c :
         {Case{0, 100}, Case{1, 200}, Case{2, 300}, Case{3, 400}, Case{4, 400}, Case{5, 500}}) {
        EXPECT_EQ(MWBaseTableViewController::positionTag(c.row, 6), c.tag) << c.row;
    }
    auto s = std::make_shared<Screen<MWBaseActionViewController>>();
    fill(*s->answer, {story(1)}, 1);
    show(s);
    EXPECT_EQ(s->tableView()->cellForRowAtIndexPath({0, 0})->tag(), 500);
}

TEST_F(BaseScreensTest, FooterFollowsTheServerTotalUnlessSwitchedOff) {
    struct Case {
        int32_t total;
        bool pull;
        bool footer;
    };
    // Two items are received in each case. A total of 2 fails 2 < 2, so there is no footer; a
    // total of 3 passes, and then the switch alone decides.
    for (const Case& c : {Case{2, true, false}, Case{3, true, true}, Case{3, false, false}}) {
        auto s = std::make_shared<Screen<MWBaseActionViewController>>();
        s->setNeedPullAndrefresh(c.pull);
        fill(*s->answer, {story(1), story(2)}, c.total);
        show(s);
        EXPECT_EQ(s->loadMoreFooter() != nullptr, c.footer) << c.total << " " << c.pull;
        EXPECT_EQ(s->waitingView(), nullptr);
    }
}

TEST_F(BaseScreensTest, AppearingAgainAsksOnlyWhenEmptyOrForced) {
    auto s = std::make_shared<Screen<MWBaseActionViewController>>();
    fill(*s->answer, {story(1)}, 1);
    auto nav = ui::NavigationController::create(s);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Read after the first appearance, so that its request is not counted.
    int before = ImmediateAction::starts;
    nav->pushViewController(std::make_shared<MWBaseViewController>(), false);
    nav->popViewController(false);
    EXPECT_EQ(ImmediateAction::starts, before);
    // The list still has its row, so the one extra start can only come from the force flag.
    s->setForceRequestWhenAppear(true);
    nav->pushViewController(std::make_shared<MWBaseViewController>(), false);
    nav->popViewController(false);
    EXPECT_EQ(ImmediateAction::starts, before + 1);
}

TEST_F(BaseScreensTest, VideoItemsHideWhileVideoIsOffButStillCountForPaging) {
    MWUserDefaults::setBool(false, "videoEnable");
    auto s = std::make_shared<Screen<MWVideoContainBaseActionController>>();
    fill(*s->answer, {story(1, true), story(2, true)}, 3);
    show(s);
    // Both items are videos and the setting is off, so no row is left. The footer still shows
    // because paging compares the 2 received items with the total of 3.
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(s->receivedItems().size(), 2u);
    EXPECT_NE(s->loadMoreFooter(), nullptr) << "two of three received";
    int before = ImmediateAction::starts;
    auto nav = s->navigationController();
    nav->pushViewController(std::make_shared<MWBaseViewController>(), false);
    nav->popViewController(false);
    EXPECT_EQ(ImmediateAction::starts, before + 1) << "nothing shown: asks again";

    // Turning the setting on and reloading is enough to bring both rows back: the received list
    // was kept whole, and itemArray() now returns it.
    MWUserDefaults::setBool(true, "videoEnable");
    s->tableView()->reloadData();
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(BaseScreensTest, RowsShareTheAnswersListAndKeepItWhileTheCacheGoesOn) {
    MWUserDefaults::setBool(false, "videoEnable");
    auto s = std::make_shared<Screen<MWVideoContainBaseActionController>>();
    fill(*s->answer, {story(1), story(2, true), story(3)}, 5);
    show(s);
    // Compares addresses, so an equal copy of the list would fail.
    EXPECT_EQ(&s->receivedItems(), s->answer->sharedResult().get()) << "the answer's list itself, not a copy";
    ASSERT_EQ(s->tableView()->numberOfRowsInSection(0), 2);

    // The cache appends a page to the list it keeps: the screen keeps what it was handed until it is told.
    s->answer->editableResult().push_back(MWCacheValue(story(4)));
    // The screen still holds the three items it was handed, and the filtered rows, made when the
    // answer came, remain stories 1 and 3. Reloading the table does not fetch the fourth.
    EXPECT_EQ(s->receivedItems().size(), 3u);
    EXPECT_EQ(s->itemArray().size(), 2u);
    s->tableView()->reloadData();
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 2);

    s->reloadTableViewDataSource(); // the next page's answer: the list as the cache keeps it now
    EXPECT_EQ(&s->receivedItems(), s->answer->sharedResult().get());
    // The count before this request was 3 and the answer holds 4, so the page counts as new. The
    // filter is rebuilt from it and leaves stories 1, 3 and 4, which puts story 4 at row 2.
    EXPECT_EQ(s->receivedItems().size(), 4u);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(s->objectAtIndexPath(ui::IndexPath{0, 2}).as<MWAStory>()->storyID(), 4);
}

TEST_F(BaseScreensTest, EmptyViewSitsBelowTheBarWithItsPanelRaised) {
    auto s = std::make_shared<Screen<MWBaseActionViewController>>();
    // The default answer is an empty list, which is a success and not a failure, so no error view
    // appears and the empty view has to be asked for explicitly.
    show(s);
    s->showErrorView("抱歉\n没有相关信息", false);
    auto empty = std::dynamic_pointer_cast<MWEmptyView>(
        s->view()->viewWithTag(MWBaseActionViewController::kEmptyViewTag));
    ASSERT_NE(empty, nullptr);
    ui::Rect b = s->view()->bounds();
    EXPECT_EQ(empty->frame(), ui::Rect(0, 40, b.width(), b.height() - 40));
    auto panel = empty->emptyBackgroundView()->frame();
    // Measured from the height of the screen's view, not from the empty view, which is 40 shorter.
    EXPECT_DOUBLE_EQ(panel.y(), b.height() / 2 - panel.height() / 2 - 30);
    EXPECT_EQ(empty->emptyTextlabel()->textColor(), ui::Color::rgb(146, 119, 85));
    s->removeEmptyView();
    EXPECT_EQ(s->view()->viewWithTag(MWBaseActionViewController::kEmptyViewTag), nullptr);
}

} // namespace
