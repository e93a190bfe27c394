/*
 * Shows one suit as a bordered icon with a flag that marks the suit in use. The constructor
 * prepares both views, and the first setData attaches them. Each setData compares the suit with
 * the stored current suit at that moment, so a later change shows only after another setData or
 * setSelectedCell.
 */
#include "app/companion/scene/MWZireSuitCellView.h"

#include <string>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/Image.h"

MWZireSuitCellView::MWZireSuitCellView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    iconView_ = ui::make<LBorderView>(ui::Rect(2, 5, 53, 53));
    iconView_->setBorderType(1);
    iconView_->setBorderWidth(1.5);
    iconView_->setCornerRadius(3);
    iconView_->setBorderColor(ui::Color::whiteColor());
    iconView_->setBackgroundColor(ui::Color::clear());
    iconView_->setImageNamed("cell_onestory_default");
    selectedFlagImageView_ = ui::make<ui::ImageView>(ui::Rect(42, 2, 17, 17));
    selectedFlagImageView_->setImageNamed("zire_switch_icon_selected");
    selectedFlagImageView_->setHidden(true);
}

void MWZireSuitCellView::setData(std::shared_ptr<CDMSuit> suit) {
    data_ = std::move(suit);
    // Makes repeated calls harmless. The flag is added second and so lies over the icon's upper
    // right corner.
    if (!iconView_->superview()) {
        addSubview(iconView_);
        addSubview(selectedFlagImageView_);
    }
    // Back to the placeholder first, or a reused cell could keep the previous suit's icon.
    iconView_->setImageNamed("cell_onestory_default");
    setAccessibilityLabel(data_ ? std::string(kAccessibilityWord) + " " + std::to_string(data_->suit_id())
                                : std::string());
    if (!data_) {
        setSelectedCell(false);
        return;
    }
    const std::string icon = data_->icon_default_path();
    if (!icon.empty()) {
        // A missing or broken icon file keeps the placeholder.
        if (auto image = ui::Image::fromFile(MWUtilityClass::zireResourceFolderPath() + "/" + icon)) {
            iconView_->setImage(image.value());
        }
    }
    setSelectedCell(data_->suit_id() == MWUserDefaults::currentSuitID());
}

// Changes this cell's flag alone; the stored current suit is not written.
void MWZireSuitCellView::setSelectedCell(bool selected) {
    selectedCell_ = selected;
    selectedFlagImageView_->setHidden(!selected);
}
