#pragma once
// A button: per-state titles, title colours, pictures and background pictures, with content, title and
// image insets. Looks up a state's value as the platform does: the exact state, then selected (for
// selected + highlighted), then normal. Its own title label and picture view are subviews that it lays out
// itself; other subviews may be added as content. Until someone asks for imageView(), the button draws its
// picture itself, on the pixels the picture view would cover (a list of rows with a picture button each
// then makes one view less per row); a subclass that overrides draw() calls Button::draw() first. Main
// thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType { Custom, System, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
public:
    explicit Button(Rect frame = {}, ButtonType type = ButtonType::Custom);
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, Rect frame = {});

    ButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    std::string titleForState(unsigned state) const;
    void setTitleColor(const Color& color, unsigned state = ControlStateNormal);
    Color titleColorForState(unsigned state) const;
    void setTitleShadowColor(const Color& color, unsigned state = ControlStateNormal);
    void setImage(ImagePtr image, unsigned state = ControlStateNormal);
    void setImageNamed(const std::string& name, unsigned state = ControlStateNormal);
    ImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(ImagePtr image, unsigned state = ControlStateNormal);
    void setBackgroundImageNamed(const std::string& name, unsigned state = ControlStateNormal);
    ImagePtr backgroundImageForState(unsigned state) const;

    std::string currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }
    // Names of the current pictures (as asked by name, else the pictures' own names).
    std::string currentImageName() const;
    std::string tapPictureName() const override { return currentImageName(); }
    std::string currentBackgroundImageName() const;

    // The button's own title label and picture view, made on first use (a button with a picture and no
    // title never makes the label, one with a title and no picture never makes the picture view). The
    // picture view is made only when asked for (or while a background picture is missing, whose
    // placeholder the picture is drawn over): it then shows the picture from the next layout on, and the
    // button stops drawing it itself.
    const std::shared_ptr<Label>& titleLabel() const;
    const std::shared_ptr<ImageView>& imageView() const;

    EdgeInsets contentEdgeInsets() const { return looks_ ? looks_->contentInsets : EdgeInsets{}; }
    void setContentEdgeInsets(EdgeInsets i) {
        looks().contentInsets = i;
        setNeedsLayout();
    }
    EdgeInsets titleEdgeInsets() const { return looks_ ? looks_->titleInsets : EdgeInsets{}; }
    void setTitleEdgeInsets(EdgeInsets i) {
        looks().titleInsets = i;
        setNeedsLayout();
    }
    EdgeInsets imageEdgeInsets() const { return looks_ ? looks_->imageInsets : EdgeInsets{}; }
    void setImageEdgeInsets(EdgeInsets i) {
        looks().imageInsets = i;
        setNeedsLayout();
    }
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool v) { adjustsImageWhenHighlighted_ = v; }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool v) {
        adjustsImageWhenDisabled_ = v;
        setNeedsDisplay();
    }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool v) { showsTouchWhenHighlighted_ = v; }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;
    bool isInternalSubview(const View& v) const override;

private:
    // What one state sets. A value counts only when its bit is set: a state may give a title and no
    // picture, and then shows the title of its own and the picture of the state it falls back to.
    enum LookPart : unsigned {
        kTitle = 1 << 0,
        kTitleColor = 1 << 1,
        kShadowColor = 1 << 2,
        kImage = 1 << 3,
        kImageName = 1 << 4,
        kBackground = 1 << 5,
        kBackgroundName = 1 << 6,
    };
    struct StateLook {
        unsigned parts = 0;
        std::string title;
        Color titleColor;
        Color shadowColor;
        ImagePtr image;
        std::string imageName;
        ImagePtr background;
        std::string backgroundName;
    };
    // Every state's look and the insets: made when the first state sets something or an inset is set.
    // Most buttons set the normal state alone, which is kept in place; the other states are a short list.
    // (Kept apart so that a button, made for every row of many lists, stays a small allocation.)
    struct Looks {
        StateLook normal;
        std::vector<std::pair<unsigned, StateLook>> others;
        EdgeInsets contentInsets;
        EdgeInsets titleInsets;
        EdgeInsets imageInsets;
    };
    Looks& looks();
    // The state's own look, or null when it sets nothing.
    const StateLook* ownLook(unsigned state) const;
    // The state's own look, made when missing.
    StateLook& look(unsigned state);
    // The look that gives `part` for the state: the state itself, then selected (for selected +
    // highlighted), then normal; null when none gives it.
    const StateLook* lookupLook(unsigned state, LookPart part) const;
    // The title colour the button type gives a state that sets none (normal: the type's colour; disabled
    // for a system button: grey).
    std::optional<Color> defaultTitleColor(unsigned state) const;
    // The name currentImageName() / currentBackgroundImageName() answers, read in place (empty when none).
    const std::string& currentPictureName(LookPart picture, LookPart name) const;
    void refresh();
    // The picture view's part of a layout: the picture, its alpha and frame, in or out of the subviews.
    void placeImageView(const ImagePtr& image, const std::string& imageName, bool hasImage, double alpha,
                        const Rect& frame);
    // The picture as the picture view would draw it at `ownImageFrame_` with `ownImageAlpha_`.
    void drawOwnImage(cairo_t* cr) const;

    // A button is made for every row of many lists: the fields are kept small (the looks apart, the flags
    // together).
    std::unique_ptr<Looks> looks_;
    mutable std::shared_ptr<Label> titleLabel_;
    mutable std::shared_ptr<ImageView> imageView_;
    // What the button draws itself while it has no picture view (set by layout; the picture by name, its
    // name when the bundle has none, its frame and alpha).
    ImagePtr ownImage_;
    std::string ownImageName_;
    Rect ownImageFrame_;
    double ownImageAlpha_ = 1;
    ButtonType type_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;
};

} // namespace ui
