#pragma once
// The older pair of list bases that a few screens still use (comments, record play pages, the riddle
// screen, the audio course page, another user's photo wall):
// - MWTableViewController: a plain table with a 61-point header area, 5-point section footers, a hidden
//   load-more footer (tag 8908241), a title label and back and now-playing buttons that subclasses make,
//   one row selection per appearance, and the gift-eggs offer;
// - MWListViewController: a list fed by one request action with an action state (0 idle, 1 requesting,
//   2 loaded, 3 failed, 4 filled by the subclass), the older loading view, error texts chosen from the
//   error code, the rope picture that stretches while the list is pulled down, the load-more footer, and
//   the hand-offs to the download engine and the library: the story row's pop-up menu (download with its
//   fly-in, add to a list), the download-all button's state and the download-all progress alert.
//
// The pop-up menu opens from a story row (MWStoryCell's storyCell call): above the row when the screen
// below the row's top, less a row and the header (57 + 61 points), leaves under 61 points, else below it.
// While it shows, a transparent button (tag 1315) under the menu (tag 1314) closes it on the first touch
// and the table does not scroll; leaving the screen closes it.
//
// The gift-eggs offer ("gift_eggs_show_notification") shows only on the visible screen of the selected
// tab of the start-up engine's older custom tab bar (tabCtr), and opens its page only when it is an
// http(s) address of our hosts. The engine and the web page sit on higher floors than this list base: it
// reaches them through giftEggs(), which the root sets at launch (installLibraryHooks in app/shell/wiring).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/kit/base/MWBaseTableViewController.h"
#include "app/kit/base/MWLoadMoreFooterView.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/kit/common/MWLoadingView.h"
#include "app/kit/common/MWNavButton.h"
#include "app/kit/common/MWPopUpMenuView.h"
#include "app/kit/common/MWRopeView.h"
#include "app/kit/common/MWShowAllDownloaAlert.h"
#include "app/library/MWStoryCell.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Label.h"

class MWTableViewController : public MWBaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public MWLoadMoreFooterDelegate,
                              public ui::AlertViewDelegate {
public:
    static constexpr int kFooterTag = 8908241;
    static constexpr int kGiftEggsAlertTag = 201;
    static constexpr int kHeaderPictureTag = 201213;

    // What the gift-eggs offer asks of the root. Unset, no screen offers it.
    struct GiftEggs {
        // The navigation controller of the selected tab of the start-up engine's older custom tab bar, or
        // null.
        std::function<std::shared_ptr<ui::NavigationController>()> selectedNavigation;
        // The page of an offer's address, titled "活动"; null for an address that is not an http(s) address
        // of our hosts (such a page is never opened).
        std::function<std::shared_ptr<ui::ViewController>(const std::string& runUrl)> pageMaker;
    };
    static GiftEggs& giftEggs();

    MWTableViewController();
    ~MWTableViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    virtual void initListUI();
    virtual void initChildUI();
    virtual void willAppearDid();
    // Opens the page of the special player now active (riddle, contest entry or recording).
    void playingButtonPressed();
    void backButtonPress();
    void labelPress();
    virtual void retryAction(const ui::ViewPtr& view) { (void)view; }
    void showGiftEggsWebView(const core::Notification& notification);

    // ---- Table ----
    int numberOfRowsInSection(ui::TableView&, int) override { return 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    double heightForFooterInSection(ui::TableView&, int) override { return 5; }
    ui::ViewPtr viewForFooterInSection(ui::TableView& table, int) override;
    virtual std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const ui::IndexPath& ip,
                                                                              const std::string& identifier);
    virtual void updateTableViewCell(ui::TableViewCell& cell, const ui::IndexPath& ip) {
        (void)cell;
        (void)ip;
    }
    void setEditing(bool editing, bool animated) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    // A tap on the status bar scrolls to the top (allowed), with picture loads held until it is there.
    bool scrollViewShouldScrollToTop(ui::ScrollView&) override;
    void scrollViewDidScrollToTop(ui::ScrollView&) override;

    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<ui::TableView> t) { tableView_ = std::move(t); }
    // For a screen that builds its own table after this class's viewDidLoad (the record play pages that
    // list comments or stories): the table made when the view loaded leaves the view with its hidden
    // load-more footer and stops asking this screen for rows, so the screen's rows show once; the scroll
    // callbacks, reloads, picture pausing and the row pop-up menu then act on the given table. The caller
    // sets the given table's data source, delegate and place itself.
    void adoptTableView(std::shared_ptr<ui::TableView> table);
    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool v) { clearsSelectionOnViewWillAppear_ = v; }
    bool reloading() const { return reloading_; }
    bool cellSelected() const { return cellSelected_; }
    const std::string& titleStr() const { return titleStr_; }
    void setTitleStr(std::string s) { titleStr_ = std::move(s); }
    const std::shared_ptr<MWLoadMoreFooterView>& loadMoreFooter() const { return footer_; }

    // Made by subclasses; not retained.
    void setViewTitle(const std::shared_ptr<ui::Label>& l) { viewTitle_ = l; }
    void setBackButton(const std::shared_ptr<MWNavButton>& b) { backButton_ = b; }
    void setPlayingButton(const std::shared_ptr<MWNavButton>& b) { playingButton_ = b; }

protected:
    bool reloading_ = false;
    bool cellSelected_ = false;
    std::shared_ptr<MWLoadMoreFooterView> footer_;
    std::weak_ptr<ui::Label> viewTitle_;
    std::weak_ptr<MWNavButton> backButton_;
    std::weak_ptr<MWNavButton> playingButton_;

private:
    // The network pictures of the visible base cells and of the header (tag kHeaderPictureTag).
    void forEachPicture(const std::function<void(MWNetImageView&)>& action);

    std::shared_ptr<ui::TableView> tableView_;
    bool clearsSelectionOnViewWillAppear_ = false;
    std::string titleStr_;
    core::ObserverToken giftEggsObserver_;
};

class MWAStory;

class MWListViewController : public MWTableViewController,
                             public MWBaseActionDelegate,
                             public MWLoadingDelegate,
                             public MWEmptyViewTouchDelegate,
                             public MWStoryCellDownLoadPressDelegate,
                             public MWPopMenuDelegate,
                             public allDownloadDelegate {
public:
    enum ActionState : int {
        StateIdle = 0,
        StateRequesting = 1,
        StateLoaded = 2,
        StateFailed = 3,
        StateOwnList = 4
    };
    static constexpr int kErrorTag = 101;
    static constexpr int kFirstRequestType = 90213;
    static constexpr int kNextPageType = 90212;
    static constexpr int kPopMenuTag = 1314;
    static constexpr int kPopMenuCloseButtonTag = 1315;
    static constexpr int kAllDownloadButtonTag = 6789;
    static constexpr double kRowHeight = 57;
    static constexpr double kHeaderHeight = 61;

    // Makes the list chooser that "add to a list" pushes for a story. The library sets it where the app
    // starts; until one is set, "add to a list" only closes the menu. Main thread.
    using ListChooserFactory =
        std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWAStory>&)>;
    static void setListChooserFactory(ListChooserFactory factory);

    MWListViewController();
    ~MWListViewController() override;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The action, created when there is none (here a plain MWBaseAction with this screen as delegate).
    virtual std::shared_ptr<MWBaseAction> action();
    void setAction(std::shared_ptr<MWBaseAction> a) { action_ = std::move(a); }
    // The action kept now, or null (action() makes one); for overrides of action().
    const std::shared_ptr<MWBaseAction>& runningAction() const { return action_; }
    void releaseAction();
    void showLoadingView();
    void loadingHidden() override;
    void retryAction(const ui::ViewPtr& view) override;
    void touchEmptyView() override { retryAction(nullptr); }
    void reloadTableViewDataSource();
    void doneLoadingTableViewData();
    void loadMoreTableFooterDidTriggerRefresh() override { reloadTableViewDataSource(); }
    bool loadMoreTableFooterDataSourceIsLoading() override { return reloading_; }
    void removeErrTips();
    void showErrorView(const std::string& text, bool canTap);

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    // Hooks (empty here).
    virtual void requestNullData() {}
    virtual void doCell(const std::shared_ptr<ui::TableViewCell>& cell) { (void)cell; }
    virtual void didSelectedAtObject(const MWCacheValue& object) { (void)object; }
    // A progress overlay that the screen showed (with itself as the overlay's delegate) was hidden.
    virtual void hudWasHidden(const ui::ViewPtr& hud) { (void)hud; }
    // The row's object form; the index-path form of the table screen stays visible beside it.
    using MWTableViewController::updateTableViewCell;
    virtual void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
        (void)cell;
        (void)object;
    }
    void cancelAllDownloadRequest() override {}

    // ---- Downloads and the library ----
    // The header's download-all button (tag 6789): the items in order; the first that is not a story
    // leaves the button as it is; the first story not in the user's stories shows "allDownloadBtn.png"
    // and enables it; when every item is a story the user has, "allHasDownloadBtn.png", disabled.
    void checkAllDownLoadButtonEnable();
    // The shared download-all progress alert, at 0, with this screen as its delegate.
    void showDownloadProgressAlert();
    // The download-all button's state, the local marks of the story rows on screen, the table.
    void forceRefreshLocalFlag();
    // Every story row on screen redraws its local mark.
    void updateLocalFlag();
    // Stories a subclass gathers for downloading all (starts empty; this class only keeps it).
    std::vector<std::shared_ptr<MWAStory>>& downloadAlls() { return downloadAlls_; }

    // ---- The story row's pop-up menu ----
    // From a story row: closes any menu and opens one for the row.
    void storyCell(const std::shared_ptr<MWStoryCell>& cell, const ui::ImagePtr& image) override;
    void addPopMenuToStoryCell(const std::shared_ptr<MWStoryCell>& cell, const ui::ImagePtr& image);
    // Takes the menu and its closing button off the table; the table scrolls again.
    void removePopMenu();
    // Download: after the disk-space guard (audio only; an alert it shows ends here with the menu open), a
    // story not yet in the user's stories is marked local, queued in the download engine, counted in the
    // tab badge and the downloading badges, and flies to the library tab; then the menu closes.
    void popMenuDownload(const std::shared_ptr<MWAStory>& story, const ui::ImagePtr& image) override;
    // The menu already liked or unliked the story: only closes the menu.
    void popMenuFavorite(const std::shared_ptr<MWAStory>& story) override;
    // Pushes the list chooser for the story (animated) and closes the menu.
    void popMenuAddTo(const std::shared_ptr<MWAStory>& story) override;
    // Hooks (empty here).
    void popMenuAlbumInfo(const std::shared_ptr<MWAStory>& story) override { (void)story; }
    void popMenuDelete(const std::shared_ptr<MWAStory>& story) override { (void)story; }
    // The fly-in: the picture (41 by 41) starts at (52, i x 57 - y + 85) for the story's index i in the
    // items and the table's offset y; nothing without a picture or for a story not in the items.
    void stroyDownloadAnimation(const std::shared_ptr<MWAStory>& story, const ui::ImagePtr& image);

    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(itemArray_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    int actionState() const { return actionState_; }
    void setActionState(int s) { actionState_ = s; }
    const MWBaseTableViewController::Items& itemArray() const { return itemArray_; }
    void setItemArray(MWBaseTableViewController::Items items) { itemArray_ = std::move(items); }
    // The whole answer when the last answer was a dictionary (its items are those under "ArrayList");
    // empty after an answer of another kind. Subclasses read the answer's other members from it.
    const MWCacheDictionary& itemDictionary() const { return itemDictionary_; }
    int countInNet() const { return countInNet_; }
    const std::shared_ptr<MWRopeView>& ropeView() const { return ropeView_; }
    const std::shared_ptr<MWLoadingView>& loadingView() const { return loadingView_; }
    MWCacheValue objectAtRow(int row) const;

private:
    MWBaseTableViewController::Items itemArray_;
    MWCacheDictionary itemDictionary_;
    std::shared_ptr<MWBaseAction> action_;
    int actionState_ = StateIdle;
    std::shared_ptr<MWRopeView> ropeView_;
    double lastScrollOffsetY_ = 0;
    double ropeViewHeight_ = 61;
    int countInNet_ = 0;
    std::shared_ptr<MWLoadingView> loadingView_;
    core::ObserverToken downloadObserver_;
    std::vector<std::shared_ptr<MWAStory>> downloadAlls_;
};
