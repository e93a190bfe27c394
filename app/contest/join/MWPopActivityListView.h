#pragma once
// MWPopActivityListView: the modal popup over the whole window that lists the contests open now, so that
// the user picks the one a recording enters. It sends no request: the contests are the contest cache's
// list, those running at the moment the popup is made (begin <= now <= end, both ends included), in cache
// order, fixed for the popup's life.
//
//     auto popup = MWPopActivityListView::initWithFrame(window->bounds());
//     popup->setDelegate(page);
//     window->addSubview(popup);
//     ... didSelectRowForActivityData(contest) | didSelectInforButtonForActivityData(contest) |
//     ... popoverListTouchBgView(); the popup has taken itself off the screen by then.
//
// The table always shows at least kMinRows rows (blank rows beyond the contests do nothing when chosen), so
// the popup never opens empty: with no open contest only the backdrop closes it. The detail button also
// sets the setting "needShowDetail", so that the host shows the popup again when the user comes back.
//
// Thread contract: main thread only. The delegate is not retained.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class MWMatchData;
class MWPopActivityListView;

// Every method is optional.
class MWPopActivityListDelegate {
public:
    virtual ~MWPopActivityListDelegate() = default;
    virtual void popoverListViewDidSelectRowForActivityData(MWPopActivityListView& view,
                                                            const std::shared_ptr<MWMatchData>& data) {
        (void)view;
        (void)data;
    }
    virtual void
    popoverListViewDidSelectInforButtonForActivityData(MWPopActivityListView& view,
                                                       const std::shared_ptr<MWMatchData>& data) {
        (void)view;
        (void)data;
    }
    virtual void popoverListTouchBgView() {}
};

class MWPopActivityCellDelegate {
public:
    virtual ~MWPopActivityCellDelegate() = default;
    virtual void checkIDetailInforButtonAction(const std::shared_ptr<MWMatchData>& data) = 0;
};

class MWPopActivityCell : public MWBaseCell {
public:
    static constexpr const char* kReuseIdentifier = "MWPopActivityCell";
    static constexpr const char* kDetailTitle = "详情>>";

    static std::shared_ptr<MWPopActivityCell> create();
    MWPopActivityCell();

    // Shows row `row`: the contest's title and the detail button, or a blank row when cellData is null.
    void update(int row);
    void checkIDetailInforAction();

    const std::shared_ptr<MWMatchData>& cellData() const { return cellData_; }
    void setCellData(std::shared_ptr<MWMatchData> data) { cellData_ = std::move(data); }
    int row() const { return row_; }
    int32_t activityID() const { return activityID_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Button>& checkIDetailInforButton() const { return checkIDetailInforButton_; }
    const std::shared_ptr<ui::Button>& bgButton() const { return bgButton_; }
    void setCellDelegate(std::weak_ptr<MWPopActivityCellDelegate> d) { cellDelegate_ = std::move(d); }

private:
    void build();

    std::shared_ptr<MWMatchData> cellData_;
    int row_ = 0;
    int32_t activityID_ = 0;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Button> checkIDetailInforButton_;
    std::shared_ptr<ui::Button> bgButton_;
    std::weak_ptr<MWPopActivityCellDelegate> cellDelegate_;
};

class MWPopActivityListView : public ui::View,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public MWPopActivityCellDelegate {
public:
    static constexpr const char* kTitle = "请选择一个要参加的比赛";
    static constexpr const char* kNeedShowDetailKey = "needShowDetail";
    static constexpr int kMinRows = 5;
    static constexpr double kRowHeight = 51;
    static constexpr double kPanelWidth = 280;
    static constexpr double kTitleHeight = 44;

    // Reads the open contests now and builds the popup in `frame` (the window's bounds).
    static std::shared_ptr<MWPopActivityListView> initWithFrame(const ui::Rect& frame);
    explicit MWPopActivityListView(const ui::Rect& frame);

    // The contest cache's contests running at `now` (seconds since 1970), in cache order; none without a
    // cached list.
    static std::vector<std::shared_ptr<MWMatchData>> readPopActivityDataFromLocal(double now);

    std::shared_ptr<MWPopActivityListDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWPopActivityListDelegate> d) { delegate_ = std::move(d); }
    const std::vector<std::shared_ptr<MWMatchData>>& items() const { return items_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::View>& panel() const { return panel_; }
    // The panel's white ground, inside the border pictures.
    const std::shared_ptr<ui::View>& ground() const { return ground_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& backdrop() const { return backdrop_; }

    void updatePopActivityCell(MWPopActivityCell& cell, const ui::IndexPath& indexPath);
    void checkIDetailInforButtonAction(const std::shared_ptr<MWMatchData>& data) override;
    void touchBgView();
    void removeSelf();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void build();

    std::vector<std::shared_ptr<MWMatchData>> items_;
    std::weak_ptr<MWPopActivityListDelegate> delegate_;
    std::shared_ptr<ui::Button> backdrop_;
    std::shared_ptr<ui::View> panel_;
    std::shared_ptr<ui::View> ground_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::TableView> tableView_;
};
