#pragma once
// MWMyParticipatedCell: one row (63 points) of the own baby-show page, on a time line. From left to right:
// the time-line bar ("gv_rank_under_line.png", stretched; the host sets its frame), the date header where
// the day changes from the row above (the first entry compares with today) or else a clock icon on the
// bar, the entry's title (bold) over either its counters bar (praise, listens, shares and comments, each an
// icon and its number, "99999+" from 100000 on, packed to the width of the numbers) or its review state
// ("未通过" for 1, "审核中" for 2), and the menu button ("get_more.png" in a 66 by 66 touch area at the right
// edge, named "更多" for the command mode and other tools). A see-through overlay darkens a highlighted
// row by 20 %. The same row without an entry is the invitation: the record icon and "点击讲个故事" under
// today's header, without counters, review state or menu.
//
//     auto cell = MWMyParticipatedCell::create();
//     cell->setParticipatedData(work); cell->setPreivousPartData(above); cell->setDelegate(page);
//     cell->verticalView()->setFrame(...); cell->update();
//
// Thread contract: main thread only.
#include <array>
#include <memory>
#include <string>

#include "app/account/MWTimeLineColumn.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWParticipatedData;
class MWMyParticipatedCell;

class participatedCellDelegate {
public:
    virtual ~participatedCellDelegate() = default;
    // The row's menu button was tapped.
    virtual void popMenuBtnPressed(MWMyParticipatedCell& cell) { (void)cell; }
};

class MWMyParticipatedCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "participatedIdentifier";
    static constexpr double kHeight = 63;
    static constexpr const char* kHint = "点击讲个故事";
    // The menu button: its touch area and the inset of its picture on each side.
    static constexpr double kMenuTouchSize = 66;
    static constexpr double kMenuImageInset = 19;
    static constexpr const char* kMenuLabel = "更多";
    // Between a counter's number and the next counter's icon.
    static constexpr double kCounterGap = 3;
    static constexpr double kCounterIconSize = 14;

    MWMyParticipatedCell();
    static std::shared_ptr<MWMyParticipatedCell> create();

    const std::shared_ptr<MWParticipatedData>& participatedData() const { return participatedData_; }
    void setParticipatedData(std::shared_ptr<MWParticipatedData> work) {
        participatedData_ = std::move(work);
    }
    void setPreivousPartData(std::shared_ptr<MWParticipatedData> work) {
        preivousPartData_ = std::move(work);
    }
    void setDelegate(std::weak_ptr<participatedCellDelegate> d) { delegate_ = std::move(d); }

    // Fills the row from participatedData and preivousPartData.
    void update();
    // The state text of an entry: "未通过" for 1, "审核中" for 2, "" (its counters show) for any other.
    static std::string stateText(int32_t verifyType);
    // Creates the invitation's icon and text (once; update does it when first needed).
    void initHintView();
    // Darkens the row while highlighted (the overlay turns black at its 20 % alpha).
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& goodLabel() const { return counterLabels_[0]; }
    const std::shared_ptr<ui::Label>& listenLabel() const { return counterLabels_[1]; }
    const std::shared_ptr<ui::Label>& shareLabel() const { return counterLabels_[2]; }
    const std::shared_ptr<ui::Label>& commentLabel() const { return counterLabels_[3]; }
    // The four counter icons, in the counters' order.
    const std::array<std::shared_ptr<ui::ImageView>, 4>& counterIcons() const { return counterIcons_; }
    const std::shared_ptr<ui::View>& cellBottomView() const { return cellBottomView_; }
    const std::shared_ptr<ui::Label>& reviewLabel() const { return reviewLabel_; }
    const std::shared_ptr<ui::Button>& popMenuBtn() const { return popMenuBtn_; }
    const std::shared_ptr<ui::View>& selectedView() const { return selectedView_; }
    // Null until the row first shows the invitation.
    const std::shared_ptr<ui::View>& hintView() const { return hintView_; }
    const std::shared_ptr<ui::ImageView>& verticalView() const { return timeLine_.line; }
    const std::shared_ptr<MWDateHeaderView>& dateHeader() const { return timeLine_.dateHeader; }
    const std::shared_ptr<ui::ImageView>& clockIcon() const { return timeLine_.clockIcon; }

private:
    void build();
    void popMenuBtnPressed(ui::Button&);
    // Places each icon 3 points after the previous number's text and its number right after it.
    void packCounters();

    std::shared_ptr<MWParticipatedData> participatedData_;
    std::shared_ptr<MWParticipatedData> preivousPartData_;
    std::weak_ptr<participatedCellDelegate> delegate_;
    MWTimeLineColumn timeLine_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> reviewLabel_;
    std::shared_ptr<ui::View> cellBottomView_;
    std::array<std::shared_ptr<ui::ImageView>, 4> counterIcons_;
    std::array<std::shared_ptr<ui::Label>, 4> counterLabels_;
    std::shared_ptr<ui::Button> popMenuBtn_;
    std::shared_ptr<ui::View> hintView_;
    std::shared_ptr<ui::View> selectedView_;
};
