// The screen audit's control rules: what a tap reaches, controls covered, off the window or under the tab
// bar, and touch areas too small.
#include "platform/ui/testing/ScreenAudit+Internals.h"

#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

namespace ui::screen_audit {

// Class decides first, then recognisers: a disabled control, or a cell whose table allows no
// selection, can still count as a TapView through an enabled tap recogniser.
std::optional<TargetKind> Auditor::targetKindOf(View& v) {
    if (auto* control = dynamic_cast<Control*>(&v)) {
        if (control->isEnabled()) {
            return TargetKind::Control;
        }
    } else if (auto* cell = dynamic_cast<TableViewCell*>(&v)) {
        if (auto table = cell->tableView(); table && table->allowsSelection()) {
            return TargetKind::Row;
        }
    } else if (auto* text = dynamic_cast<TextView*>(&v); text && text->isEditable()) {
        return TargetKind::TextEntry;
    }
    for (const auto& r : v.gestureRecognizers()) {
        if (r->isEnabled() && dynamic_cast<TapGestureRecognizer*>(r.get())) {
            return TargetKind::TapView;
        }
    }
    return std::nullopt;
}

// Follows the search in Window::deliverTap and must change along with it. `taker` is written only
// when the answer is false, as the end of a sentence such as "a tap at its centre reaches
// nothing".
bool Auditor::tapReaches(const Scene& scene, View& target, const ViewPtr& hit, Point point,
                         std::string& taker) {
    if (!hit || !hit->isDescendantOf(target)) {
        taker = hit ? "lands on " + classNameOf(*hit) : "reaches nothing";
        return false;
    }
    // acceptsTouch() is given window coordinates, as the window does, while `point` is in the
    // root's.
    const Point inWindow = scene.space.root->convertPoint(point, nullptr);
    for (ViewPtr v = hit; v; v = v->superview()) {
        if (auto* c = dynamic_cast<Control*>(v.get()); c && c->isEnabled()) {
            return true;
        }
        for (const auto& r : v->gestureRecognizers()) {
            auto* tap = dynamic_cast<TapGestureRecognizer*>(r.get());
            if (tap && tap->numberOfTapsRequired() == 1 && r->acceptsTouch(inWindow)) {
                // A recogniser inside the target is part of it, and one that does not cancel
                // touches lets the tap through; only a cancelling one further up takes it away.
                if (v->isDescendantOf(target) || !r->cancelsTouchesInView()) {
                    return true;
                }
                taker = "is taken by a tap gesture of " + classNameOf(*v);
                return false;
            }
        }
    }
    return true;
}

// Climbs from the hit towards the root, which is left out. Meeting an ancestor of the target means
// that both lie in the same layer, so the target is not behind. False when nothing was hit.
bool Auditor::behindLayer(const Scene& scene, const View& target, const ViewPtr& hit) {
    const Rect bounds = scene.bounds();
    for (ViewPtr v = hit; v && v.get() != scene.space.root; v = v->superview()) {
        if (target.isDescendantOf(*v)) {
            return false;
        }
        const ViewInfo* info = scene.find(v.get());
        const Rect covered = info ? cut(info->visible, bounds) : Rect();
        // A single view has to cover the share by itself. In a 320 x 480 root the limit is 138240
        // square points: 320 x 440 is a layer, 320 x 400 is not.
        if (covered.width() * covered.height() >= kLayerShare * bounds.width() * bounds.height()) {
            return true;
        }
    }
    return false;
}

bool Auditor::canScrollUp(const Scene& scene, const ViewInfo& info) {
    for (int i = info.parent; i >= 0; i = scene.views[static_cast<size_t>(i)].parent) {
        // An offset of 100 with a maximum of 100.3 counts as the end, since what is left is within
        // kFrameSlack. One scroll view with room left is enough, however far out it is.
        if (auto* scroll = dynamic_cast<ScrollView*>(scene.views[static_cast<size_t>(i)].view);
            scroll && scroll->isScrollEnabled() &&
            scroll->contentOffset().y < scroll->maximumContentOffset().y - kFrameSlack) {
            return true;
        }
    }
    return false;
}

// `layer` is written only when some window in front is hit, so callers set it beforehand and read
// it only with a non-null answer.
ViewPtr Auditor::frontTaker(size_t si, Point point, bool& layer) const {
    const Scene& scene = scenes_[si];
    // Only windows drawn on the screen share its coordinates; a tree drawn alone has nothing in
    // front.
    if (!scene.space.onScreen) {
        return nullptr;
    }
    const Point onScreen = scene.space.root->convertPointToSuperview(point);
    for (size_t j = si + 1; j < scenes_.size(); ++j) {
        const Scene& front = scenes_[j];
        View& root = *front.space.root;
        ViewPtr hit = root.hitTest(root.convertPointFromSuperview(onScreen));
        if (!hit) {
            continue;
        }
        // A layer: a view on the way to the hit (the window itself included) that covers nearly all of the
        // window behind.
        const Rect behind = scene.space.toDevice(scene.bounds());
        layer = false;
        // The window's root is checked too and then ends the climb. Areas are compared in device
        // pixels because the two windows have coordinates of their own.
        for (ViewPtr v = hit; v && !layer; v = v.get() == &root ? nullptr : v->superview()) {
            const ViewInfo* info = front.find(v.get());
            const Rect covered = info ? cut(front.space.toDevice(info->visible), behind) : Rect();
            layer = covered.width() * covered.height() >= kLayerShare * behind.width() * behind.height();
        }
        return hit;
    }
    return nullptr;
}

// The checks run in order and the first failure ends a control's turn, so it gets at most one
// finding for being outside, under the bar or covered. Only controls that pass them all enter
// reachable_ and have their size judged.
void Auditor::controlRules(size_t si) {
    const Scene& scene = scenes_[si];
    View& root = *scene.space.root;
    const Rect bounds = scene.bounds();
    const View* active = scene.active;
    std::vector<const ViewInfo*> tabBars;
    for (const ViewInfo& info : scene.views) {
        // Gathered in a pass of their own, because a bar may come after the controls it covers in
        // tree order.
        if (dynamic_cast<TabBar*>(info.view) && !info.visible.isEmpty()) {
            tabBars.push_back(&info);
        }
    }
    // Creates the scene's entry even when no control turns out to be reachable.
    std::vector<Target>& reachable = reachable_[si];
    for (const ViewInfo& info : scene.views) {
        auto kind = targetKindOf(*info.view);
        if (!kind || !info.interactive || info.rect.isEmpty() || !info.view->isDescendantOf(*active) ||
            Scene::scrolledAway(info, info.rect)) {
            continue;
        }
        View& view = *info.view;
        const Rect& r = info.rect;
        // In a window 320 wide, a control from x 300 to 340 sticks out by 20 and is reported as
        // partly outside; half a point is let pass as rounding.
        if (overhang(r, bounds) > kFrameSlack) {
            add(si, AuditRule::OffWindowControl, view, r,
                std::string(r.intersects(bounds) ? "partly" : "wholly") + " outside the window");
            continue;
        }
        bool underBar = false;
        for (const ViewInfo* bar : tabBars) {
            // An overlap counts only when it exceeds the slack both ways and no scroll view can
            // bring the control out from under the bar.
            const Rect both = cut(r, bar->rect);
            if (view.isDescendantOf(*bar->view) || both.width() <= kFrameSlack ||
                both.height() <= kFrameSlack || canScrollUp(scene, info)) {
                continue;
            }
            // Hit-tested at the centre of the overlap, not of the control, to learn whether the
            // bar is what takes a tap there.
            ViewPtr hit = root.hitTest(both.center());
            underBar = hit && hit->isDescendantOf(*bar->view);
            if (underBar) {
                add(si, AuditRule::OffWindowControl, view, r, "under the tab bar");
                break;
            }
        }
        if (underBar) {
            continue;
        }
        std::string taker;
        const ViewPtr hit = root.hitTest(r.center());
        if (!tapReaches(scene, view, hit, r.center(), taker)) {
            // A control behind a layer gets no finding, but it is not recorded as reachable
            // either.
            if (!behindLayer(scene, view, hit)) {
                add(si, AuditRule::CoveredControl, view, r, "a tap at its centre " + taker);
            }
            continue;
        }
        // Under a layer in front (an alert's dimming) it is judged, and reached, as the window behind.
        bool layer = false;
        if (ViewPtr front = frontTaker(si, r.center(), layer); front && !layer) {
            add(si, AuditRule::CoveredControl, view, r,
                "a tap at its centre lands on " + classNameOf(*front) + " of a window in front");
            continue;
        }
        // The target points into scene.views, so that vector must not be changed while reachable_
        // is in use.
        reachable.push_back(Target{&info, *kind});
        // The hundredth absorbs rounding: with a minimum of 44, a side of 43.995 passes and one of
        // 43.98 does not. Rows and text entries are not measured.
        const double minimum = options_.minimumTouchSize - 0.01;
        if ((*kind == TargetKind::Control || *kind == TargetKind::TapView) &&
            (r.width() < minimum || r.height() < minimum)) {
            add(si, AuditRule::SmallTouchTarget, view, r,
                "touch area " + number(r.width()) + "×" + number(r.height()) + " pt, under " +
                    number(options_.minimumTouchSize) + "×" + number(options_.minimumTouchSize),
                AuditSeverity::Warning);
        }
    }
}

} // namespace ui::screen_audit
