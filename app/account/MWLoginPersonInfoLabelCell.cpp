#include "app/account/MWLoginPersonInfoLabelCell.h"

#include "app/account/MWLoginPersonInfoImageCell.h"

namespace {
using PersonInfoRow = MWLoginPersonInfoImageCell;
} // namespace

MWLoginPersonInfoLabelCell::MWLoginPersonInfoLabelCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect{15, 0, 110, PersonInfoRow::kRowHeight});
    titleLabel_->setFont(ui::Font::system(16));
    titleLabel_->setTextColor(ui::Color::rgb(51, 51, 51));
    contentView()->addSubview(titleLabel_);

    const double disclosureX = PersonInfoRow::kRowWidth - 15 - PersonInfoRow::kDisclosureWidth;
    disclosureView_ = std::make_shared<ui::ImageView>(
        ui::Rect{disclosureX, (PersonInfoRow::kRowHeight - PersonInfoRow::kDisclosureHeight) / 2,
                 PersonInfoRow::kDisclosureWidth, PersonInfoRow::kDisclosureHeight});
    disclosureView_->setImageNamed(MWLoginPersonInfoImageCell::kDisclosureImage);
    contentView()->addSubview(disclosureView_);

    const double contentX = 125;
    contentLabel_ = std::make_shared<ui::Label>(
        ui::Rect{contentX, 0, disclosureX - 8 - contentX, PersonInfoRow::kRowHeight});
    contentLabel_->setFont(ui::Font::system(15));
    contentLabel_->setTextColor(ui::Color::rgb(119, 119, 119));
    contentLabel_->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(contentLabel_);
}

void MWLoginPersonInfoLabelCell::drawCell(int type, const std::string& title, const std::string& content) {
    type_ = type;
    titleLabel_->setText(title);
    contentLabel_->setText(content);
}
