/*
 * Renders the shown windows, or one view tree alone, while a recorder notes the texts and
 * placeholders drawn, then judges the result. Each view tree is flattened into a scene whose
 * rectangles are in the root's coordinates, and an Auditor checks the scenes against the recording
 * and the frame. Texts are collected and measured before the rules run, because the rules read
 * those measurements. For measuring, the Auditor calls back for the same picture without texts,
 * redrawn only where texts lie. The entry points differ in what they render and which scenes they
 * judge.
 */
#include "platform/ui/testing/ScreenAudit.h"

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenAudit+Internals.h"

namespace ui {

namespace screen_audit {

// The frame again, drawn by `draw` (user space in the picture's points) only inside `areas`, into a picture
// kept from audit to audit on this thread: fresh memory for a picture of the screen's size costs more than
// drawing a few areas into it. Pixels outside the areas are stale; readers stay inside them.
ImagePtr redrawAreas(int width, int height, const std::vector<Rect>& areas,
                     const std::function<void(cairo_t*)>& draw) {
    thread_local std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> kept{
        nullptr, cairo_surface_destroy};
    if (!kept || cairo_image_surface_get_width(kept.get()) != width ||
        cairo_image_surface_get_height(kept.get()) != height) {
        kept.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    }
    cairo_t* cr = cairo_create(kept.get());
    cairo_scale(cr, kScale, kScale);
    // All rectangles go into one path and are clipped once, which gives their union. Clipping
    // after each would intersect them and leave nothing of areas that lie apart.
    for (const Rect& a : areas) {
        cairo_rectangle(cr, a.x(), a.y(), a.width(), a.height());
    }
    cairo_clip(cr);
    draw(cr);
    cairo_destroy(cr);
    // Drawing that cairo still holds back has to reach the surface's memory before its pixels are
    // read.
    cairo_surface_flush(kept.get());
    return std::make_shared<const Image>(kept.get(), kScale);
}

// Adds a view before its subviews, so a parent's index is always lower than its children's;
// lostChildren walks the list backwards on that ground. The clip, the scroll area and
// interactivity narrow on the way down: one ancestor that takes no touches makes everything inside
// it non-interactive.
void addViews(Scene& scene, View& view, int parent, const Rect& clip, const Rect& scrollArea,
              bool interactive) {
    if (view.isHidden() || (parent >= 0 && view.presentationAlpha() <= 0.001)) {
        return; // the renderer skips it and what it holds
    }
    ViewInfo info;
    info.view = &view;
    info.parent = parent;
    info.rect = view.convertRect(view.bounds(), scene.space.root);
    info.visible = cut(info.rect, clip);
    info.scrollArea = scrollArea;
    info.interactive = interactive && view.isUserInteractionEnabled() && view.alpha() >= 0.01;
    const size_t at = scene.views.size();
    scene.index.emplace(&view, at);
    scene.views.push_back(info);
    // A view's own clipping applies to its subviews only; its own visible part was cut by its
    // ancestors' clip.
    const Rect childClip = view.clipsToBounds() ? cut(clip, info.rect) : clip;
    const Rect childScroll = dynamic_cast<ScrollView*>(&view) ? cut(scrollArea, info.rect) : scrollArea;
    for (size_t i = 0; i < view.subviews().size(); ++i) {
        const ViewPtr sub = view.subviews()[i];
        // Hands down an index and local values, not a reference into scene.views, because the
        // recursion grows that vector and may move its elements.
        addViews(scene, *sub, static_cast<int>(at), childClip, childScroll, info.interactive);
    }
}

// The frontmost subview, as long as it takes touches and covers nearly all of the root, and so on down.
View* activeLayerOf(const Scene& scene) {
    const Rect bounds = scene.space.root->bounds();
    View* layer = scene.space.root;
    while (true) {
        const ViewInfo* front = nullptr;
        // Hidden subviews are not in the scene, so the search passes over them to the frontmost
        // one that is drawn.
        for (auto it = layer->subviews().rbegin(); it != layer->subviews().rend() && !front; ++it) {
            front = scene.find(it->get());
        }
        const Rect covered = front ? cut(front->visible, bounds) : Rect();
        // A small button in front of a full-size page ends the descent at their parent, so both
        // belong to the active layer.
        if (!front || !front->interactive ||
            covered.width() * covered.height() < kLayerShare * bounds.width() * bounds.height()) {
            return layer;
        }
        layer = front->view;
    }
}

Scene sceneOf(View& root, bool onScreen) {
    Scene scene;
    scene.space = Space{&root, onScreen};
    // Stands for no limit, so the scroll area is narrowed only by scroll views.
    const Rect everywhere(-1e7, -1e7, 2e7, 2e7);
    addViews(scene, root, -1, root.bounds(), everywhere, true);
    // Comes after addViews, since the descent looks its views up in the scene's index.
    scene.active = activeLayerOf(scene);
    return scene;
}

// Climbs as long as the superview calls the view one of its internal parts. Findings thus name the
// whole control, and drawings by different parts of it share one owner.
View* ownerOf(View* view) {
    while (true) {
        ViewPtr super = view->superview();
        if (!super || !super->isInternalSubview(*view)) {
            return view;
        }
        view = super.get();
    }
}

// Keeps one name for each dynamic type, so className() has to depend on the type alone. The
// returned reference survives later insertions, as an unordered_map does not move its elements
// when it grows.
const std::string& classNameOf(const View& view) {
    thread_local std::unordered_map<std::type_index, std::string> names;
    auto it = names.find(typeid(view));
    if (it == names.end()) {
        it = names.emplace(typeid(view), view.className()).first;
    }
    return it->second;
}

// Serves one run for each Auditor: the findings are moved out at the end, and collecting again
// would add to the texts already held.
std::vector<AuditFinding> Auditor::run(const std::function<ImagePtr(const std::vector<Rect>&)>& redraw) {
    collectTexts();
    measureTexts(redraw);
    missingPictures();
    for (size_t i = 0; i < scenes_.size(); ++i) {
        if (judged_ && i != *judged_) {
            continue;
        }
        textRules(i);
        controlRules(i);
        screenRules(i);
        lostChildren(i);
    }
    // textRules passes over covered texts, so for a single judged window they are reported here.
    if (judged_) {
        hiddenTexts(*judged_);
    }
    // Stable, so findings under one rule keep the order in which they were found.
    std::stable_sort(findings_.begin(), findings_.end(), [](const AuditFinding& a, const AuditFinding& b) {
        return static_cast<int>(a.rule) < static_cast<int>(b.rule);
    });
    return std::move(findings_);
}

// Goes first through the placeholders drawn in place of pictures, reporting each owner and name
// once, then through image views without a picture that the option calls pending.
void Auditor::missingPictures() {
    std::vector<std::pair<const View*, std::string>> reported;
    for (const DrawnPlaceholder& p : recorder_.placeholders()) {
        const Rect shown = cut(p.rect, p.clip);
        auto scene = p.view ? sceneWith(p.view) : std::nullopt;
        if (!scene || shown.isEmpty() || !p.view->isDescendantOf(*scenes_[*scene].active)) {
            continue;
        }
        View* owner = ownerOf(p.view);
        if (std::find(reported.begin(), reported.end(), std::pair<const View*, std::string>(owner, p.name)) !=
            reported.end()) {
            continue;
        }
        reported.emplace_back(owner, p.name);
        add(*scene, AuditRule::MissingPicture, *owner, scenes_[*scene].space.toRoot(shown),
            "picture \"" + p.name + "\" is missing");
    }
    if (!options_.pendingPicture) {
        return;
    }
    for (size_t si = 0; si < scenes_.size(); ++si) {
        for (const ViewInfo& info : scenes_[si].views) {
            auto* image = dynamic_cast<ImageView*>(info.view);
            if (!image || image->currentImage() || info.visible.isEmpty() ||
                !image->isDescendantOf(*scenes_[si].active) || !options_.pendingPicture(*image)) {
                continue;
            }
            View* owner = ownerOf(image);
            // Matches by owner alone, whatever the name: an owner already reported for a
            // placeholder is not reported again for loading.
            if (std::any_of(reported.begin(), reported.end(),
                            [owner](const auto& r) { return r.first == owner; })) {
                continue;
            }
            add(si, AuditRule::MissingPicture, *owner, info.visible, "network picture has not loaded");
        }
    }
}

} // namespace screen_audit

ScreenAudit::ScreenAudit(AuditOptions options) : options_(std::move(options)) {}

// Runs the whole audit and filters afterwards, so asking for one rule costs as much as asking for
// all.
std::vector<std::string> ScreenAudit::findingsUnder(std::initializer_list<AuditRule> rules) {
    std::vector<std::string> found;
    for (const auto& f : run().findings) {
        if (std::find(rules.begin(), rules.end(), f.rule) != rules.end())
            found.push_back(f.viewPath + ": " + f.reason);
    }
    return found;
}

AuditResult ScreenAudit::run() {
    using screen_audit::kScale;
    AuditResult result;
    // Has to exist before the render to note what is drawn, and to outlive the auditor, whose
    // items point into it.
    RenderRecorder recorder;
    result.frame = Renderer::renderScreen(kScale);
    std::vector<screen_audit::Scene> scenes;
    for (const auto& window : Application::shared().windows()) {
        if (!window->isHidden()) {
            scenes.push_back(screen_audit::sceneOf(*window, true));
        }
    }
    screen_audit::Auditor auditor(options_, std::move(scenes), recorder, result.frame);
    const int width = result.frame->pixelWidth(), height = result.frame->pixelHeight();
    result.findings = auditor.run([width, height](const std::vector<Rect>& areas) {
        // Never used by name: its lifetime alone suppresses the texts, so it must last until the
        // redraw returns.
        RenderRecorder withoutText(RenderRecorder::Mode::SuppressText);
        return screen_audit::redrawAreas(width, height, areas, [](cairo_t* cr) { Renderer::drawScreen(cr); });
    });
    return result;
}

// Judges only the window that holds the given view, yet builds scenes for the other shown windows
// too, because those in front may hide its texts.
AuditResult ScreenAudit::runFor(const View& transient) {
    using screen_audit::kScale;
    AuditResult result;
    RenderRecorder recorder;
    result.frame = Renderer::renderScreen(kScale);
    std::vector<screen_audit::Scene> scenes;
    std::optional<size_t> judged;
    for (const auto& window : Application::shared().windows()) {
        if (!window->isHidden()) {
            if (transient.isDescendantOf(*window)) {
                // Taken before the push, this is the index among the shown windows; hidden ones do
                // not shift it.
                judged = scenes.size();
            }
            scenes.push_back(screen_audit::sceneOf(*window, true));
        }
    }
    // With the view in no shown window, the result has a frame but no findings, which looks the
    // same as an audit that found nothing.
    if (!judged) {
        return result;
    }
    screen_audit::Auditor auditor(options_, std::move(scenes), recorder, result.frame, judged);
    const int width = result.frame->pixelWidth(), height = result.frame->pixelHeight();
    result.findings = auditor.run([width, height](const std::vector<Rect>& areas) {
        RenderRecorder withoutText(RenderRecorder::Mode::SuppressText);
        return screen_audit::redrawAreas(width, height, areas, [](cairo_t* cr) { Renderer::drawScreen(cr); });
    });
    return result;
}

AuditResult ScreenAudit::runOn(View& root) {
    using screen_audit::kScale;
    AuditResult result;
    RenderRecorder recorder;
    result.frame = Renderer::render(root, kScale);
    std::vector<screen_audit::Scene> scenes;
    scenes.push_back(screen_audit::sceneOf(root, false));
    screen_audit::Auditor auditor(options_, std::move(scenes), recorder, result.frame);
    const int width = result.frame->pixelWidth(), height = result.frame->pixelHeight();
    result.findings = auditor.run([width, height, &root](const std::vector<Rect>& areas) {
        RenderRecorder withoutText(RenderRecorder::Mode::SuppressText);
        // Draws the tree alone, as the frame was, because the two pictures are compared pixel by
        // pixel.
        return screen_audit::redrawAreas(width, height, areas, [&root](cairo_t* cr) {
            Renderer::drawAlone(cr, root, Color::whiteColor());
        });
    });
    return result;
}

} // namespace ui
