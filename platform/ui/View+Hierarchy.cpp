// A view's place in the tree: its superview and subviews, their order, and the window at the root.
#include <algorithm>
#include <vector>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/DirtyAreas.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewSubviewWalks.h"
#include "platform/ui/Window.h"

namespace ui {

// Call this before changing a subview list. When a walk is reading the list's buffer, the vector
// is moved aside with that buffer and subs becomes a copy, so the walk goes on over the old order
// while the change lands in the new one. Iterators into subs must be taken after the call, or they
// would point into the list set aside.
void keepListForWalks(std::vector<ViewPtr>& subs) {
    SubviewWalks& walks = subviewWalks();
    if (walks.buffers.empty() || subs.empty() ||
        std::find(walks.buffers.begin(), walks.buffers.end(), subs.data()) == walks.buffers.end()) {
        return;
    }
    std::vector<ViewPtr> copy(subs);
    walks.setAside.push_back(std::move(subs));
    subs = std::move(copy);
}

// The one way into a subview list: the add and insert methods end here. The index counts places as
// they are before view is taken out of its old list.
void View::attach(const ViewPtr& view, size_t index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!view || view.get() == this || isDescendantOf(*view)) {
        return; // a view cannot contain itself or an ancestor
    }
    const View* oldWindow = view->windowRoot();
    if (view->superview_ != this) {
        view->willMoveToSuperview(this);
    }
    // Asked again after the hook, which may itself have changed the superview.
    bool moved = view->superview_ != this;
    // Keep it alive while it moves between superviews.
    ViewPtr keep = view;
    if (View* old = view->superview_) {
        // Noted while the view still has its old superview and place, as the area it leaves has to
        // be drawn again too.
        DirtyAreas::noteBefore(*view);
        old->markDrawingChanged();
        auto& subs = old->subviews_;
        keepListForWalks(subs);
        auto it = std::find(subs.begin(), subs.end(), view);
        if (it != subs.end()) {
            if (old != this) {
                old->willRemoveSubview(*view);
            }
            size_t oldIndex = static_cast<size_t>(it - subs.begin());
            subs.erase(it);
            // Taking the view out of this same list shifts the later places down by one. In [A, B,
            // C], adding A again comes with index 3; the erase leaves [B, C], index becomes 2, and
            // the result is [B, C, A].
            if (old == this && oldIndex < index) {
                --index;
            }
        }
    }
    // An index past the end appends.
    index = std::min(index, subviews_.size());
    keepListForWalks(subviews_);
    if (subviews_.capacity() == 0) {
        // Most views that hold subviews hold a few: one allocation for the first four, not three.
        subviews_.reserve(4);
    }
    // Inserts keep, not view: the caller's reference may be an element of subviews() itself, and
    // after the erase that slot names another view.
    subviews_.insert(subviews_.begin() + static_cast<ptrdiff_t>(index), keep);
    keep->superview_ = this;
    keep->setNeedsLayout();
    setNeedsLayout();
    markDrawingChanged();
    DirtyAreas::noteChanged(*keep);
    // These hooks run once the links are in place, and not for a mere reordering under the same
    // superview.
    if (moved) {
        keep->didMoveToSuperview();
        didAddSubview(*keep);
    }
    // A move between two superviews in the same window tells nobody, as the root window is
    // unchanged.
    if (keep->windowRoot() != oldWindow) {
        notifyWindowChange(*keep);
    }
}

void View::notifyWindowChange(View& view) {
    view.didMoveToWindow();
    forEachSubviewHeld(view, [](View& sub) { notifyWindowChange(sub); });
}

void View::addSubview(const ViewPtr& view) {
    attach(view, subviews_.size());
}

void View::insertSubview(const ViewPtr& view, size_t index) {
    attach(view, index);
}

// A sibling that is not in the list puts the view in front. Otherwise the sibling's place is taken
// before the removal and attach corrects it: in [A, B, C], A below C starts with index 2, becomes
// 1, and gives [B, A, C].
void View::insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
    STORYAPP_DCHECK_MAIN_THREAD();
    View* parent = superview_;
    if (!parent) {
        return;
    }
    // Held by the superview until now; keep it alive to the end of this call when owned by shared_ptr.
    ViewPtr self = weak_from_this().lock();
    // Read before the superview link is cut; afterwards the walk to the root would end at this
    // view.
    bool hadWindow = windowRoot() != nullptr;
    // A first responder anywhere in the leaving subtree is dropped without being asked to resign,
    // so it cannot hold up the removal.
    if (isFirstResponder() ||
        (hadWindow && window()->firstResponder() && window()->firstResponder()->isDescendantOf(*this))) {
        if (auto w = window()) {
            w->setFirstResponder(nullptr);
        }
    }
    willMoveToSuperview(nullptr);
    parent->willRemoveSubview(*this);
    DirtyAreas::noteBefore(*this);
    auto& subs = parent->subviews_;
    keepListForWalks(subs);
    subs.erase(std::remove_if(subs.begin(), subs.end(), [this](const ViewPtr& v) { return v.get() == this; }),
               subs.end());
    superview_ = nullptr;
    parent->setNeedsLayout();
    parent->markDrawingChanged();
    didMoveToSuperview();
    if (hadWindow) {
        notifyWindowChange(*this);
    }
}

void View::bringSubviewToFront(const ViewPtr& view) {
    keepListForWalks(subviews_);
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        // Held by value: view may refer to an element of this list, and the erase moves its
        // neighbour into that slot.
        ViewPtr v = *it;
        subviews_.erase(it);
        subviews_.push_back(v);
        markDrawingChanged();
        DirtyAreas::noteChanged(*v);
    }
}

void View::sendSubviewToBack(const ViewPtr& view) {
    keepListForWalks(subviews_);
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        ViewPtr v = *it;
        subviews_.erase(it);
        subviews_.insert(subviews_.begin(), v);
        markDrawingChanged();
        DirtyAreas::noteChanged(*v);
    }
}

void View::exchangeSubviews(size_t a, size_t b) {
    if (a < subviews_.size() && b < subviews_.size()) {
        keepListForWalks(subviews_);
        std::swap(subviews_[a], subviews_[b]);
        markDrawingChanged();
        DirtyAreas::noteChanged(*subviews_[a]);
        DirtyAreas::noteChanged(*subviews_[b]);
    }
}

bool View::isDescendantOf(const View& view) const {
    for (const View* v = this; v; v = v->superview_) {
        if (v == &view) {
            return true;
        }
    }
    return false;
}

ViewPtr View::viewWithTag(int tag) {
    // Tags start at 0, so looking for 0 finds this view itself unless it was given another tag.
    if (tag_ == tag) {
        return shared_from_this();
    }
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

const View* View::windowRoot() const {
    const View* v = this;
    while (v->superview_) {
        v = v->superview_;
    }
    // As window(): a window that is going (or not held by a shared pointer) is none.
    return v->isWindow_ && !v->weak_from_this().expired() ? v : nullptr;
}

std::shared_ptr<Window> View::window() const {
    const View* v = windowRoot();
    if (!v) {
        return nullptr;
    }
    // The static cast holds because windowRoot answers only views marked isWindow_.
    return std::static_pointer_cast<Window>(std::const_pointer_cast<View>(v->weak_from_this().lock()));
}

} // namespace ui
