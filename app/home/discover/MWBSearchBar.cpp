#include "app/home/discover/MWBSearchBar.h"

#include "platform/ui/Image.h"

namespace {
constexpr double kFieldHeight = 40;
constexpr double kFieldLeft = 5;
constexpr double kInactiveWidth = 310;
constexpr double kActiveWidth = 240;
constexpr double kCancelWidth = 64;
} // namespace

std::shared_ptr<MWBSearchBar> MWBSearchBar::create(const ui::Rect& frame) {
    auto bar = std::make_shared<MWBSearchBar>(frame);
    bar->build();
    return bar;
}

MWBSearchBar::MWBSearchBar(const ui::Rect& frame) : ui::View(frame) {}

void MWBSearchBar::build() {
    // The navigation bar's blue: the white cancel title reads on it.
    setBackgroundColor(ui::Color::rgb(42, 134, 196));
    fieldBackground_ = std::make_shared<ui::View>();
    fieldBackground_->setBackgroundColor(ui::Color::whiteColor());
    fieldBackground_->layer().setCornerRadius(5);
    addSubview(fieldBackground_);
    icon_ = std::make_shared<ui::ImageView>(ui::Rect(9, 6, 28, 28));
    icon_->setImage(ui::Image::named("searchIcon.png"));
    fieldBackground_->addSubview(icon_);
    textField_ = std::make_shared<ui::TextField>();
    textField_->setReturnKeyType(ui::ReturnKeyType::Search);
    textField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    textField_->setDelegate(std::static_pointer_cast<MWBSearchBar>(shared_from_this()));
    fieldBackground_->addSubview(textField_);
    cancelButton_ = ui::Button::create();
    cancelButton_->setTitle("取消");
    cancelButton_->setEnabled(false);
    std::weak_ptr<MWBSearchBar> weak = std::static_pointer_cast<MWBSearchBar>(shared_from_this());
    cancelButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancelTapped();
    });
    addSubview(cancelButton_);
    layoutForActive(false);
}

void MWBSearchBar::setPlaceholder(const std::string& p) {
    placeholder_ = p;
    textField_->setPlaceholder(p);
}

void MWBSearchBar::layoutForActive(bool active) {
    active_ = active;
    const double top = (bounds().height() - kFieldHeight) / 2;
    const double width = active ? kActiveWidth : kInactiveWidth;
    fieldBackground_->setFrame(ui::Rect(kFieldLeft, top, width, kFieldHeight));
    textField_->setFrame(ui::Rect(40, 0, width - 45, kFieldHeight));
    cancelButton_->setFrame(ui::Rect(kFieldLeft + width + 5, top, kCancelWidth, kFieldHeight));
}

void MWBSearchBar::showCancelBtn(bool show, bool animated) {
    if (!animated) {
        layoutForActive(show);
        cancelButton_->setEnabled(show);
        return;
    }
    cancelButton_->setEnabled(false);
    std::weak_ptr<MWBSearchBar> weak = std::static_pointer_cast<MWBSearchBar>(shared_from_this());
    ui::View::animate(
        kAnimationSeconds,
        [weak, show] {
            if (auto self = weak.lock()) self->layoutForActive(show);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->cancelButton_->setEnabled(true);
        });
}

void MWBSearchBar::resignResponserAndEnableCancelBtn() {
    textField_->resignFirstResponder();
}

void MWBSearchBar::textFieldDidBeginEditing(ui::TextField&) {
    showCancelBtn(true, true);
    if (auto d = delegate_.lock()) d->searchBarDidBeginEditing(*this);
}

bool MWBSearchBar::textFieldShouldReturn(ui::TextField& field) {
    // The search key is disabled while the field is empty.
    if (!field.text().empty()) {
        if (auto d = delegate_.lock()) d->searchBarSearchButtonClicked(*this);
    }
    return false; // no line break
}

void MWBSearchBar::cancelTapped() {
    showCancelBtn(false, true);
    if (auto d = delegate_.lock()) d->searchBarCancelButtonClicked(*this);
}
