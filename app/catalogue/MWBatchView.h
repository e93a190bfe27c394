#pragma once
// MWBatchView: the batch row of an album's list: "全部下载" (download all) and "收藏列表" (add all to a
// custom list) side by side for an audio album, one wide download button for a video album. The list
// attaches its own actions to the two buttons and retitles the download button.
//
//     auto batch = MWBatchView::initWithStyle(MWBatchView::kStyleAudio);
//     batch->downloadButton()->addTarget(screen, &Screen::getMoreStory, ui::ControlEventTouchUpInside);
//     batch->downloadButton()->setTitle("已下载");
//
// MWPictureButton: a button that shows one picture (the album's play button, the bar's back button),
// drawn by the control itself.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

// One button of the batch row, a control that draws itself (no title label or picture view of its own):
// a white ground (light grey while pressed), its icon and its black 16-point title side by side, centred,
// the icon 2 points further left; at half alpha when disabled. The pixels are those of a custom ui::Button
// with those looks (background pictures, title, picture, picture insets {0, -4, 0, 0}). Where the parts
// go is worked out when they are drawn or read, so a row that is never drawn measures nothing.
class MWBatchButton : public ui::Control {
public:
    // `icon`: a picture name of the bundle (looked up when first drawn or measured), kept as it is: a
    // constant name (a literal) that outlives the button.
    MWBatchButton(std::string title, std::string_view icon);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    std::string_view iconName() const { return iconName_; }
    // The icon, null when the bundle has none (it then draws as the labelled placeholder).
    const ui::ImagePtr& icon() const;
    // Where the icon and the title go in the button's bounds (the icon's slot spans the bounds less the
    // insets when the bundle has no icon).
    struct Parts {
        ui::Rect icon;
        ui::Rect title;
    };
    Parts parts() const;
    static const ui::Font& titleFont();
    // The rounded shape (in the superview's coordinates) the button's drawing is cut to: the ground it
    // lies on, as a view with rounded corners that clips its subviews would cut it. None by default.
    void setGroundClip(const ui::Rect& ground, double cornerRadius);

    const std::type_info* markedDrawingClass() const override { return &typeid(MWBatchButton); }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    std::vector<ui::ViewText> ownTexts() const override;
    void describe(std::ostream& out) const override;

private:
    void drawParts(cairo_t* cr) const;

    std::string title_;
    std::string_view iconName_;
    mutable ui::ImagePtr icon_;
    mutable bool iconLooked_ = false;
    std::optional<ui::Rect> ground_;
    double groundRadius_ = 0;
};

// A button that shows one picture of the bundle, centred in its bounds (cut to them), the same in every
// state and at half alpha when disabled: the pixels of a custom ui::Button with only that picture, with no
// picture view or looks of its own. The bundle is asked for the picture when it is first drawn or measured;
// a missing one draws as its labelled placeholder over the whole bounds.
class MWPictureButton : public ui::Control {
public:
    // `imageName`: a constant name (a literal) that outlives the button.
    MWPictureButton(const ui::Rect& frame, std::string_view imageName);

    std::string_view imageName() const { return imageName_; }
    std::string tapPictureName() const override { return std::string(imageName_); }
    // Null when the bundle has none.
    const ui::ImagePtr& image() const;
    // Where the picture goes in the bounds.
    ui::Rect imageFrame() const;

    const std::type_info* markedDrawingClass() const override { return &typeid(MWPictureButton); }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    std::string_view imageName_;
    mutable ui::ImagePtr image_;
    mutable bool imageLooked_ = false;
};

class MWBatchView : public ui::View {
public:
    static constexpr int32_t kStyleAudio = 0;
    static constexpr int32_t kStyleVideo = 1;

    // A 320 × 34 row in the given style.
    static std::shared_ptr<MWBatchView> initWithStyle(int32_t style);
    MWBatchView();

    // 1: the download button alone, full width; 0: both buttons; any other value changes nothing.
    void setStyle(int32_t style);

    const std::shared_ptr<MWBatchButton>& downloadButton() const { return downloadButton_; }
    const std::shared_ptr<MWBatchButton>& loveButton() const { return loveButton_; }

    // The buttons' rounded light grey ground (240 × 34 in the middle of the row) never changes.
    const std::type_info* markedDrawingClass() const override { return &typeid(MWBatchView); }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;

    // A row button: exclusive touch, the title and the icon (a constant name, as for MWBatchButton).
    static std::shared_ptr<MWBatchButton> buttonWithTitle(const std::string& title, std::string_view icon);

private:
    std::shared_ptr<MWBatchButton> downloadButton_;
    std::shared_ptr<MWBatchButton> loveButton_;
};
