#pragma once
// The contest list screen ("比赛"): every contest the server announced, in the server's order, each as a
// banner with its one-line introduction and, for a contest with a spoken introduction, a button with its
// length. Tapping a contest opens its detail page while it has not begun and its contest page afterwards.
//
//   auto screen = std::make_shared<MWMatchViewController>();
//   nav->pushViewController(screen, true);
//
// The list shows the cached contest list at once. Unlike a screen that waits for its half-hourly timer,
// a list with nothing to show asks the server when it loads, so it is never left blank: an empty answer
// shows "\t目前还没有比赛哦~！\n\n\n", a failure the tappable retry view; a failed refresh keeps the shown
// contests. One list request is outstanding at a time; opening a contest cancels it.
//
// The detail page and the contest page belong to other screens: they are reached through the hooks
// openDetailPage and openContestPage, set at start-up (nothing is pushed while a hook is unset). The list
// view owns the contest audio player manager that plays the introductions, one row at a time; the screen
// stops it when it disappears. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/contest/MWGVMatchListAction.h"
#include "app/contest/MWGVMatchPlayerManager.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWEmptyView.h"
#include "platform/core/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class MWNetImageView;
class MWNewLoadingView;

class matchAdudioViewDelegate {
public:
    virtual ~matchAdudioViewDelegate() = default;
    virtual void audioPlayBtnPlay() {}
    virtual void audioPlayBtnPause() {}
};

// The row's introduction button: the length ("%d\"") and a play picture; every tap flips isPlaying.
class MWMatchAudioView : public ui::View {
public:
    explicit MWMatchAudioView(ui::Rect frame);
    static std::shared_ptr<MWMatchAudioView> create(ui::Rect frame);

    int audioLength() const { return audioLength_; }
    void setAudioLength(int seconds) { audioLength_ = seconds; }
    bool isPlaying() const { return isPlaying_; }
    void setDelegate(std::weak_ptr<matchAdudioViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::Label>& lengthLabel() const { return lengthLabel_; }
    const std::shared_ptr<ui::ImageView>& playImage() const { return playImage_; }

    void updateView();
    void tap();
    void runWatingAnimation();
    void runPlayingAnimation();
    void stopPlayingAnimation();

private:
    std::weak_ptr<matchAdudioViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> lengthLabel_;
    std::shared_ptr<ui::ImageView> playImage_;
    std::shared_ptr<ui::ActivityIndicatorView> indicator_;
    int audioLength_ = 0;
    bool isPlaying_ = false;
};

class gvMatchCellDelegate {
public:
    virtual ~gvMatchCellDelegate() = default;
    virtual void audioPlay(int /*row*/) {}
    virtual void audioPause(int /*row*/) {}
};

// A contest row, 135 points high: the banner (default "match_default_bg.png"), the introduction on a
// half-transparent band, and the introduction button.
class MWGVMatchCell : public ui::TableViewCell, public matchAdudioViewDelegate {
public:
    static constexpr double kHeight = 135;
    // The introduction button's accessible name: this word, then the contest's one-line introduction.
    static constexpr const char* kIntroductionButtonName = "听介绍 ";
    explicit MWGVMatchCell(const std::string& reuseIdentifier);
    static std::shared_ptr<MWGVMatchCell> create(const std::string& reuseIdentifier);

    const std::shared_ptr<MWMatchData>& cellData() const { return cellData_; }
    void setCellData(std::shared_ptr<MWMatchData> d) { cellData_ = std::move(d); }
    int audioState() const { return audioState_; }
    void setAudioState(int s) { audioState_ = s; }
    void setCellDelegate(std::weak_ptr<gvMatchCellDelegate> d) { cellDelegate_ = std::move(d); }
    const std::shared_ptr<MWMatchAudioView>& audioView() const { return audioView_; }
    const std::shared_ptr<MWNetImageView>& bannerView() const { return banner_; }
    const std::shared_ptr<ui::Label>& introduceLabel() const { return introduce_; }

    void updateCell();
    void updateAudioState();
    void audioPlayBtnPlay() override;
    void audioPlayBtnPause() override;

    // Whether the application can open the address (http, https); contests without a spoken
    // introduction have none.
    static bool canOpenURL(const std::optional<std::string>& url);

private:
    std::shared_ptr<MWMatchData> cellData_;
    std::shared_ptr<MWNetImageView> banner_;
    std::shared_ptr<ui::View> band_;
    std::shared_ptr<ui::Label> introduce_;
    std::shared_ptr<MWMatchAudioView> audioView_;
    std::weak_ptr<gvMatchCellDelegate> cellDelegate_;
    int audioState_ = 4;
};

class BGVOneMatchClickDelegate {
public:
    virtual ~BGVOneMatchClickDelegate() = default;
    virtual void oneMatchClick(const std::shared_ptr<MWMatchData>&) {}
};

class MWGVMatchView : public ui::View,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public MWBaseActionDelegate,
                      public MWEmptyViewTouchDelegate,
                      public gvMatchCellDelegate,
                      public MatchPlayerManagerDelegate {
public:
    static constexpr double kRefreshInterval = 1800;
    static constexpr int kEmptyViewTag = 100;
    static constexpr const char* kNoMatchText = "\t目前还没有比赛哦~！\n\n\n";
    static constexpr const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新\n\n";
    static constexpr const char* kLoadFailedText = "网络信息读取失败\n请点击屏幕重试\n\n";

    explicit MWGVMatchView(ui::Rect frame);
    // Builds the table, fills it from the contest cache and starts the refresh timer; sends nothing.
    static std::shared_ptr<MWGVMatchView> initWithFrame(ui::Rect frame);

    const std::vector<std::shared_ptr<MWMatchData>>& matches() const { return matches_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    void setMatchClickDelegate(std::weak_ptr<BGVOneMatchClickDelegate> d) {
        matchClickDelegate_ = std::move(d);
    }
    bool hasOutstandingRequest() const { return matchListAction_ != nullptr; }
    bool isWaiting() const;
    std::shared_ptr<MWEmptyView> emptyView();

    void sendMatchListRequest();
    void sendMatchListRequestWithoutLoadingView();
    void clearActionRequest();
    void mpmStop();
    void stopTimer();
    void setMatchData(std::vector<std::shared_ptr<MWMatchData>> matches);

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void audioPlay(int row) override;
    void audioPause(int row) override;
    void playerWaitingWithIndex(int32_t row) override { setRowState(row, 1); }
    void playerPlayingWithIndex(int32_t row) override { setRowState(row, 2); }
    void playerStoppedWithIndex(int32_t row) override { setRowState(row, 4); }
    void touchEmptyView() override;

    void showWaiting();
    void removeWaiting();
    void showErrorView(const std::string& text, bool canTap);
    void removeEmptyView();

    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(matches_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return MWGVMatchCell::kHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

    // The introductions' player, made with the view (one row plays at a time; the view is its delegate).
    const std::shared_ptr<MWGVMatchPlayerManager>& playerManager() const { return playerManager_; }

private:
    void playIntroduction(int row);
    void setRowState(int row, int state);
    void showMessageForEmptyList();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWGVMatchPlayerManager> playerManager_;
    std::vector<std::shared_ptr<MWMatchData>> matches_;
    std::shared_ptr<MWNewLoadingView> waitingView_;
    core::Timer updateTimer_;
    std::shared_ptr<MWGVMatchListAction> matchListAction_;
    std::weak_ptr<BGVOneMatchClickDelegate> matchClickDelegate_;
    int playerIndex_ = -1;
    int playerState_ = 4;
};

class MWMatchViewController : public MWBaseViewController, public BGVOneMatchClickDelegate {
public:
    MWMatchViewController();
    ~MWMatchViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void oneMatchClick(const std::shared_ptr<MWMatchData>& match) override;

    const std::shared_ptr<MWGVMatchView>& listView() const { return listView_; }

    // Hand-offs to the pages of a contest: nothing is pushed while unset.
    using PageMaker = std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWMatchData>&)>;
    static PageMaker& openDetailPage();
    static PageMaker& openContestPage();

private:
    std::shared_ptr<MWGVMatchView> listView_;
};
