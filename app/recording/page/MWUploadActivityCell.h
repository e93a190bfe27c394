#pragma once
// MWUploadActivityCell: one open contest on the after-save screen: the contest's title, its description
// followed by " 点击查看详情。" (12-point system font wrapped at 187 points) and the join button
// ("record_join_match.png"). The join button tells the delegate; a tap elsewhere on the row is the table's
// selection (the contest's detail page).
//
//     auto cell = MWUploadActivityCell::create();
//     cell->setDelegate(screen);
//     cell->setCelldata(contest);
//     tableView.rowHeight = MWUploadActivityCell::heightFor(*contest);
//
// Thread contract: main thread only. The delegate is not retained.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class MWMatchData;

class MWUploadActivityCellDelegate {
public:
    virtual ~MWUploadActivityCellDelegate() = default;
    virtual void joinActicityBtnPressedWithData(const std::shared_ptr<MWMatchData>& contest) {
        (void)contest;
    }
};

class MWUploadActivityCell : public MWBaseCell {
public:
    static constexpr const char* kReuseIdentifier = "MWUploadActivityCell";
    static constexpr const char* kPlaceholderTitle = "比赛名字";
    static constexpr const char* kJoinImage = "record_join_match.png";
    // The join button's accessible text: the word its picture shows.
    static constexpr const char* kJoinLabel = "参赛";
    static constexpr double kTextWidth = 187;
    static constexpr double kTextMaxHeight = 300;

    static std::shared_ptr<MWUploadActivityCell> create();
    MWUploadActivityCell();

    // "<desc> 点击查看详情。" (an absent description reads as empty).
    static std::string descriptionText(const MWMatchData& contest);
    // The description's height at 187 points in a 12-point system font, at most 300, plus 50.
    static double heightFor(const MWMatchData& contest);

    const std::shared_ptr<MWMatchData>& celldata() const { return celldata_; }
    void setCelldata(std::shared_ptr<MWMatchData> contest);
    std::shared_ptr<MWUploadActivityCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWUploadActivityCellDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    const std::shared_ptr<ui::Button>& joinButton() const { return joinButton_; }

    // The join button's action.
    void joinPressed();

private:
    void build();

    std::shared_ptr<MWMatchData> celldata_;
    std::weak_ptr<MWUploadActivityCellDelegate> delegate_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> descLabel_;
    std::shared_ptr<ui::Button> joinButton_;
    std::shared_ptr<ui::View> bottomLine_;
};
