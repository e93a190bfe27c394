#pragma once
// MWNewHomeCell: one row of the home screen, two entry tiles (MWHomeView) side by side. A tile shows the
// entry's picture, its new mark, intro and title; once its picture has loaded the title hides and the intro
// takes the picture's sample colour (mostColor), which also becomes the entry's titleColor (the bar colour
// of the screen the entry opens). A tapped tile tells the delegate (not retained) didSelectOneItem.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>

#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

class MWHomeData;
namespace ui {
class ImageView;
class Label;
} // namespace ui

class MWNewHomeCellDelegate {
public:
    virtual ~MWNewHomeCellDelegate() = default;
    virtual void didSelectOneItem(const std::shared_ptr<MWHomeData>& entry) = 0;
};

// One tile: a button holding the entry it shows.
class MWHomeView : public ui::Button {
public:
    explicit MWHomeView(ui::Rect frame);
    void build(); // makes the subviews (after construction: they need the shared owner)

    std::shared_ptr<MWHomeData> data;
    std::shared_ptr<MWNetImageView> picture;
    std::shared_ptr<ui::ImageView> newMark;
    std::shared_ptr<ui::Label> introLabel;
    std::shared_ptr<ui::Label> titleLabel;
    std::optional<ui::Color> color; // the sampled colour of the picture shown
};

class MWNewHomeCell : public ui::TableViewCell, public MWNetImageViewDelegate {
public:
    static constexpr double kTileWidth = 151;
    static constexpr double kTileHeight = 96;
    static constexpr double kLeftX = 8;
    static constexpr double kRightX = 162;
    static constexpr double kTileY = 10;

    MWNewHomeCell();
    // Makes the tiles (after construction).
    static std::shared_ptr<MWNewHomeCell> create();

    // Shows one or two entries (right may be null: its tile hides).
    void drawCell(const std::shared_ptr<MWHomeData>& left, const std::shared_ptr<MWHomeData>& right);

    std::weak_ptr<MWNewHomeCellDelegate> delegate;
    const std::shared_ptr<MWHomeView>& leftView() const { return left_; }
    const std::shared_ptr<MWHomeView>& rightView() const { return right_; }
    std::optional<ui::Color> leftTitleColor() const { return left_->color; }
    std::optional<ui::Color> rightTitleColor() const { return right_->color; }

    void netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) override;

    // The sample colour of a picture: the pixel at byte offset 186960 of its RGBA bitmap in points when it
    // is wider than 246 and taller than 190, else (85, 176, 248).
    static ui::Color mostColor(const ui::ImagePtr& image);

private:
    void drawTile(MWHomeView& tile, const std::shared_ptr<MWHomeData>& entry);
    void tileTapped(ui::Control& sender);

    std::shared_ptr<MWHomeView> left_;
    std::shared_ptr<MWHomeView> right_;
};
