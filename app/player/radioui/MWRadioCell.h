#pragma once
// MWRadioCell: one row (70 points) of the radio list: the radio icon, the radio's title, an arrow, the "new"
// mark while the radio is new, and a thin blue playing bar on the left edge that the list shows for the
// radio playing. Main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWRadioData;

class MWRadioCell : public MWBaseCell {
public:
    static constexpr double kRowHeight = 70;

    explicit MWRadioCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});

    // The title shows the radio's title; the "new" mark shows exactly while the radio is new.
    void drawCell(const std::shared_ptr<MWRadioData>& radio);

    const std::shared_ptr<ui::ImageView>& updateFlag() const { return updateFlag_; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& radioTitle() const { return radioTitle_; }
    const ui::ViewPtr& playingView() const { return playingView_; }

private:
    std::shared_ptr<ui::ImageView> updateFlag_;
    std::shared_ptr<ui::ImageView> iconView_;
    std::shared_ptr<ui::Label> radioTitle_;
    ui::ViewPtr playingView_;
};
