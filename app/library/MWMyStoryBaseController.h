#pragma once
// MWMyStoryBaseController: the base of every list screen of the personal library (history, favourites,
// local stories, user lists and one list's stories, the downloading queue). It gives them:
// - `items` (the rows: MWAStory values, or CDFolder objects on the user lists screen) and `folder`;
// - the empty-state view (tag 21) with the text of the screen's kind (emptyViewText);
// - the dialog that creates or renames a user list, with its 20-character cut and live validation;
// - the story pop-up menu (onePress) with its menu type from the screen's kind, the story's state and
//   localType, and the menu actions (delete, download, favourite, add to a list, album information);
// - the playing mark, moved on "MWPlayerPlaylistIndexChangedNotification";
// - the toolbar MWMyStoryHeaderView (checkIfShowHeaderView).
//
// A subclass says what it is by screenKind() (which picks the empty-state text, the menu types and what
// a delete does), fills `items` in generateDataSource, and answers the menu's selectEvent by calling the
// popMenu… actions with storyOfMenu(menu).
//
//     class MyScreen : public MWMyStoryBaseController {
//         ScreenKind screenKind() const override { return ScreenKind::favorites; }
//         void selectEvent(MWNewStoryMenuView& menu, int32_t type) override {
//             if (type == kFunctionDelete) popMenuDelete(storyOfMenu(menu));
//         }
//     };
//
// Library changes go through MWMyStoriesManager and MWDownLoadManager (queued on the serial work queue);
// the screen refreshes in their completions or on their notifications. Thread contract: main thread only.
// The toolbar's, the menu's, the dialog's, the field's and the empty view's delegate is this screen (not
// retained by them).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/CDFolder.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWWeakNotificationHandler.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/library/MWMyStoryHeaderView.h"
#include "app/library/MWMyStroyCell.h"
#include "app/library/MWPersonalSubViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TextField.h"

class MWMyStoryBaseController : public MWPersonalSubViewController,
                                public MWMyStoryHeaderViewDelegate,
                                public MWEmptyViewTouchDelegate,
                                public MWNewStoryMenuViewSelectDelegate,
                                public MWOneStoryPressDelegate,
                                public ui::AlertViewDelegate,
                                public ui::TextFieldDelegate {
public:
    using Story = std::shared_ptr<MWAStory>;
    using Stories = std::vector<Story>;
    using Folder = std::shared_ptr<CDFolder>;

    // What a screen is: picks the empty-state text, the story menu and what a menu delete does.
    enum class ScreenKind {
        other,        // no empty-state text, no story menu, delete only drops the row
        customLists,  // MWCustomListContrller (rows are CDFolder)
        customDetail, // MWCustomDetailController
        favorites,    // MWMyFavoriteController
        downloading,  // MWDownloadingController
        localStories, // MWLocalStoryController
        history,      // MWStoryHistoryController
    };

    static constexpr int kEmptyViewTag = 21;
    static constexpr int kCreateAlertTag = 23;
    static constexpr double kListRowHeight = 66;
    static constexpr double kHeaderViewHeight = 50;

    // Empty-state texts.
    static constexpr const char* kEmptyCustomLists = "没有自定义故事列表哦~\n 点击屏幕创建一个吧！\n\n";
    static constexpr const char* kEmptyCustomDetail = "本列表中还没有故事哦~\n 快去添加好听的故事吧！\n\n";
    static constexpr const char* kEmptyFavorites = "没有喜欢的故事哦~\n  快去设定喜欢的故事吧！\n\n";
    static constexpr const char* kEmptyDownloading = "没有正在下载的故事哦~\n  快去下载好听的故事吧！\n\n";
    static constexpr const char* kEmptyLocalVideo = "没有本地视频哦~\n  快去下载好看的视频吧！\n\n";
    static constexpr const char* kEmptyLocalAudio = "没有本地故事哦~\n  快去下载好听的故事吧！\n\n";
    static constexpr const char* kEmptyVideoHistory = "没有最近收看的视频哦~\n快去看个视频吧！\n\n";
    static constexpr const char* kEmptyAudioHistory = "没有最近收听的故事哦~\n快去听个故事吧！\n\n";

    // The list dialog.
    static constexpr const char* kCreateListTitle = "新建故事列表";
    static constexpr const char* kRenameListTitle = "重命名";
    static constexpr const char* kListNamePlaceholder = "故事列表名称";
    static constexpr const char* kCancelButton = "取消";
    static constexpr const char* kSaveButton = "保存";

    // Function types the story menu reports.
    static constexpr int32_t kFunctionDelete = 5;
    static constexpr int32_t kFunctionFavorite = 6;
    static constexpr int32_t kFunctionDownload = 7;
    static constexpr int32_t kFunctionAddTo = 8;
    static constexpr int32_t kFunctionAlbumInfo = 9;
    static constexpr int32_t kFunctionUnfavorite = 11;
    static constexpr int32_t kFunctionDownloaded = 17;

    // Toasts ("%@" is the story's name).
    static constexpr const char* kToastRemovedFromFavorites = "已经将故事《%@》从喜欢列表中移除！";
    static constexpr const char* kToastRemovedFromHistory = "已经将故事《%@》从最近播放列表中移除！";
    static constexpr const char* kToastRemovedFromLocal = "已经将故事《%@》从本地列表中移除！";
    static constexpr const char* kToastAddedToDownloads = "已经将故事《%@》加入下载队列";
    static constexpr const char* kToastAddedToFavorites = "已经将故事《%@》添加到喜欢列表！";

    MWMyStoryBaseController();
    ~MWMyStoryBaseController() override;

    // ---- Life cycle ----
    // Empty items, fills bounds, observes the playlist index for the playing mark.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- What the screen is ----
    virtual ScreenKind screenKind() const { return ScreenKind::other; }
    // The empty-state text of the screen's kind (and localType); empty for `other`.
    virtual std::string emptyViewText() const;
    // Whether a tap on the empty-state view creates a list (the user lists screen).
    virtual bool emptyViewCanTap() const;

    // ---- Rows ----
    // The rows. The base table's itemArray is the same array.
    virtual MWCacheArray& items() { return items_; }
    virtual const MWCacheArray& items() const { return items_; }
    virtual void setItems(MWCacheArray items) { items_ = std::move(items); }
    // Convenience: the rows as stories (rows of another type are skipped), and one row's story.
    Stories storyItems() const;
    Story storyAtIndex(size_t index) const;
    void setStoryItems(const Stories& stories);
    const Items& itemArray() const override { return items_; }
    // The rows are the screen's own to change: a shared list is copied into them.
    void setItemArray(SharedItems items) override { setItems(*items); }

    const Folder& folder() const { return folder_; }
    void setFolder(Folder folder) { folder_ = std::move(folder); }
    const std::shared_ptr<MWMyStoryHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }
    const std::shared_ptr<ui::TextField>& creatNewListField() const { return creatNewListField_; }
    const std::shared_ptr<ui::AlertView>& creatAlert_7_0() const { return creatAlert_7_0_; }
    // The editing flag is the controller's own (isEditing / setEditing), set by subclasses while their
    // batch-edit mode is on.
    bool isTapCreateBtn() const { return isTapCreateBtn_; }
    // The main screen's bounds less 20 points of status bar and 44 of navigation bar.
    const ui::Rect& bounds() const { return bounds_; }

    // ---- Empty state and toolbar ----
    // Removes the empty-state view; when items is empty, creatEmptyView.
    void checkIfShowTopRopeView();
    // With items: makes the toolbar once (0, 0, 320, 50) with the layout and adds it; without items: takes
    // an existing toolbar off the screen.
    void checkIfShowHeaderView(int layout);
    // The empty-state view over the whole view, just above the table, tagged 21.
    virtual void creatEmptyView();
    // The empty-state view shown, else null.
    std::shared_ptr<MWEmptyView> emptyView() const;

    // ---- Data ----
    // items = the stories of folder, newest first.
    virtual void generateDataSource();
    // generateDataSource, checkIfShowTopRopeView, then a table reload: what a list does when its rows may
    // have changed under it.
    void reloadStoryList();
    // "MWStoryStartDownloadingNotification" on the lists that observe it (observeDownloadStarts): the rows
    // redraw their download state.
    void handleAddLocalNotification();
    // When the player has a current story: every story row's isPlaying = same id. Then reloads the table.
    virtual void checkAndUpdateIsPlayingStatus();
    void oneStoryStartPlayingNotification();

    // ---- Toolbar (MWMyStoryHeaderViewDelegate): empty here but Create ----
    void myStoryHeaderViewAllStart() override {}
    void myStoryHeaderViewAllStop() override {}
    void myStoryHeaderViewAllDelete() override {}
    void myStoryHeaderViewBatchAdd() override {}
    void myStoryHeaderViewBatchDelete() override {}
    void myStoryHeaderViewAllSelected() override {}
    void myStoryHeaderViewCancelAllSelected() override {}
    // createOneNewCustomList.
    void myStoryHeaderViewCreate() override;

    // ---- The list dialog ----
    // Opens the create dialog (creating flag on).
    virtual void createOneNewCustomList();
    // Sets folder to the list and opens the rename dialog with its current name (creating flag off).
    virtual void needRenameAlbumName(const std::string& name, const Folder& customFolder);
    // "保存": trims the field, then creates the list, or renames folder unless the name is in use. The
    // screen re-reads its rows when the library change has run.
    virtual void alertViewDone();
    // Whether the dialog's "保存" can be pressed.
    bool isSaveButtonEnabled() const;
    // Live validation on every change: the title and whether "保存" is enabled.
    void textFieldDidChange(ui::TextField& field);
    // ui::AlertViewDelegate: any button clears the creating flag; "保存" saves first.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // ui::TextFieldDelegate: an edit that would make the name longer than 20 characters puts the first 20
    // characters of the would-be text into the field and is refused.
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    // MWEmptyViewTouchDelegate: a tappable empty view creates a list.
    void touchEmptyView() override;

    // ---- The story menu ----
    // MWOneStoryPressDelegate: opens the story menu for the story (replacing an open one).
    void onePress(const Story& story) override;
    // The menu type for a story on this screen, or -1 when the screen has no story menu.
    virtual int storyMenuType(const Story& story) const;
    // The story a menu was opened for.
    static Story storyOfMenu(const MWNewStoryMenuView& menu);
    // MWNewStoryMenuViewSelectDelegate: nothing here; the screens dispatch to the actions below.
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;

    // The action of a menu function type for the story: delete, favourite toggle (6 and 11), download, add
    // to a list or album information; any other type does nothing. A screen's selectEvent passes on the
    // types its menus offer.
    void runStoryMenuFunction(const Story& story, int32_t functionType);
    // Drops the row, then what the screen's kind does with a deleted story (favourites, history, local),
    // then checkIfShowTopRopeView.
    virtual void popMenuDelete(const Story& story);
    // Through the disk guard and the library check into the download queue, with the badge counters.
    virtual void popMenuDownload(const Story& story);
    // Adds to or removes from the favourites (a refusal at the limit shows only the limit alert).
    virtual void popMenuFavorite(const Story& story);
    // Pushes the list chooser for the story.
    virtual void popMenuAddTo(const Story& story);
    // Pushes the album screen of the story, titled with its album name.
    virtual void popMenuAlbumInfo(const Story& story);
    // The album screen of a story (the catalogue's). The root sets it at launch (installLibraryHooks in
    // app/shell/wiring); unset, the menu's album entry opens nothing.
    static std::function<std::shared_ptr<ui::ViewController>(const Story&)>& albumScreenMaker();

    // A story row of this screen's table (MWMyPageStoryCell, reused by identifier) drawing the story, with
    // the album line when showCategoryName; its menu button calls onePress on this screen.
    std::shared_ptr<ui::TableViewCell> storyRowCell(ui::TableView& table, const std::string& reuseIdentifier,
                                                    const Story& story, bool showCategoryName);

    // What popMenuAddTo pushes: set once where the app starts (the chooser screen lives with the user lists
    // screens). Without one, popMenuAddTo does nothing.
    using ChooserMaker = std::function<std::shared_ptr<ui::ViewController>(const Story& story)>;
    static void setCustomListChooserMaker(ChooserMaker maker);

protected:
    // A short confirmation over the window: 1.0 s, centred. "%@" in the format becomes the story's name.
    static void showStoryToast(const std::string& format, const Story& story);
    std::shared_ptr<MWMyStoryBaseController> self();

    // Calls `method` on this screen, while it lives, each time `name` is posted on the default centre; the
    // caller keeps the token for as long as the screen listens. Call from viewDidLoad or later.
    template <typename Screen>
    [[nodiscard]] core::ObserverToken observeNotification(const std::string& name, void (Screen::*method)()) {
        std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(shared_from_this());
        return core::NotificationCenter::defaultCenter().addObserver(name,
                                                                     weakNotificationHandler(weak, method));
    }
    // The light page colour of the history and favourites lists (the table clear over it), and a
    // handleAddLocalNotification on each "MWStoryStartDownloadingNotification" for as long as the screen
    // lives. Call from viewDidLoad.
    void setUpStoryListPage();

private:
    void openListDialog(const std::string& title, const std::string& text);
    void setSaveButtonEnabled(bool enabled);

    MWCacheArray items_;
    Folder folder_;
    std::shared_ptr<MWMyStoryHeaderView> headerView_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    std::shared_ptr<ui::TextField> creatNewListField_;
    std::shared_ptr<ui::AlertView> creatAlert_7_0_;
    bool isTapCreateBtn_ = false;
    ui::Rect bounds_;
    core::ObserverToken playingToken_;
    core::ObserverToken startDownloadingToken_;
};
