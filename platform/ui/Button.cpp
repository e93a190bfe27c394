#include "platform/ui/Button.h"

#include <algorithm>

namespace ui {

Button::Button(Rect frame, ButtonType type) : Control(frame), type_(type) {
    titleColors_[ControlStateNormal] =
        type == ButtonType::Custom ? Color::whiteColor() : Color::rgb(0, 122, 255);
    if (type == ButtonType::System) {
        // A system button that cannot be pressed shows its title in grey.
        titleColors_[ControlStateDisabled] = Color::rgb(142, 142, 147);
    }
}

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
    }
    return imageView_;
}

std::shared_ptr<Button> Button::create(ButtonType type, Rect frame) {
    return std::make_shared<Button>(frame, type);
}

template <typename V> const V* Button::lookup(const std::map<unsigned, V>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end()) {
        return &it->second;
    }
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        it = m.find(ControlStateSelected);
        if (it != m.end()) {
            return &it->second;
        }
    }
    it = m.find(ControlStateNormal);
    return it != m.end() ? &it->second : nullptr;
}

void Button::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    refresh();
}

std::string Button::titleForState(unsigned state) const {
    auto* v = lookup(titles_, state);
    return v ? *v : std::string();
}

void Button::setTitleColor(const Color& color, unsigned state) {
    titleColors_[state] = color;
    refresh();
}

Color Button::titleColorForState(unsigned state) const {
    auto* v = lookup(titleColors_, state);
    return v ? *v : Color::whiteColor();
}

void Button::setTitleShadowColor(const Color& color, unsigned state) {
    shadowColors_[state] = color;
    refresh();
}

void Button::setImage(ImagePtr image, unsigned state) {
    images_[state] = std::move(image);
    imageNames_.erase(state);
    refresh();
}

void Button::setImageNamed(const std::string& name, unsigned state) {
    images_[state] = Image::named(name);
    imageNames_[state] = name;
    refresh();
}

ImagePtr Button::imageForState(unsigned state) const {
    auto* v = lookup(images_, state);
    return v ? *v : nullptr;
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    backgrounds_[state] = std::move(image);
    backgroundNames_.erase(state);
    refresh();
}

void Button::setBackgroundImageNamed(const std::string& name, unsigned state) {
    backgrounds_[state] = Image::named(name);
    backgroundNames_[state] = name;
    refresh();
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
    auto* v = lookup(backgrounds_, state);
    return v ? *v : nullptr;
}

std::string Button::currentImageName() const {
    // The name belongs to the state whose picture is shown.
    unsigned s = state();
    for (unsigned candidate : {s, s & ControlStateSelected, 0u}) {
        if (images_.count(candidate)) {
            auto it = imageNames_.find(candidate);
            if (it != imageNames_.end()) {
                return it->second;
            }
            return images_.at(candidate) ? images_.at(candidate)->name() : std::string();
        }
    }
    return {};
}

std::string Button::currentBackgroundImageName() const {
    unsigned s = state();
    for (unsigned candidate : {s, s & ControlStateSelected, 0u}) {
        if (backgrounds_.count(candidate)) {
            auto it = backgroundNames_.find(candidate);
            if (it != backgroundNames_.end()) {
                return it->second;
            }
            return backgrounds_.at(candidate) ? backgrounds_.at(candidate)->name() : std::string();
        }
    }
    return {};
}

void Button::refresh() {
    setNeedsLayout();
    setNeedsDisplay(); // the background picture is drawn by the button itself
}

bool Button::isInternalSubview(const View& v) const {
    return &v == titleLabel_.get() || &v == imageView_.get();
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    std::string title = currentTitle();
    ImagePtr image = currentImage();
    std::string imageName = currentImageName();
    bool hasImage = image || !imageName.empty();
    bool hasTitle = !title.empty();
    // The label and the picture view are made once there is something to show in them.
    if (hasTitle || titleLabel_) {
        titleLabel()->setText(title);
        titleLabel_->setTextColor(currentTitleColor());
        if (auto* sc = lookup(shadowColors_, state())) {
            titleLabel_->setShadowColor(*sc);
        }
    }
    if (hasImage || imageView_) {
        if (!imageName.empty() && !image) {
            imageView()->setImageNamed(imageName);
        } else {
            imageView()->setImage(image);
        }
        imageView_->setAlpha(!isEnabled() && adjustsImageWhenDisabled_ ? 0.5 : 1.0);
    }

    Rect content = contentInsets_.inset(bounds());
    Size imageSize = image ? image->size() : Size{};
    Size titleSize = hasTitle ? titleLabel_->font().sizeOfText(title) : Size{};
    imageSize.width = std::min(imageSize.width, std::max(0.0, content.width()));
    imageSize.height = std::min(imageSize.height, std::max(0.0, content.height()));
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
    if (hasImage && !image) {
        // A missing picture by name: keep a visible slot for the placeholder.
        imageRect = imageInsets_.inset(content);
    } else {
        imageRect = imageRect.offsetBy((imageInsets_.left - imageInsets_.right) / 2,
                                       (imageInsets_.top - imageInsets_.bottom) / 2);
    }
    titleRect = titleRect.offsetBy((titleInsets_.left - titleInsets_.right) / 2,
                                   (titleInsets_.top - titleInsets_.bottom) / 2);
    if (imageView_) {
        imageView_->setFrame(imageRect);
        if (hasImage) {
            if (imageView_->superview().get() != this) {
                insertSubview(imageView_, 0);
            }
        } else {
            imageView_->removeFromSuperview();
        }
        // Keep the internal views from asking for another pass.
        imageView_->layoutIfNeeded();
    }
    if (titleLabel_) {
        titleLabel_->setFrame(titleRect);
        if (hasTitle) {
            if (titleLabel_->superview().get() != this) {
                insertSubview(titleLabel_, hasImage ? 1 : 0);
            }
        } else {
            titleLabel_->removeFromSuperview();
        }
        titleLabel_->layoutIfNeeded();
    }
}

Size Button::sizeThatFits(Size) const {
    std::string title = currentTitle();
    Size t = title.empty() ? Size{} : titleLabel()->font().sizeOfText(title);
    ImagePtr image = currentImage();
    Size i = image ? image->size() : Size{};
    ImagePtr bg = currentBackgroundImage();
    double w = t.width + i.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom;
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
}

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
