// The local stories screen driven as a person would, over local stories made by the download engine in a
// temporary home: the three sort orders and the drop-down, edit mode with ticks, select-all, batch delete
// and batch add, the row menu of each kind, and the empty state with its badge reset.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/library/MWDorpDownMenu.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyPageStoryCell.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/library/MWMyStoryHeaderView.h"
#include "app/library/wired/LibraryScreenTestSupport.h"
#include "app/player/MWPlayerHelper.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace mw_local_story_controller_test {

using namespace library_screen_test;
using Screen = MWLocalStoryController;

// Every file a finished story keeps in the story folder.
std::vector<std::string> storyFiles(const MWAStory& s) {
    const std::string i = s.storyIDText();
    std::vector<std::string> names = {i + "_storyIcon", i + "_storyPlayView", i + ".lrc"};
    if (s.isVideoItem()) {
        names.push_back(i + ".mp4");
    } else {
        names.push_back(i + "_0.mp3");
    }
    for (auto& n : names)
        n = MWUtilityClass::fileWithPath(n);
    return names;
}

class LocalStoryScreenTest : public LibraryScreenTest {
protected:
    void TearDown() override {
        MWLocalStoryController::setBatchChooserMaker(nullptr);
        LibraryScreenTest::TearDown();
    }

    // Makes the stories local as a finished download does (files in the story folder, the engine's
    // bookkeeping on the work queue).
    void makeLocal(const Stories& stories) {
        for (const auto& s : stories)
            for (const auto& f : storyFiles(*s))
                download_test::writeFile(f, "bytes of " + f);
        ASSERT_TRUE(runOnWorkQueueAndWait([&] {
            for (const auto& s : stories)
                engine->addStoryToLocal(s);
        }));
        core::RunLoop::main()->runUntilIdle();
    }

    std::shared_ptr<Screen> open(int32_t localType) {
        auto screen = std::make_shared<Screen>();
        screen->setLocalType(localType);
        push(screen);
        return screen;
    }

    static std::shared_ptr<MWMyPageStoryCell> cellAt(const Screen& screen, int row) {
        TestDriver::runDue();
        return std::dynamic_pointer_cast<MWMyPageStoryCell>(
            screen.tableView()->cellForRowAtIndexPath({0, row}));
    }
    // The names the rows show, top to bottom.
    static std::vector<std::string> rowNames(const Screen& screen) {
        std::vector<std::string> names;
        const int rows = static_cast<int>(screen.items().size());
        for (int r = 0; r < rows; ++r) {
            auto cell = cellAt(screen, r);
            names.push_back(cell ? cell->oneTitle()->text() : "<no cell>");
        }
        return names;
    }
    static std::vector<std::string> names(const std::vector<int64_t>& ids) {
        std::vector<std::string> out;
        for (auto id : ids)
            out.push_back("故事" + std::to_string(id));
        return out;
    }
    static std::shared_ptr<ui::Button> tickOf(const Screen& screen, int row) {
        auto cell = cellAt(screen, row);
        return cell ? std::dynamic_pointer_cast<ui::Button>(
                          cell->contentView()->viewWithTag(MWLocalStoryController::kTickButtonTag))
                    : nullptr;
    }
    static bool tickShown(const Screen& screen, int row) {
        auto tick = tickOf(screen, row);
        return tick && TestDriver::isVisible(*tick) &&
               tick->currentImageName() == MWMyStoryHeaderView::kSelectedImage;
    }
    static std::shared_ptr<ui::Button> toolbarButton(const Screen& screen, int tag) {
        return std::dynamic_pointer_cast<ui::Button>(screen.editorView()->viewWithTag(tag));
    }
    static bool pressEdit(const Screen& screen) { return TestDriver::tap(screen.editor()); }
    static bool chooseOrder(const Screen& screen, const std::string& text) {
        if (!TestDriver::tap(screen.arrow())) return false;
        TestDriver::advance(0.5);
        if (!TestDriver::tapText(text)) return false;
        TestDriver::advance(0.5);
        return true;
    }
    static Story sortStory(int64_t id, int64_t stamp, int64_t orderby, int64_t album,
                           const std::string& category, int64_t plays) {
        auto s = story(id);
        s->setDownloadStamp(stamp);
        s->setOrderby(orderby);
        s->setAlbumid(album);
        s->setCategoryName(category);
        s->setPlayCounts(plays);
        return s;
    }
};

// Stories 1 and 2 share a download stamp and a play count, so the later keys decide; album 10 holds two
// album names that differ in a number ("专辑2" before "专辑10", as numbers).
TEST_F(LocalStoryScreenTest, TheThreeOrdersAreChosenFromTheDropDownAndKept) {
    makeLocal({sortStory(1, 100, 2, 10, "专辑2", 5), sortStory(2, 100, 1, 10, "专辑2", 5),
               sortStory(3, 300, 1, 20, "专辑9", 1), sortStory(4, 200, 3, 10, "专辑2", 9),
               sortStory(6, 150, 0, 10, "专辑10", 1)});
    auto screen = open(0);

    // Nothing stored: download order, and the drop-down highlights its first row.
    EXPECT_EQ(rowNames(*screen), names({3, 4, 6, 2, 1}));
    ASSERT_TRUE(TestDriver::tap(screen->arrow()));
    TestDriver::advance(0.5);
    EXPECT_TRUE(screen->isDropMenuShowing());
    EXPECT_EQ(screen->dropMenu()->index(), 0);
    EXPECT_EQ(screen->dropMenu()->list(),
              (std::vector<std::string>{"按下载顺序排序", "按专辑顺序排序", "按播放次数排序"}));
    // A second press closes it, and a third opens it again.
    ASSERT_TRUE(TestDriver::tap(screen->arrow()));
    TestDriver::advance(0.5);
    EXPECT_FALSE(screen->dropMenu()->superview());
    EXPECT_FALSE(screen->isDropMenuShowing());

    struct Case {
        const char* text;
        int64_t index;
        std::vector<int64_t> order;
    };
    for (const Case& c :
         {Case{"按专辑顺序排序", 1, {3, 2, 1, 4, 6}}, Case{"按播放次数排序", 2, {4, 2, 1, 6, 3}},
          Case{"按下载顺序排序", 0, {3, 4, 6, 2, 1}}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(chooseOrder(*screen, c.text));
        EXPECT_EQ(rowNames(*screen), names(c.order));
        EXPECT_EQ(MWUserDefaults::localSortIndex(), c.index);
        EXPECT_FALSE(screen->dropMenu()->superview());
        EXPECT_FALSE(screen->isDropMenuShowing());
    }

    // A tap beside the rows only closes the drop-down.
    ASSERT_TRUE(TestDriver::tap(screen->arrow()));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::tap(screen->dropMenu()->tapArea()));
    TestDriver::advance(0.5);
    EXPECT_FALSE(screen->dropMenu()->superview());
    EXPECT_FALSE(screen->isDropMenuShowing());
    EXPECT_EQ(rowNames(*screen), names({3, 4, 6, 2, 1}));

    // Choosing the order in force neither saves nor reloads: a story added behind the screen's back does
    // not appear, and the setting keeps a value written behind its back too.
    makeLocal({sortStory(7, 900, 0, 1, "专辑7", 0)});
    MWUserDefaults::setLocalSortIndex(0);
    ASSERT_TRUE(chooseOrder(*screen, "按下载顺序排序"));
    EXPECT_EQ(rowNames(*screen), names({3, 4, 6, 2, 1}));

    // The choice survives: a new screen opens in the stored order with its row highlighted.
    ASSERT_TRUE(chooseOrder(*screen, "按播放次数排序"));
    auto again = open(0);
    EXPECT_EQ(again->selectedSortIndex(), 2);
    EXPECT_EQ(again->dropMenu()->index(), 2);
    EXPECT_EQ(rowNames(*again), names({4, 2, 1, 6, 3, 7}));
}

TEST_F(LocalStoryScreenTest, BatchDeleteRemovesTheTickedStoriesAndLeavesTheDownloadingBadge) {
    makeLocal({sortStory(1, 300, 0, 1, "专辑1", 0), sortStory(2, 200, 0, 1, "专辑1", 0),
               sortStory(3, 100, 0, 1, "专辑1", 0)});
    MWMyStoryBadgeHelper::recordDownloadingCounts(4);
    MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(2);
    const int64_t localBadge = MWUserDefaults::localBadgeCounts();
    auto screen = open(0);
    ASSERT_EQ(rowNames(*screen), names({1, 2, 3}));
    EXPECT_FALSE(TestDriver::isVisible(*tickOf(*screen, 0)));

    // Entering edit mode: "完成", the toolbar slides in, the ticks replace the menu buttons. A second press
    // during the slide is ignored.
    ASSERT_TRUE(pressEdit(*screen));
    EXPECT_EQ(screen->editor()->currentTitle(), "完成");
    ASSERT_TRUE(pressEdit(*screen));
    TestDriver::advance(0.5);
    EXPECT_TRUE(screen->isEditing());
    EXPECT_TRUE(TestDriver::isVisible(*screen->editorView()));
    EXPECT_EQ(screen->editorView()->frame().y(), 0);
    EXPECT_EQ(screen->tableView()->frame().y(), 50);
    EXPECT_TRUE(TestDriver::isVisible(*tickOf(*screen, 0)));
    EXPECT_FALSE(TestDriver::isVisible(*cellAt(*screen, 0)->moreButton()));

    // With no tick, "删除" only says so.
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kDeleteTag)));
    EXPECT_EQ(lastToast(), "请选择要删除的故事！");
    EXPECT_FALSE(topAlert());

    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 0)));
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 2)));
    EXPECT_TRUE(tickShown(*screen, 0));
    EXPECT_FALSE(tickShown(*screen, 1));
    // A reload with new story objects (a download finished) keeps the same stories ticked.
    core::NotificationCenter::defaultCenter().post(MWDownLoadManager::kRefreshMystoryViewNotification);
    TestDriver::runDue();
    EXPECT_TRUE(tickShown(*screen, 0));
    EXPECT_FALSE(tickShown(*screen, 1));
    EXPECT_TRUE(tickShown(*screen, 2));

    // The confirmation: "取消" changes nothing.
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kDeleteTag)));
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "删除确认");
    EXPECT_EQ(topAlert()->message(), "是否删除已选中的故事?");
    ASSERT_TRUE(TestDriver::clickAlertButton("取消"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(idsOf(MWLocalStoryHandler::readStorysFromLocal()).size(), 3u);
    EXPECT_TRUE(tickShown(*screen, 2));

    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kDeleteTag)));
    ASSERT_TRUE(TestDriver::clickAlertButton("确认"));
    EXPECT_TRUE(screen->progressCover() && TestDriver::isVisible(*screen->progressCover()));
    ASSERT_TRUE(drainWorkQueue());
    TestDriver::advance(0.5);

    EXPECT_FALSE(screen->progressCover());
    EXPECT_EQ(rowNames(*screen), names({2}));
    EXPECT_EQ(idsOf(MWLocalStoryHandler::readStorysFromLocal()), std::vector<int64_t>{2});
    for (auto id : {1, 3}) {
        EXPECT_FALSE(engine->isInMyStoryList(id)) << id;
        for (const auto& f : storyFiles(*story(id)))
            EXPECT_FALSE(download_test::exists(f)) << f;
    }
    for (const auto& f : storyFiles(*story(2)))
        EXPECT_TRUE(download_test::exists(f)) << f;
    // Edit mode is left with every tick cleared.
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(screen->editor()->currentTitle(), "编辑");
    EXPECT_FALSE(TestDriver::isVisible(*screen->editorView()));
    EXPECT_TRUE(screen->selectedItemArray().empty());
    EXPECT_FALSE(TestDriver::isVisible(*tickOf(*screen, 0)));
    EXPECT_TRUE(TestDriver::isVisible(*cellAt(*screen, 0)->moreButton()));
    // The downloading badge counts stories still downloading: untouched; the local badge too, since
    // stories remain.
    EXPECT_EQ(MWUserDefaults::downloadingBadgeCounts(), 4);
    EXPECT_EQ(MWUserDefaults::downloadingVideoBadgeCounts(), 2);
    EXPECT_EQ(MWUserDefaults::localBadgeCounts(), localBadge);
}

// Each kind empties its list with select-all and delete: the empty text of the kind shows, the edit button
// and the arrow go, and only the local badge of that kind is reset. Audio stories come from real
// downloads through the content server.
TEST_F(LocalStoryScreenTest, DeletingTheLastStoriesShowsTheEmptyTextAndResetsTheKindsBadge) {
    for (int64_t id : {11, 12}) {
        auto s = serveStory(id, download_test::patternBytes(4096, static_cast<uint32_t>(id)));
        engine->addNewDownLoadTask(s);
        ASSERT_TRUE(waitUntilLocal(id));
    }
    makeLocal({story(21, true)});
    ASSERT_EQ(MWUserDefaults::localBadgeCounts(), 2);
    ASSERT_EQ(MWUserDefaults::localVideoBadgeCounts(), 1);
    MWMyStoryBadgeHelper::recordDownloadingCounts(3);

    struct Case {
        int32_t localType;
        size_t rows;
        const char* emptyText;
        int64_t audioBadgeAfter, videoBadgeAfter;
    };
    for (const Case& c : {Case{1, 1, MWMyStoryBaseController::kEmptyLocalVideo, 2, 0},
                          Case{0, 2, MWMyStoryBaseController::kEmptyLocalAudio, 0, 0}}) {
        SCOPED_TRACE(c.localType);
        auto screen = open(c.localType);
        ASSERT_EQ(screen->items().size(), c.rows);
        EXPECT_EQ(emptyText(*screen), std::nullopt);
        // The video toolbar has no batch add.
        EXPECT_EQ(toolbarButton(*screen, MWMyStoryHeaderView::kBatchAddTag) != nullptr, c.localType == 0);

        ASSERT_TRUE(pressEdit(*screen));
        TestDriver::advance(0.5);
        ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kSelectAllTag)));
        for (int r = 0; r < static_cast<int>(c.rows); ++r)
            EXPECT_TRUE(tickShown(*screen, r)) << r;
        ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kDeleteTag)));
        ASSERT_TRUE(TestDriver::clickAlertButton("确认"));
        ASSERT_TRUE(drainWorkQueue());
        TestDriver::advance(0.5);

        EXPECT_TRUE(screen->items().empty());
        EXPECT_EQ(emptyText(*screen), std::optional<std::string>(c.emptyText));
        EXPECT_FALSE(TestDriver::isVisible(*screen->editor()));
        EXPECT_FALSE(TestDriver::isVisible(*screen->arrow()));
        EXPECT_FALSE(screen->isEditing());
        EXPECT_EQ(MWUserDefaults::localBadgeCounts(), c.audioBadgeAfter);
        EXPECT_EQ(MWUserDefaults::localVideoBadgeCounts(), c.videoBadgeAfter);
        EXPECT_EQ(MWUserDefaults::downloadingBadgeCounts(), 3);
    }
    for (int64_t id : {11, 12})
        EXPECT_FALSE(download_test::exists(finishedPath(id))) << id;
}

// The last story deleted through its row menu empties the list the same way.
TEST_F(LocalStoryScreenTest, RowMenuDeleteOfTheLastStoryShowsTheEmptyText) {
    makeLocal({story(5)});
    MWMyStoryBadgeHelper::recordLocalBadgeCounts(4);
    auto screen = open(0);
    ASSERT_TRUE(TestDriver::tap(cellAt(*screen, 0)->moreButton()));
    TestDriver::advance(0.5);
    EXPECT_EQ(menuTexts(*screen), (std::vector<std::string>{"喜欢", "添加到自定义列表", "查看专辑", "删除"}));
    ASSERT_TRUE(chooseMenuItem("删除"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(emptyText(*screen), std::optional<std::string>(MWMyStoryBaseController::kEmptyLocalAudio));
    EXPECT_EQ(MWUserDefaults::localBadgeCounts(), 0);
    EXPECT_FALSE(TestDriver::isVisible(*screen->editor()));
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(5));
}

// The picture-only controls answer to their words, as the command mode's "tap TEXT" finds them.
TEST_F(LocalStoryScreenTest, PictureOnlyControlsAnswerToTheirWords) {
    makeLocal({story(5), story(6)});
    auto screen = open(0);
    ASSERT_TRUE(TestDriver::tapText(MWLocalStoryController::kSortArrowLabel));
    TestDriver::advance(0.5);
    EXPECT_TRUE(screen->isDropMenuShowing());
    ASSERT_TRUE(TestDriver::tapText(MWDorpDownMenu::kCancelLabel));
    TestDriver::advance(0.5);
    EXPECT_FALSE(screen->isDropMenuShowing());

    ASSERT_TRUE(pressEdit(*screen));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::tapText(MWLocalStoryController::kTickLabel));
    EXPECT_EQ(screen->selectedItemArray().size(), 1u);
    ASSERT_TRUE(TestDriver::tapText(MWMyStoryHeaderView::kSelectAllLabel));
    EXPECT_EQ(screen->selectedItemArray().size(), 2u);
    ASSERT_TRUE(pressEdit(*screen));
    TestDriver::advance(0.5);

    ASSERT_TRUE(TestDriver::tapText(MWMyPageStoryCell::kMenuLabel));
    TestDriver::advance(0.5);
    EXPECT_EQ(menuTexts(*screen), (std::vector<std::string>{"喜欢", "添加到自定义列表", "查看专辑", "删除"}));
}

TEST_F(LocalStoryScreenTest, VideoRowsOfferNoFavouriteEntry) {
    makeLocal({story(8, true)});
    auto screen = open(1);
    ASSERT_TRUE(TestDriver::tap(cellAt(*screen, 0)->moreButton()));
    TestDriver::advance(0.5);
    EXPECT_EQ(menuTexts(*screen), (std::vector<std::string>{"查看专辑", "删除", "已下载"}));
}

TEST_F(LocalStoryScreenTest, BatchAddHandsACopyOfTheTicksToTheChooserAndLeavesEditMode) {
    makeLocal({sortStory(1, 300, 0, 1, "专辑1", 0), sortStory(2, 200, 0, 1, "专辑1", 0),
               sortStory(3, 100, 0, 1, "专辑1", 0)});
    Stories handed;
    MWLocalStoryController::setBatchChooserMaker([&](const Stories& stories) {
        handed = stories;
        return std::make_shared<ui::ViewController>();
    });
    auto screen = open(0);
    ASSERT_TRUE(pressEdit(*screen));
    TestDriver::advance(0.5);

    // No tick: only the toast.
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kBatchAddTag)));
    EXPECT_EQ(lastToast(), "请选择要添加的故事！");
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(topController(), screen);

    // Select all, then none, then two by hand.
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kSelectAllTag)));
    EXPECT_EQ(screen->selectedItemArray().size(), 3u);
    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kSelectAllTag)));
    EXPECT_TRUE(screen->selectedItemArray().empty());
    EXPECT_FALSE(tickShown(*screen, 0));
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 1)));
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 2)));
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 1))); // untick
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 0)));

    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kBatchAddTag)));
    TestDriver::advance(0.5);
    EXPECT_EQ(idsOf(handed), (std::vector<int64_t>{3, 1}));
    EXPECT_NE(topController(), screen);
    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->selectedItemArray().empty());
    // The chooser got copies: the screen's own rows are not shared with it.
    for (const auto& s : handed)
        for (const auto& row : screen->storyItems())
            EXPECT_NE(s, row);
}

// Coming back to a screen left in edit mode settles it out of edit mode fully.
TEST_F(LocalStoryScreenTest, ReturningToTheScreenLeavesEditMode) {
    makeLocal({story(1), story(2)});
    auto screen = open(0);
    ASSERT_TRUE(pressEdit(*screen));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 0)));
    const ui::Rect shifted = screen->tableView()->frame();

    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    TestDriver::advance(0.5);
    navigation->popViewController(false);
    TestDriver::advance(0.5);

    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->selectedItemArray().empty());
    EXPECT_FALSE(TestDriver::isVisible(*screen->editorView()));
    EXPECT_EQ(screen->tableView()->frame().y(), shifted.y() - 50);
    EXPECT_EQ(screen->editor()->currentTitle(), "编辑");
    EXPECT_FALSE(TestDriver::isVisible(*tickOf(*screen, 0)));
    // The next press enters edit mode again.
    ASSERT_TRUE(pressEdit(*screen));
    TestDriver::advance(0.5);
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(screen->tableView()->frame().y(), shifted.y());
}

// Pushed over another screen (the My tab opens it), each kind has the bar's back arrow beside its centred
// title, so the audit finds a way back, and the arrow goes back; as the root of its stack it has none.
TEST_F(LocalStoryScreenTest, PushedScreenGoesBackByTheBarArrow) {
    makeLocal({story(1)});
    for (int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        auto root = std::make_shared<Screen>();
        root->setLocalType(kind);
        push(root);
        TestDriver::advance(0.5);
        EXPECT_FALSE(root->leftItemButton()) << "the root of a stack has no way back to offer";

        auto screen = std::make_shared<Screen>();
        screen->setLocalType(kind);
        navigation->pushViewController(screen, false);
        TestDriver::advance(0.5);
        ASSERT_TRUE(screen->leftItemButton());
        EXPECT_EQ(screen->leftItemButton()->currentImageName(), Screen::kBackArrowImage);
        const ui::Rect title = screen->customTitleView()->frame();
        EXPECT_DOUBLE_EQ(title.midX(), 160);
        EXPECT_LE(screen->leftItemButton()->frame().maxX(), title.x());
        EXPECT_LE(title.maxX(), screen->rightItemButton()->frame().x());
        auto noWayBack = [] { return ui::ScreenAudit().findingsUnder({ui::AuditRule::NoWayBack}); };
        EXPECT_EQ(noWayBack(), std::vector<std::string>{});
        // Without the arrow the audit finds the dead end: the check above judged this screen.
        auto arrow = screen->leftItemButton();
        arrow->setHidden(true);
        EXPECT_EQ(noWayBack().size(), 1u);
        arrow->setHidden(false);

        ASSERT_TRUE(TestDriver::tap(screen->leftItemButton()));
        TestDriver::advance(0.5);
        EXPECT_EQ(navigation->topViewController(), root);
    }
}

} // namespace mw_local_story_controller_test

namespace mw_local_story_controller_test {

// A row shows the icon saved with the download rather than loading it again; a damaged icon file leaves
// the row with its usual picture.
TEST_F(LocalStoryScreenTest, RowsShowTheDownloadedIconFile) {
    auto withIcon = story(1);
    auto damaged = story(2);
    withIcon->setDownloadStamp(20);
    damaged->setDownloadStamp(10);
    makeLocal({withIcon, damaged});
    auto picture = ui::Image::draw(ui::Size{12, 12}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
    });
    const auto png = picture->pngData();
    download_test::writeFile(MWUtilityClass::fileWithPath("1_storyIcon"),
                             std::string(png.begin(), png.end()));

    auto screen = open(0);
    auto shown = cellAt(*screen, 0)->iconView();
    ASSERT_TRUE(shown->image());
    EXPECT_NE(shown->image(), shown->defaultImage());
    EXPECT_EQ(shown->image()->size().width, 12);
    EXPECT_FALSE(shown->isLoading());
    auto fallback = cellAt(*screen, 1)->iconView();
    // No file: the story's own picture address, here none, so the bundle's story icon.
    EXPECT_EQ(fallback->urlPath(), MWOneBookStorysCell::kNoIconAddress);
}

} // namespace mw_local_story_controller_test

namespace mw_local_story_controller_test {

std::vector<std::string> reportedEvents() {
    core::RunLoop::main()->runUntilIdle();
    std::vector<std::string> out;
    for (auto& c : sdk::TapLog::log().callsNamed("event"))
        out.push_back(c.args.value("event", ""));
    return out;
}

// A row tap plays the story and reports the kind's event; in edit mode it does neither.
TEST_F(LocalStoryScreenTest, RowTapPlaysOutsideEditModeOnly) {
    makeLocal({story(1), story(9, true)});
    sdk::TapLog::log().clear();
    MWPlayerHelper::resetForTesting();

    auto audio = open(0);
    ASSERT_TRUE(pressEdit(*audio));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::selectRow(audio->tableView(), ui::IndexPath{0, 0}));
    EXPECT_FALSE(MWPlayerHelper::isPlayGuardRaised());
    EXPECT_TRUE(reportedEvents().empty());
    EXPECT_FALSE(audio->tableView()->indexPathForSelectedRow());

    ASSERT_TRUE(pressEdit(*audio));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::selectRow(audio->tableView(), ui::IndexPath{0, 0}));
    EXPECT_TRUE(MWPlayerHelper::isPlayGuardRaised()) << "the audio row went to the player";
    EXPECT_EQ(reportedEvents(), std::vector<std::string>{MWLocalStoryController::kStatAudioPlay});
    MWPlayerHelper::resetForTesting();
    sdk::TapLog::log().clear();

    auto video = open(1);
    ASSERT_TRUE(TestDriver::selectRow(video->tableView(), ui::IndexPath{0, 0}));
    EXPECT_EQ(reportedEvents(), std::vector<std::string>{MWLocalStoryController::kStatVideoPlay});
    MWPlayerHelper::resetForTesting();
}

} // namespace mw_local_story_controller_test

namespace mw_local_story_controller_test {

// A ticked story deleted elsewhere meanwhile loses its tick at the next reload, so the batch delete does
// not delete it a second time (which would count it off the library twice).
TEST_F(LocalStoryScreenTest, TicksOfStoriesGoneFromTheDeviceAreDropped) {
    makeLocal({sortStory(1, 300, 0, 1, "专辑1", 0), sortStory(2, 200, 0, 1, "专辑1", 0),
               sortStory(3, 100, 0, 1, "专辑1", 0)});
    const int32_t audioBefore = manager->audioCount();
    auto screen = open(0);
    ASSERT_TRUE(pressEdit(*screen));
    TestDriver::advance(0.5);
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 0)));
    ASSERT_TRUE(TestDriver::tap(tickOf(*screen, 1)));

    auto gone = story(2);
    ASSERT_TRUE(runOnWorkQueueAndWait([&] { engine->removeStoryFromLocal(gone); }));
    core::NotificationCenter::defaultCenter().post(ui::kApplicationWillEnterForegroundNotification);
    TestDriver::runDue();
    EXPECT_EQ(rowNames(*screen), names({1, 3}));
    EXPECT_EQ(idsOf(screen->selectedItemArray()), std::vector<int64_t>{1});

    ASSERT_TRUE(TestDriver::tap(toolbarButton(*screen, MWMyStoryHeaderView::kDeleteTag)));
    ASSERT_TRUE(TestDriver::clickAlertButton("确认"));
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_EQ(idsOf(MWLocalStoryHandler::readStorysFromLocal()), std::vector<int64_t>{3});
    EXPECT_EQ(manager->audioCount(), audioBefore - 2);
}

} // namespace mw_local_story_controller_test

namespace mw_local_story_controller_test {

uint32_t rgbAt(const ui::ImagePtr& picture, ui::Point p) {
    return picture->pixel(static_cast<int>(2 * p.x), static_cast<int>(2 * p.y)) & 0xffffff;
}

// The sort arrow is a light "v" laid over the bar, which shows around it from the bar's top to its foot, and
// the ground under the rows is a light grey. The pictures' looks: a pale box across the bar (the arrow
// drawn as an icon on a card) and the dark grey of 170 under the rows were both read as faults.
TEST_F(LocalStoryScreenTest, SortArrowLiesOnTheBarAndTheGroundUnderTheRowsIsLight) {
    makeLocal({story(1)});
    auto screen = open(0);
    TestDriver::advance(0.5);
    auto arrow = screen->arrow();
    ASSERT_TRUE(arrow && TestDriver::isVisible(*arrow));
    const ui::Rect box = arrow->convertRect(arrow->bounds(), nullptr);
    const ui::Rect title =
        screen->customTitleView()->convertRect(screen->customTitleView()->bounds(), nullptr);

    const ui::ImagePtr picture = ui::Renderer::renderScreen(2.0);
    ASSERT_TRUE(picture);
    // The bar's own colour, beside the title view's left end (clear of the back button and the text).
    const uint32_t bar = rgbAt(picture, {title.x() + 3, box.y() + 4});
    for (double y : {box.y() + 4, box.midY() - 12, box.midY() + 12, box.maxY() - 4}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(rgbAt(picture, {box.midX(), y}), bar) << std::hex << "the bar shows above and below the v";
    }
    // The "v" itself is drawn light on the bar, in its middle.
    const uint32_t v = rgbAt(picture, {box.midX(), box.midY() + 2});
    EXPECT_NE(v, bar) << std::hex << v;

    const double h = ui::Screen::main().bounds().height();
    EXPECT_EQ(rgbAt(picture, {160, h - 30}), 0xf0f0f0u) << std::hex << rgbAt(picture, {160, h - 30});
}

} // namespace mw_local_story_controller_test
