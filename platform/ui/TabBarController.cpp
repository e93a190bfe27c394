/*
 * Shows one of several child controllers at a time above a bar of buttons, one button per child. A
 * tap runs from the button's handler to userSelectTab, which asks the delegate, then through
 * setSelectedIndex to showSelected, which swaps the views. The list of controllers and the
 * selected index are the shared state, and the index is -1 once an empty list is set. Children can
 * be set before the view is loaded; loadView then puts the selected one in the container.
 */
#include "platform/ui/TabBarController.h"

#include <cairo.h>

#include "platform/ui/Screen.h"

namespace ui {

TabBar::TabBar(Rect frame) : View(frame) {
    setBackgroundColor(Color::white(0.97));
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
}

// Rebuilds the buttons from scratch, reading titles and images at this moment. The new buttons
// have had no selection applied, so the caller must follow with setSelectedIndex, as showSelected
// does.
void TabBar::setItems(const std::vector<std::shared_ptr<TabBarItem>>& items, std::function<void(int)> onTap) {
    for (auto& b : buttons_) {
        b->removeFromSuperview();
    }
    buttons_.clear();
    items_ = items;
    for (size_t i = 0; i < items.size(); ++i) {
        auto b = Button::create(ButtonType::Custom);
        b->setTitle(items[i]->title());
        b->setTitleColor(Color::gray());
        b->setTitleColor(Color::rgb(0, 122, 255), ControlStateSelected);
        b->titleLabel()->setFont(Font::system(10));
        if (items[i]->image()) {
            b->setImage(items[i]->image());
        }
        if (items[i]->selectedImage()) {
            b->setImage(items[i]->selectedImage(), ControlStateSelected);
        }
        // The handler keeps its own copy of the position, so it reports the right tab after the
        // loop has ended.
        int index = static_cast<int>(i);
        b->addHandler(ControlEventTouchUpInside, [onTap, index](Control&) {
            if (onTap) {
                onTap(index);
            }
        });
        addSubview(b);
        buttons_.push_back(b);
    }
    setNeedsLayout();
}

// An index that matches no button, such as -1, clears the selection.
void TabBar::setSelectedIndex(int index) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setSelected(static_cast<int>(i) == index);
    }
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    if (buttons_.empty()) {
        return;
    }
    // Equal shares of the width: four buttons in 320 get 80 each, the third starting at 160. The
    // return above keeps an empty bar from dividing by zero.
    double w = bounds().width() / static_cast<double>(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame(Rect(w * static_cast<double>(i), 0, w, bounds().height()));
    }
}

void TabBar::draw(cairo_t* cr, const Rect&) const {
    if (backgroundImage_) {
        backgroundImage_->drawInRect(cr, bounds());
    }
    // Painted after the background image so that the half-point line along the top edge stays
    // visible.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_rectangle(cr, 0, 0, bounds().width(), 0.5);
    cairo_fill(cr);
}

// The bar is made here, ahead of the view, because setViewControllers fills it and may run before
// loadView.
TabBarController::TabBarController() {
    Rect screen = Screen::main().bounds();
    tabBar_ =
        std::make_shared<TabBar>(Rect(0, screen.height() - kTabBarHeight, screen.width(), kTabBarHeight));
}

void TabBarController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container_ = std::make_shared<View>(v->bounds());
    container_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    v->addSubview(container_);
    tabBar_->setFrame(Rect(0, v->bounds().height() - kTabBarHeight, v->bounds().width(), kTabBarHeight));
    // Added after the container so that the bar lies over content that extends under it.
    v->addSubview(tabBar_);
    setView(v);
    if (auto sel = selectedViewController()) {
        auto sv = sel->view();
        sv->setFrame(contentFrame());
        container_->addSubview(sv);
    }
}

// Before the view is loaded there is no container, and the screen's bounds stand in for it.
Rect TabBarController::contentFrame() const {
    Rect b = container_ ? container_->bounds() : Screen::main().bounds();
    return {b.x(), b.y(), b.width(), b.height() - (contentExtendsUnderTabBar_ ? 0 : kTabBarHeight)};
}

void TabBarController::setContentExtendsUnderTabBar(bool extends) {
    if (contentExtendsUnderTabBar_ == extends) return;
    contentExtendsUnderTabBar_ = extends;
    // Resizes the selected view if it is loaded and sits in the container. Other tabs get the
    // current frame when showSelected brings them in.
    if (auto selected = selectedViewController();
        selected && selected->isViewLoaded() && container_ && selected->view()->superview() == container_) {
        selected->view()->setFrame(contentFrame());
    }
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childViewControllersForAppearance() const {
    if (auto s = selectedViewController()) {
        return {s};
    }
    return {};
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    if (selected_ < 0 || selected_ >= static_cast<int>(controllers_.size())) {
        return nullptr;
    }
    return controllers_[static_cast<size_t>(selected_)];
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    // Taken before the list changes, since afterwards the old index would point into the new list.
    // The reference also keeps the outgoing controller alive until showSelected has removed its
    // view.
    auto from = selectedViewController();
    // The old children are released before the new ones are adopted, so a controller in both lists
    // ends up adopted.
    for (auto& c : controllers_) {
        disownChild(c);
    }
    controllers_ = std::move(controllers);
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& c : controllers_) {
        adoptChild(c);
        items.push_back(c->tabBarItem());
    }
    // The controller owns the bar, whose buttons own this handler; a strong reference would form a
    // cycle and keep them all alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    tabBar_->setItems(items, [weak](int index) {
        if (auto self = std::static_pointer_cast<TabBarController>(weak.lock())) {
            self->userSelectTab(index);
        }
    });
    // Keeps the position where it can: index 3 with two new controllers becomes 1, and -1 left by
    // an empty list becomes 0.
    selected_ =
        controllers_.empty() ? -1 : std::clamp(selected_, 0, static_cast<int>(controllers_.size()) - 1);
    showSelected(from);
}

// Selects from code without asking or telling the delegate. An index out of range or already
// selected changes nothing, so it triggers no appearance calls.
void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= static_cast<int>(controllers_.size()) || index == selected_) {
        return;
    }
    auto from = selectedViewController();
    selected_ = index;
    showSelected(from);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& c) {
    auto it = std::find(controllers_.begin(), controllers_.end(), c);
    if (it != controllers_.end()) {
        setSelectedIndex(static_cast<int>(it - controllers_.begin()));
    }
}

// The delegate may refuse before anything changes, which leaves the highlight where it was.
// Tapping the tab already shown still reports didSelectViewController, though setSelectedIndex
// returns early.
void TabBarController::userSelectTab(int index) {
    if (index < 0 || index >= static_cast<int>(controllers_.size())) {
        return;
    }
    // Own references to the target and to this controller keep both valid if the delegate replaces
    // the tabs or lets go of the controller.
    auto target = controllers_[static_cast<size_t>(index)];
    auto self = shared_from_this();
    if (auto d = delegate(); d && !d->shouldSelectViewController(*this, *target)) {
        return;
    }
    setSelectedIndex(index);
    if (auto d = delegate()) {
        d->didSelectViewController(*this, *target);
    }
}

void TabBarController::showSelected(const std::shared_ptr<ViewController>& from) {
    auto to = selectedViewController();
    // Comes before the early return because setItems may have just rebuilt the buttons: the same
    // controller can stay selected while its new button still needs marking.
    tabBar_->setSelectedIndex(selected_);
    if (from == to) {
        return;
    }
    // Read once, so that the begin and end calls stay paired even if a callback in between changes
    // whether the view is on screen.
    bool onScreen = isViewLoaded() && isOnScreen();
    if (onScreen) {
        if (from) {
            from->beginAppearanceTransition(false, false);
        }
        if (to) {
            to->beginAppearanceTransition(true, false);
        }
    }
    if (isViewLoaded()) {
        // Removes the old view if it is still in this container; one that has since moved
        // elsewhere is left alone.
        if (from && from->isViewLoaded() && from->view()->superview() == container_) {
            from->view()->removeFromSuperview();
        }
        if (to) {
            auto tv = to->view();
            tv->setFrame(contentFrame());
            container_->addSubview(tv);
        }
    }
    // The transitions end after the views are swapped, so both controllers finish with the
    // hierarchy in its new state.
    if (onScreen) {
        if (from) {
            from->endAppearanceTransition();
        }
        if (to) {
            to->endAppearanceTransition();
        }
    }
}

} // namespace ui
