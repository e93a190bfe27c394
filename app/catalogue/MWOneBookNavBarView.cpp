#include "app/catalogue/MWOneBookNavBarView.h"

#include <cairo.h>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/Renderer.h"

namespace {

// A missing picture keeps its name, so that it draws as a labelled placeholder.
void navBarShowStretched(ui::ImageView& view, const char* name, double leftCap, double topCap) {
    if (auto picture = ui::Image::named(name)) {
        view.setImage(picture->stretchable(leftCap, topCap));
    } else {
        view.setImageNamed(name);
    }
}

} // namespace

// ---- MWNavBarBackgroundView ----

MWNavBarBackgroundView::MWNavBarBackgroundView(const ui::Rect& frame, std::string_view imageName,
                                               double leftCap, double topCap)
    : ui::View(frame), imageName_(imageName), leftCap_(leftCap), topCap_(topCap) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

const ui::ImagePtr& MWNavBarBackgroundView::image() const {
    if (!imageLooked_) {
        if (auto picture = ui::Image::named(std::string(imageName_))) {
            image_ = picture->stretchable(leftCap_, topCap_);
        }
        imageLooked_ = true;
    }
    return image_;
}

void MWNavBarBackgroundView::draw(cairo_t* cr, const ui::Rect&) const {
    const ui::Rect b = bounds();
    if (const ui::ImagePtr& picture = image()) {
        picture->drawInRect(cr, picture->isResizable()
                                    ? b
                                    : ui::contentRect(ui::ContentMode::ScaleToFill, picture->size(), b));
    } else {
        ui::Renderer::drawPlaceholder(cr, b, std::string(imageName_));
    }
}

void MWNavBarBackgroundView::describe(std::ostream& out) const {
    out << " image=" << imageName_;
    if (!image()) {
        out << " (missing)";
    }
}

// ---- MWOneBookNavBarView ----

std::shared_ptr<MWOneBookNavBarView> MWOneBookNavBarView::initWithFrame(const ui::Rect& frame,
                                                                        const std::string& title) {
    auto bar = std::make_shared<MWOneBookNavBarView>(frame);
    bar->build(title);
    return bar;
}

MWOneBookNavBarView::MWOneBookNavBarView(const ui::Rect& frame) : ui::View(frame) {}

void MWOneBookNavBarView::build(const std::string& title) {
    STORYAPP_DCHECK_MAIN_THREAD();
    oneBookBgView_ = std::make_shared<MWNavBarBackgroundView>(bounds(), "nav_default_bg.png", 1, 1);
    oneBookBgView_->setAlpha(0);
    addSubview(oneBookBgView_);

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(50, 31, 220, 22));
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setText(title);
    titleLabel_->setTextColor(ui::Color(0.1843, 0.1765, 0.1765, 1.0));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setFont(ui::Font::boldSystem(19));
    oneBookBgView_->addSubview(titleLabel_);

    auto self = std::static_pointer_cast<MWOneBookNavBarView>(shared_from_this());
    backButton_ = std::make_shared<MWPictureButton>(ui::Rect(0, 25, 50, 33), "default_back.png");
    backButton_->setAccessibilityLabel("返回"); // the arrow alone: found by its meaning
    backButton_->addTarget(self, &MWOneBookNavBarView::back, ui::ControlEventTouchUpInside);
    addSubview(backButton_);
}

void MWOneBookNavBarView::back() {
    if (auto d = delegate()) {
        d->oneBookBackDidClicked();
    }
}

void MWOneBookNavBarView::msgPress() {
    if (auto d = delegate()) {
        d->msgClicked();
    }
}

void MWOneBookNavBarView::addMsgView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<MWOneBookNavBarView>(shared_from_this());
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(233, 28, 80, 30));
    button->setBackgroundColor(ui::Color::clear());
    button->addTarget(self, &MWOneBookNavBarView::msgPress, ui::ControlEventTouchUpInside);
    msgButton_ = button;
    addSubview(button);

    // The bubble picture is the label's ground: under the label, so the white text is drawn over it.
    auto frame = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 80, 30));
    navBarShowStretched(*frame, "baby_show_msg.png", 26, 14);
    button->addSubview(frame);
    auto label = std::make_shared<ui::Label>(ui::Rect(13, 0, 70, 30));
    label->setFont(ui::Font::boldSystem(14));
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::clear());
    label->setText("消息中心");
    button->addSubview(label);
}

void MWOneBookNavBarView::showNavBarBackground(bool show) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Only from a settled state: a fade under way (whose model value is already its end) is left alone.
    if (oneBookBgView_->hasRunningAnimations()) {
        return;
    }
    const double alpha = oneBookBgView_->alpha();
    if (!((show && alpha == 0.0) || (!show && alpha == 1.0))) {
        return;
    }
    auto background = oneBookBgView_;
    ui::View::animate(kFadeSeconds, [background, show] { background->setAlpha(show ? 1.0 : 0.0); });
}

void MWOneBookNavBarView::addUpdateTagWithCount(int32_t count) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!msgButton_) {
        return; // no message button to carry the badge
    }
    const std::string text = std::to_string(count);
    if (!updateTagImageView_) {
        updateTagImageView_ = MWBadgeImageView::initWithText(text, ui::Font::boldSystem(8));
        const ui::Rect f = updateTagImageView_->frame();
        updateTagImageView_->setFrame(f.offsetBy(msgButton_->frame().width() - 14, -4));
    } else {
        // The badge shows the new count: its text label is rebuilt for it.
        for (const auto& sub : updateTagImageView_->subviews()) {
            if (std::dynamic_pointer_cast<ui::Label>(sub)) {
                sub->removeFromSuperview();
            }
        }
        const std::string shown = MWBadgeIntValue(text) >= 100 ? "99" : text;
        updateTagImageView_->addSubview(updateTagImageView_->textLabel(shown, ui::Font::boldSystem(8)));
    }
    msgButton_->addSubview(updateTagImageView_);
}

void MWOneBookNavBarView::removeUpdateTag() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (updateTagImageView_) {
        updateTagImageView_->removeFromSuperview();
    }
}
