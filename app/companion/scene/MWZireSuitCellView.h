#pragma once
// MWZireSuitCellView: one cell of the companion screen's suit picker: the suit's icon in a white bordered
// picture (the placeholder "cell_onestory_default" until the icon file loads) and a mark on the current
// suit's cell.
//
// Thread contract: main thread only.
#include <memory>

#include "app/companion/CDMSuit.h"
#include "app/foundation/LBorderView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWZireSuitCellView : public ui::View {
public:
    // The cell shows only a picture: its accessible name is this word and the suit id ("场景 3"), so a
    // tool that taps by text can pick a suit.
    static constexpr const char* kAccessibilityWord = "场景";

    explicit MWZireSuitCellView(ui::Rect frame = {});

    const std::shared_ptr<CDMSuit>& data() const { return data_; }
    // Shows the suit's icon (the resource folder joined with icon_default_path) and marks the cell when
    // the suit is the current one.
    void setData(std::shared_ptr<CDMSuit> suit);
    bool selectedCell() const { return selectedCell_; }
    void setSelectedCell(bool selected);

    const std::shared_ptr<LBorderView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::ImageView>& selectedFlagImageView() const { return selectedFlagImageView_; }

private:
    std::shared_ptr<CDMSuit> data_;
    bool selectedCell_ = false;
    std::shared_ptr<LBorderView> iconView_;
    std::shared_ptr<ui::ImageView> selectedFlagImageView_;
};
