#pragma once
// MWRankListController: every entry of one baby-show rank class, as a tower. Recommended (type 3) and
// hottest (type 2) classes put their first three entries into a tall top row; the newest classes (type 1,
// and any other type) show three tiles per row and can load more pages.
//
//   auto screen = std::make_shared<MWRankListController>();
//   screen->setRankClass(rankClass);           // before it is shown; the tab's own object when from the tab
//   nav->pushViewController(screen, true);
//
// The screen shows the class's cached page at once and refreshes once on its first appearance. Pages of
// command 539 ask "percount"/"lastid" by ctype and type (pageRequest); a refresh replaces the entries, a
// load-more appends them; each answer stores everything loaded so far in the contest cache, and gives the
// class (and its copy in the cached class list) its first ten entries. The load-more footer shows only in
// a newest class while a cached page says there are more entries than shown.
//
// Never blank, never waiting for ever: every answer ends both loading states; a failure with no entry shown
// puts up the tappable empty view (tap: waiting view and a new first page); with entries shown a toast.
// A screen that disappears while its first page is running keeps its list view visible, so it shows again
// when the screen returns.
//
// Entry taps open the online entry page (recordings) or the user's page (user classes) through
// MWContestScreenHooks. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/contest/MWRankClassListAction.h"
#include "app/contest/screens/BGVBaseCell.h"
#include "app/contest/screens/BGVBaseListView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/protocol/transport/MWGVData.h"

class MWNewLoadingView;

class MWRankListController : public MWBaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public BGVRefreshHeaderAndFooterDelegate,
                             public BGVCellClickedDelegate,
                             public MWBaseActionDelegate,
                             public MWEmptyViewTouchDelegate {
public:
    static constexpr double kRowHeight = 106;
    static constexpr double kTopRowHeight = 212;
    static constexpr int kEmptyViewTag = 100;
    static constexpr int kFirstEntriesOfClass = 10;
    static constexpr const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新\n\n";
    static constexpr const char* kLoadFailedText = "网络信息读取失败\n请点击屏幕重试\n\n";
    static constexpr const char* kToastText = "网络错误，请重试";

    MWRankListController();
    ~MWRankListController() override;

    const std::shared_ptr<MWRankClassMetaData>& rankClass() const { return rankClass_; }
    void setRankClass(std::shared_ptr<MWRankClassMetaData> rankClass) { rankClass_ = std::move(rankClass); }

    // "percount" and "lastid" of a 539 page for a class, given the last id the screen would send.
    struct PageRequest {
        int32_t percount = 0;
        int32_t lastid = 0;
    };
    static PageRequest pageRequest(int32_t ctype, int32_t type, int32_t lastID);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<BGVBaseListView>& listView() const { return listView_; }
    const std::vector<std::shared_ptr<MWGVMetaData>>& entries() const { return dataArray_; }
    int refreshMode() const { return refreshMode_; }
    bool showLoadingOrErrorView() const { return showLoadingOrErrorView_; }
    bool isRequesting() const { return action_ != nullptr; }
    bool isWaiting() const { return waitingView_ != nullptr; }
    std::shared_ptr<MWEmptyView> emptyView();

    // 2 refresh (first page), 1 load more (after the last shown entry).
    void refresh(int mode);
    void refreshData(int32_t lastID);
    void showErrorView(const std::string& text, bool canTap);

    // BGVRefreshHeaderAndFooterDelegate
    void didStartHeaderRefresh() override;
    void didStartFooterRefresh() override;
    // BGVCellClickedDelegate
    void onClickCellView(const std::shared_ptr<MWGVBaseCellView>& tile) override;
    // MWBaseActionDelegate
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    // MWEmptyViewTouchDelegate
    void touchEmptyView() override;

    // Table
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    void cancelAction();
    void removeEmptyView();
    void removeWaiting();
    void showWaiting();
    void decideFooter();
    void storeLoadedEntries(const std::shared_ptr<MWGVData>& page);
    bool hasTopRow() const;

    std::shared_ptr<MWRankClassMetaData> rankClass_;
    std::shared_ptr<MWRanklistAction> action_;
    std::shared_ptr<MWNewLoadingView> waitingView_;
    std::shared_ptr<BGVBaseListView> listView_;
    std::vector<std::shared_ptr<MWGVMetaData>> dataArray_;
    // The total of the class's cached page (the last page stored), when there is one.
    std::optional<uint32_t> cachedTotal_;
    int refreshMode_ = 0;
    bool autoRefresh_ = false;
    bool showLoadingOrErrorView_ = false;
};
