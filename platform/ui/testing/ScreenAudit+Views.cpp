// The screen audit's view rules: views laid out mostly outside the view that holds them.
#include "platform/ui/testing/ScreenAudit+Internals.h"

#include <unordered_map>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ui::screen_audit {

namespace {

// A share of a view's area outside its superview above which the view counts as lost.
constexpr double kLostShare = 0.5;
// How far (points) past its superview's edge a view may reach before it counts.
constexpr double kLostSlack = 2.0;

// Whether the view itself shows something a person would miss: a colour, a text, a picture, a control.
bool showsItself(View& view) {
    if (view.backgroundColor().alpha() > 0.01) {
        return true;
    }
    if (auto* label = dynamic_cast<Label*>(&view)) {
        return !label->text().empty();
    }
    if (auto* image = dynamic_cast<ImageView*>(&view)) {
        return image->currentImage() != nullptr;
    }
    if (dynamic_cast<Control*>(&view)) {
        return true;
    }
    return !view.ownTexts().empty();
}

} // namespace

void Auditor::lostChildren(size_t si) {
    const Scene& scene = scenes_[si];
    // Which drawn views show something, themselves or through a view inside them: the views are in tree
    // order, so walking them backwards sees every view's subviews before the view.
    std::vector<char> shows(scene.views.size(), 0);
    for (size_t i = scene.views.size(); i-- > 0;) {
        const ViewInfo& info = scene.views[i];
        shows[i] = static_cast<char>(shows[i] || showsItself(*info.view));
        if (shows[i] && info.parent >= 0) {
            shows[static_cast<size_t>(info.parent)] = 1;
        }
    }
    // A label shows its text, not its frame: one laid out larger than its superview whose text lies
    // inside it is not lost.
    std::unordered_map<const View*, Rect> labelInk;
    for (const TextItem& t : texts_) {
        if (t.scene == si && dynamic_cast<Label*>(t.main->view)) {
            Rect& ink = labelInk[t.main->view];
            ink = unite(ink, scene.space.toRoot(t.drawn));
        }
    }
    const Rect screen = scene.bounds();
    for (size_t i = 0; i < scene.views.size(); ++i) {
        const ViewInfo& info = scene.views[i];
        if (info.parent < 0 || !shows[i] || !info.view->isDescendantOf(*scene.active)) {
            continue;
        }
        const ViewInfo& parent = scene.views[static_cast<size_t>(info.parent)];
        View& super = *parent.view;
        // A scroll view's content lies where scrolling puts it; a view's own parts are the view.
        if (dynamic_cast<ScrollView*>(&super) || super.isInternalSubview(*info.view)) {
            continue;
        }
        Rect r = info.rect;
        if (dynamic_cast<Label*>(info.view)) {
            auto ink = labelInk.find(info.view);
            r = ink == labelInk.end() ? Rect() : ink->second;
        }
        // Only what lies on the screen: a view parked off it (a page lowered below the tab bar, waiting to
        // slide up) is not drawn anywhere, by design.
        r = cut(r, screen);
        const double area = r.width() * r.height();
        // A line or shadow drawn just past its superview's edge is not lost either.
        if (area <= 0 || overhang(r, parent.rect) <= kLostSlack) {
            continue;
        }
        const Rect inside = cut(r, parent.rect);
        const double outside = 1 - inside.width() * inside.height() / area;
        if (outside <= kLostShare) {
            continue;
        }
        const int percent = static_cast<int>(std::lround(outside * 100));
        add(si, AuditRule::LostChild, *info.view, r,
            std::to_string(percent) + "% of it lies outside its superview " + classNameOf(super) +
                (super.clipsToBounds() ? ", which cuts it away" : ", out of reach of touches"));
    }
}

} // namespace ui::screen_audit
