#pragma once
// MWBaseCell: the base cell of most list rows. Its picture view is the subview tagged kPictureTag
// (subclass cells give their network picture view that tag), which lists pause and reload with the screen.
// Main thread only.
#include <memory>
#include <string>

#include "app/protocol/MWNetImageView.h"
#include "platform/ui/TableViewCell.h"

class MWBaseCell : public ui::TableViewCell {
public:
    static constexpr int kPictureTag = 201212;

    explicit MWBaseCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                        std::string reuseIdentifier = {})
        : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

    // The picture view (the network picture view tagged kPictureTag), else null.
    std::shared_ptr<MWNetImageView> baseNetImageView() {
        return std::dynamic_pointer_cast<MWNetImageView>(viewWithTag(kPictureTag));
    }
};
