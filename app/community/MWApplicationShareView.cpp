#include "app/community/MWShareView.h"

#include "platform/ui/Font.h"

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
    // A child of the card view: it goes with it.
    closeButton_->addHandler(ui::ControlEventTouchUpInside, [this](ui::Control&) { shareCancel(); });
    addSubview(closeButton_);

    auto title = std::make_shared<ui::Label>(ui::Rect(0, 20, card.width(), 18));
    title->setText("分享");
    title->setFont(ui::Font::boldSystem(17));
    title->setTextColor(ui::Color::rgb(88, 77, 70));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(ui::Color::clear());
    shareView_->addSubview(title);

    auto line = std::make_shared<ui::View>(ui::Rect(0, title->frame().maxY() + 10, card.width(), 1));
    line->setBackgroundColor(ui::Color::rgb(181, 181, 181));
    shareView_->addSubview(line);

    auto prompt = std::make_shared<ui::Label>(ui::Rect(0, line->frame().maxY() + 15, card.width(), 15));
    prompt->setText("喜欢我吗？快把我分享给好友吧！");
    prompt->setFont(ui::Font::boldSystem(14));
    prompt->setTextColor(ui::Color::rgb(98, 98, 98));
    prompt->setTextAlignment(ui::TextAlignment::Center);
    prompt->setBackgroundColor(ui::Color::clear());
    shareView_->addSubview(prompt);
}

void MWApplicationShareView::initItems() {
    for (size_t i = 0; i < shares_.size(); ++i) {
        const auto& item = shares_[i];
        const double x = static_cast<double>(i % 4) * 58 + 24;
        const double y = static_cast<double>(i / 4) * 75 + 90;
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(x, y, 45, 45));
        button->setBackgroundColor(ui::Color::clear());
        button->setTag(item.type);
        button->setImageNamed(iconNameForTag(item.type));
        button->addHandler(ui::ControlEventTouchUpInside,
                           [this](ui::Control& c) { shareClick(static_cast<ui::Button&>(c)); });
        shareView_->addSubview(button);
        itemButtons_.push_back(button);

        auto label = std::make_shared<ui::Label>(ui::Rect(x - 5, button->frame().maxY() + 6, 54, 13));
        label->setText(item.name);
        label->setFont(ui::Font::boldSystem(12));
        label->setTextColor(ui::Color::rgb(153, 148, 144));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(ui::Color::clear());
        shareView_->addSubview(label);
    }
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
