#include "app/account/MWMyParticipatedCell.h"

#include "app/account/MWOtherPersonalCell.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Clock.h"

MWMyParticipatedCell::MWMyParticipatedCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<MWMyParticipatedCell> MWMyParticipatedCell::create() {
    auto cell = std::make_shared<MWMyParticipatedCell>();
    cell->build();
    return cell;
}

void MWMyParticipatedCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    timeLine_ = MWTimeLineColumn::addTo(*contentView(), 73);
    title_ = std::make_shared<ui::Label>(ui::Rect{110, 14, 160, 20});
    title_->setFont(ui::Font::boldSystem(17));
    title_->setTextColor(ui::Color::rgb(80, 80, 80));
    contentView()->addSubview(title_);
    detail_ = std::make_shared<ui::Label>(ui::Rect{110, 38, 160, 12});
    detail_->setFont(ui::Font::system(10));
    detail_->setTextColor(ui::Color::rgb(140, 140, 140));
    contentView()->addSubview(detail_);
    menuButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{276, 10, 44, 44});
    menuButton_->setImage(ui::Image::named("mystory_more_btn.png"), ui::ControlStateNormal);
    menuButton_->addTarget(std::static_pointer_cast<MWMyParticipatedCell>(shared_from_this()),
                           &MWMyParticipatedCell::menuTapped, ui::ControlEventTouchUpInside);
    contentView()->addSubview(menuButton_);
}

std::string MWMyParticipatedCell::stateText(int32_t verifyType) {
    // Only a rejected (1) or a reviewed-now (2) entry hides its counters; every other state shows them.
    if (verifyType == 1) return "未通过";
    if (verifyType == 2) return "审核中";
    return "";
}

void MWMyParticipatedCell::menuTapped(ui::Button&) {
    if (auto delegate = delegate_.lock()) delegate->popMenuBtnPressed(*this);
}

void MWMyParticipatedCell::update() {
    const core::TimePoint now = core::Clock::current();
    if (!participatedData_) {
        // The invitation row: under today's header, nothing to count or open.
        title_->setText(kHint);
        detail_->setText("");
        detail_->setHidden(true);
        menuButton_->setHidden(true);
        timeLine_.showAtTop(now, true);
        return;
    }
    const MWParticipatedData& work = *participatedData_;
    menuButton_->setHidden(false);
    detail_->setHidden(false);
    title_->setText(work.recordName.value_or(""));
    const std::string state = stateText(work.verifyType);
    if (state.empty()) {
        detail_->setText("赞 " + MWOtherPersonalCell::countText(work.perPraiseCount) + "  收听 " +
                         MWOtherPersonalCell::countText(work.perPlayCount) + "  分享 " +
                         MWOtherPersonalCell::countText(work.sharecount) + "  评论 " +
                         MWOtherPersonalCell::countText(work.audioCommentCount));
    } else {
        detail_->setText(state);
    }
    // The first entry compares its day with today (the invitation row above carries today's header).
    timeLine_.showUnder(work.creatTime,
                        preivousPartData_ ? core::TimePoint(preivousPartData_->creatTime) : now);
}
