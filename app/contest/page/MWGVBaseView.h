#pragma once
// The pages of a contest page and what they tell it:
// - MWGVBaseView: a clear view with an unretained delegate; didAppear / didDisappear as the pager shows
//   and hides the page (the base's didDisappear ends every notification observation of the view).
// - MWMatchHotView (hottest, client type 3), MWMatchNewView (newest, 2, paged by pulling up) and
//   MWMatchTotalView (overall ranking, 1, rows show the praise won in the contest): pull-to-refresh rank
//   lists over MWMatchRankDataManager's memory cache. A page shows the cached page at once and refreshes it
//   once when older than 30 minutes; it always shows at least five rows (placeholders rank the empty
//   places); a refresh answer without entries keeps the previous list. Failures: a tappable error view
//   while nothing is shown (nothing for the server's code 41), a toast otherwise; the list's refresh
//   states are ended on every answer, so a page never waits for ever.
//
// Main thread only. Answers of cancelled or replaced requests are ignored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/contest/screens/BGVBaseCell.h"
#include "app/contest/screens/BGVBaseListView.h"
#include "app/contest/screens/MWGVBaseCellView.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class MWNewLoadingView;

class MWGVPlayStoryDelegate {
public:
    virtual ~MWGVPlayStoryDelegate() = default;
    virtual void playStoryIndex(int index, const std::vector<std::shared_ptr<MWGVMetaData>>& playList) {
        (void)index;
        (void)playList;
    }
};

class MWMatchInfoDetailClickDelegate {
public:
    virtual ~MWMatchInfoDetailClickDelegate() = default;
    virtual void oneMatchInfoDetailClick() {}
};

class MWGVBaseViewDelegate : public MWGVPlayStoryDelegate, public MWMatchInfoDetailClickDelegate {};

class MWGVBaseView : public ui::View {
public:
    static constexpr int kErrorViewTag = 89824;

    explicit MWGVBaseView(ui::Rect frame);
    std::shared_ptr<MWGVBaseViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWGVBaseViewDelegate> d) { delegate_ = std::move(d); }

    virtual void didAppear() {}
    virtual void didDisappear();

    bool showLoadingOrErrorView() const { return showLoadingOrErrorView_; }
    bool isLoading() const { return loadingView_ != nullptr; }
    std::shared_ptr<MWEmptyView> errorView();

protected:
    // While a page has nothing to list it covers its list with a loading view or an error view (tagged
    // kErrorViewTag; its touches go to the page, which must be an MWEmptyViewTouchDelegate).
    // showLoadingOrErrorView() is true while one is up, and every change reloads the list (reloadList()) so
    // that the list can show no rows meanwhile.
    void showLoadingView();
    void hideLoadingView();
    void showErrorView(const std::string& text, bool canTap);
    void removeEmptyView();
    virtual void reloadList() {}

    std::vector<core::ObserverToken> observations_;

private:
    std::weak_ptr<MWGVBaseViewDelegate> delegate_;
    std::shared_ptr<MWNewLoadingView> loadingView_;
    bool showLoadingOrErrorView_ = false;
};

// An entry tile of a rank row: the rank badge in the left 50 × 70 points, picture, name, author and age.
class BGVAllListCellView : public MWGVBaseCellView {
public:
    explicit BGVAllListCellView(ui::Rect frame);
    int rankNum() const { return rankNum_; }
    void setRankNum(int n) { rankNum_ = n; }
    const std::shared_ptr<ui::View>& rankView() const { return rankView_; }
    const std::shared_ptr<ui::Label>& recordNameLabel() const { return recordNameLabel_; }
    const std::shared_ptr<ui::Label>& praiseLabel() const { return praiseLabel_; }
    void initCoverView() override;
    void refresh() override;
    std::optional<std::string> imageURL() const override;

private:
    int rankNum_ = 0;
    std::shared_ptr<ui::View> rankView_;
    std::shared_ptr<ui::Label> recordNameLabel_;
    std::shared_ptr<ui::Label> praiseLabel_;
};

// A rank row, 70 points high; taps on a placeholder (record id 0) do nothing.
class BGVAllListCell : public BGVBaseCell {
public:
    BGVAllListCell(std::weak_ptr<BGVCellClickedDelegate> delegate, const std::string& reuseID);
    int rankNum() const { return rankNum_; }
    void setRankNum(int n) { rankNum_ = n; }
    std::shared_ptr<BGVAllListCellView> tile() const;
    void initCellViews() override;
    void resetCellViews() override;
    void tapImageView(const std::shared_ptr<ui::View>& tapped) override;

private:
    int rankNum_ = 0;
};

class MWMatchRankPageView : public MWGVBaseView,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public BGVRefreshHeaderAndFooterDelegate,
                            public BGVCellClickedDelegate,
                            public MWBaseActionDelegate,
                            public MWEmptyViewTouchDelegate {
public:
    static constexpr int kMinimumRows = 5;
    static constexpr double kRowHeight = 70;
    static constexpr const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新\n  或者去听听本地故事吧！";
    static constexpr const char* kLoadFailedText = "网络信息读取失败\n请点击屏幕重试\n\n";
    static constexpr const char* kToastText = "网络错误，请重试";
    // The pull-down header's backdrop inside the table: its top is the smaller of the content offset and
    // -(kHeaderBackdropRest + the list's top offset); it reaches down to the content's top.
    static constexpr int kHeaderBackdropTag = 9036;
    static constexpr double kHeaderBackdropRest = 50;

    MWMatchRankPageView(ui::Rect frame, std::shared_ptr<MWMatchData> data, int32_t clientType, double offset);
    // Builds the list view (the page must be shared first).
    void buildListView();

    int32_t clientType() const { return clientType_; }
    const std::shared_ptr<MWMatchData>& businessdata() const { return businessdata_; }
    const std::vector<std::shared_ptr<MWGVMetaData>>& items() const { return items_; }
    uint32_t stamp() const { return stamp_; }
    uint32_t total() const { return total_; }
    const std::shared_ptr<BGVBaseListView>& listView() const { return listView_; }
    std::shared_ptr<ui::View> headerBackdrop() const;
    bool hasOutstandingRequest() const { return action_ || moreAction_; }

    void didAppear() override;
    void didDisappear() override;
    void didStartHeaderRefresh() override;
    void didStartFooterRefresh() override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onClickCellView(const std::shared_ptr<MWGVBaseCellView>& tile) override;
    void touchEmptyView() override;

    using MWGVBaseView::hideLoadingView;
    using MWGVBaseView::removeEmptyView;
    using MWGVBaseView::showErrorView;
    using MWGVBaseView::showLoadingView;
    void sendAction();

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    // The list's scrolling (passed on by the list view) keeps the header's backdrop in place.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

protected:
    virtual std::shared_ptr<MWBaseAction> makeFirstPageAction(uint32_t stamp);
    bool pagesByPullUp() const { return clientType_ == 2; }
    void reloadList() override;

private:
    void showEntries(const std::vector<std::shared_ptr<MWParticipatedData>>& entries);
    void updatePullUp();
    void cancelActions();
    void startFirstPage(uint32_t stamp);
    void placeHeaderBackdrop(ui::ScrollView& table);

    std::shared_ptr<MWMatchData> businessdata_;
    int32_t clientType_;
    double offset_;
    std::shared_ptr<BGVBaseListView> listView_;
    std::vector<std::shared_ptr<MWGVMetaData>> items_;
    uint32_t stamp_ = 0;
    uint32_t total_ = 0;
    std::shared_ptr<MWBaseAction> action_;
    std::shared_ptr<MWBaseAction> moreAction_;
};

class MWMatchHotView : public MWMatchRankPageView {
public:
    MWMatchHotView(ui::Rect frame, std::shared_ptr<MWMatchData> data);
    static std::shared_ptr<MWMatchHotView> initWithFrame(ui::Rect frame, std::shared_ptr<MWMatchData> data);
};

class MWMatchNewView : public MWMatchRankPageView {
public:
    MWMatchNewView(ui::Rect frame, std::shared_ptr<MWMatchData> data);
    static std::shared_ptr<MWMatchNewView> initWithFrame(ui::Rect frame, std::shared_ptr<MWMatchData> data);
};

class MWMatchTotalView : public MWMatchRankPageView {
public:
    MWMatchTotalView(ui::Rect frame, std::shared_ptr<MWMatchData> data, double offset);
    static std::shared_ptr<MWMatchTotalView> initWithFrame(ui::Rect frame, std::shared_ptr<MWMatchData> data,
                                                           double offset);
};
