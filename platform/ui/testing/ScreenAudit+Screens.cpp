// The screen audit's screen rules: a way back from pushed and presented screens, and screens that show
// nothing.
#include "platform/ui/testing/ScreenAudit+Internals.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace ui::screen_audit {

// Works in two walks: first along the presentations to the frontmost controller, then down through
// navigation and tab containers to the one that shows. pushed stays true once a navigation
// controller on the way holds more than one controller, while nav ends as the innermost one. A
// presented navigation controller with a single screen thus gives presented without pushed.
ScreenState screenOf(const Scene& scene) {
    ScreenState st;
    View* root = scene.space.root;
    auto* window = dynamic_cast<Window*>(root);
    std::shared_ptr<ViewController> c = window ? window->rootViewController() : root->viewController();
    if (!c) {
        return st;
    }
    const auto first = c;
    // The bound ends the walk even if presentations form a loop, which the test against c itself
    // would miss.
    for (int depth = 0; depth < 32; ++depth) {
        auto presented = c->presentedViewController();
        if (!presented || presented == c) {
            break;
        }
        c = presented;
    }
    st.presented = c != first;
    for (int depth = 0; depth < 32; ++depth) {
        std::shared_ptr<ViewController> next;
        if (auto* nav = dynamic_cast<NavigationController*>(c.get())) {
            st.pushed = st.pushed || nav->viewControllers().size() > 1;
            st.nav = nav;
            next = nav->topViewController();
        } else if (auto* tab = dynamic_cast<TabBarController*>(c.get())) {
            next = tab->selectedViewController();
        }
        if (!next) {
            break;
        }
        c = next;
    }
    st.top = c.get(); // held by its container, which the window holds
    return st;
}

void Auditor::screenRules(size_t si) {
    const Scene& scene = scenes_[si];
    const ScreenState st = screenOf(scene);
    if (!st.top) {
        return; // a window without controllers (an alert, a test tree): no screen to judge
    }
    // Asks only a loaded controller for its view; one that is not loaded goes on with no content.
    View* content = st.top->isViewLoaded() ? st.top->view().get() : nullptr;
    const ViewInfo* contentInfo = content ? scene.find(content) : nullptr;
    if (contentInfo && !content->isDescendantOf(*scene.active)) {
        return; // an overlay is in front: the screen is judged when it is on top
    }
    if (st.pushed || st.presented) {
        wayBack(si, st, contentInfo);
    }
    emptyScreen(si, st, contentInfo);
}

// Takes a tappable target as the way back for its place or for its wording, then looks for a
// swipe. The place is the top band and the left third: on a root 390 points wide, a centre at x
// 120 passes and one at 140 does not, as the limit is 130.
void Auditor::wayBack(size_t si, const ScreenState& st, const ViewInfo* content) {
    const Scene& scene = scenes_[si];
    const double width = scene.bounds().width();
    for (const Target& t : reachable_[si]) {
        if (t.kind == TargetKind::Row || t.kind == TargetKind::TextEntry) {
            continue;
        }
        const Rect& r = t.info->rect;
        if ((r.midY() < kBackBand && r.midX() < width / 3) || readsAsWayBack(*t.info->view)) {
            return;
        }
    }
    // A swipe to the right on the screen or around it. (Navigation controllers have no swipe back of
    // their own here; screens that want one add a recogniser.)
    for (View* v = content ? content->view : nullptr; v;) {
        for (const auto& r : v->gestureRecognizers()) {
            auto* swipe = dynamic_cast<SwipeGestureRecognizer*>(r.get());
            // The direction is a set of bits, so a recogniser for several directions counts when
            // right is among them.
            if (swipe && swipe->isEnabled() && (swipe->direction() & SwipeRight)) {
                return;
            }
        }
        // The root's own recognisers are read before the walk ends, since v becomes null only
        // after its turn.
        ViewPtr super = v == scene.space.root ? nullptr : v->superview();
        v = super.get();
    }
    View& where = content ? *content->view : *scene.space.root;
    add(si, AuditRule::NoWayBack, where, content ? content->rect : scene.bounds(),
        std::string(st.presented && !st.pushed ? "presented" : "pushed") +
            " screen has no back or close control and no swipe back");
}

// Searches for one thing that shows and returns at the first: a seen text, a picture, a button's
// image or a table cell. Background colours do not count, so a screen of bare coloured views is
// reported.
void Auditor::emptyScreen(size_t si, const ScreenState& st, const ViewInfo* content) {
    const Scene& scene = scenes_[si];
    if (!content) {
        add(si, AuditRule::EmptyScreen, *scene.space.root, scene.bounds(), "the screen's view is not shown");
        return;
    }
    Rect area = content->visible;
    bool belowBar = false;
    if (st.nav && !st.nav->isNavigationBarHidden()) {
        // The bar's own title must not make the screen look filled. With a visible area from y 0
        // to 844 and a bar ending at 88, only 88 to 844 is searched.
        if (const ViewInfo* bar = scene.find(st.nav->navigationBar().get());
            bar && bar->rect.maxY() > area.minY()) {
            area =
                cut(area, Rect(area.minX(), bar->rect.maxY(), area.width(), area.maxY() - bar->rect.maxY()));
            belowBar = true;
        }
    }
    for (const TextItem& t : texts_) {
        // Texts are kept in device pixels and the area in the root's points, hence the conversion.
        if (t.scene == si && seen(t) && t.main->view->isDescendantOf(*content->view) &&
            scene.space.toRoot(t.shown).intersects(area)) {
            return;
        }
    }
    for (const ViewInfo& info : scene.views) {
        if (!info.visible.intersects(area) || !info.view->isDescendantOf(*content->view)) {
            continue;
        }
        // A name without a picture counts too, so a picture that did not resolve does not make the
        // screen empty.
        if (auto* image = dynamic_cast<ImageView*>(info.view);
            image && (image->currentImage() || !image->imageName().empty())) {
            return;
        }
        if (auto* b = dynamic_cast<Button*>(info.view);
            b && (b->currentImage() || b->currentBackgroundImage())) {
            return;
        }
        if (dynamic_cast<TableViewCell*>(info.view)) {
            return;
        }
    }
    add(si, AuditRule::EmptyScreen, *content->view, content->visible,
        belowBar ? "nothing shows below the navigation bar" : "nothing shows");
}

} // namespace ui::screen_audit
