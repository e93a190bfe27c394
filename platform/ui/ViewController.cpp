/*
 * Gives a view controller its lazily created view, its place in a parent/child tree, paired
 * appearance callbacks and modal presentation. Parents hold children strongly and a presenter
 * holds what it presents strongly, while the links back are weak, so neither pair forms a cycle.
 * Presentation state sits on the root of each tree, which is why presenting, dismissing and the
 * related lookups climb the parents. Both modal paths start with beginAppearanceTransition and end
 * with endAppearanceTransition in a finish step that runs after any animation. Controllers must be
 * owned by a shared_ptr, because most of this relies on shared_from_this.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

ViewPtr ViewController::view() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!view_) {
        loadView();
        // Covers a loadView that leaves view_ null, so callers of view() still get a view.
        if (!view_) {
            view_ = std::make_shared<View>(Screen::main().bounds());
        }
        view_->setViewController(shared_from_this());
        // Runs after view_ is set, so a hook that calls view() gets the same view back instead of
        // loading again.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const ViewPtr& view) {
    view_ = view;
    if (view_) {
        // Locking the weak pointer skips the back link when no shared_ptr owns this object yet;
        // shared_from_this would throw there.
        if (auto self = weak_from_this().lock()) {
            view_->setViewController(self);
        }
    }
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

void ViewController::setEditing(bool editing, bool) {
    editing_ = editing;
}

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    navigationItem()->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

// Takes title_ as it stands on first use; a later setTitle updates only the navigation item.
std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>(title_);
    }
    return tabBarItem_;
}

// Keeps each child under one parent: it is detached from a different old parent first, and
// adopting it twice adds no duplicate entry.
void ViewController::adoptChild(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) {
        return;
    }
    if (auto old = child->parentViewController(); old && old.get() != this) {
        old->disownChild(child);
    }
    if (std::find(children_.begin(), children_.end(), child) == children_.end()) {
        children_.push_back(child);
    }
    child->parent_ = weak_from_this();
}

void ViewController::disownChild(const std::shared_ptr<ViewController>& child) {
    // Keeps the controller alive until return, since the erase may drop the list's reference to
    // it.
    auto keep = child;
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    // Clears the link only if it still points here, so a child that belongs to another parent
    // keeps that parent.
    if (child && child->parent_.lock().get() == this) {
        child->parent_.reset();
    }
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child) {
        return;
    }
    // Called before the tree changes, so the hook still sees the previous parent.
    child->willMoveToParentViewController(this);
    adoptChild(child);
}

void ViewController::removeFromParentViewController() {
    auto parent = parentViewController();
    if (!parent) {
        return;
    }
    // The parent's list may hold the last reference, so this one keeps the object alive through
    // the final callback.
    auto self = shared_from_this();
    parent->disownChild(self);
    didMoveToParentViewController(nullptr);
}

// The search starts at the parent, so a navigation controller asking for its own gets an enclosing
// one or null, not itself.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) {
            return nav;
        }
    }
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) {
            return tab;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<ViewController>> ViewController::childViewControllersForAppearance() const {
    return children_;
}

// Repeating a direction is a no-op, but reversing midway is allowed: Appearing, then begin(false),
// gives Disappearing, and the next end call settles on Disappeared.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto self = shared_from_this();
    if (appearing) {
        if (appearState_ == AppearState::Appearing || appearState_ == AppearState::Appeared) {
            return;
        }
        appearState_ = AppearState::Appearing;
        // Called for its side effect: the view is loaded before viewWillAppear runs.
        view();
        transitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearState_ == AppearState::Disappearing || appearState_ == AppearState::Disappeared) {
            return;
        }
        appearState_ = AppearState::Disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Remembers who was told to begin, so the end call reaches the same controllers even if the
    // child list changes in between.
    forwarded_ = childViewControllersForAppearance();
    for (auto& c : forwarded_) {
        c->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto self = shared_from_this();
    if (appearState_ == AppearState::Appearing) {
        appearState_ = AppearState::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearState_ == AppearState::Disappearing) {
        appearState_ = AppearState::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    // Moved to a local so a child callback that starts a new transition here can refill forwarded_
    // without disturbing this loop.
    auto forwarded = std::move(forwarded_);
    forwarded_.clear();
    for (auto& c : forwarded) {
        c->endAppearanceTransition();
    }
}

// Presentation.

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    // Starts with this controller and then climbs, so a nested child also finds what its root
    // presents.
    for (auto c = std::const_pointer_cast<ViewController>(shared_from_this()); c;
         c = c->parentViewController()) {
        if (c->presented_) {
            return c->presented_;
        }
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    for (auto c = std::const_pointer_cast<ViewController>(shared_from_this()); c;
         c = c->parentViewController()) {
        if (auto p = c->presenting_.lock()) {
            return p;
        }
    }
    return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!controller) {
        return;
    }
    auto presenter = shared_from_this();
    while (auto p = presenter->parentViewController()) {
        presenter = p;
    }
    // One presentation per root at a time. A refused call drops the completion without running it.
    if (presenter->presented_) {
        LOG_WARN("ui.ViewController", "refused to present while already presenting");
        return;
    }
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    // Checks isViewLoaded first, because view() would otherwise create the presenter's view just
    // to look for a window.
    auto window = presenter->isViewLoaded() ? presenter->view()->window() : nullptr;
    ViewPtr v = controller->view();
    Rect full = window ? window->bounds() : Screen::main().bounds();
    // Sampled once and captured by finish, so end calls are made exactly when begin calls were.
    bool visible = presenter->isOnScreen();
    if (window) {
        window->addSubview(v);
    }
    if (visible) {
        presenter->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    // The captured shared pointers keep both controllers alive until the animation is over.
    auto finish = [presenter, controller, visible, completion = std::move(completion)](bool) {
        if (visible) {
            presenter->endAppearanceTransition();
            controller->endAppearanceTransition();
        }
        if (completion) {
            completion();
        }
    };
    if (animated) {
        // Places the view one full height lower without animating that jump, then slides it up:
        // with a height of 480, y goes from 480 to 0.
        View::performWithoutAnimation([&] { v->setFrame(full.offsetBy(0, full.height())); });
        View::animate(
            kPresentationDuration, [&] { v->setFrame(full); }, finish);
    } else {
        v->setFrame(full);
        finish(true);
    }
}

// Dismisses what the root presents, or else asks the root's presenter to dismiss the root. If A
// presents B, calling this on B ends up in A, which removes B; if B also presents C, the same call
// removes only C. With neither link, it returns without running completion.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    auto self = shared_from_this();
    auto root = self;
    while (auto p = root->parentViewController()) {
        root = p;
    }
    if (!root->presented_) {
        if (auto presenter = root->presenting_.lock()) {
            presenter->dismissViewController(animated, std::move(completion));
        }
        return;
    }
    auto presented = root->presented_;
    // Takes down anything stacked above first, unanimated and therefore synchronously, so with A,
    // B, C the controller C is gone before B starts to slide.
    if (presented->presented_) {
        presented->dismissViewController(false);
    }
    bool visible = presented->isOnScreen();
    if (visible) {
        presented->beginAppearanceTransition(false, animated);
        root->beginAppearanceTransition(true, animated);
    }
    auto finish = [root, presented, visible, completion = std::move(completion)](bool) {
        if (presented->isViewLoaded()) {
            presented->view()->removeFromSuperview();
        }
        // The links are cleared before the callbacks below, so completion can present another
        // controller from this root. Until then presented_ stays set and new presentations are
        // refused.
        if (root->presented_ == presented) {
            root->presented_.reset();
        }
        presented->presenting_.reset();
        if (visible) {
            presented->endAppearanceTransition();
            root->endAppearanceTransition();
        }
        if (completion) {
            completion();
        }
    };
    if (animated && presented->isViewLoaded()) {
        auto v = presented->view();
        Rect f = v->frame();
        View::animate(
            kPresentationDuration, [&] { v->setFrame(f.offsetBy(0, f.height())); }, finish);
    } else {
        finish(true);
    }
}

} // namespace ui
