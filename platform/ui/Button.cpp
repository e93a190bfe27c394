/*
 * Resolves a button's title, colours and pictures for its control state, then lays them out and
 * draws them. Setters store a look per state and mark the parts that were set; lookups go from the
 * state's own look towards the normal one, part by part. A layout pass reads the current look,
 * measures and places title and picture, and passes them to a label and to either a picture view
 * or fields that draw() paints directly. Those fields serve only until a picture view exists, and
 * they are as fresh as the last layout, so a change has to ask for both layout and display.
 */
#include "platform/ui/Button.h"

#include <cairo.h>

#include <algorithm>
#include <array>

#include "platform/ui/Renderer.h"

namespace ui {

namespace {

// The size of a title in a font, as Font::sizeOfText answers it. A screen's buttons are made anew each
// time it shows and lay out the same few titles: the last few sizes are kept here, so that a layout
// compares a title and a font instead of asking the text cache (which builds and hashes a key).
// Per thread, as that cache is.
Size measuredTitleSize(const Font& font, const std::string& title) {
    struct Known {
        Font font;
        std::string title;
        Size size;
    };
    // Eight entries, replaced in turn: `next` runs from 0 to 7 and wraps, so a ninth new title
    // overwrites the first whether or not that one was used lately.
    thread_local std::array<Known, 8> known;
    thread_local size_t next = 0;
    for (const Known& k : known) {
        // Slots not yet filled have an empty title, so an empty title never counts as a hit.
        if (!k.title.empty() && k.title == title && k.font == font) {
            return k.size;
        }
    }
    const Size size = font.sizeOfText(title);
    Known& slot = known[next];
    next = (next + 1) % known.size();
    slot.font = font;
    slot.title = title;
    slot.size = size;
    return size;
}

} // namespace

Button::Button(Rect frame, ButtonType type) : Control(frame), type_(type) {}

// Made on first request, even from const code, and not yet a child of the button: layoutSubviews()
// inserts it when there is a title to show.
const std::shared_ptr<Label>& Button::titleLabel() const {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(type_ == ButtonType::Custom ? Font::boldSystem(15) : Font::system(15));
        titleLabel_->setTextAlignment(TextAlignment::Center);
    }
    return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() const {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        // The view takes over what the button drew itself, at once (callers read it before any layout).
        auto& self = const_cast<Button&>(*this);
        // The view must exist before this call, which fills and inserts it. The last layout's
        // frame and alpha are reused, so the picture stays where the button was painting it.
        self.placeImageView(ownImage_, ownImageName_, ownImage_ || !ownImageName_.empty(), ownImageAlpha_,
                            ownImageFrame_);
        // Cleared only after the call above, which takes both by reference.
        self.ownImage_.reset();
        self.ownImageName_.clear();
        self.setNeedsLayout();
        self.setNeedsDisplay();
    }
    return imageView_;
}

std::shared_ptr<Button> Button::create(ButtonType type, Rect frame) {
    return std::make_shared<Button>(frame, type);
}

// Exact match only, without fallback. Once any look is stored, the normal one is answered even if
// nothing was set in it, so callers must check `parts` as well as the pointer.
const Button::StateLook* Button::ownLook(unsigned state) const {
    if (!looks_) {
        return nullptr;
    }
    if (state == ControlStateNormal) {
        return &looks_->normal;
    }
    for (const auto& [s, look] : looks_->others) {
        if (s == state) {
            return &look;
        }
    }
    return nullptr;
}

Button::Looks& Button::looks() {
    if (!looks_) {
        looks_ = std::make_unique<Looks>();
    }
    return *looks_;
}

// Unlike ownLook(), adds a look for a state it does not find. The new one has no part marked, so
// lookups still fall back until the setter marks one.
Button::StateLook& Button::look(unsigned state) {
    looks();
    if (state == ControlStateNormal) {
        return looks_->normal;
    }
    for (auto& [s, look] : looks_->others) {
        if (s == state) {
            return look;
        }
    }
    return looks_->others.emplace_back(state, StateLook{}).second;
}

// Each part falls back separately: if the highlighted state sets only a title colour, its title
// and pictures still come from the normal look. A button both selected and highlighted tries the
// combined state, then selected, then normal. Answers nullptr when none of them sets the part.
const Button::StateLook* Button::lookupLook(unsigned state, LookPart part) const {
    const auto gives = [part](const StateLook* look) { return look && (look->parts & part); };
    if (const StateLook* own = ownLook(state); gives(own)) {
        return own;
    }
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        if (const StateLook* selected = ownLook(ControlStateSelected); gives(selected)) {
            return selected;
        }
    }
    const StateLook* normal = ownLook(ControlStateNormal);
    return gives(normal) ? normal : nullptr;
}

// No value means the type has no colour of its own for that state, and titleColorForState() goes
// on to its next candidate. The normal state has one for every type.
std::optional<Color> Button::defaultTitleColor(unsigned state) const {
    if (state == ControlStateNormal) {
        return type_ == ButtonType::Custom ? Color::whiteColor() : Color::rgb(0, 122, 255);
    }
    if (state == ControlStateDisabled && type_ == ButtonType::System) {
        // A system button that cannot be pressed shows its title in grey.
        return Color::rgb(142, 142, 147);
    }
    return std::nullopt;
}

void Button::setTitle(const std::string& title, unsigned state) {
    StateLook& l = look(state);
    l.title = title;
    // The mark counts even for an empty title: a state given one shows no title instead of falling
    // back to the normal state's.
    l.parts |= kTitle;
    refresh();
}

std::string Button::titleForState(unsigned state) const {
    const StateLook* l = lookupLook(state, kTitle);
    return l ? l->title : std::string();
}

void Button::setTitleColor(const Color& color, unsigned state) {
    StateLook& l = look(state);
    l.titleColor = color;
    l.parts |= kTitleColor;
    refresh();
}

Color Button::titleColorForState(unsigned state) const {
    // The type's colours count as set: a state's own colour, else its default, before falling back.
    const auto colorOf = [this](unsigned s) -> std::optional<Color> {
        // A default found here wins over a colour set for the normal state: a system button whose
        // normal title was set to red still turns grey when disabled, unless the disabled state
        // has its own colour.
        if (const StateLook* l = ownLook(s); l && (l->parts & kTitleColor)) {
            return l->titleColor;
        }
        return defaultTitleColor(s);
    };
    if (auto c = colorOf(state)) {
        return *c;
    }
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        if (auto c = colorOf(ControlStateSelected)) {
            return *c;
        }
    }
    return colorOf(ControlStateNormal).value_or(Color::whiteColor());
}

void Button::setTitleShadowColor(const Color& color, unsigned state) {
    StateLook& l = look(state);
    l.shadowColor = color;
    l.parts |= kShadowColor;
    refresh();
}

void Button::setImage(ImagePtr image, unsigned state) {
    StateLook& l = look(state);
    l.image = std::move(image);
    l.imageName.clear();
    // Drops the name mark along with the name, so that currentPictureName() asks the new picture
    // for its name. A null picture still counts as set and hides the normal state's.
    l.parts = (l.parts | kImage) & ~kImageName;
    refresh();
}

void Button::setImageNamed(const std::string& name, unsigned state) {
    StateLook& l = look(state);
    l.image = Image::named(name);
    // Kept even when no picture was found under it: a name without a picture is how
    // layoutSubviews() knows to show a placeholder.
    l.imageName = name;
    l.parts |= kImage | kImageName;
    refresh();
}

ImagePtr Button::imageForState(unsigned state) const {
    const StateLook* l = lookupLook(state, kImage);
    return l ? l->image : nullptr;
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    StateLook& l = look(state);
    l.background = std::move(image);
    l.backgroundName.clear();
    l.parts = (l.parts | kBackground) & ~kBackgroundName;
    refresh();
}

void Button::setBackgroundImageNamed(const std::string& name, unsigned state) {
    StateLook& l = look(state);
    // May come out null for a missing picture; the name below is kept so that the layout can tell
    // a missing background from none.
    l.background = Image::named(name);
    l.backgroundName = name;
    l.parts |= kBackground | kBackgroundName;
    refresh();
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
    const StateLook* l = lookupLook(state, kBackground);
    return l ? l->background : nullptr;
}

const std::string& Button::currentPictureName(LookPart picture, LookPart name) const {
    // The function answers a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    // The name belongs to the state whose picture is shown.
    unsigned s = state();
    // For a button that is highlighted but not selected the middle candidate is 0, so the normal
    // look is merely tried twice.
    for (unsigned candidate : {s, s & ControlStateSelected, 0u}) {
        if (const StateLook* l = ownLook(candidate); l && (l->parts & picture)) {
            // A name given by the caller comes first, as it exists even when the picture is
            // missing; otherwise the picture's own name is used.
            if (l->parts & name) {
                return picture == kImage ? l->imageName : l->backgroundName;
            }
            const ImagePtr& image = picture == kImage ? l->image : l->background;
            return image ? image->name() : none;
        }
    }
    return none;
}

std::string Button::currentImageName() const {
    return currentPictureName(kImage, kImageName);
}

std::string Button::currentBackgroundImageName() const {
    return currentPictureName(kBackground, kBackgroundName);
}

// The setters change only the stored looks; the label and the picture take up the new values in
// the next layout.
void Button::refresh() {
    setNeedsLayout();
    setNeedsDisplay(); // the background picture is drawn by the button itself
}

// Compared by address. A label or picture view not made yet is a null pointer, which matches no
// view.
bool Button::isInternalSubview(const View& v) const {
    return &v == titleLabel_.get() || &v == imageView_.get();
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    // Read in place: the looks do not change during a layout.
    static const std::string noTitle;
    static const ImagePtr noImage;
    const unsigned current = state();
    const StateLook* titleLook = lookupLook(current, kTitle);
    const std::string& title = titleLook ? titleLook->title : noTitle;
    const StateLook* imageLook = lookupLook(current, kImage);
    const ImagePtr& image = imageLook ? imageLook->image : noImage;
    const std::string& imageName = currentPictureName(kImage, kImageName);
    // True as well for a picture known only by name, which gets a placeholder.
    bool hasImage = image || !imageName.empty();
    bool hasTitle = !title.empty();
    // The label and the picture view are made once there is something to show in them.
    if (hasTitle || titleLabel_) {
        titleLabel()->setText(title);
        // Text and colour are written again in each layout, so values set directly on the label do
        // not last; its font is left as the caller set it.
        titleLabel_->setTextColor(currentTitleColor());
        // Without a shadow colour in the looks, the label keeps whatever shadow colour it has.
        if (const StateLook* sc = lookupLook(state(), kShadowColor)) {
            titleLabel_->setShadowColor(sc->shadowColor);
        }
    }
    const double imageAlpha = !isEnabled() && adjustsImageWhenDisabled_ ? 0.5 : 1.0;
    // Made directly here, not through imageView(), which would ask for another layout during this
    // one. The placing further down fills it.
    if (hasImage && !imageView_ && !currentPictureName(kBackground, kBackgroundName).empty() &&
        !currentBackgroundImage()) {
        // The missing background's placeholder is drawn after draw(): the picture view goes over it.
        imageView_ = std::make_shared<ImageView>();
    }

    const EdgeInsets contentInsets = contentEdgeInsets();
    const EdgeInsets imageInsets = imageEdgeInsets();
    const EdgeInsets titleInsets = titleEdgeInsets();
    Rect content = contentInsets.inset(bounds());
    Size imageSize = image ? image->size() : Size{};
    Size titleSize = hasTitle ? measuredTitleSize(titleLabel_->font(), title) : Size{};
    // Insets larger than the button can leave a negative content size; the inner max keeps the
    // limit at zero.
    imageSize.width = std::min(imageSize.width, std::max(0.0, content.width()));
    imageSize.height = std::min(imageSize.height, std::max(0.0, content.height()));
    // The picture takes its width first and the title gets the rest: in a content 100 wide, a
    // picture of 30 leaves a title of 90 only 70.
    titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
    titleSize.height = std::min(titleSize.height, std::max(0.0, content.height()));
    double total = imageSize.width + titleSize.width;
    double x = content.x();
    switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left:
        break;
    case ContentHorizontalAlignment::Right:
        x = content.maxX() - total;
        break;
    default:
        // Picture and title are centred as one row: in a content from 0 to 100, a picture of 20
        // and a title of 40 total 60, so the picture starts at 50 - 30 = 20 and the title at 40.
        x = content.midX() - total / 2;
        break;
    }
    auto yFor = [&](double h) {
        switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::Top:
            return content.y();
        case ContentVerticalAlignment::Bottom:
            return content.maxY() - h;
        default:
            return content.midY() - h / 2;
        }
    };
    Rect imageRect(x, yFor(imageSize.height), imageSize.width, imageSize.height);
    Rect titleRect(x + imageSize.width, yFor(titleSize.height), titleSize.width, titleSize.height);
    // Without a picture there is no size to go by and the rectangle computed above is empty, so
    // the placeholder takes the whole content area.
    if (hasImage && !image) {
        // A missing picture by name: keep a visible slot for the placeholder.
        imageRect = imageInsets.inset(content);
    } else {
        // These insets move the picture without resizing it, by half their difference, as the
        // centre of an inset rectangle would move: left 10 and right 0 shift it 5 to the right.
        imageRect = imageRect.offsetBy((imageInsets.left - imageInsets.right) / 2,
                                       (imageInsets.top - imageInsets.bottom) / 2);
    }
    titleRect = titleRect.offsetBy((titleInsets.left - titleInsets.right) / 2,
                                   (titleInsets.top - titleInsets.bottom) / 2);
    if (imageView_) {
        placeImageView(image, imageName, hasImage, imageAlpha, imageRect);
    } else {
        // Fields that do not apply are emptied as well, or drawOwnImage() would go on painting the
        // picture of an earlier state.
        if (hasImage) {
            setDrawingState(ownImage_, image);
        } else {
            setDrawingState(ownImage_, noImage);
        }
        if (hasImage && !image) {
            setDrawingState(ownImageName_, imageName);
        } else {
            setDrawingState(ownImageName_, noTitle);
        }
        setDrawingState(ownImageFrame_, hasImage ? imageRect : Rect());
        setDrawingState(ownImageAlpha_, imageAlpha);
    }
    if (titleLabel_) {
        titleLabel_->setFrame(titleRect);
        if (hasTitle) {
            // Inserted only when it is not a child yet, so a repeated layout leaves the order of
            // the subviews alone.
            if (titleLabel_->superview().get() != this) {
                insertSubview(titleLabel_, hasImage ? 1 : 0);
            }
        } else {
            // Only taken out of the button: the label object is kept, with its font, for the next
            // title.
            titleLabel_->removeFromSuperview();
        }
        titleLabel_->layoutIfNeeded();
    }
}

// Needs imageView_ to exist. Both the layout and imageView() come through here, so a view made
// between layouts is set up the same way.
void Button::placeImageView(const ImagePtr& image, const std::string& imageName, bool hasImage, double alpha,
                            const Rect& frame) {
    if (hasImage) {
        // The name is passed on only when there is no picture; one already at hand is set
        // directly.
        if (!imageName.empty() && !image) {
            imageView_->setImageNamed(imageName);
        } else {
            imageView_->setImage(image);
        }
        imageView_->setAlpha(alpha);
    }
    imageView_->setFrame(frame);
    if (hasImage) {
        if (imageView_->superview().get() != this) {
            insertSubview(imageView_, 0);
        }
    } else {
        // The view keeps its last picture while it is out of the button; the next placing with a
        // picture replaces it.
        imageView_->removeFromSuperview();
    }
    // Keep the internal views from asking for another pass.
    imageView_->layoutIfNeeded();
}

void Button::drawOwnImage(cairo_t* cr) const {
    const Rect& f = ownImageFrame_;
    if ((!ownImage_ && ownImageName_.empty()) || ownImageAlpha_ <= 0.001) {
        return;
    }
    // Placed, grouped and drawn as the renderer draws a picture view with this frame and alpha.
    cairo_save(cr);
    // The two moves add up to the frame's corner: for a frame at (10, 4) sized 20 by 8, the origin
    // goes to (20, 8) and back to (10, 4).
    cairo_translate(cr, f.x() + f.width() / 2, f.y() + f.height() / 2);
    cairo_translate(cr, -f.width() / 2, -f.height() / 2);
    const bool group = ownImageAlpha_ < 1.0;
    // A faded picture is drawn whole into a group and blended once, so overlapping parts of a
    // placeholder do not show through each other. At full alpha the extra surface is saved.
    if (group) {
        cairo_push_group(cr);
    }
    const Rect bounds(0, 0, f.width(), f.height());
    // Has to be restored before the group is popped, because cairo's group keeps a saved state of
    // its own and the two must nest.
    cairo_save(cr);
    if (ownImage_) {
        const Rect target = ownImage_->isResizable()
                                ? bounds
                                : contentRect(ContentMode::ScaleToFill, ownImage_->size(), bounds);
        ownImage_->drawInRect(cr, target);
    } else {
        Renderer::drawPlaceholder(cr, bounds, ownImageName_);
    }
    cairo_restore(cr);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, ownImageAlpha_);
    }
    cairo_restore(cr);
}

// The offered size is ignored. A title of 40 by 18, a picture of 20 by 20 and content insets of 5
// all round give 70 by 30; a background of 80 by 25 then widens that to 80 by 30. Title and
// picture insets do not count, and a missing picture adds nothing.
Size Button::sizeThatFits(Size) const {
    std::string title = currentTitle();
    Size t = title.empty() ? Size{} : titleLabel()->font().sizeOfText(title);
    ImagePtr image = currentImage();
    Size i = image ? image->size() : Size{};
    ImagePtr bg = currentBackgroundImage();
    const EdgeInsets insets = contentEdgeInsets();
    double w = t.width + i.width + insets.left + insets.right;
    double h = std::max(t.height, i.height) + insets.top + insets.bottom;
    if (bg) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    return {w, h};
}

void Button::draw(cairo_t* cr, const Rect&) const {
    if (auto bg = currentBackgroundImage()) {
        bg->drawInRect(cr, bounds(), !isEnabled() && adjustsImageWhenDisabled_ ? 0.5 : 1.0);
    }
    // Once a picture view exists it shows the picture as a subview; painting here too would draw
    // it twice.
    if (!imageView_) {
        drawOwnImage(cr);
    }
}

// Each part brings its own leading space and is left out when it has nothing to say. Picture names
// are written even when the picture itself is missing.
void Button::describe(std::ostream& out) const {
    std::string title = currentTitle();
    if (!title.empty()) {
        out << " title=\"" << title << "\"";
    }
    std::string image = currentImageName();
    if (!image.empty()) {
        out << " image=" << image;
    }
    std::string bg = currentBackgroundImageName();
    if (!bg.empty()) {
        out << " bg=" << bg;
    }
    if (isSelected()) {
        out << " selected";
    }
    if (!isEnabled()) {
        out << " disabled";
    }
}

} // namespace ui
