#include "app/companion/screens/MWSceneTab.h"

#include "platform/core/ThreadChecker.h"

std::shared_ptr<MWSceneTab> MWSceneTab::initWithFrame(const ui::Rect& frame) {
    auto tab = std::make_shared<MWSceneTab>(frame);
    tab->build();
    return tab;
}

MWSceneTab::MWSceneTab(const ui::Rect& frame) : ui::View(frame) {}

void MWSceneTab::build() {
    const ui::Rect b = bounds();
    const double half = b.width() / 2;
    auto make = [this](const std::string& title, const ui::Rect& frame) {
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        button->setTitle(title);
        button->setTitleColor(ui::Color::rgb(107, 106, 152));
        addSubview(button);
        return button;
    };
    first_ = make("动画", ui::Rect(0, 0, half, b.height()));
    second_ = make("背景", ui::Rect(half, 0, half, b.height()));
    auto self = std::static_pointer_cast<MWSceneTab>(shared_from_this());
    first_->addTarget(self, &MWSceneTab::firstTabPressed, ui::ControlEventTouchUpInside);
    second_->addTarget(self, &MWSceneTab::secondTabPressed, ui::ControlEventTouchUpInside);
    setTabStyle();
}

void MWSceneTab::setTabStyle() {
    const ui::Color selected = ui::Color::rgb(247, 247, 245);
    const ui::Color other = ui::Color::rgb(225, 224, 219);
    if (first_) first_->setBackgroundColor(tabType_ == 1 ? selected : other);
    if (second_) second_->setBackgroundColor(tabType_ == 2 ? selected : other);
}

void MWSceneTab::setTabType(int32_t type) {
    STORYAPP_DCHECK_MAIN_THREAD();
    tabType_ = type;
    setTabStyle();
}

void MWSceneTab::firstTabPressed(ui::Button&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (tabType_ == 1) return;
    setTabType(1);
    if (auto d = tabDelegate_.lock()) d->firstTab();
}

void MWSceneTab::secondTabPressed(ui::Button&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (tabType_ == 2) return;
    setTabType(2);
    if (auto d = tabDelegate_.lock()) d->secondTab();
}
