/*
 * Shows a title with an arrow and, when either is tapped, slides down a panel of four ranking
 * choices over a dimmed background. The panel lives in handleView_, not in this view, and layer_
 * being set is what marks it as open. A choice is reported to the delegate as a rank id and then
 * closes the panel. The highlighted button follows currentIndex_, which changes only through
 * setCurrentIndex().
 */
#include "app/home/discover/MWNavArrowView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {
const ui::Color kOrange = ui::Color::rgb(244, 172, 0);
// Position is the button's tag, value the rank id reported: the first button gives 2, the second
// 1. The order must match kButtonTitles, and buttonForIndex() must stay its inverse, with index
// being rank id minus 1.
constexpr int kRankOfButton[4] = {2, 1, 3, 4};
} // namespace

const char* const MWNavArrowView::kButtonTitles[4] = {"日排行", "周排行", "月排行", "总排行"};

MWMenuButton::MWMenuButton(const ui::Rect& frame) : ui::View(frame) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setFont(ui::Font::boldSystem(19));
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    addSubview(titleLabel_);
    titleTap_ = ui::Button::create();
    addSubview(titleTap_);
    arrow_ = ui::Button::create();
    arrow_->setImageNamed("arrow_down.png");
    arrow_->setAccessibilityLabel("选择排行"); // the arrow alone: named for tools that tap by text
    addSubview(arrow_);
}

void MWMenuButton::setTitle(const std::string& title) {
    titleLabel_->setText(title);
    // Only the text is centred; the arrow hangs to its right. In a 200 by 44 view with text 60
    // wide, middle is 24 and left is 70, so the label starts at (70, 12) and the arrow at (143,
    // 11.5). The frames depend on the text, so each new title lays out all three again.
    const double textWidth = titleLabel_->sizeThatFits(ui::Size{0, 0}).width;
    const double middle = bounds().height() / 2 + 2; // a little below the middle
    const double left = (bounds().width() - textWidth) / 2;
    titleLabel_->setFrame(ui::Rect(left, middle - 12, textWidth, 24));
    titleTap_->setFrame(titleLabel_->frame());
    arrow_->setFrame(ui::Rect(left + textWidth + 13, middle - 12.5, 25, 25));
}

void MWMenuButton::addTarget(std::function<void()> action) {
    // The arrow and the title run one shared function object, so any state it carries is common to
    // both.
    auto shared = std::make_shared<std::function<void()>>(std::move(action));
    for (const auto& control : {arrow_, titleTap_}) {
        control->removeTarget(nullptr, ui::ControlEventTouchUpInside);
        control->addHandler(ui::ControlEventTouchUpInside, [shared](ui::Control&) { (*shared)(); });
    }
}

std::shared_ptr<MWNavArrowView> MWNavArrowView::create(const ui::Rect& frame, const std::string& title) {
    auto view = std::make_shared<MWNavArrowView>(frame);
    view->setBackgroundColor(ui::Color::clear());
    view->menuButton_ = std::make_shared<MWMenuButton>(view->bounds());
    // The view owns the button and the button owns the handler, so a strong capture would keep the
    // view alive for good. This wiring needs a shared_ptr to the view, which a constructor can't
    // supply; hence the factory.
    std::weak_ptr<MWNavArrowView> weak = view;
    view->menuButton_->addTarget([weak] {
        if (auto self = weak.lock()) self->onHandleMenuTap();
    });
    view->addSubview(view->menuButton_);
    // Comes after menuButton_ is set, because setName() ignores the title while there is no
    // button.
    view->setName(title);
    return view;
}

MWNavArrowView::MWNavArrowView(const ui::Rect& frame) : ui::View(frame) {}

void MWNavArrowView::setName(const std::string& name) {
    if (menuButton_) menuButton_->setTitle(name);
}

int MWNavArrowView::buttonForIndex(int index) {
    // Index 0 is rank 1, which sits on button 1, and index 1 is rank 2 on button 0; the last two
    // match. Any other index highlights button 0.
    switch (index) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return 0;
    }
}

void MWNavArrowView::setCurrentIndex(int index) {
    currentIndex_ = index;
    recolour();
}

void MWNavArrowView::recolour() {
    // With the panel closed buttons_ is empty and this does nothing; open() calls it again, so an
    // index set meanwhile still shows.
    const int chosen = buttonForIndex(currentIndex_);
    for (const auto& b : buttons_)
        b->setTitleColor(b->tag() == chosen ? kOrange : ui::Color::black());
}

void MWNavArrowView::onHandleMenuTap() {
    // layer_ stays set until the closing slide ends, so a tap during that slide closes again
    // instead of opening a second panel.
    if (layer_) {
        close();
    } else {
        open();
    }
}

void MWNavArrowView::open() {
    auto handle = handleView_.lock();
    if (!handle) return;
    layer_ = std::make_shared<ui::View>(handle->bounds());
    layer_->setBackgroundColor(ui::Color::clear());
    auto dim = ui::Button::create(ui::ButtonType::Custom, layer_->bounds());
    dim->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    std::weak_ptr<MWNavArrowView> weak = std::static_pointer_cast<MWNavArrowView>(shared_from_this());
    dim->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->dismiss();
    });
    layer_->addSubview(dim);
    // Starts just above the layer's top edge, 70 high, and is slid to y 0 by the animation below.
    panel_ = std::make_shared<ui::View>(ui::Rect(0, -70, 320, 70));
    panel_->setTag(kPanelTag);
    panel_->setBackgroundColor(ui::Color::lightGray());
    buttons_.clear();
    for (int i = 0; i < 4; ++i) {
        // Buttons are 79 wide at steps of 80, so the panel's grey shows as a one-point line after
        // each, at x 79, 159, 239 and 319.
        auto b = ui::Button::create(ui::ButtonType::Custom, ui::Rect(80.0 * i, 0, 79, 70));
        b->setTag(i);
        b->setBackgroundColor(ui::Color::whiteColor());
        b->setTitle(kButtonTitles[i]);
        b->titleLabel()->setFont(ui::Font::system(16));
        b->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = weak.lock()) self->chooseOne(static_cast<ui::Button&>(c));
        });
        panel_->addSubview(b);
        buttons_.push_back(b);
    }
    recolour();
    layer_->addSubview(panel_);
    handle->addSubview(layer_);
    auto panel = panel_;
    ui::View::animate(kSlideSeconds, 0, ui::AnimationOptionCurveLinear,
                      [panel] { panel->setFrame(ui::Rect(0, 0, 320, 70)); });
}

void MWNavArrowView::close() {
    if (!layer_ || !panel_) return;
    auto panel = panel_;
    std::weak_ptr<MWNavArrowView> weak = std::static_pointer_cast<MWNavArrowView>(shared_from_this());
    // The completion remembers which layer it was closing. Two close() calls can overlap, and the
    // later completion must not clear a panel opened since.
    std::weak_ptr<ui::View> closing = layer_;
    ui::View::animate(
        kSlideSeconds, [panel] { panel->setFrame(ui::Rect(0, -70, 320, 70)); },
        [weak, closing](bool) {
            auto self = weak.lock();
            auto layer = closing.lock();
            if (layer) layer->removeFromSuperview();
            // The members are cleared only here, once the slide is over, which is what allows the
            // next tap to open the panel.
            if (self && self->layer_ == layer) {
                self->layer_.reset();
                self->panel_.reset();
                self->buttons_.clear();
            }
        });
}

void MWNavArrowView::chooseOne(const ui::Button& button) {
    const int tag = button.tag();
    if (tag >= 0 && tag < 4) {
        // The delegate hears the rank id, not the tag, before the panel starts closing. The
        // highlight isn't moved here; that takes a setCurrentIndex() call.
        if (auto d = delegate_.lock()) d->didSelectRankID(kRankOfButton[tag]);
    }
    close();
}

void MWNavArrowView::dismiss() {
    close();
}
