#pragma once
// MWMyParticipatedCell: one row (63 points) of the own baby-show page: the entry's name, then either its
// praise, listen, share and comment counts ("99999+" from 100000 on) or its review state ("未通过" for 1,
// "审核中" for 2), and a menu button; a time line whose date header shows only where the day changes from
// the row above (the first entry compares with today). The same row without an entry is the invitation
// "点击讲个故事" under today's header.
//
// Thread contract: main thread only.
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

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& detail() const { return detail_; }
    const std::shared_ptr<ui::Button>& menuButton() const { return menuButton_; }
    const std::shared_ptr<ui::ImageView>& verticalView() const { return timeLine_.line; }
    const std::shared_ptr<MWDateHeaderView>& dateHeader() const { return timeLine_.dateHeader; }

private:
    void build();
    void menuTapped(ui::Button&);

    std::shared_ptr<MWParticipatedData> participatedData_;
    std::shared_ptr<MWParticipatedData> preivousPartData_;
    std::weak_ptr<participatedCellDelegate> delegate_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::Button> menuButton_;
    MWTimeLineColumn timeLine_;
};
