/*
 * Builds the views of one settings row once, then redraws them from the row's data and the
 * delegate's answer. Cells come from create(), because build() registers the switch target through
 * shared_from_this(), which needs a shared owner already in place. From then on setData() leads
 * into refresh(), which sets text, visibility, selection and touch handling together. Taps run the
 * other way, from the button through onSwitchChanged() to the delegate.
 */
#include "app/settings/MWSettingCell.h"

#include "app/foundation/MWUpdateOffer.h"
#include "app/settings/MWSettingLayout.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"

MWSettingCell::MWSettingCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseId) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

std::shared_ptr<MWSettingCell> MWSettingCell::create() {
    auto cell = std::make_shared<MWSettingCell>();
    cell->build();
    return cell;
}

void MWSettingCell::build() {
    auto& content = *contentView();
    settings_layout::addCard(content);
    title_ = settings_layout::addTitle(content);

    theSwitch_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(240, -5, 58, 58));
    theSwitch_->setImageNamed(kSwitchOff, ui::ControlStateNormal);
    theSwitch_->setImageNamed(kSwitchOn, ui::ControlStateSelected);
    theSwitch_->setAdjustsImageWhenHighlighted(false);
    theSwitch_->addTarget(std::static_pointer_cast<MWSettingCell>(shared_from_this()),
                          &MWSettingCell::onSwitchChanged, ui::ControlEventTouchUpInside);
    content.addSubview(theSwitch_);

    arrowFlag_ = ui::make<ui::ImageView>(ui::Rect(280, 15, 15, 20));
    arrowFlag_->setImage(ui::Image::named("myPage_disclosure.png"));
    content.addSubview(arrowFlag_);
}

void MWSettingCell::setData(const MWSettingCellData::Ptr& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Rows are compared by pointer, so a changed switch state or delegate under the same row needs
    // a direct refresh().
    if (data == data_) return;
    data_ = data;
    refresh();
}

void MWSettingCell::refresh() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!data_) return;
    const int style = data_->style();
    // Style 2 blocks touches on the whole cell, switch included. Setting this on each refresh also
    // turns them back on when the cell is given a row of another style.
    setUserInteractionEnabled(style != MWSettingCellData::kStyleSwitchUntouchable);
    title_->setText(data_->text());
    theSwitch_->setAccessibilityLabel(data_->text() + "开关");
    const bool hasSwitch =
        style == MWSettingCellData::kStyleSwitch || style == MWSettingCellData::kStyleSwitchUntouchable;
    theSwitch_->setHidden(!hasSwitch);
    auto delegate = delegate_.lock();
    theSwitch_->setSelected(hasSwitch && delegate && delegate->isSwitchOn(*this));
    arrowFlag_->setHidden(hasSwitch);
    if (versionFlag_) {
        versionFlag_->setHidden(style != MWSettingCellData::kStyleArrowAndBadge ||
                                MWUpdateOffer::updateType() == 0);
    }
}

void MWSettingCell::onSwitchChanged() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto delegate = delegate_.lock()) delegate->onSwitchChanged(*this);
}

void MWSettingCell::initNewVersionFlag() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (versionFlag_) return;
    versionFlag_ = ui::make<ui::ImageView>(ui::Rect(90, 16, 42, 16));
    versionFlag_->setImage(ui::Image::named("new_homePage.png"));
    versionFlag_->setHidden(true);
    contentView()->addSubview(versionFlag_);
    // Shows the hidden picture at once if the current row calls for it. Without a row refresh()
    // returns early, and the picture stays hidden until setData() brings one.
    refresh();
}
