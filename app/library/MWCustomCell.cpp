// MWCustomCell and MWAddNewCustomListCell: the rows of the user-list screens.
#include "app/library/MWCustomCell.h"

#include "app/foundation/CDFolder.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace {

const ui::Color kNameColor = ui::Color::rgb(40, 36, 36);
const ui::Color kCountColor = ui::Color::rgb(157, 129, 95);
const ui::Color kLineColor = ui::Color::rgb(225, 224, 219);

} // namespace

MWCustomCell::MWCustomCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : MWBaseCell(style, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::clear());

    iconView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 8, 50, 50));
    iconView_->setImageNamed(kIconImage);
    contentView()->addSubview(iconView_);

    title_ = std::make_shared<ui::Label>(ui::Rect(72, 12, 190, 22));
    title_->setFont(ui::Font::boldSystem(17));
    title_->setTextColor(kNameColor);
    title_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(title_);

    storyCountLabel_ = std::make_shared<ui::Label>(ui::Rect(72, 36, 190, 18));
    storyCountLabel_->setFont(ui::Font::boldSystem(12));
    storyCountLabel_->setTextColor(kCountColor);
    storyCountLabel_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(storyCountLabel_);

    menuButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(270, 8, 50, 50));
    menuButton_->setImageNamed(kMenuImage);
    menuButton_->setAccessibilityLabel(kMenuLabel);
    // The button lives inside this cell, so the cell outlives every event the button sends.
    menuButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { popMenuBtnPressed(); });
    contentView()->addSubview(menuButton_);

    lineView_ = std::make_shared<ui::View>(ui::Rect(0, kHeight - 1, 320, 1));
    lineView_->setBackgroundColor(kLineColor);
    contentView()->addSubview(lineView_);
}

std::string MWCustomCell::countText(int64_t count) {
    return "共有" + std::to_string(count) + "故事";
}

void MWCustomCell::update() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!customFolder_) {
        title_->setText({});
        storyCountLabel_->setText({});
        return;
    }
    title_->setText(customFolder_->name().value_or(std::string()));
    storyCountLabel_->setText(
        countText(static_cast<int64_t>(MWLocalStoryHandler::countInFolder(customFolder_))));
}

void MWCustomCell::popMenuBtnPressed() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto delegate = popMenuDelegate_.lock()) delegate->customListPopMenClick(*this);
}

MWAddNewCustomListCell::MWAddNewCustomListCell(ui::TableViewCellStyle style,
                                               const std::string& reuseIdentifier)
    : MWBaseCell(style, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::clear());

    plusView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 8, 50, 50));
    plusView_->setImageNamed(kPlusImage);
    contentView()->addSubview(plusView_);

    label_ = std::make_shared<ui::Label>(ui::Rect(72, 22, 200, 22));
    label_->setFont(ui::Font::boldSystem(17));
    label_->setTextColor(kNameColor);
    label_->setBackgroundColor(ui::Color::clear());
    label_->setText(kText);
    contentView()->addSubview(label_);
}
