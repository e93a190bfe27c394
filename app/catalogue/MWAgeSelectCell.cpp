#include "app/catalogue/MWAgeSelectCell.h"

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

constexpr int kIconPictureType = 18;

} // namespace

MWAgeSelectCell::MWAgeSelectCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    setFrame(ui::Rect(0, 0, 320, 60));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(ui::Color::rgb(247, 245, 241));

    bgView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 320, 60));
    bgView_->setBackgroundColor(ui::Color::rgb(214, 215, 232));
    bgView_->setHidden(true);
    auto tick = std::make_shared<ui::ImageView>(ui::Rect(275, 15, 31, 31));
    tick->setImage(ui::Image::named(kSelectedImage));
    bgView_->addSubview(tick);
    contentView()->addSubview(bgView_);

    iconView_ = std::make_shared<MWNetImageView>(ui::Rect(12, 9, 40, 40));
    contentView()->addSubview(iconView_);

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(70, 0, 200, 60));
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setTextColor(ui::Color::rgb(0, 0, 0));
    titleLabel_->setFont(ui::Font::system(19));
    contentView()->addSubview(titleLabel_);

    auto line = std::make_shared<ui::View>(ui::Rect(0, 59, 320, 1));
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    contentView()->addSubview(line);
}

void MWAgeSelectCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
}

void MWAgeSelectCell::updateCell(const MWAgeObject& plan) {
    titleLabel_->setText(plan.ageName);
    iconView_->setDefaultImage(MWNetImageView::cachedBundleImage(kDefaultIconURL));
    iconView_->setSuffix(MWUtilityClass::getPicSuffix(kIconPictureType, static_cast<int>(plan.picVersion)));
    iconView_->setUrlPath(plan.iconURL);
    bgView_->setHidden(!plan.isSelected);
}
