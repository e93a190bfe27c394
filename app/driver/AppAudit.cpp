#include "app/driver/AppAudit.h"

#include <algorithm>

#include <set>
#include <typeinfo>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWHelper.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/player/MWPlayingViewController.h"
#include "app/protocol/MWNetImageView.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace {

// Classes that show several different screens, told apart by their title. Screens whose title is data
// (albums, categories, people) are not here: they are one screen each, whatever they show. The sharers'
// sign-in page is one per service (its page's title), each leading to its own sharer.
const std::set<std::string>& appAuditTitledClasses() {
    static const std::set<std::string> classes = {
        "MWWebViewController", "MWWeiboWebViewController",     "MWPlatformWebView",      "RelayOAuthView",
        "WebViewController",   "MWSettingTableViewController", "MWSettingViewController"};
    return classes;
}

// Screens whose story menu (MWNewStoryMenuView) handles its choices another way than the lists' menus do:
// the course pages add a story to a list by a chooser of their own. Their menu is a screen of its own,
// keyed by the screen that handles it; every other screen's menu is one screen, whichever list opened it.
const std::set<std::string>& appAuditOwnMenuClasses() {
    static const std::set<std::string> classes = {"MWEducationPlayController",
                                                  "MWEducationNewInfoController"};
    return classes;
}

// Tab roots that show other controls once the user is signed in (the own pages, the sign-in header):
// signed in, they are screens of their own.
const std::set<std::string>& appAuditAccountClasses() {
    static const std::set<std::string> classes = {"MWMyPageViewController", "MWBabyShowViewController"};
    return classes;
}

// Whether the view covers at least `share` of the window's area.
bool appAuditCovers(const ui::View& view, const ui::Window& window, double share) {
    ui::Rect inWindow = view.convertRect(view.bounds(), nullptr);
    ui::Rect w = window.bounds();
    double left = std::max(inWindow.x(), w.x());
    double right = std::min(inWindow.x() + inWindow.width(), w.x() + w.width());
    double top = std::max(inWindow.y(), w.y());
    double bottom = std::min(inWindow.y() + inWindow.height(), w.y() + w.height());
    double area = std::max(0.0, right - left) * std::max(0.0, bottom - top);
    return area >= share * w.width() * w.height();
}

bool appAuditShown(const ui::View& view) {
    return !view.isHidden() && view.alpha() >= 0.01;
}

std::string appAuditLabelText(const ui::ViewPtr& view) {
    if (!view) {
        return {};
    }
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->text().empty()) {
        return label->text();
    }
    for (const auto& sub : view->subviews()) {
        if (auto text = appAuditLabelText(sub); !text.empty()) {
            return text;
        }
    }
    return {};
}

std::string appAuditTitleOf(ui::ViewController& controller) {
    if (!controller.title().empty()) {
        return controller.title();
    }
    if (auto item = controller.navigationItem(); item && !item->title().empty()) {
        return item->title();
    }
    if (auto base = dynamic_cast<MWBaseViewController*>(&controller)) {
        return appAuditLabelText(base->customTitleView());
    }
    return {};
}

bool appAuditPlayingRaised(const MWTabBarController& tabs) {
    const auto& playing = tabs.playingController();
    if (!playing || !playing->isViewLoaded()) {
        return false;
    }
    auto view = playing->view();
    return appAuditShown(*view) && view->frame().y() < MWTabBarController::playingViewRestY() - 1;
}

// The one child of `controller` on screen whose view fills most of the window, if any.
std::shared_ptr<ui::ViewController> appAuditFillingChild(const ui::ViewController& controller,
                                                         const ui::Window& window) {
    std::shared_ptr<ui::ViewController> found;
    for (const auto& child : controller.childViewControllers()) {
        // Not asked whether it is on screen: the playing page's children never get the appearance
        // callbacks (the page slides up without them), yet they are what the person sees.
        if (!child->isViewLoaded()) {
            continue;
        }
        auto view = child->view();
        if (!view->window() || !appAuditShown(*view) || !appAuditCovers(*view, window, 0.6)) {
            continue;
        }
        if (found) {
            return nullptr; // two children share the screen: the container is the screen
        }
        found = child;
    }
    return found;
}

// Another controller's view laid over `child`'s whole view in front of it, among its siblings (the
// companion's scene screen, added over the companion's scene): that is what the person sees.
std::shared_ptr<ui::ViewController> appAuditLaidOver(ui::ViewController& child, const ui::Window& window) {
    auto view = child.view();
    auto parent = view->superview();
    if (!parent) {
        return nullptr;
    }
    const auto& siblings = parent->subviews();
    auto at = std::find(siblings.begin(), siblings.end(), view);
    std::shared_ptr<ui::ViewController> over;
    for (auto it = at == siblings.end() ? at : at + 1; it != siblings.end(); ++it) {
        auto owner = (*it)->viewController();
        if (owner && owner.get() != &child && appAuditShown(**it) && appAuditCovers(**it, window, 0.6) &&
            (*it)->frame().contains(view->frame())) {
            over = owner;
        }
    }
    return over;
}

// A controller whose view lies inside `controller`'s view without being its child (a container that
// swaps screens into a content view of its own, as the playing page does) and fills most of the window:
// the shallowest such view, if there is exactly one at that depth.
std::shared_ptr<ui::ViewController> appAuditEmbedded(ui::ViewController& controller,
                                                     const ui::Window& window) {
    std::vector<ui::ViewPtr> level;
    for (const auto& sub : controller.view()->subviews()) {
        level.push_back(sub);
    }
    for (int depth = 0; depth < 8 && !level.empty(); ++depth) {
        std::shared_ptr<ui::ViewController> found;
        std::vector<ui::ViewPtr> next;
        for (const auto& v : level) {
            if (!appAuditShown(*v)) {
                continue;
            }
            auto owner = v->viewController();
            if (owner && owner.get() != &controller && appAuditCovers(*v, window, 0.6)) {
                if (found) {
                    return nullptr;
                }
                found = owner;
            }
            for (const auto& sub : v->subviews()) {
                next.push_back(sub);
            }
        }
        if (found) {
            return found;
        }
        level = std::move(next);
    }
    return nullptr;
}

} // namespace

bool AppScreen::Depth::deeperThan(const Depth& other) const {
    return presented > other.presented || navigation > other.navigation ||
           (playingRaised && !other.playingRaised) || overlays > other.overlays;
}

std::string controllerClassName(const ui::ViewController& controller) {
    return ui::classNameOf(typeid(controller));
}

AppScreen currentAppScreen() {
    AppScreen screen;
    auto window = MWHelper::window();
    if (!window) {
        return screen;
    }
    window->layoutIfNeeded();
    auto root = window->rootViewController();

    // Overlays: the window's own subviews in front of the root controller's view that cover most of it.
    ui::ViewPtr rootView = root && root->isViewLoaded() ? root->view() : nullptr;
    bool aboveRoot = rootView == nullptr;
    for (const auto& sub : window->subviews()) {
        if (sub == rootView) {
            aboveRoot = true;
            continue;
        }
        // Presented controllers' views lie in the window too: they are followed as controllers below.
        auto owner = sub->viewController();
        if (owner && owner->presentingViewController()) {
            continue;
        }
        if (aboveRoot && appAuditShown(*sub) && appAuditCovers(*sub, *window, 0.5)) {
            ++screen.depth.overlays;
            screen.overlay = sub;
        }
    }

    std::shared_ptr<ui::ViewController> c = root;
    while (c) {
        screen.controllerClasses.push_back(controllerClassName(*c));
        if (auto presented = c->presentedViewController()) {
            ++screen.depth.presented;
            c = presented;
            continue;
        }
        if (auto tabs = std::dynamic_pointer_cast<MWTabBarController>(c);
            tabs && appAuditPlayingRaised(*tabs)) {
            screen.depth.playingRaised = true;
            c = tabs->playingController();
            continue;
        }
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(c)) {
            c = tabs->selectedViewController();
            continue;
        }
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(c)) {
            screen.depth.navigation += static_cast<int>(nav->viewControllers().size()) - 1;
            c = nav->topViewController();
            continue;
        }
        auto child = appAuditFillingChild(*c, *window);
        if (!child && c->isViewLoaded()) {
            child = appAuditEmbedded(*c, *window);
        }
        if (child) {
            if (auto over = appAuditLaidOver(*child, *window)) {
                child = over;
            }
        }
        if (!child) {
            break;
        }
        c = child;
    }
    screen.controller = c;

    if (screen.overlay) {
        // A panel a controller puts over the window is that controller's screen.
        auto owner = screen.overlay->viewController();
        screen.controller = owner;
        screen.className = owner ? controllerClassName(*owner) : screen.overlay->className();
        if (owner) {
            screen.controllerClasses.push_back(screen.className);
        }
    } else if (c) {
        screen.className = controllerClassName(*c);
    }
    if (screen.controller) {
        screen.title = appAuditTitleOf(*screen.controller);
    }
    screen.key = screen.className;
    if (!screen.title.empty() && appAuditTitledClasses().count(screen.className) > 0) {
        screen.key += ":" + screen.title;
    }
    if (auto menu = std::dynamic_pointer_cast<MWNewStoryMenuView>(screen.overlay)) {
        if (auto handler = menu->delegate()) {
            const auto& handled = *handler;
            const std::string by = ui::classNameOf(typeid(handled));
            if (appAuditOwnMenuClasses().count(by) > 0) {
                screen.key += ":" + by;
            }
        }
    }
    if (appAuditAccountClasses().count(screen.className) > 0 && MWAccountCommonMethod::isLogin()) {
        screen.key += kAppScreenSignedIn;
    }
    return screen;
}

std::string screenKey() {
    return currentAppScreen().key;
}

std::vector<AppTransient> currentTransients() {
    auto& app = ui::Application::shared();
    std::vector<AppTransient> out;
    for (const auto& alert : app.visibleAlerts()) {
        const std::string name = alert->title().empty() ? alert->message() : alert->title();
        out.push_back({"Alert:" + name, "AlertView", name, alert});
    }
    for (const auto& sheet : app.visibleActionSheets()) {
        const std::string name = sheet->title().empty() ? sheet->buttonTitleAtIndex(0) : sheet->title();
        out.push_back({"ActionSheet:" + name, "ActionSheet", name, sheet});
    }
    for (const auto& toast : app.visibleToasts()) {
        out.push_back({"Toast:" + toast->text(), "Toast", toast->text(), toast});
    }
    return out;
}

ui::AuditOptions appAuditOptions() {
    ui::AuditOptions options;
    options.pendingPicture = [](ui::View& view) {
        auto* picture = dynamic_cast<MWNetImageView*>(&view);
        return picture != nullptr && !picture->urlPath().empty() && !picture->isLoaded();
    };
    options.isDataText = [](ui::View& view, const std::string&) {
        for (auto v = view.shared_from_this(); v; v = v->superview()) {
            if (std::dynamic_pointer_cast<ui::TableViewCell>(v)) {
                return true;
            }
        }
        return false;
    };
    return options;
}
