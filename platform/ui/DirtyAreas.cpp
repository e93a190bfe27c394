#include "platform/ui/DirtyAreas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

struct DirtyState {
    int tracking = 0;
    bool everything = true;
    std::vector<View*> changed; // each with View::kDirtyNoted set
    std::vector<Rect> before;   // screen points
    // Picture views whose pictures reach past their bounds, with the area they drew in at the last take
    // that saw them (each with View::kDirtyOverflow set): a change that shrinks the picture leaves that.
    std::unordered_map<const View*, Rect> overflowing;
};

DirtyState& dirtyState() {
    static DirtyState* state = new DirtyState(); // main thread only; never destroyed
    return *state;
}

// Subtrees walked for one area before the area counts as everything (a change deep in a large unclipped
// tree costs no more than drawing it).
constexpr int kMostViewsWalked = 4000;

// The corners of `r` (in `view`'s bounds coordinates) carried into its superview's, bounded.
Rect toSuperview(const View& view, const Rect& r) {
    return boundingRectOfCarriedCorners(r, [&view](Point p) { return view.convertPointToSuperview(p); });
}

// What a picture view may show: each of its pictures placed by its content mode (resizable ones fill the
// bounds).
Rect picturesOf(const ImageView& view) {
    Rect all = view.bounds();
    const auto add = [&](const ImagePtr& image) {
        if (image && !image->isResizable()) {
            all = all.unionWith(contentRect(view.contentMode(), image->size(), view.bounds()));
        }
    };
    add(view.image());
    add(view.highlightedImage());
    for (const auto& image : view.animationImages())
        add(image);
    return all;
}

// The area `view` and its subtree draw in, in its bounds coordinates; false when it cannot be told (drawn
// through depth, or too many views).
bool extentOf(const View& view, Rect& out, int& budget) {
    if (--budget < 0 || view.layer().preservesDepth()) {
        return false;
    }
    Rect r = view.bounds();
    const Layer& layer = view.layer();
    if (layer.shadowOpacity() > 0 && !layer.shadowColor().isClear()) {
        // The renderer's rings reach out by the radius, rounded up.
        const double reach = std::ceil(std::max(0.0, layer.shadowRadius())) + 1;
        r = r.unionWith(view.bounds()
                            .offsetBy(layer.shadowOffset().width, layer.shadowOffset().height)
                            .insetBy(-reach, -reach));
    }
    if (const auto* image = dynamic_cast<const ImageView*>(&view)) {
        r = r.unionWith(picturesOf(*image));
    }
    if (!view.clipsToBounds()) {
        for (const ViewPtr& sub : view.subviews()) {
            if (sub->isHidden()) {
                continue;
            }
            Rect inner;
            if (!extentOf(*sub, inner, budget)) {
                return false;
            }
            r = r.unionWith(toSuperview(*sub, inner));
        }
    }
    out = r;
    return true;
}

} // namespace

DirtyAreas::Tracking::Tracking() {
    STORYAPP_DCHECK_MAIN_THREAD();
    DirtyState& s = dirtyState();
    if (s.tracking++ == 0) {
        // Nothing was followed until now.
        s.everything = true;
    }
}

DirtyAreas::Tracking::~Tracking() {
    DirtyState& s = dirtyState();
    if (--s.tracking == 0) {
        // Drops what was noted: nothing reads it until tracking starts again (and answers everything).
        (void)take();
        for (auto& [view, area] : s.overflowing)
            const_cast<View*>(view)->dirtyNotes_ &= static_cast<unsigned char>(~View::kDirtyOverflow);
        s.overflowing.clear();
    }
}

bool DirtyAreas::isTracking() {
    return dirtyState().tracking > 0;
}

void DirtyAreas::noteEverything() {
    DirtyState& s = dirtyState();
    if (s.tracking > 0) {
        s.everything = true;
    }
}

DirtyAreas::Area DirtyAreas::areaOf(const View& view) {
    Area area;
    int budget = kMostViewsWalked;
    Rect r;
    if (!extentOf(view, r, budget)) {
        area.onScreen = true;
        area.everything = true;
        return area;
    }
    const View* v = &view;
    for (; v->superview_; v = v->superview_) {
        const View& parent = *v->superview_;
        if (parent.layer().preservesDepth()) {
            // Its children are drawn through their 3-D placement.
            area.onScreen = true;
            area.everything = true;
            return area;
        }
        r = toSuperview(*v, r);
        if (parent.clipsToBounds()) {
            r = r.intersection(parent.bounds());
        }
    }
    if (!v->isWindow_) {
        return area; // not in a window: not on screen
    }
    // The window is placed on the screen as any view in its superview.
    r = toSuperview(*v, r).insetBy(-1, -1).intersection(Screen::main().bounds());
    area.onScreen = true;
    area.rect = r;
    return area;
}

void DirtyAreas::add(const Area& area) {
    DirtyState& s = dirtyState();
    if (!area.onScreen || (area.rect.isEmpty() && !area.everything)) {
        return;
    }
    if (area.everything || s.before.size() >= kMostAreas) {
        s.everything = true;
        return;
    }
    s.before.push_back(area.rect);
}

void DirtyAreas::noteChanged(View& view) {
    DirtyState& s = dirtyState();
    if (s.tracking == 0 || s.everything || (view.dirtyNotes_ & View::kDirtyNoted) != 0) {
        return;
    }
    if (s.changed.size() >= kMostAreas) {
        s.everything = true;
        return;
    }
    view.dirtyNotes_ |= View::kDirtyNoted;
    s.changed.push_back(&view);
    // Its picture may have shrunk: where it reached at the last take is drawn again too.
    if ((view.dirtyNotes_ & View::kDirtyOverflow) != 0) {
        if (auto it = s.overflowing.find(&view); it != s.overflowing.end()) {
            s.before.push_back(it->second);
        }
    }
}

void DirtyAreas::noteBefore(const View& view) {
    DirtyState& s = dirtyState();
    if (s.tracking == 0 || s.everything) {
        return;
    }
    add(areaOf(view));
}

void DirtyAreas::forget(View& view) {
    DirtyState& s = dirtyState();
    if ((view.dirtyNotes_ & View::kDirtyNoted) != 0) {
        s.changed.erase(std::remove(s.changed.begin(), s.changed.end(), &view), s.changed.end());
    }
    if ((view.dirtyNotes_ & View::kDirtyOverflow) != 0) {
        s.overflowing.erase(&view);
    }
    view.dirtyNotes_ = 0;
}

void DirtyAreas::rememberOverflow(View& view, const Area& area) {
    DirtyState& s = dirtyState();
    const auto* image = dynamic_cast<const ImageView*>(&view);
    if (!image) {
        return;
    }
    if (area.onScreen && !area.everything && !image->bounds().contains(picturesOf(*image))) {
        view.dirtyNotes_ |= View::kDirtyOverflow;
        s.overflowing[&view] = area.rect;
    } else if ((view.dirtyNotes_ & View::kDirtyOverflow) != 0) {
        view.dirtyNotes_ &= static_cast<unsigned char>(~View::kDirtyOverflow);
        s.overflowing.erase(&view);
    }
}

DirtyAreas::Taken DirtyAreas::take() {
    STORYAPP_DCHECK_MAIN_THREAD();
    DirtyState& s = dirtyState();
    Taken taken;
    taken.everything = s.everything;
    if (!s.everything) {
        taken.areas = std::move(s.before);
    }
    for (View* view : s.changed) {
        view->dirtyNotes_ &= static_cast<unsigned char>(~View::kDirtyNoted);
        if (taken.everything) {
            continue;
        }
        const Area area = areaOf(*view);
        if (area.everything) {
            taken.everything = true;
            taken.areas.clear();
            continue;
        }
        rememberOverflow(*view, area);
        if (area.onScreen && !area.rect.isEmpty()) {
            taken.areas.push_back(area.rect);
        }
    }
    if (taken.everything && s.tracking > 0) {
        // Everything is drawn: the pictures that reach past their views are found again on every window.
        for (auto& [view, rect] : s.overflowing)
            const_cast<View*>(view)->dirtyNotes_ &= static_cast<unsigned char>(~View::kDirtyOverflow);
        s.overflowing.clear();
        const auto walk = [](auto& self, View& view) -> void {
            if (view.isHidden()) {
                return;
            }
            if (dynamic_cast<ImageView*>(&view)) {
                rememberOverflow(view, areaOf(view));
            }
            for (const ViewPtr& sub : view.subviews())
                self(self, *sub);
        };
        for (const auto& window : Application::shared().windows())
            walk(walk, *window);
    }
    s.changed.clear();
    s.before.clear();
    s.everything = false;
    return taken;
}

} // namespace ui
