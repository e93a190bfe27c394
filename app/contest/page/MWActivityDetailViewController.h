#pragma once
// The detail page of an activity or a contest: title, date ("yyyy-MM-dd" of the begin time), illustration,
// the descriptive text and, unless hidden, a list of text links that open through the deep-link router.
//
//   // with a record already at hand (activity zone): fetches text and links (429)
//   auto page = MWActivityDetailViewController::initWithData(record, false);
//   // with an id only (contests, links): fetches everything (430), title "比赛详情" unless given
//   auto page = MWOneActivityWholeDetailViewController::initWithActiviyId(contest->activityId);
//   page->setNotShowJumpLink(true);
//   nav->pushViewController(page, true);
//
// The detail is fetched once per page object, on the first appearance; one request runs at a time. A failure
// shows a tappable view (tag 100) over the page: "当前无网络\n请点击屏幕刷新\n\n" without a network, else
// "网络信息读取失败\n请点击屏幕重试\n\n"; a tap asks again. Leaving the page cancels a running request, so a
// page is never left waiting: it asks again when it comes back. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/contest/page/MWActivityDetailAction.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/protocol/transport/MWBusinessData.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class MWCustomLabel;
class MWNetImageView;
class MWNewLoadingView;

class MWActivityDetailViewController : public MWBaseViewController,
                                       public MWBaseActionDelegate,
                                       public MWEmptyViewTouchDelegate {
public:
    static constexpr int kEmptyViewTag = 100;
    static constexpr double kLinkRowHeight = 33;
    static constexpr const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新\n\n";
    static constexpr const char* kLoadFailedText = "网络信息读取失败\n请点击屏幕重试\n\n";

    MWActivityDetailViewController(std::shared_ptr<MWBusinessData> data, bool hideBottomTabBar);
    ~MWActivityDetailViewController() override;
    static std::shared_ptr<MWActivityDetailViewController> initWithData(std::shared_ptr<MWBusinessData> data,
                                                                        bool hideBottomTabBar = true);
    // Hides (true) or shows (false) the start engine's tab bar while the page is on screen. The root sets
    // it at launch (installContestHooks in app/shell/wiring); unset, the tab bar stays as it is.
    static std::function<void(bool hide)>& tabBarHider();

    const std::shared_ptr<MWBusinessData>& data() const { return data_; }
    const std::shared_ptr<MWActivityDetailData>& detailData() const { return detailData_; }
    bool notShowJumpLink() const { return notShowJumpLink_; }
    void setNotShowJumpLink(bool v) { notShowJumpLink_ = v; }
    // The title last put in the navigation bar.
    const std::string& navTitle() const { return navTitle_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backDidClicked(ui::Button& sender) override;
    void playingButtonPressed();

    // Sends the request unless one is running.
    void sendRequest();
    bool hasOutstandingRequest() const { return request_ != nullptr; }
    bool isLoading() const { return loadingView_ != nullptr; }
    std::shared_ptr<MWEmptyView> emptyView();
    void touchEmptyView() override;
    // Builds or refreshes the content from the record and the detail.
    void resetUI();
    // A tap on the link at `index`: opens its address through the router.
    void didSelectLinkAtIndex(int index);

    // Views, for the owner and tests.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<MWNetImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<MWCustomLabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<ui::View>& linksView() const { return linksView_; }
    std::vector<std::shared_ptr<ui::Label>> linkLabels() const;

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

protected:
    // The request this page sends; the whole-detail page sends 430.
    virtual std::shared_ptr<MWBaseAction> makeRequest();
    // Takes a fetched detail (the whole-detail page also takes its record).
    virtual void takeDetail(const std::shared_ptr<MWActivityDetailData>& detail);
    virtual void updateTitle();
    void setDetailTitle(const std::string& title);

    std::shared_ptr<MWBusinessData> data_;
    std::shared_ptr<MWActivityDetailData> detailData_;

private:
    void showLoadingView();
    void removeLoadingView();
    void showErrorView(const std::string& text);
    void removeEmptyView();
    void cancelRequest();
    void showTabBar(bool show);

    std::shared_ptr<MWBaseAction> request_;
    std::shared_ptr<MWNewLoadingView> loadingView_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> dateLabel_;
    std::shared_ptr<MWNetImageView> imageView_;
    std::shared_ptr<MWCustomLabel> textLabel_;
    std::shared_ptr<ui::View> linksView_;
    std::string navTitle_;
    bool notShowJumpLink_ = false;
};

class MWOneActivityWholeDetailViewController : public MWActivityDetailViewController {
public:
    static constexpr const char* kDefaultTitle = "比赛详情";

    MWOneActivityWholeDetailViewController(uint32_t activityId, bool hideBottomTabBar, std::string title);
    // Sends the statistics report 1003 with the id.
    static std::shared_ptr<MWOneActivityWholeDetailViewController>
    initWithActiviyId(uint32_t activityId, bool hideBottomTabBar = true, const std::string& title = {});

    uint32_t activityId() const { return activityId_; }
    bool isInitWithActivityId() const { return isInitWithActivityId_; }
    const std::string& theTitle() const { return theTitle_; }

protected:
    std::shared_ptr<MWBaseAction> makeRequest() override;
    void takeDetail(const std::shared_ptr<MWActivityDetailData>& detail) override;
    void updateTitle() override;

private:
    uint32_t activityId_;
    bool isInitWithActivityId_ = true;
    std::string theTitle_;
};
