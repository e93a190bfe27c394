#include "app/recording/page/MWUploadActivityCell.h"

#include <algorithm>

#include "app/protocol/transport/MWMatchData.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {
constexpr double kLeft = 20;
constexpr double kDescTop = 35;
} // namespace

std::shared_ptr<MWUploadActivityCell> MWUploadActivityCell::create() {
    auto cell = std::make_shared<MWUploadActivityCell>();
    cell->build();
    return cell;
}

MWUploadActivityCell::MWUploadActivityCell()
    : MWBaseCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

std::string MWUploadActivityCell::descriptionText(const MWMatchData& contest) {
    return contest.desc.value_or("") + " 点击查看详情。";
}

double MWUploadActivityCell::heightFor(const MWMatchData& contest) {
    const ui::Size size = ui::Font::system(12).sizeOfText(descriptionText(contest), kTextWidth, 0);
    return std::min(size.height, kTextMaxHeight) + 50;
}

void MWUploadActivityCell::build() {
    auto self = std::static_pointer_cast<MWUploadActivityCell>(shared_from_this());
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    setBackgroundColor(ui::Color::whiteColor());
    const double width = ui::Screen::main().bounds().width();

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(kLeft, 10, kTextWidth, 20));
    titleLabel_->setText(kPlaceholderTitle);
    titleLabel_->setFont(ui::Font::boldSystem(15));
    titleLabel_->setTextColor(ui::Color::rgb(47, 45, 45));
    contentView()->addSubview(titleLabel_);

    descLabel_ = std::make_shared<ui::Label>(ui::Rect(kLeft, kDescTop, kTextWidth, 15));
    descLabel_->setFont(ui::Font::system(12));
    descLabel_->setNumberOfLines(0);
    descLabel_->setTextColor(ui::Color::rgb(110, 100, 90));
    contentView()->addSubview(descLabel_);

    joinButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(width - 100, 15, 80, 32));
    joinButton_->setBackgroundImageNamed(kJoinImage);
    joinButton_->setAccessibilityLabel(kJoinLabel);
    joinButton_->addTarget(self, &MWUploadActivityCell::joinPressed, ui::ControlEventTouchUpInside);
    contentView()->addSubview(joinButton_);

    bottomLine_ = std::make_shared<ui::View>(ui::Rect(15, 0, width - 30, 0.5));
    bottomLine_->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    contentView()->addSubview(bottomLine_);
}

void MWUploadActivityCell::setCelldata(std::shared_ptr<MWMatchData> contest) {
    celldata_ = std::move(contest);
    if (!celldata_) {
        titleLabel_->setText(kPlaceholderTitle);
        descLabel_->setText("");
        return;
    }
    titleLabel_->setText(celldata_->title.value_or(""));
    descLabel_->setText(descriptionText(*celldata_));
    const double height = heightFor(*celldata_);
    auto frame = descLabel_->frame();
    frame.size.height = height - 50;
    descLabel_->setFrame(frame);
    auto line = bottomLine_->frame();
    line.origin.y = height - 0.5;
    bottomLine_->setFrame(line);
}

void MWUploadActivityCell::joinPressed() {
    if (!celldata_) return;
    if (auto d = delegate()) d->joinActicityBtnPressedWithData(celldata_);
}
