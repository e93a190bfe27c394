#include "app/community/MWQuickMarkView.h"

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

MWQuickMarkView::MWQuickMarkView(ui::Rect frame) : ui::View(frame) {
    const ui::Rect b = bounds();
    auto dim = std::make_shared<ui::View>(b);
    dim->setBackgroundColor(ui::Color::black());
    dim->setAlpha(0.5);
    addSubview(dim);

    cardView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 264, 264));
    cardView_->setCenter(ui::Point{b.midX(), b.midY()});
    cardView_->setBackgroundColor(ui::Color::whiteColor());
    cardView_->layer().setCornerRadius(5);
    addSubview(cardView_);
    const ui::Rect card = cardView_->frame();

    auto code = std::make_shared<ui::ImageView>(ui::Rect(64, 64, 136, 136));
    code->setImageNamed("qrcode.png");
    code->setBackgroundColor(ui::Color::redColor());
    cardView_->addSubview(code);

    auto title = std::make_shared<ui::Label>(ui::Rect(0, 15, card.width(), 18));
    title->setText("扫码分享给好友");
    title->setFont(ui::Font::boldSystem(17));
    title->setTextColor(ui::Color::black());
    title->setTextAlignment(ui::TextAlignment::Center);
    cardView_->addSubview(title);

    auto line = std::make_shared<ui::View>(ui::Rect(0, 44, card.width(), 1));
    line->setBackgroundColor(ui::Color::rgb(181, 181, 181));
    cardView_->addSubview(line);

    auto hint = std::make_shared<ui::Label>(ui::Rect(0, card.height() - 45, card.width(), 14));
    hint->setText("建议使用微信扫描");
    hint->setFont(ui::Font::boldSystem(13));
    hint->setTextColor(ui::Color::rgb(103, 103, 103));
    hint->setTextAlignment(ui::TextAlignment::Center);
    cardView_->addSubview(hint);

    closeButton_ =
        ui::Button::create(ui::ButtonType::Custom, ui::Rect(card.maxX() - 14, card.y() - 14, 27, 27));
    closeButton_->setImageNamed("qrCancel.png");
    closeButton_->setAccessibilityLabel("关闭");
    // A child of this view: it goes with it.
    closeButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { dismissView(); });
    addSubview(closeButton_);
}

void MWQuickMarkView::dismissView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    removeFromSuperview();
}
