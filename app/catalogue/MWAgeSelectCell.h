#pragma once
// MWAgeSelectCell: one row of the age chooser (60 points high): the plan's icon, its name, and a
// highlight band with a tick shown exactly when the plan is the current one.
// Thread contract: main thread.
#include <memory>
#include <string>

#include "app/catalogue/MWAgeObject.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWNetImageView;

class MWAgeSelectCell : public ui::TableViewCell {
public:
    static constexpr const char* kDefaultIconURL = "bundle://ageSelectDefault.png";
    static constexpr const char* kSelectedImage = "ageSelected.png";

    MWAgeSelectCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // The platform's selection look is off: the highlight is bgView alone.
    void setSelected(bool selected, bool animated) override;
    // Shows the plan: name, icon (address, cached-picture suffix by its version), highlight when marked.
    void updateCell(const MWAgeObject& plan);

    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }
    void setBgView(std::shared_ptr<ui::ImageView> v) { bgView_ = std::move(v); }
    const std::shared_ptr<MWNetImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    std::string className() const override { return "MWAgeSelectCell"; }

private:
    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<MWNetImageView> iconView_;
    std::shared_ptr<ui::Label> titleLabel_;
};
