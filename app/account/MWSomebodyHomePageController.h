#pragma once
// MWSomebodyHomePageController: any user's baby-show page, "个人主页": the profile and photo-wall strip
// (MWSomebodyHeaderView), the totals row and the user's uploaded works as a time line, 20 a page with a
// pull-up footer. The requests run when the page comes on screen with an empty list; leaving the page
// cancels them.
//
//   auto page = MWSomebodyHomePageController::initWithUserId(7);
//   navigation->pushViewController(page, true);
//
// A failed pull-up tells the footer that loading finished, so the next page can be pulled again.
// Playing a work and the other user's photo wall belong to other screens; they are handed in through
// playWorks() and photoWallMaker() (nothing happens without them).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "app/account/MWHomePageData.h"
#include "app/account/MWOtherPersonalCell.h"
#include "app/account/MWSomebodyHeaderView.h"
#include "app/catalogue/MWOneBookNavBarView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/base/MWLoadMoreFooterView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/ui/TableView.h"

class MWGetSomebodyInfoAction;
class MWGetSomebodyUploadListAction;
class MWNewLoadingView;

class MWSomebodyHomePageController : public MWBaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public MWBaseActionDelegate,
                                     public MWLoadMoreFooterDelegate,
                                     public MWOneBookNavBarDelegate,
                                     public MWSomebodyHeaderDelegate,
                                     public MWOtherPersonalCellDelegate {
public:
    static constexpr uint32_t kPageSize = 20;
    static constexpr int kEmptyViewTag = 8989;
    static constexpr const char* kEmptyText = "目前没有上传的作品哦~";

    // Plays `works` from `index` on the entry play page (reusing one in the navigation stack).
    using PlayWorks = std::function<void(const std::shared_ptr<ui::ViewController>& from,
                                         const std::vector<std::shared_ptr<MWGVMetaData>>& works, int index)>;
    static PlayWorks& playWorks();
    // Another user's photo list screen.
    using PhotoWallMaker = std::function<std::shared_ptr<ui::ViewController>(uint32_t userId)>;
    static PhotoWallMaker& photoWallMaker();

    explicit MWSomebodyHomePageController(uint32_t userId);
    ~MWSomebodyHomePageController() override;
    static std::shared_ptr<MWSomebodyHomePageController> initWithUserId(uint32_t userId);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool isStar() const { return isStar_; }
    void setIsStar(bool v) { isStar_ = v; }
    uint32_t userId() const { return userId_; }
    const std::shared_ptr<MWHomePageData>& userData() const { return userData_; }
    const std::vector<std::shared_ptr<MWGVMetaData>>& itemArray() const { return userData_->uploads; }
    bool canAddMore() const { return canAddMore_; }
    bool refreshLoading() const { return refreshLoading_; }
    int32_t totalCount() const { return totalCount_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<MWSomebodyHeaderView>& header() const { return header_; }
    const std::shared_ptr<MWLoadMoreFooterView>& refreshFooterView() const { return refreshFooterView_; }
    const std::shared_ptr<MWOneBookNavBarView>& customNavBarView() const { return customNavBarView_; }
    bool isWaiting() const { return waitingView_ != nullptr; }
    bool hasListAction() const { return getListAction_ != nullptr; }
    bool hasInfoAction() const { return getInfoAction_ != nullptr; }

    // The profile request (nothing while one runs).
    void getUserInfo();
    // Drops a running list request and asks for the page after the last listed work.
    void createFooterAction();

    // ---- Collaborators ----
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void loadMoreTableFooterDidTriggerRefresh() override;
    bool loadMoreTableFooterDataSourceIsLoading() override { return refreshLoading_; }
    void oneBookBackDidClicked() override;
    void msgClicked() override {}
    void photoWallClick() override;

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

private:
    std::shared_ptr<MWSomebodyHomePageController> self();
    void dropListAction();
    void dropInfoAction();
    void placeFooter();
    void removeFooter();
    void footerFinishedLoading();
    void showEmptyView(bool show);
    void removeWaitingView();

    uint32_t userId_;
    bool isStar_ = false;
    bool canAddMore_ = false;
    bool refreshLoading_ = false;
    int32_t totalCount_ = 0;
    std::shared_ptr<MWHomePageData> userData_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWSomebodyHeaderView> header_;
    std::shared_ptr<MWOneBookNavBarView> customNavBarView_;
    std::shared_ptr<MWLoadMoreFooterView> refreshFooterView_;
    std::shared_ptr<MWNewLoadingView> waitingView_;
    std::shared_ptr<MWGetSomebodyUploadListAction> getListAction_;
    std::shared_ptr<MWGetSomebodyInfoAction> getInfoAction_;
};
