#pragma once
// MWBabyShowViewController: the root screen of the baby-show tab ("宝贝秀"). A header with three buttons
// (record a story, the contests, my baby-show page with the unread message badge) and one row per rank
// class with the class's first entries; a row or its more button opens the class's rank list.
//
// It shows the cached classes at once and asks the server (538, 20 classes) at first load, on any
// appearance with an empty cache, and every 1800 seconds while it is on screen; one request at a time.
// Never blank or waiting for ever: a failure with no class shown puts up the retry view below the header,
// with classes shown a toast; an empty answer leaves the rows.
//
// The unread count is the sum of the message polls in the user defaults ("messageCount"); the badge shows
// it while signed in. Pages of other parts (entry play page, user pages, recording, sign-in) are reached
// through MWContestScreenHooks. Main thread only.
#include <memory>
#include <vector>

#include "app/contest/MWRankClassListAction.h"
#include "app/contest/screens/MWBabyshowHomeCell.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/TableView.h"

class MWNewLoadingView;
class MWNewErrorView;

class MWBabyShowViewController : public MWBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public MWBabyShowDelegate,
                                 public MWBabyshowHomeCellDelegate,
                                 public MWBaseActionDelegate {
public:
    static constexpr double kRefreshInterval = 1800;
    static constexpr int kPageSize = 20;
    static constexpr const char* kTitle = "宝贝秀";
    static constexpr const char* kMessageCountKey = "messageCount";
    static constexpr const char* kToastText = "网络错误，请重试";

    MWBabyShowViewController();
    ~MWBabyShowViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<MWBabyShowPlayView>& headerView() const { return headerView_; }
    const std::vector<std::shared_ptr<MWRankClassMetaData>>& classes() const { return dataArray_; }
    bool isRequesting() const { return action_ != nullptr; }
    bool isWaiting() const { return waitingView_ != nullptr; }
    const std::shared_ptr<MWNewErrorView>& errorView() const { return errorView_; }
    bool isTimerRunning() const { return requestTimer_.isValid(); }

    void fetchData();
    void retryAction();
    void matchClickButton(int index);
    void onClickMore(const std::shared_ptr<MWRankClassMetaData>& rankClass);
    void messageCenterChange(const core::Notification& note);
    void loginSuccess();
    void userLogout();
    void addMessageBadgeIcon(int64_t count);
    void removeMessageBadgeIcon();

    // MWBabyShowDelegate
    void clickButton(int index) override { matchClickButton(index); }
    // MWBabyshowHomeCellDelegate
    void cell(MWBabyshowHomeCell& cell, const std::shared_ptr<MWGVMetaData>& entry) override;
    void onClickMoreButton(MWBabyshowHomeCell& cell) override;
    // MWBaseActionDelegate
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    // Table
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(dataArray_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return MWBabyshowHomeCell::kHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    void initData();
    void showWaiting();
    void removeWaiting();
    void removeErrorView();
    void showError(const core::Error& error);
    void startTimer();
    void stopTimer();
    void cancelAction();
    void observeMessages();
    std::shared_ptr<MWBabyShowViewController> self();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWBabyShowPlayView> headerView_;
    std::shared_ptr<MWNewLoadingView> waitingView_;
    std::shared_ptr<MWNewErrorView> errorView_;
    std::vector<std::shared_ptr<MWRankClassMetaData>> dataArray_;
    std::shared_ptr<MWRankClassListAction> action_;
    core::Timer requestTimer_;
    core::ObserverToken loginObserver_;
    core::ObserverToken logoutObserver_;
    core::ObserverToken messageObserver_;
};
