#pragma once
// MWOtherPersonalCell: the row (63 points) of one uploaded work on another user's baby-show page: the
// work's name, its praise, listen, share and comment counts ("99999+" from 100000 on) and a time line whose
// date header shows only where the day changes from the row above (a clock icon otherwise).
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/account/MWTimeLineColumn.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWGVMetaData;

// The page that lists the rows; the row sends it nothing.
class MWOtherPersonalCellDelegate {
public:
    virtual ~MWOtherPersonalCellDelegate() = default;
};

class MWOtherPersonalCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "MWOtherPersonalCell";
    static constexpr double kHeight = 63;

    MWOtherPersonalCell();
    static std::shared_ptr<MWOtherPersonalCell> create();

    const std::shared_ptr<MWGVMetaData>& participatedData() const { return participatedData_; }
    void setParticipatedData(std::shared_ptr<MWGVMetaData> work) { participatedData_ = std::move(work); }
    const std::shared_ptr<MWGVMetaData>& preivousPartData() const { return preivousPartData_; }
    void setPreivousPartData(std::shared_ptr<MWGVMetaData> work) { preivousPartData_ = std::move(work); }
    void setCellDelegate(std::weak_ptr<MWOtherPersonalCellDelegate> d) { cellDelegate_ = std::move(d); }

    // Fills the row from participatedData and preivousPartData.
    void update();
    // The overlay is black (at its 0.2 opacity) while highlighted, clear otherwise.
    void setHighlighted(bool highlighted, bool animated) override;

    // A count as the row shows it: the number below 100000, "99999+" from there on.
    static std::string countText(int64_t value);

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& pariseLabel() const { return pariseLabel_; }
    const std::shared_ptr<ui::Label>& listenLabel() const { return listenLabel_; }
    const std::shared_ptr<ui::Label>& shareLabel() const { return shareLabel_; }
    const std::shared_ptr<ui::Label>& commentLabel() const { return commentLabel_; }
    const std::shared_ptr<ui::ImageView>& verticalView() const { return timeLine_.line; }
    const std::shared_ptr<MWDateHeaderView>& dateHeader() const { return timeLine_.dateHeader; }
    const std::shared_ptr<ui::ImageView>& clockIcon() const { return timeLine_.clockIcon; }
    const std::shared_ptr<ui::View>& highlightOverlay() const { return overlay_; }

private:
    void build();

    std::shared_ptr<MWGVMetaData> participatedData_;
    std::shared_ptr<MWGVMetaData> preivousPartData_;
    std::weak_ptr<MWOtherPersonalCellDelegate> cellDelegate_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> pariseLabel_;
    std::shared_ptr<ui::Label> listenLabel_;
    std::shared_ptr<ui::Label> shareLabel_;
    std::shared_ptr<ui::Label> commentLabel_;
    std::shared_ptr<ui::ImageView> praiseIcon_;
    std::shared_ptr<ui::ImageView> listenIcon_;
    std::shared_ptr<ui::ImageView> shareIcon_;
    std::shared_ptr<ui::ImageView> commentIcon_;
    MWTimeLineColumn timeLine_;
    std::shared_ptr<ui::View> overlay_;
};
