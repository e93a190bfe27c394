#include "app/community/MWShareView.h"

MWApplicationShareView::MWApplicationShareView(ui::Rect frame) : MWShareView(frame) {}

void MWApplicationShareView::initCotentViews() {
    setAlpha(0);
    const ui::Rect b = bounds();
    maskView_ = std::make_shared<ui::View>(b);
    maskView_->setBackgroundColor(ui::Color::black());
    maskView_->setAlpha(0.5);
    addSubview(maskView_);

    shareView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 265, 247));
    shareView_->setCenter(ui::Point{b.midX(), b.midY()});
    shareView_->setBackgroundColor(ui::Color::whiteColor());
    shareView_->layer().setCornerRadius(5);
    addSubview(shareView_);

    const ui::Rect card = shareView_->frame();
    closeButton_ =
        ui::Button::create(ui::ButtonType::Custom, ui::Rect(card.maxX() - 14, card.y() - 14, 27, 27));
    closeButton_->setImageNamed("qrCancel.png");
    closeButton_->setAccessibilityLabel("关闭");
    // A child of the card view: it goes with it.
    closeButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { shareCancel(); });
    addSubview(closeButton_);

    auto title = addCentredLabel(*shareView_, ui::Rect(0, 20, card.width(), 18), "分享", 17,
                                 ui::Color::rgb(88, 77, 70));

    auto line = std::make_shared<ui::View>(ui::Rect(0, title->frame().maxY() + 10, card.width(), 1));
    line->setBackgroundColor(ui::Color::rgb(181, 181, 181));
    shareView_->addSubview(line);

    addCentredLabel(*shareView_, ui::Rect(0, line->frame().maxY() + 15, card.width(), 15),
                    "喜欢我吗？快把我分享给好友吧！", 14, ui::Color::rgb(98, 98, 98));
}

void MWApplicationShareView::initItems() {
    addItemButtons(ItemGrid{.left = 24,
                            .top = 90,
                            .columnStep = 58,
                            .rowStep = 75,
                            .buttonSize = 45,
                            .labelInset = 5,
                            .labelGap = 6,
                            .labelWidth = 54,
                            .labelHeight = 13,
                            .fontSize = 12});
}

void MWApplicationShareView::appearAnimation() {
    std::weak_ptr<ui::View> weak = shared_from_this();
    ui::View::animate(kFadeSeconds, [weak] {
        if (auto self = weak.lock()) self->setAlpha(1);
    });
}

void MWApplicationShareView::disAppearAnimation() {
    std::weak_ptr<MWShareView> weak = std::static_pointer_cast<MWShareView>(shared_from_this());
    ui::View::animate(
        kFadeSeconds,
        [weak] {
            if (auto self = weak.lock()) self->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                std::static_pointer_cast<MWApplicationShareView>(self)->finishDisappear();
            }
        });
}
