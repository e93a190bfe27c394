#pragma once
// MWLocalStoryController: the stories kept on the device, one kind per screen (localType 0 the downloaded
// audio stories, 1 the downloaded videos). The list is sorted by one of three orders picked from a
// drop-down under the title (kept in the setting "localSortIndex"); a row tap plays the story; each row's
// menu favourites it, adds it to a custom list, opens its album or deletes it; an edit mode ticks rows to
// delete them from the device at once or, for audio, to add them to a custom list.
//
//     auto screen = std::make_shared<MWLocalStoryController>();
//     screen->setLocalType(0);                       // before the view loads
//     navigation->pushViewController(screen, true);
//
// The rows are read a page at a time (MWLocalStoryPager): the first page is shown at once and the folder
// counted on the main loop's next turn, then the table counts every story of the folder, and a row's story
// is read when the row is first drawn (with a page more), so a long library opens as fast as a short one.
// `items` holds the rows read so far, from the top.
//
// Ticks are kept by story id (selectedItemArray), so they survive a reload that makes new story objects
// (a finished download, the app returning to the foreground); a story that left the device meanwhile loses
// its tick at that reload. Select all ticks every story of the folder, read or not: the rows the user
// unticks afterwards are kept as exceptions. The batch delete runs its store and file
// work as one operation on the serial work queue under a progress cover; it resets the local badge of the
// screen's kind when the list ends up empty and leaves every other badge alone.
//
// Thread contract: main thread only. The drop-down's, toolbar's, cells' and menu's delegate is this screen
// (not retained by them).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/library/MWDorpDownMenu.h"
#include "app/library/MWMyStoryBaseController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"

class MWMyPageStoryCell;

class MWLocalStoryController : public MWMyStoryBaseController, public MWDorpDownMenuDelegate {
public:
    static constexpr double kRowHeight = 70;
    static constexpr double kSlideSeconds = 0.3;
    static constexpr int kTickButtonTag = 9201;
    // Accessible texts of the picture-only tick and sort-arrow buttons.
    static constexpr const char* kTickLabel = "选择";
    static constexpr const char* kSortArrowLabel = "排序";
    static constexpr int kDeleteConfirmAlertTag = 9202;

    static constexpr const char* kAudioTitle = "本地音频";
    static constexpr const char* kVideoTitle = "本地视频";
    static constexpr const char* kEditTitle = "编辑";
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kSortArrowImage = "local_sort_arrow.png";
    // The dark back arrow of the light bar, as the dark title setters give it.
    static constexpr const char* kBackArrowImage = "nav_back_arrow_2.png";
    static constexpr const char* kNoDeleteTickToast = "请选择要删除的故事！";
    static constexpr const char* kNoAddTickToast = "请选择要添加的故事！";
    static constexpr const char* kDeleteConfirmTitle = "删除确认";
    static constexpr const char* kDeleteConfirmMessage = "是否删除已选中的故事?";
    static constexpr const char* kDeleteConfirmCancel = "取消";
    static constexpr const char* kDeleteConfirmOK = "确认";
    static constexpr const char* kPlayStoryNotification = "playStory";
    static constexpr const char* kStatVideoPlay = "MWStat_4_3_local_video_story_play";
    static constexpr const char* kStatAudioPlay = "MWStat_4_3_MyBabyLocalStoryPlayClicked";
    // The player's story type for this list.
    static constexpr int32_t kPlayStoryType = 3;

    // Hides the bottom bar when pushed (the My tab turns it off again for the audio kind).
    MWLocalStoryController();
    ~MWLocalStoryController() override;

    ScreenKind screenKind() const override { return ScreenKind::localStories; }

    // ---- Life cycle ----
    void viewDidLoad() override;
    // Title view (first time), edit button, Loading, empty view, observers. A screen that comes back in
    // edit mode leaves it first, without animation (ticks cleared, toolbar hidden, table restored).
    void viewWillAppear(bool animated) override;
    // Takes the edit button off the bar and stops observing.
    void viewWillDisappear(bool animated) override;

    // ---- Loading ----
    // items = the first page of the local audio (or video) stories in the order selectedSortIndex (the
    // folder's count read too), ticks re-applied by id, the playing mark set; the edit button and the sort
    // arrow hidden while the list is empty.
    void generateDataSource() override;
    // How many rows the list has: those read and those still to read (once the folder is counted).
    size_t rowCount() const { return items().size() + unreadCount(); }
    // Counts the folder now if its count is still to come (the table then reloads); main thread (select
    // all needs the whole folder at once).
    void countRows();
    // One of the three orders (0 download, 1 album, 2 play count); another index keeps the order given.
    static Stories sortedStories(Stories stories, int sortIndex);

    // ---- The sort drop-down ----
    void sortArrowClick();
    void menuItemClick(int row) override;
    void menuCancelClick() override;

    // ---- Edit mode ----
    // Enters or leaves edit mode with the toolbar's 0.3 s slide; ignored while a slide runs.
    void editorItemPress();
    // Flips the tick of the row that holds the pressed tick button.
    void cellSelectedBtnPressed(ui::Button& button);
    void myStoryHeaderViewAllSelected() override;
    void myStoryHeaderViewCancelAllSelected() override;
    void myStoryHeaderViewBatchDelete() override;
    void myStoryHeaderViewBatchAdd() override;
    // The delete confirmation ("确认" deletes); other alerts go to the base.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // ---- The row menu ----
    // 5 delete, 6 and 11 favourite toggle, 8 add to a list, 9 album; "已下载" (17) and others nothing.
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    // The base's delete; when rows are still to read, the list is read again once the story is gone from
    // the store (the offsets of the rows below it moved).
    void popMenuDelete(const Story& story) override;

    // ---- Notifications ----
    // "refreshMystoryView" and the return to the foreground: Loading, then the empty-view check.
    void refreshView();
    // "playStory": the table reloads (the playing mark moved).
    void modifyPlayStoryPlayingStatus();

    // ---- Table ----
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // What the toolbar's "添加到" pushes with the ticked stories: set once where the app starts (the list
    // chooser lives with the custom lists screens). Without one the batch add only leaves edit mode.
    using BatchChooserMaker = std::function<std::shared_ptr<ui::ViewController>(const Stories& stories)>;
    static void setBatchChooserMaker(BatchChooserMaker maker);

    // ---- State (for the owner and tests) ----
    // The ticked stories. After select all, every row is read first (the ticks are every story of the
    // folder but the exceptions), in row order.
    const Stories& selectedItemArray();
    // How many stories are ticked (reads no story; counts the folder if needed).
    size_t tickedCount();
    int selectedSortIndex() const { return selectedSortIndex_; }
    const std::shared_ptr<MWDorpDownMenu>& dropMenu() const { return dropMenu_; }
    bool isDropMenuShowing() const { return isDropMenuShowing_; }
    const std::shared_ptr<ui::Button>& editor() const { return editor_; }
    const std::shared_ptr<ui::Button>& arrow() const { return arrow_; }
    const std::shared_ptr<MWMyStoryHeaderView>& editorView() const { return editorView_; }
    bool isAnimating() const { return isAnimating_; }
    // The progress cover of a running batch delete, else null.
    const std::shared_ptr<ui::View>& progressCover() const { return progressCover_; }

private:
    std::shared_ptr<MWLocalStoryController> localSelf();
    // The folder's count, made here or on the work queue, taken while the screen still waits for it.
    void takeCount(size_t counted);
    void buildTitleView();
    void buildEditButton();
    void updateBarButtonsVisibility();
    // Leaves edit mode: with the slide (animated) or at once.
    void leaveEditMode(bool animated);
    void enterEditMode();
    // Ticks every row (all) or none, and reloads.
    void selectAll(bool all);
    bool isTicked(int64_t storyID) const;
    // The folder of the screen's kind.
    Folder localFolder() const;
    size_t unreadCount() const { return storedTotal_ > storedRead_ ? storedTotal_ - storedRead_ : 0; }
    // Reads rows until `row` is read, and a page more; every row with `all`.
    void readRowsThrough(size_t row);
    void readAllRows();
    // The ticks and the playing mark on newly read stories.
    void markReadStories(const Stories& stories) const;
    void setTicked(const Story& story, bool ticked);
    void configureEditControls(MWMyPageStoryCell& cell, const Story& story);
    void deleteTickedStories();
    void showProgressCover();
    void hideProgressCover();

    // The ticked stories; after select all, the materialised ticks (see selectedItemArray()).
    Stories selectedItemArray_;
    // Select all is in force: every story of the folder is ticked but these.
    bool allTicked_ = false;
    std::unordered_set<int64_t> untickedIDs_;
    // The folder's stories at the last count, and how many of them have been read (the next offset).
    size_t storedTotal_ = 0;
    size_t storedRead_ = 0;
    // The first page was full and the folder is not counted yet; the count that a reload made obsolete is
    // recognised by its generation.
    bool countPending_ = false;
    uint64_t countGeneration_ = 0;
    int selectedSortIndex_ = 0;
    std::shared_ptr<MWDorpDownMenu> dropMenu_;
    bool isDropMenuShowing_ = false;
    std::shared_ptr<ui::Button> editor_;
    std::shared_ptr<ui::Button> arrow_;
    ui::ViewPtr titleView_;
    std::shared_ptr<MWMyStoryHeaderView> editorView_;
    bool isAnimating_ = false;
    // The table's frame outside edit mode (restored when edit mode ends).
    ui::Rect tableRestFrame_;
    std::shared_ptr<ui::View> progressCover_;
    std::vector<core::ObserverToken> observers_;
};
