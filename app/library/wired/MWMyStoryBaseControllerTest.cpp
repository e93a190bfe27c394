// The my-stories base screen driven through a small screen of each kind: the empty-state texts, the list
// dialog (cut, live validation, trimmed save, rename), the story menu types and actions, the toolbar, the
// audio/video switch and the playing mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/catalogue/MWCheckAlbumInfoViewController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/library/MWMyStoryBaseController.h"
#include "app/library/wired/LibraryScreenTestSupport.h"
#include "app/player/MWStoryPlayerAction.h"

namespace {

using namespace library_screen_test;
using Kind = MWMyStoryBaseController::ScreenKind;

// A base screen of a given kind that lists its folder, counts its re-reads and answers the story menu
// the way the library screens do.
class KindScreen : public MWMyStoryBaseController {
public:
    explicit KindScreen(Kind kind) : kind_(kind) {}
    ScreenKind screenKind() const override { return kind_; }
    // The count rises before the base class reads the folder, so a test can take it before an
    // action and tell afterwards how many times the screen read its list again.
    void generateDataSource() override {
        ++reads;
        MWMyStoryBaseController::generateDataSource();
    }
    // The menu hands over itself and the number of the chosen entry, not a story. storyOfMenu
    // finds the story the menu was opened for, and runStoryMenuFunction carries out the action on
    // it.
    void selectEvent(MWNewStoryMenuView& menu, int32_t type) override {
        runStoryMenuFunction(storyOfMenu(menu), type);
    }
    // Toolbar presses heard.
    void myStoryHeaderViewAllStart() override { heard.push_back("start"); }
    void myStoryHeaderViewAllStop() override { heard.push_back("stop"); }
    void myStoryHeaderViewAllDelete() override { heard.push_back("delete all"); }
    void myStoryHeaderViewBatchAdd() override { heard.push_back("add"); }
    void myStoryHeaderViewBatchDelete() override { heard.push_back("delete"); }
    void myStoryHeaderViewAllSelected() override { heard.push_back("all"); }
    void myStoryHeaderViewCancelAllSelected() override { heard.push_back("none"); }

    int reads = 0;
    // Filled in the order the presses arrive, so comparing the whole vector checks the order and
    // the number of calls as well as which handler ran.
    std::vector<std::string> heard;

private:
    Kind kind_;
};

// Brings a screen to the state the tests start from and finds the save button of the dialog on
// top. The library folders, the alerts, the menus and the work queue come from the shared test
// support.
class MyStoryBaseTest : public LibraryScreenTest {
protected:
    // A screen of the kind over the folder, shown and filled.
    std::shared_ptr<KindScreen> show(Kind kind, const Folder& folder, int32_t localType = 0) {
        // The folder and the local type are set before the push, so they are in place when the
        // view comes up. The explicit read then fills the rows, and the empty-state check must
        // follow it because it judges by those rows. The read count is therefore already above
        // zero on return, and tests compare against a count they take themselves.
        auto screen = std::make_shared<KindScreen>(kind);
        screen->setFolder(folder);
        screen->setLocalType(localType);
        push(screen);
        screen->generateDataSource();
        screen->checkIfShowTopRopeView();
        return screen;
    }
    // Gives null when no alert is up and also when the top alert has no save button. The search
    // answers below zero for no match, and that must be tested before the cast: -1 as a size_t
    // would be a huge index.
    std::shared_ptr<ui::Button> saveButton() {
        auto alert = topAlert();
        if (!alert) return nullptr;
        int index = alert->indexOfButtonWithTitle(MWMyStoryBaseController::kSaveButton);
        return index < 0 ? nullptr : alert->buttons()[static_cast<size_t>(index)];
    }
};

TEST_F(MyStoryBaseTest, EmptyListShowsTheTextOfItsKind) {
    // The text is optional because emptyText answers nothing at all when no empty state is up. The
    // empty string of the last case means something else: the empty view is there, but without
    // words.
    struct Case {
        Kind kind;
        int32_t localType;
        std::optional<std::string> text;
        bool tappable;
    };
    // For local stories and history, local type 1 selects the video wording and 0 the audio
    // wording. The user lists screen is the one case whose empty view can be tapped.
    const Case cases[] = {
        {Kind::customLists, 0, "没有自定义故事列表哦~\n 点击屏幕创建一个吧！\n\n", true},
        {Kind::customDetail, 0, "本列表中还没有故事哦~\n 快去添加好听的故事吧！\n\n", false},
        {Kind::favorites, 0, "没有喜欢的故事哦~\n  快去设定喜欢的故事吧！\n\n", false},
        {Kind::downloading, 0, "没有正在下载的故事哦~\n  快去下载好听的故事吧！\n\n", false},
        {Kind::localStories, 1, "没有本地视频哦~\n  快去下载好看的视频吧！\n\n", false},
        {Kind::localStories, 0, "没有本地故事哦~\n  快去下载好听的故事吧！\n\n", false},
        {Kind::history, 1, "没有最近收看的视频哦~\n快去看个视频吧！\n\n", false},
        {Kind::history, 0, "没有最近收听的故事哦~\n快去听个故事吧！\n\n", false},
        {Kind::other, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.text);
        // A null folder gives a screen without rows, so the empty state is due for each kind.
        auto screen = show(c.kind, nullptr, c.localType);
        EXPECT_EQ(emptyText(*screen), c.text);
        // A missing view must end the test here, since the next line calls through the pointer.
        ASSERT_TRUE(screen->emptyView());
        EXPECT_EQ(screen->emptyView()->tag(), MWMyStoryBaseController::kEmptyViewTag);
        EXPECT_EQ(screen->emptyViewCanTap(), c.tappable);
    }

    // Rows take the empty state away; it comes back, once, when the last row goes.
    auto screen = show(Kind::favorites, favoritesFolder());
    // The screen was shown before the story was added, so its empty view is already up. A re-read
    // followed by the check has to take it away; changing the folder alone does not reach the
    // screen.
    addStories(favoritesFolder(), {story(1)});
    screen->generateDataSource();
    screen->checkIfShowTopRopeView();
    EXPECT_EQ(emptyText(*screen), std::nullopt);
    // setItems replaces the rows on the screen and leaves the folder as it is. The check runs
    // twice on the same empty list because a second run must not stack another empty view on the
    // first.
    screen->setItems({});
    screen->checkIfShowTopRopeView();
    screen->checkIfShowTopRopeView();
    // Counted by tag over the direct subviews: asking for the view by its tag would find one and
    // hide a duplicate.
    int shown = 0;
    for (const auto& v : screen->view()->subviews())
        shown += v->tag() == MWMyStoryBaseController::kEmptyViewTag;
    EXPECT_EQ(shown, 1);
}

TEST_F(MyStoryBaseTest, TappingTheEmptyListsScreenOpensTheCreateDialog) {
    auto lists = show(Kind::customLists, nullptr);
    ASSERT_TRUE(TestDriver::tap(lists->emptyView()));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "新建故事列表");
    // The flag marks the open dialog as a creation. Saving and cancelling both put it back, and
    // the rename dialog leaves it off.
    EXPECT_TRUE(lists->isTapCreateBtn());

    // The first dialog has to go, or topAlert() below would still find it and say nothing about
    // the favourites screen.
    ui::Application::reset();
    auto favorites = show(Kind::favorites, favoritesFolder());
    // The result of the tap is left unchecked, because it does not matter here whether the view
    // takes the touch, just that no dialog follows.
    TestDriver::tap(favorites->emptyView());
    EXPECT_FALSE(topAlert()) << "only the user lists screen creates from its empty state";
}

TEST_F(MyStoryBaseTest, CreateDialogCutsLongNamesAndValidatesAsTheUserTypes) {
    // This list makes its name a used one, which the first two validation cases below depend on.
    makeList("睡前故事");
    auto screen = show(Kind::customLists, nullptr);
    screen->createOneNewCustomList();
    auto field = screen->creatNewListField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholder(), "故事列表名称");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(screen->isSaveButtonEnabled()) << "保存 starts disabled";

    // A 25-character paste keeps its first 20 characters, and the cut name can be saved.
    const std::string pasted = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰";
    // Checks the test's own text before relying on it. The 25 characters take one UTF-16 unit each
    // but three bytes each in UTF-8, 75 bytes in all, so a limit counted in bytes would cut at a
    // quite different place.
    ASSERT_EQ(ui::utf16Length(pasted), 25u);
    // Refusing the edit and storing the shortened text go together: the screen writes the 20
    // characters into the field itself. The validation must still run on that path, or the save
    // button would stay disabled after a long paste.
    EXPECT_FALSE(TestDriver::typeText(field, pasted)) << "the edit itself is refused";
    EXPECT_EQ(field->text(), "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    EXPECT_TRUE(screen->isSaveButtonEnabled());
    // Characters count as UTF-16 units, and a cut never splits a pair: 19 + an emoji (2 units) keeps 19.
    field->setText("");
    // The 19 characters and the pair make 21 units, one over the limit of 20. Cutting at exactly
    // 20 would leave half a surrogate pair, which has no valid UTF-8 form, so the cut falls back
    // to 19.
    TestDriver::typeText(field, "一二三四五六七八九十甲乙丙丁戊己庚辛壬\U0001F600");
    EXPECT_EQ(field->text(), "一二三四五六七八九十甲乙丙丁戊己庚辛壬");

    struct Case {
        std::string text;
        std::string title;
        bool canSave;
    };
    // The name is compared after trimming spaces and tabs, so the padded second case is as taken
    // as the first. A taken name changes the title and blocks saving; a blank one blocks saving
    // but keeps the normal title. As the blank case follows a taken one, it also shows that the
    // error title is taken back.
    const Case cases[] = {
        {"睡前故事", "故事列表名称已经存在！", false},
        {"  睡前故事\t", "故事列表名称已经存在！", false},
        {"   ", "新建故事列表", false},
        {"", "新建故事列表", false},
        {"午睡", "新建故事列表", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from an empty field keeps the text of the previous case out of this one.
        field->setText("");
        TestDriver::typeText(field, c.text);
        // An empty string brings no keystroke to react to, so the change handler is called by hand
        // for that case.
        if (c.text.empty()) screen->textFieldDidChange(*field);
        EXPECT_EQ(topAlert()->title(), c.title);
        EXPECT_EQ(screen->isSaveButtonEnabled(), c.canSave);
    }
}

TEST_F(MyStoryBaseTest, SavingCreatesTheListUnderTheTrimmedName) {
    auto screen = show(Kind::customLists, nullptr);
    screen->createOneNewCustomList();
    auto field = screen->creatNewListField();
    ASSERT_TRUE(TestDriver::typeText(field, "  午睡时间 \t"));
    ASSERT_TRUE(screen->isSaveButtonEnabled());
    // Taken after show() has done its own read, so the difference at the end belongs to the save
    // alone.
    const int readsBefore = screen->reads;
    // The tap trims the field and closes the creation at once, while the list itself is made on
    // the work queue. That is why the field and the flag are checked before the queue is drained
    // and the folder after it.
    ASSERT_TRUE(TestDriver::tap(saveButton()));
    EXPECT_EQ(field->text(), "午睡时间");
    EXPECT_FALSE(screen->isTapCreateBtn());
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(MWLocalStoryHandler::FolderByName("午睡时间"));
    // Looking under the untrimmed text as well shows that the spaces were not stored with the
    // name.
    EXPECT_FALSE(MWLocalStoryHandler::FolderByName("  午睡时间 \t"));
    EXPECT_EQ(screen->reads, readsBefore + 1) << "the screen re-reads once the list exists";
}

TEST_F(MyStoryBaseTest, CancelLeavesTheLibraryAlone) {
    auto screen = show(Kind::customLists, nullptr);
    screen->createOneNewCustomList();
    TestDriver::typeText(screen->creatNewListField(), "午睡");
    ASSERT_TRUE(TestDriver::clickAlertButton("取消"));
    EXPECT_FALSE(screen->isTapCreateBtn());
    // Draining first gives the negative lookup its worth: a creation still waiting in the queue
    // would also leave the name unfound.
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(MWLocalStoryHandler::FolderByName("午睡"));
}

TEST_F(MyStoryBaseTest, RenameToItsOwnNameDoesNothingAndANewNameRenames) {
    auto list = makeList("睡前故事");
    makeList("儿歌");
    auto screen = show(Kind::customLists, nullptr);

    // The dialog is the one used for creating, opened for an existing list. What sets the rename
    // apart on the screen is checked below: the creation flag is off and folder() is the list
    // being renamed.
    screen->needRenameAlbumName("睡前故事", list);
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "重命名");
    EXPECT_EQ(screen->creatNewListField()->text(), "睡前故事")
        << "the rename dialog opens with the current name";
    EXPECT_TRUE(screen->creatNewListField()->isFirstResponder());
    EXPECT_FALSE(screen->isSaveButtonEnabled()) << "its own name counts as used";
    EXPECT_FALSE(screen->isTapCreateBtn());
    EXPECT_EQ(screen->folder(), list);
    // Its own name typed back and saved (a person cannot press the disabled button; the save itself must
    // refuse too).
    screen->creatNewListField()->setText("睡前故事");
    // One count serves all three attempts. The two refused saves must leave it where it is, and
    // the accepted rename raises it by one.
    int reads = screen->reads;
    screen->alertViewDone();
    // A wrongly accepted rename would do its work on the queue, so the queue is emptied before the
    // count and the stored name are looked at.
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(screen->reads, reads) << "nothing happens";
    EXPECT_TRUE(MWLocalStoryHandler::FolderByName("睡前故事"));

    // The name of another list is refused the same way.
    screen->creatNewListField()->setText("儿歌");
    screen->alertViewDone();
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(screen->reads, reads);
    // The list must keep its old name; a lookup of the other name would prove nothing, since that
    // list exists anyway.
    EXPECT_TRUE(MWLocalStoryHandler::FolderByName("睡前故事"));

    // A new name: the title while editing is the rename title, then the list is renamed.
    screen->creatNewListField()->setText("");
    // Typed rather than set, so that the change handling runs: it puts up the rename title and
    // enables the save button tapped below. The spaces around the name are trimmed on saving, as
    // for a new list.
    TestDriver::typeText(screen->creatNewListField(), " 晚安 ");
    EXPECT_EQ(topAlert()->title(), "修改列表名称");
    ASSERT_TRUE(TestDriver::tap(saveButton()));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(screen->reads, reads + 1);
    EXPECT_TRUE(MWLocalStoryHandler::FolderByName("晚安"));
    EXPECT_FALSE(MWLocalStoryHandler::FolderByName("睡前故事"));
}

TEST_F(MyStoryBaseTest, MenuTypeFollowsTheScreenAndTheStoryState) {
    // Story 2 goes into two folders, here and among the favourites, which gives the cases that
    // need a story to be both. Story 1 is put nowhere.
    addStories(localFolder(), {story(2)});
    addStories(downloadFolder(), {story(3)});
    addStories(favoritesFolder(), {story(4), story(2)});
    // 1: nowhere; 2: local and favourite; 3: downloading; 4: favourite only.
    struct Case {
        Kind kind;
        int32_t localType;
        int64_t id;
        int type;
    };
    // For history with audio, the four states of the stories give four types: 12 for nowhere, 13
    // for favourite, 14 for downloading, 15 for local and favourite. With video, being a favourite
    // does not count: story 4 gives 11 like story 1, and the downloading story 3 gives 31 like the
    // local story 2. The three kinds at the end have no story menu and answer -1.
    const Case cases[] = {
        {Kind::localStories, 0, 2, 10}, {Kind::localStories, 0, 1, 9},  {Kind::localStories, 1, 1, 11},
        {Kind::localStories, 1, 2, 31}, {Kind::history, 1, 3, 31},      {Kind::history, 1, 4, 11},
        {Kind::history, 0, 1, 12},      {Kind::history, 0, 4, 13},      {Kind::history, 0, 3, 14},
        {Kind::history, 0, 2, 15},      {Kind::customDetail, 0, 1, 12}, {Kind::customDetail, 0, 2, 15},
        {Kind::favorites, 0, 4, 17},    {Kind::favorites, 0, 2, 18},    {Kind::downloading, 0, 1, -1},
        {Kind::customLists, 0, 1, -1},  {Kind::other, 0, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " localType " << c.localType
                                        << " story " << c.id);
        // This screen is not pushed and gets no folder: the type follows from the kind, the local
        // type and the state of the story, so no view is needed.
        KindScreen screen(c.kind);
        screen.setLocalType(c.localType);
        EXPECT_EQ(screen.storyMenuType(story(c.id)), c.type);
    }
}

TEST_F(MyStoryBaseTest, OpeningAnotherMenuDetachesTheFirst) {
    addStories(historyFolder(), {story(1), story(2)});
    // The kind decides which menu is offered, so the history folder serves here merely as a source
    // of two stories.
    auto screen = show(Kind::customDetail, historyFolder());
    ASSERT_TRUE(openMenu(*screen, 1));
    // Holding the first menu keeps the object alive after the screen has replaced it, so that it
    // can still be asked for its delegate.
    auto first = screen->menuView();
    EXPECT_EQ(first->title(), "故事1");
    EXPECT_EQ(menuTexts(*screen),
              (std::vector<std::string>{"下载", "喜欢", "添加到自定义列表", "查看专辑", "删除"}));
    EXPECT_EQ(MWMyStoryBaseController::storyOfMenu(*first)->storyID(), 1);
    // Pressing a second story without closing the first menu is the case that matters: a menu
    // still reporting to the screen could start an action for the wrong story.
    screen->onePress(screen->storyAtIndex(0));
    EXPECT_NE(screen->menuView(), first);
    EXPECT_FALSE(first->delegate()) << "the first menu no longer reports to the screen";
    // The cast gives the screen's address as that base class, which is what the menu holds. In a
    // class with several bases it can differ from the address of the whole object.
    EXPECT_EQ(screen->menuView()->delegate().get(),
              static_cast<MWNewStoryMenuViewSelectDelegate*>(screen.get()));
}

TEST_F(MyStoryBaseTest, FavouriteFromTheMenuTogglesWithItsToast) {
    addStories(historyFolder(), {story(1)});
    auto screen = show(Kind::history, historyFolder());
    ASSERT_TRUE(openMenu(*screen, 1));
    ASSERT_TRUE(chooseMenuItem("喜欢"));
    // The toast and the story's own flag change at once, while the stored favourites change on the
    // work queue. A test, or other code, that reads the store has to wait for the queue.
    EXPECT_EQ(lastToast(), "已经将故事《故事1》添加到喜欢列表！");
    EXPECT_TRUE(screen->storyAtIndex(0)->bIsInFavorite());
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_TRUE(MWLocalStoryHandler::hasStoryInMylove(1));

    // The menu is built again from the new state, so the same entry now offers to take the story
    // out of the favourites.
    ASSERT_TRUE(openMenu(*screen, 1));
    ASSERT_TRUE(chooseMenuItem("取消喜欢"));
    EXPECT_EQ(lastToast(), "已经将故事《故事1》从喜欢列表中移除！");
    EXPECT_FALSE(screen->storyAtIndex(0)->bIsInFavorite());
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(1));
}

TEST_F(MyStoryBaseTest, FavouriteAtTheLimitShowsOnlyTheLimitAlert) {
    Stories hundred;
    // Ids 1000 to 1099 make exactly one hundred favourites and leave out story 1, so the list is
    // at its limit and the story is a new one to it.
    for (int64_t id = 1000; id < 1100; ++id)
        hundred.push_back(story(id));
    addStories(favoritesFolder(), hundred);
    addStories(historyFolder(), {story(1)});
    auto screen = show(Kind::history, historyFolder());
    ASSERT_TRUE(openMenu(*screen, 1));
    ASSERT_TRUE(chooseMenuItem("喜欢"));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "我喜欢列表的上限为100个");
    // The alert takes the place of the toast. Since nothing was added, a success message or a
    // raised flag would tell the user something untrue.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{});
    EXPECT_FALSE(screen->storyAtIndex(0)->bIsInFavorite());
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInMylove(1));
}

TEST_F(MyStoryBaseTest, DownloadFromTheMenuQueuesOnceWithTheBadge) {
    auto served = serveStory(7, download_test::patternBytes(4000, 7));
    served->setName("故事7");
    // The download is held part way, so that it cannot finish (and take its badge back) before the badge
    // is looked at.
    FileFault stall;
    stall.mode = FileFault::Mode::Stall;
    stall.bytes = 1000;
    server().setFileFault(audioPath(7), stall);
    addStories(historyFolder(), {served});
    // Starts the count from a known value, so that the 1 expected below stands for this one
    // download.
    MWMyStoryBadgeHelper::recordDownloadingCounts(0);
    auto screen = show(Kind::history, historyFolder());
    ASSERT_TRUE(openMenu(*screen, 7));
    ASSERT_TRUE(chooseMenuItem("下载"));
    EXPECT_EQ(lastToast(), "已经将故事《故事7》加入下载队列");
    EXPECT_TRUE(engine->isInMyStoryList(7));
    // The flag rises when the story is queued, not when its audio is complete; the reply is still
    // being held at this point.
    EXPECT_TRUE(screen->storyAtIndex(0)->bIsInLocal());
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 1);

    // Already queued: the action stops before queueing or counting again.
    screen->popMenuDownload(screen->storyAtIndex(0));
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 1);
    EXPECT_TRUE(engine->isInMyStoryList(7));
    // The held reply ends with the case: the download is paused first so that it does not fail over it.
    engine->pauseAll();
    // Letting the reply go and running the loop until it is idle clears the work this case leaves
    // behind, so that none of it runs into a later test.
    server().releaseStalls();
    core::RunLoop::main()->runUntilIdle();
}

TEST_F(MyStoryBaseTest, DownloadOnAFullDiskStopsAtTheAlert) {
    // Every path reports 1024 free bytes. Story 8 is not given any audio on the server, because
    // the action has to stop before it would ask for it.
    core::files::setFreeSpaceSource([](const std::string&) -> std::optional<uint64_t> { return 1024; });
    addStories(historyFolder(), {story(8)});
    MWMyStoryBadgeHelper::recordDownloadingCounts(0);
    auto screen = show(Kind::history, historyFolder());
    screen->popMenuDownload(screen->storyAtIndex(0));
    EXPECT_TRUE(topAlert());
    EXPECT_FALSE(engine->isInMyStoryList(8));
    EXPECT_EQ(MWMyStoryBadgeHelper::returnDownloadingBadgeCounts(), 0);
    // No toast was shown: the alert is the whole answer, and neither the queue nor the badge has
    // changed.
    EXPECT_EQ(lastToast(), "");
}

TEST_F(MyStoryBaseTest, AlbumAndAddToPushTheirScreens) {
    addStories(historyFolder(), {story(1)});
    auto screen = show(Kind::history, historyFolder());
    ASSERT_TRUE(openMenu(*screen, 1));
    ASSERT_TRUE(chooseMenuItem("查看专辑"));
    // The push is animated, and the time is moved on so that the new screen is in place before it
    // is looked up.
    TestDriver::advance(1.0);
    auto album = std::dynamic_pointer_cast<MWCheckAlbumInfoViewController>(topController());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->title(), "专辑1");
    EXPECT_EQ(album->story()->storyID(), 1);
    // Goes back to the history screen, so that the chooser part below starts with it on top.
    navigation->popViewController(false);
    TestDriver::advance(1.0);

    // Without a chooser the entry does nothing; with one, the chooser of the story is pushed.
    screen->popMenuAddTo(screen->storyAtIndex(0));
    EXPECT_EQ(topController(), screen);
    int64_t chosen = 0;
    // The maker receives the story and returns the screen to push. A plain view controller is
    // enough here, since the test looks at the story passed in and at the fact that something was
    // pushed.
    MWMyStoryBaseController::setCustomListChooserMaker([&](const Story& s) {
        chosen = s->storyID();
        return std::make_shared<ui::ViewController>();
    });
    ASSERT_TRUE(openMenu(*screen, 1));
    ASSERT_TRUE(chooseMenuItem("添加到自定义列表"));
    TestDriver::advance(1.0);
    EXPECT_EQ(chosen, 1);
    EXPECT_NE(topController(), screen);
}

TEST_F(MyStoryBaseTest, DeletingTheLastLocalStoryClearsTheLocalBadge) {
    auto served = serveStory(9, download_test::patternBytes(3000, 9));
    addStories(localFolder(), {served});
    // Puts a finished audio file where the story's download would be, so that there is something
    // on disk for the deletion to remove.
    download_test::writeFile(finishedPath(9), "finished audio");
    // Three, although the list holds one story: a badge merely lowered by one would read 2, so the
    // 0 expected below shows that it is cleared when the list runs empty.
    MWMyStoryBadgeHelper::recordLocalBadgeCounts(3);
    auto screen = show(Kind::localStories, localFolder());
    ASSERT_EQ(screen->items().size(), 1u);
    ASSERT_TRUE(openMenu(*screen, 9));
    ASSERT_TRUE(chooseMenuItem("删除"));
    // The row, the badge and the empty text change at once. The stored entry, the file and the
    // toast are looked at after the queue has been drained, because the deletion itself runs
    // there.
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalBadgeCounts(), 0);
    EXPECT_EQ(emptyText(*screen), std::optional<std::string>(MWMyStoryBaseController::kEmptyLocalAudio));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(lastToast(), "已经将故事《story 9》从本地列表中移除！");
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(9));
    EXPECT_FALSE(download_test::exists(finishedPath(9)));
}

TEST_F(MyStoryBaseTest, PlayingMarkFollowsThePlayer) {
    addStories(historyFolder(), {story(1), story(2)});
    auto screen = show(Kind::history, historyFolder());
    auto player = MWStoryPlayerAction::sharedPlayer();
    // The playlist runs opposite to the screen's rows: its index 0 is story 2. A mark placed by
    // position instead of by story would land on the wrong row.
    player->setPlaylist({story(2), story(1)}, 0, false);
    // The player's change reaches the screen through the run loop, so the marks are read after it
    // has gone idle.
    core::RunLoop::main()->runUntilIdle();
    for (const auto& s : screen->storyItems())
        EXPECT_EQ(s->isPlaying(), s->storyID() == 2) << s->storyID();
    // Index 1 of the playlist is story 1. Checking every row, not just the new one, shows that the
    // old mark is taken away too.
    player->setCurrentIndex(1);
    core::RunLoop::main()->runUntilIdle();
    for (const auto& s : screen->storyItems())
        EXPECT_EQ(s->isPlaying(), s->storyID() == 1) << s->storyID();
    // The player is shared by the whole process, so its playlist is emptied for the tests that
    // follow.
    player->clearPlaylist();
}

TEST_F(MyStoryBaseTest, ToolbarLayoutsReportTheirButtons) {
    struct Case {
        int layout;
        std::vector<std::string> taps;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {MWMyStoryHeaderView::kLayoutDownloading,
         {"全部开始", "全部暂停", "全部删除"},
         {"start", "stop", "delete all"}},
        {MWMyStoryHeaderView::kLayoutLocalAudioEdit, {"添加到", "删除"}, {"add", "delete"}},
        {MWMyStoryHeaderView::kLayoutLocalVideoEdit, {"删除"}, {"delete"}},
    };
    // The bar is put up for a list with rows, so the folder needs at least one story.
    addStories(downloadFolder(), {story(1)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        // The same kind is used for all three layouts, which shows that the layout passed in
        // decides the buttons.
        auto screen = show(Kind::other, downloadFolder());
        screen->checkIfShowHeaderView(c.layout);
        // This reference keeps the bar alive once it is off the screen, so that its superview can
        // still be asked for.
        auto bar = screen->headerView();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->superview(), screen->view());
        for (const auto& title : c.taps)
            EXPECT_TRUE(TestDriver::tap(TestDriver::findButton(title, bar))) << title;
        EXPECT_EQ(screen->heard, c.heard);
        // Made once: a second call keeps the same bar.
        screen->checkIfShowHeaderView(c.layout);
        EXPECT_EQ(screen->headerView(), bar);
        // An empty list takes it off the screen.
        screen->setItems({});
        screen->checkIfShowHeaderView(c.layout);
        EXPECT_FALSE(bar->superview());
    }

    // Select-all flips and says which way; retStatus turns it off.
    auto screen = show(Kind::other, downloadFolder());
    screen->checkIfShowHeaderView(MWMyStoryHeaderView::kLayoutLocalVideoEdit);
    auto bar = screen->headerView();
    auto all = bar->selectAllButton();
    ASSERT_TRUE(all);
    // Three presses leave the bar selected, on, off and on again, so that retStatus has something
    // to turn off. Without that reset the next press would report "none".
    ASSERT_TRUE(TestDriver::tap(all));
    EXPECT_TRUE(bar->isAllSelected());
    ASSERT_TRUE(TestDriver::tap(all));
    ASSERT_TRUE(TestDriver::tap(all));
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"all", "none", "all"}));
    bar->retStatus();
    EXPECT_FALSE(bar->isAllSelected());
    ASSERT_TRUE(TestDriver::tap(all));
    EXPECT_EQ(screen->heard.back(), "all") << "after retStatus the next press selects all again";
}

// The downloading list's toolbar titles read against the bar: a contrast of at least 4.5 to 1, as small
// text needs (the lavender of 147, 142, 192 on the bar's light grey gave 2.3).
TEST_F(MyStoryBaseTest, TheDownloadingToolbarsTitlesStandOutFromTheBar) {
    // The relative luminance of the web accessibility guidelines: each sRGB channel is made
    // linear, then the three are weighted by how bright the eye finds them. The weights add up to
    // 1, so white gives 1 and black 0.
    const auto luminance = [](const ui::Color& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    addStories(downloadFolder(), {story(1)});
    auto screen = show(Kind::other, downloadFolder());
    screen->checkIfShowHeaderView(MWMyStoryHeaderView::kLayoutDownloading);
    auto bar = screen->headerView();
    ASSERT_TRUE(bar);
    const double ground = luminance(bar->backgroundColor());
    for (const char* title : {"全部开始", "全部暂停", "全部删除"}) {
        SCOPED_TRACE(title);
        auto button = TestDriver::findButton(title, bar);
        ASSERT_TRUE(button);
        const double text = luminance(button->currentTitleColor());
        // Ordering the two values keeps the ratio at 1 or more whichever is lighter. Black on
        // white would give (1 + 0.05) / (0 + 0.05) = 21, the highest possible.
        EXPECT_GE((std::max(text, ground) + 0.05) / (std::min(text, ground) + 0.05), 4.5);
    }
}

// The switch's delegate: counts the presses that reach it.
struct TabListener : MWTopTabBarDelegate {
    void audioTabClick() override { ++audio; }
    void videoTabClick() override { ++video; }
    int audio = 0;
    int video = 0;
};

TEST_F(MyStoryBaseTest, TopTabBarSelectsAndAlwaysTellsItsDelegate) {
    auto listener = std::make_shared<TabListener>();
    auto tabs = MWTopTabBarView::initWithFrame(ui::Rect(0, 0, 320, 48));
    tabs->initTabWithTitleInHistory();
    tabs->setTabBarDelegate(listener);
    // Taps are delivered through the window, so the bar has to be in one that is shown.
    window->addSubview(tabs);
    window->makeKeyAndVisible();
    ASSERT_TRUE(TestDriver::tap(tabs->videoTab()));
    EXPECT_EQ(tabs->tabStatus(), 1);
    EXPECT_TRUE(tabs->videoTab()->isSelected());
    EXPECT_FALSE(tabs->audioTab()->isSelected());
    ASSERT_TRUE(TestDriver::tap(tabs->videoTab()));
    EXPECT_EQ(listener->video, 2) << "a press on the selected tab still reaches the delegate";
    ASSERT_TRUE(TestDriver::tap(tabs->audioTab()));
    EXPECT_EQ(tabs->tabStatus(), 0);
    EXPECT_EQ(listener->audio, 1);
    // The second bar takes the same frame and the same listener. With the first one gone, a tap
    // there cannot be counted through it.
    tabs->removeFromSuperview();

    // With videos turned off the video tab cannot be pressed.
    MWUserDefaults::setBool(false, "videoEnable");
    auto noVideo = MWTopTabBarView::initWithFrame(ui::Rect(0, 0, 320, 48));
    noVideo->setTabBarDelegate(listener);
    window->addSubview(noVideo);
    EXPECT_FALSE(noVideo->videoTab()->isEnabled());
    TestDriver::tap(noVideo->videoTab());
    EXPECT_EQ(noVideo->tabStatus(), 0);
    // Still the two presses from the first bar: the disabled tab changes neither the status nor
    // the count.
    EXPECT_EQ(listener->video, 2);
}

} // namespace
