#pragma once
// MWActivityChooseView: the bottom panel in which the user picks the open contest a local recording
// enters. It lists the contest cache's contests running when it is made (begin <= now <= end, both ends
// included, cache order) and reports what was tapped; the opener acts on it.
//
//     auto chooser = MWActivityChooseView::create();   // already in the window, not yet visible
//     chooser->setActivityDelegate(page);
//     chooser->show();
//     ... joinMatchClick(contest) | checkMatchDetail(contest) | cancelClick(); the panel then dismisses.
//
// The panel is viewHeight = tableHeight + 85 points high, but never taller than the screen less
// kTopMargin: with many open contests the rows scroll inside it instead of growing past the top.
// Without a delegate a tap does nothing and the panel stays.
//
// Thread contract: main thread only. The delegate is not retained.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class MWMatchData;

class MWActivityChooseViewDelegate {
public:
    virtual ~MWActivityChooseViewDelegate() = default;
    virtual void joinMatchClick(const std::shared_ptr<MWMatchData>& data) { (void)data; }
    virtual void checkMatchDetail(const std::shared_ptr<MWMatchData>& data) { (void)data; }
    virtual void cancelClick() {}
};

// One contest row: title, the description "%@ 点击查看详情。" and the join button.
class MWActivityChooseRow : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MWUploadActivityCell";
    static constexpr const char* kPlaceholderTitle = "比赛名字";
    static constexpr double kTextWidth = 187;
    static constexpr double kTextMaxHeight = 300;

    static std::shared_ptr<MWActivityChooseRow> create();
    MWActivityChooseRow();

    // The row's height for a contest: its description's text height plus 50.
    static double heightFor(const MWMatchData& data);
    static std::string descriptionText(const MWMatchData& data);

    void setCelldata(std::shared_ptr<MWMatchData> data, bool firstRow);
    const std::shared_ptr<MWMatchData>& celldata() const { return celldata_; }
    void setJoinHandler(std::function<void(const std::shared_ptr<MWMatchData>&)> handler) {
        joinHandler_ = std::move(handler);
    }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    const std::shared_ptr<ui::Button>& joinButton() const { return joinButton_; }
    const std::shared_ptr<ui::View>& topLine() const { return topLine_; }

private:
    void build();
    void joinPressed();

    std::shared_ptr<MWMatchData> celldata_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> descLabel_;
    std::shared_ptr<ui::Button> joinButton_;
    std::shared_ptr<ui::View> topLine_;
    std::function<void(const std::shared_ptr<MWMatchData>&)> joinHandler_;
};

class MWActivityChooseView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "请选择要参加的比赛";
    static constexpr const char* kNote = "说明：一个音频只能参加一个比赛哦~";
    static constexpr double kChrome = 85;    // title and note around the rows
    static constexpr double kTopMargin = 64; // the panel never covers the navigation bar
    static constexpr double kAnimationSeconds = 0.2;
    static constexpr double kMaskAlpha = 0.5;

    // Reads the open contests now, builds the panel and adds it to the application window.
    static std::shared_ptr<MWActivityChooseView> create();
    MWActivityChooseView();

    void show();
    void dismiss();

    const std::vector<std::shared_ptr<MWMatchData>>& list() const { return list_; }
    double tableHeight() const { return tableHeight_; }
    // The panel's height as laid out (tableHeight + 85, capped).
    double viewHeight() const { return viewHeight_; }
    std::shared_ptr<MWActivityChooseViewDelegate> activityDelegate() const {
        return activityDelegate_.lock();
    }
    void setActivityDelegate(std::weak_ptr<MWActivityChooseViewDelegate> d) {
        activityDelegate_ = std::move(d);
    }
    const std::shared_ptr<ui::View>& maskView() const { return maskView_; }
    const std::shared_ptr<ui::View>& activityView() const { return activityView_; }
    const std::shared_ptr<ui::TableView>& table() const { return table_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& noteLabel() const { return noteLabel_; }

    void joinActicityBtnPressedWithData(const std::shared_ptr<MWMatchData>& data);
    void tapCancel();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void build();

    std::vector<std::shared_ptr<MWMatchData>> list_;
    double tableHeight_ = 0;
    double viewHeight_ = 0;
    std::weak_ptr<MWActivityChooseViewDelegate> activityDelegate_;
    std::shared_ptr<ui::View> maskView_;
    std::shared_ptr<ui::View> activityView_;
    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> noteLabel_;
};
