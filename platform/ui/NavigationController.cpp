#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cairo.h>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace ui {

// NavigationBar.

NavigationBar::NavigationBar(Rect frame) : View(frame) {
    setAutoresizingMask(AutoresizingFlexibleWidth);
}

void NavigationBar::clearItemViews() {
    for (auto& v : itemViews_) {
        if (v->superview().get() == this) {
            v->removeFromSuperview();
        }
    }
    itemViews_.clear();
    backButton_.reset();
}

bool NavigationBar::isInternalSubview(const View&) const {
    return false;
}

namespace {
ViewPtr viewForItem(const std::shared_ptr<BarButtonItem>& item, Rect frame) {
    if (item->customView()) {
        return item->customView();
    }
    auto b = Button::create(ButtonType::System, frame);
    if (item->image()) {
        b->setImage(item->image());
    } else {
        b->setTitle(item->title());
    }
    std::weak_ptr<BarButtonItem> weak = item;
    b->addHandler(ControlEventTouchUpInside, [weak](Control&) {
        if (auto i = weak.lock()) {
            i->trigger();
        }
    });
    b->setEnabled(item->isEnabled());
    return b;
}
} // namespace

void NavigationBar::showItem(const std::shared_ptr<NavigationItem>& item,
                             const std::shared_ptr<NavigationItem>& backItem, std::function<void()> back) {
    clearItemViews();
    if (!item) {
        return;
    }
    double w = bounds().width();
    size_t index = 0;
    auto add = [&](const ViewPtr& v) {
        insertSubview(v, index++);
        itemViews_.push_back(v);
    };
    if (item->titleView()) {
        auto tv = item->titleView();
        Rect f = tv->frame();
        tv->setCenter(Point{w / 2, bounds().height() / 2});
        (void)f;
        add(tv);
    } else if (!item->title().empty()) {
        auto label = std::make_shared<Label>(Rect(70, 0, w - 140, bounds().height()));
        label->setText(item->title());
        label->setFont(Font::boldSystem(17));
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(titleColor_);
        add(label);
    }
    if (item->leftBarButtonItem()) {
        add(viewForItem(item->leftBarButtonItem(), Rect(8, 7, 60, 30)));
    } else if (backItem && !item->hidesBackButton()) {
        std::string title = backItem->backBarButtonItem() ? backItem->backBarButtonItem()->title()
                            : backItem->title().empty()   ? kDefaultBackTitle
                                                          : backItem->title();
        auto b = Button::create(ButtonType::System, Rect(8, 7, 80, 30));
        b->setTitle(title);
        b->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        b->addHandler(ControlEventTouchUpInside, [back](Control&) {
            if (back) {
                back();
            }
        });
        backButton_ = b;
        add(b);
    }
    if (item->rightBarButtonItem()) {
        add(viewForItem(item->rightBarButtonItem(), Rect(w - 68, 7, 60, 30)));
    }
}

void NavigationBar::draw(cairo_t* cr, const Rect&) const {
    Rect b = bounds();
    // A bar that sits right under the status bar lays its ground under the status bar too: the status bar
    // has none of its own, and what scrolls up behind the bar must not show through it there.
    const double top = frame().origin.y;
    const double under = top > 0 && top <= NavigationController::kStatusBarHeight ? top : 0;
    const Rect ground(b.x(), b.y() - under, b.width(), b.height() + under);
    if (backgroundImage_) {
        backgroundImage_->drawInRect(cr, ground);
        return;
    }
    Color c = barStyle_ == BarStyle::Default ? barTintColor_ : Color::white(0.1, 0.9);
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
    cairo_rectangle(cr, ground.x(), ground.y(), ground.width(), ground.height());
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_rectangle(cr, b.x(), b.maxY() - 0.5, b.width(), 0.5);
    cairo_fill(cr);
}

// NavigationController.

// A transition's end: run once, by the slide's completion or by the next transition, whichever comes first.
// Running it lets go of what it holds (the controller among them), so that a slide still running on a view
// keeps nothing alive through it.
struct NavigationController::Pending {
    std::function<void()> finish;
    bool done = false;
    void run() {
        if (done) return;
        done = true;
        auto f = std::move(finish);
        finish = nullptr;
        if (f) f();
    }
};

NavigationController::NavigationController() {
    bar_ = std::make_shared<NavigationBar>(
        Rect(0, kStatusBarHeight, Screen::main().bounds().width(), kBarHeight));
}

std::shared_ptr<NavigationController>
NavigationController::create(const std::shared_ptr<ViewController>& root) {
    auto nav = std::make_shared<NavigationController>();
    if (root) {
        nav->setViewControllers({root}, false);
    }
    return nav;
}

void NavigationController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    v->setBackgroundColor(Color::whiteColor());
    container_ = std::make_shared<View>(v->bounds());
    container_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container_->setClipsToBounds(true);
    v->addSubview(container_);
    bar_->setFrame(Rect(0, kStatusBarHeight, v->bounds().width(), kBarHeight));
    bar_->setHidden(barHidden_);
    v->addSubview(bar_);
    std::weak_ptr<ViewController> weak = weak_from_this();
    v->setLayoutHandler([weak](View&) {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
            self->layoutContent();
        }
    });
    setView(v);
    if (auto top = topViewController()) {
        auto tv = top->view();
        container_->addSubview(tv);
        tv->setFrame(contentFrame());
    }
    updateBar();
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    return bar_;
}

Rect NavigationController::contentFrame() const {
    Rect b = container_ ? container_->bounds() : Screen::main().bounds();
    if (barHidden_) {
        return b;
    }
    double top = kStatusBarHeight + kBarHeight;
    return {b.x(), b.y() + top, b.width(), b.height() - top};
}

void NavigationController::layoutContent() {
    if (!container_) {
        return;
    }
    if (auto top = topViewController();
        top && top->isViewLoaded() && top->view()->superview() == container_) {
        top->view()->setFrame(contentFrame());
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    bar_->setHidden(hidden);
    layoutContent();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top && top->presentedViewController()) {
        return top->presentedViewController();
    }
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childViewControllersForAppearance() const {
    if (auto top = topViewController()) {
        return {top};
    }
    return {};
}

void NavigationController::updateBar() {
    auto top = topViewController();
    std::shared_ptr<NavigationItem> backItem;
    if (stack_.size() >= 2) {
        backItem = stack_[stack_.size() - 2]->navigationItem();
    }
    std::weak_ptr<ViewController> weak = weak_from_this();
    bar_->showItem(top ? top->navigationItem() : nullptr, backItem, [weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
            self->popViewController(true);
        }
    });
}

void NavigationController::finishTransition() {
    if (auto p = transition_) {
        transition_.reset();
        p->run();
    }
}

void NavigationController::transitionTo(const std::shared_ptr<ViewController>& from,
                                        const std::shared_ptr<ViewController>& to, bool push, bool animated,
                                        std::vector<std::shared_ptr<ViewController>> removed) {
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    bool loaded = isViewLoaded();
    bool onScreen = loaded && isOnScreen();
    animated = animated && onScreen && from && from != to;
    if (loaded && to) {
        auto tv = to->view();
        container_->addSubview(tv);
        tv->setFrame(contentFrame());
    }
    updateBar();
    if (onScreen && to) {
        if (auto d = delegate_.lock()) {
            d->willShowViewController(*this, *to, animated);
        }
    }
    if (onScreen) {
        if (from && from != to) {
            from->beginAppearanceTransition(false, animated);
        }
        if (to && to != from) {
            to->beginAppearanceTransition(true, animated);
        }
    }
    layoutContent(); // the arriving screen may have shown or hidden the bar
    auto pending = std::make_shared<Pending>();
    pending->finish = [self, from, to, onScreen, animated, removed = std::move(removed)] {
        if (from && from != to && from->isViewLoaded() && from->view()->superview() == self->container_) {
            from->view()->removeFromSuperview();
        }
        if (onScreen) {
            if (from && from != to) {
                from->endAppearanceTransition();
            }
            if (to && to != from) {
                to->endAppearanceTransition();
            }
        }
        for (auto& r : removed) {
            if (std::find(self->stack_.begin(), self->stack_.end(), r) == self->stack_.end()) {
                self->disownChild(r);
            }
        }
        if (onScreen && to) {
            if (auto d = self->delegate_.lock()) {
                d->didShowViewController(*self, *to, animated);
            }
        }
    };
    if (!animated) {
        pending->run();
        return;
    }
    transition_ = pending;
    Rect content = contentFrame();
    double w = content.width();
    auto tv = to->view();
    auto fv = from->isViewLoaded() ? from->view() : nullptr;
    View::performWithoutAnimation([&] { tv->setFrame(content.offsetBy(push ? w : -w, 0)); });
    std::weak_ptr<NavigationController> weakSelf = self;
    View::animate(
        kTransitionDuration,
        [&] {
            tv->setFrame(content);
            if (fv) {
                fv->setFrame(content.offsetBy(push ? -w : w, 0));
            }
        },
        [weakSelf, pending](bool) {
            auto s = weakSelf.lock();
            if (s && s->transition_ == pending) {
                s->transition_.reset();
            }
            pending->run();
        });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
        return;
    }
    finishTransition();
    auto from = topViewController();
    stack_.push_back(controller);
    adoptChild(controller);
    transitionTo(from, controller, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (stack_.size() <= 1) {
        return nullptr;
    }
    finishTransition();
    auto from = stack_.back();
    stack_.pop_back();
    transitionTo(from, topViewController(), false, animated, {from});
    return from;
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToViewController(const std::shared_ptr<ViewController>& c, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), c);
    if (it == stack_.end() || it + 1 == stack_.end()) {
        return {};
    }
    finishTransition();
    auto from = stack_.back();
    std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    // The screens between are dropped without appearance callbacks; their views leave the container.
    for (auto& r : removed) {
        if (r != from && r->isViewLoaded() && r->view()->superview() == container_) {
            r->view()->removeFromSuperview();
        }
    }
    transitionTo(from, topViewController(), false, animated, removed);
    return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (stack_.empty()) {
        return {};
    }
    return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    finishTransition();
    auto from = topViewController();
    auto old = stack_;
    stack_ = std::move(controllers);
    for (auto& c : stack_) {
        adoptChild(c);
    }
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : old) {
        if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) {
            removed.push_back(c);
            if (c != from && c->isViewLoaded() && container_ && c->view()->superview() == container_) {
                c->view()->removeFromSuperview();
            }
        }
    }
    auto to = topViewController();
    bool wasIn = std::find(old.begin(), old.end(), to) != old.end();
    transitionTo(from, to, !wasIn, animated, removed);
}

} // namespace ui
