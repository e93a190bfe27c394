/*
 * Replaces the system tab bar with a drawn one and keeps its buttons, the selected tab and the dot
 * in step. Loading the view subscribes to the badge notification, hides the real bar and then
 * builds the drawn bar, which fills tabBarItems_. From then on touches arrive in tabChanged and
 * posted notifications in setBadge, and both work on those stored buttons. Button tags are the
 * link between a picture and its tab, so the tag constants and the order of the buttons have to
 * change together.
 */
#include "app/shell/tabbar/MWCustomTabBarController.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWBadgeImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace {
// A bundle picture's size; a missing picture takes a quarter of the bar.
ui::Size pictureSize(const std::string& name) {
    auto image = ui::Image::named(name);
    // With no pictures at all the buttons start at x 0, 80, 160 and 240 and fill the 320 points of
    // the backdrop.
    return image ? image->size() : ui::Size{80, 49};
}
} // namespace

MWCustomTabBarController::MWCustomTabBarController() = default;

void MWCustomTabBarController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    // The closure holds a weak pointer, so the subscription does not keep the controller alive.
    // shared_from_this needs the controller to be owned by a shared_ptr before its view loads.
    std::weak_ptr<MWCustomTabBarController> weak =
        std::static_pointer_cast<MWCustomTabBarController>(shared_from_this());
    badgeObserver_ = core::NotificationCenter::defaultCenter().addObserver("addBadgeToTabBar",
                                                                           [weak](const core::Notification&) {
                                                                               if (auto self = weak.lock()) {
                                                                                   self->setBadge();
                                                                               }
                                                                           });
    hideRealTabBar();
    customTabBar();
}

void MWCustomTabBarController::hideRealTabBar() {
    // The bar is hidden, not removed, because customTabBar still reads its frame.
    for (auto& v : view()->subviews()) {
        if (std::dynamic_pointer_cast<ui::TabBar>(v)) {
            v->setHidden(true);
            break;
        }
    }
}

void MWCustomTabBarController::customTabBar() {
    customTabBarView_ = ui::make<ui::View>(tabBar()->frame());
    customTabBarView_->setBackgroundColor(ui::Color::black());
    customTabBarView_->setTag(kBarTag);
    view()->addSubview(customTabBarView_);
    // Added before the buttons so that they lie on top of it. It spans y -12 to 54 in the bar's
    // coordinates.
    auto background = ui::make<ui::ImageView>(ui::Rect(0, -12, 320, 66));
    background->setImageNamed("player_green.png");
    customTabBarView_->addSubview(background);

    auto self = std::static_pointer_cast<MWCustomTabBarController>(shared_from_this());
    // The buttons are pictures only: each answers to the name its picture shows (a reader of the screen,
    // and the command mode's `tap`, find it by that name).
    const char* spoken[] = {"首页", "分类", "宝贝秀", "我"};
    double x = 0;
    for (int i = 1; i <= 4; ++i) {
        std::string normal = "tabBarItem_" + std::to_string(i) + ".png";
        std::string selected = "tabBarItem_selected_" + std::to_string(i) + ".png";
        ui::Size size = pictureSize(normal);
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(x, 0, size.width, size.height));
        button->setImageNamed(normal);
        button->setImageNamed(selected, ui::ControlStateSelected);
        // Gives tags 1102 to 1105; tabChanged subtracts kFirstButtonTag to get the tab index back.
        button->setTag(kBarTag + i);
        button->addTarget(self, &MWCustomTabBarController::tabChanged, ui::ControlEventTouchUpInside);
        button->setExclusiveTouch(true);
        button->setAccessibilityLabel(spoken[i - 1]);
        double top = i == 1 ? -13 : i == 4 ? -8.5 : -5;
        button->setImageEdgeInsets(ui::EdgeInsets{top, 0, 0, 0});
        button->setSelected(i == 1);
        customTabBarView_->addSubview(button);
        tabBarItems_.push_back(button);
        // The step is the selected picture's width, while the frame above uses the normal one. A
        // normal width of 78 and a selected width of 80 would leave a gap of 2 before the next
        // button.
        x += pictureSize(selected).width;
    }
}

void MWCustomTabBarController::setBadge() {
    std::lock_guard lock(badgeMutex_);
    // A notification can come before customTabBar has run; without four buttons there is no place
    // for the dot.
    if (tabBarItems_.size() < 4) {
        return;
    }
    auto& fourth = tabBarItems_[3];
    if (auto old = fourth->viewWithTag(kBadgeTag); old && old != fourth) {
        old->removeFromSuperview();
    }
    auto badge = MWBadgeImageView::initWithImage();
    ui::Rect f = badge->frame();
    // The dot sits right of the middle and 3 points above the button's top: on a button 80 wide
    // its x is 48.
    badge->setFrame(ui::Rect(fourth->bounds().width() / 2 + 8, -3, f.width(), f.height()));
    badge->setTag(kBadgeTag);
    fourth->addSubview(badge);
}

void MWCustomTabBarController::tabChanged(ui::Button& button) {
    // Tag 1104 gives index 2. An index with no view controller is dropped before any button
    // changes its state.
    int index = button.tag() - kFirstButtonTag;
    if (index < 0 || index >= static_cast<int>(viewControllers().size())) {
        return;
    }
    for (auto& b : tabBarItems_) {
        b->setSelected(false);
    }
    button.setSelected(true);
    if (index == selectedIndex()) {
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(selectedViewController())) {
            nav->popToRootViewController(true);
        }
    } else {
        setSelectedIndex(index);
        // Tested before the flag is cleared at the end. The pop is not animated, as the tab is
        // only now coming into view.
        if (button.tag() == kFirstButtonTag + 1 && hasEnteredVideoSubController_ &&
            !MWUserDefaults::boolForKey("videoEnable")) {
            if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(viewControllers()[1])) {
                nav->popToRootViewController(false);
            }
        }
    }
    if (button.tag() == kFirstButtonTag + 3) {
        MWUserDefaults::setInteger(0, "tabBarBadgeValue");
        // viewWithTag may answer with the view it is called on, so the button itself is ruled out
        // before anything is removed.
        if (auto badge = button.viewWithTag(kBadgeTag); badge && badge.get() != &button) {
            badge->removeFromSuperview();
        }
    } else if (button.tag() == kFirstButtonTag + 1) {
        hasEnteredVideoSubController_ = false;
    }
}
