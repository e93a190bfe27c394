#include "app/recording/screens/MWNewRecordNavView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

std::shared_ptr<MWNewRecordNavView> MWNewRecordNavView::create(const ui::Rect& frame) {
    auto bar = std::make_shared<MWNewRecordNavView>(frame);
    bar->build();
    return bar;
}

void MWNewRecordNavView::build() {
    const double w = frame().size.width;
    const double h = frame().size.height;
    barImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, h));
    barImageView_->setImageNamed("newRecordPlay_NavbarBg");
    addSubview(barImageView_);
    whiteBarView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, h));
    whiteBarView_->setImageNamed("nav_default_bg");
    whiteBarView_->setHidden(true);
    addSubview(whiteBarView_);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(60, kStatusBarHeight, w - 120, h - kStatusBarHeight));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setFont(ui::Font::boldSystem(18));
    addSubview(titleLabel_);
    auto back = std::make_shared<ui::Button>(ui::Rect(0, kStatusBarHeight, 44, h - kStatusBarHeight));
    back->setImageNamed("default_back");
    back->setAccessibilityLabel(kBackLabel);
    installBackButton(back);
}

void MWNewRecordNavView::installBackButton(const std::shared_ptr<ui::Button>& button) {
    removeBackButton();
    std::weak_ptr<MWNewRecordNavView> weak = std::static_pointer_cast<MWNewRecordNavView>(shared_from_this());
    button->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->backPress();
    });
    backButton_ = button;
    addSubview(button);
}

void MWNewRecordNavView::setText(const std::string& text) {
    titleLabel_->setText(text);
}

std::string MWNewRecordNavView::text() const {
    return titleLabel_->text();
}

void MWNewRecordNavView::setTitleFont(const ui::Font& font) {
    titleLabel_->setFont(font);
}

void MWNewRecordNavView::setTitleColor() {
    titleLabel_->setTextColor(ui::Color::rgb(68, 68, 68));
    titleLabel_->setFont(ui::Font::boldSystem(19));
    titleLabel_->setShadowColor(ui::Color::clear());
}

void MWNewRecordNavView::showWhiteBg(bool show) {
    if (show == whiteShown_) return;
    whiteShown_ = show;
    auto white = whiteBarView_;
    if (show) {
        white->setAlpha(0);
        white->setHidden(false);
    }
    ui::View::animate(
        kFadeSeconds, [white, show] { white->setAlpha(show ? 1.0 : 0.0); },
        [white, show](bool) {
            if (!show) white->setHidden(true);
        });
}

void MWNewRecordNavView::hideNavShawdowView() {
    barImageView_->setHidden(true);
    whiteBarView_->setHidden(true);
}

void MWNewRecordNavView::hideNoNavShawdowView() {
    barImageView_->setHidden(false);
    whiteBarView_->setHidden(!whiteShown_);
}

void MWNewRecordNavView::removeBackButton() {
    if (backButton_) {
        backButton_->removeFromSuperview();
        backButton_.reset();
    }
}

void MWNewRecordNavView::setCustomBackButtonWithImage(const std::string& imageName,
                                                      const std::string& title) {
    auto button =
        std::make_shared<ui::Button>(ui::Rect(8, kStatusBarHeight + 7, kCustomBackWidth, kCustomBackHeight));
    if (auto image = ui::Image::named(imageName)) {
        button->setBackgroundImage(image->stretchable(kCustomBackLeftCap, 2));
    }
    button->setTitle(title);
    button->titleLabel()->setFont(ui::Font::boldSystem(12));
    // The left cap holds the picture's arrow: the title sits in the stretched part after it, not over it.
    button->setTitleEdgeInsets(ui::EdgeInsets{0, kCustomBackLeftCap, 0, 0});
    installBackButton(button);
}

void MWNewRecordNavView::backPress() {
    if (auto d = delegate_.lock()) d->navViewBackPress();
}
