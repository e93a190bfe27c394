#include "app/catalogue/MWAgeConfirmView.h"

#include "app/foundation/MWHelper.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

MWAgeConfirmView::MWAgeConfirmView(double birthday)
    : ui::View(ui::Screen::main().bounds()), birthday_(birthday) {
    setTag(kMWAgeConfirmViewTag);
    setBackgroundColor(ui::Color::rgb(255, 248, 230));
    auto title = std::make_shared<ui::Label>(ui::Rect(0, 120, 320, 30));
    title->setText("宝宝几岁啦？");
    title->setTextAlignment(ui::TextAlignment::Center);
    addSubview(title);
}

std::shared_ptr<MWAgeConfirmView> MWAgeConfirmView::showBelowView(const ui::ViewPtr& view, double birthday) {
    auto window = MWHelper::window();
    auto age = std::make_shared<MWAgeConfirmView>(birthday);
    if (window && view && view->superview() == window) {
        window->insertSubviewBelow(age, view);
    } else if (window) {
        window->addSubview(age);
    }
    return age;
}

std::shared_ptr<MWAgeConfirmView> MWAgeConfirmView::show(double birthday) {
    auto age = std::make_shared<MWAgeConfirmView>(birthday);
    if (auto window = MWHelper::window()) {
        window->addSubview(age);
    }
    return age;
}
