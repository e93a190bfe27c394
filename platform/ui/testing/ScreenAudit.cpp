#include "platform/ui/testing/ScreenAudit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <typeindex>
#include <unordered_map>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui {

// Named after the file rather than anonymous: unity batches put it beside other files of the folder.
namespace screen_audit {

// The audit judges pictures at the screen's scale: 2 pixels a point.
constexpr double kScale = 2.0;
// How far (in points) glyphs may reach past their box, view or clip before it counts: antialiasing and
// the fonts' overhangs reach a little past the logical box of a text.
constexpr double kTextSlack = 1.5;
// Two texts overlap when the glyph boxes of their lines share more than this many points each way.
constexpr double kOverlapSlack = 1.0;
// How far (in points) a control may stick out of its window, or out of what its scroll views show, before
// it counts: rounding of laid-out frames.
constexpr double kFrameSlack = 0.5;
// A view in front that covers this share of the window is a layer of its own (an overlay, a presented
// screen): what it hides is judged when it is on top.
constexpr double kLayerShare = 0.9;
// The top band of a screen (status and navigation bar) whose left third holds a back control.
constexpr double kBackBand = 64;

// A text as a reason quotes it: at most 16 characters.
std::string quoted(const std::string& text) {
    size_t end = 0, count = 0;
    while (end < text.size() && count < 16) {
        const auto c = static_cast<unsigned char>(text[end]);
        end = std::min(text.size(), end + (c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4));
        ++count;
    }
    return "\"" + text.substr(0, end) + (end < text.size() ? "…" : "") + "\"";
}

std::string number(double v) {
    return formatNumber(std::round(v * 10) / 10);
}

std::string hexColor(uint32_t argb) {
    char out[8];
    std::snprintf(out, sizeof out, "#%06X", argb & 0xFFFFFFu);
    return out;
}

Rect unite(const Rect& a, const Rect& b) {
    return a.isEmpty() ? b : b.isEmpty() ? a : a.unionWith(b);
}

Rect cut(const Rect& a, const Rect& b) {
    Rect r = a.intersection(b);
    return r.isEmpty() ? Rect() : r;
}

// How far `inner` reaches past `outer` on its farthest side (0 when inside).
double overhang(const Rect& inner, const Rect& outer) {
    return std::max({outer.minX() - inner.minX(), inner.maxX() - outer.maxX(), outer.minY() - inner.minY(),
                     inner.maxY() - outer.maxY(), 0.0});
}

// Where the picture's pixels lie in an audited tree's coordinates: a window drawn by renderScreen() sits
// at its frame on the screen; a tree drawn by render() has its coordinates at the picture's points.
struct Space {
    View* root = nullptr;
    bool onScreen = false;

    Rect toRoot(const Rect& device) const {
        return box(device, [this](Point p) {
            p = Point{p.x / kScale, p.y / kScale};
            return onScreen ? root->convertPointFromSuperview(p) : p;
        });
    }
    Rect toDevice(const Rect& r) const {
        return box(r, [this](Point p) {
            p = onScreen ? root->convertPointToSuperview(p) : p;
            return Point{p.x * kScale, p.y * kScale};
        });
    }
    // The box of the rectangle's corners moved by `move`.
    template <typename Move> static Rect box(const Rect& r, Move move) {
        const Point a = move(r.origin), b = move(Point{r.maxX(), r.maxY()});
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    }
};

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
    for (const Rect& a : areas) {
        cairo_rectangle(cr, a.x(), a.y(), a.width(), a.height());
    }
    cairo_clip(cr);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(kept.get());
    return std::make_shared<const Image>(kept.get(), kScale);
}

// One drawn view of an audited tree.
struct ViewInfo {
    View* view = nullptr;
    int parent = -1;
    Rect rect;                // its bounds in root coordinates
    Rect visible;             // the part its clipping ancestors and the root's bounds let through
    Rect scrollArea;          // what the scroll views around it show (everywhere when none)
    bool interactive = false; // it and every ancestor take touches
};

// An audited tree: a window, or the root given to runOn().
struct Scene {
    Space space;
    std::vector<ViewInfo> views; // drawn views, in tree order
    std::unordered_map<const View*, size_t> index;
    // The layer a person deals with now: the root, or the view in front that covers it (a presented
    // screen, an overlay such as the welcome pages). What lies behind is judged when it is in front.
    View* active = nullptr;

    const ViewInfo* find(const View* v) const {
        auto it = index.find(v);
        return it == index.end() ? nullptr : &views[it->second];
    }
    Rect bounds() const { return space.root->bounds(); }
    // Not wholly inside what its scroll views show: (partly) scrolled away, which is no fault.
    static bool scrolledAway(const ViewInfo& info, const Rect& r) {
        return overhang(r, info.scrollArea) > kFrameSlack;
    }
};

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
    const Rect childClip = view.clipsToBounds() ? cut(clip, info.rect) : clip;
    const Rect childScroll = dynamic_cast<ScrollView*>(&view) ? cut(scrollArea, info.rect) : scrollArea;
    for (size_t i = 0; i < view.subviews().size(); ++i) {
        const ViewPtr sub = view.subviews()[i];
        addViews(scene, *sub, static_cast<int>(at), childClip, childScroll, info.interactive);
    }
}

// The frontmost subview, as long as it takes touches and covers nearly all of the root, and so on down.
View* activeLayerOf(const Scene& scene) {
    const Rect bounds = scene.space.root->bounds();
    View* layer = scene.space.root;
    while (true) {
        const ViewInfo* front = nullptr;
        for (auto it = layer->subviews().rbegin(); it != layer->subviews().rend() && !front; ++it) {
            front = scene.find(it->get());
        }
        const Rect covered = front ? cut(front->visible, bounds) : Rect();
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
    const Rect everywhere(-1e7, -1e7, 2e7, 2e7);
    addViews(scene, root, -1, root.bounds(), everywhere, true);
    scene.active = activeLayerOf(scene);
    return scene;
}

// A view and its own parts (a button's title label and picture) are one thing to a person.
View* ownerOf(View* view) {
    while (true) {
        ViewPtr super = view->superview();
        if (!super || !super->isInternalSubview(*view)) {
            return view;
        }
        view = super.get();
    }
}

const std::string& classNameOf(const View& view) {
    thread_local std::unordered_map<std::type_index, std::string> names;
    auto it = names.find(typeid(view));
    if (it == names.end()) {
        it = names.emplace(typeid(view), view.className()).first;
    }
    return it->second;
}

// What a window shows as a screen: the controller on top, and how a person got there.
struct ScreenState {
    ViewController* top = nullptr;       // the controller whose view is the screen's content
    NavigationController* nav = nullptr; // the innermost navigation controller on the way to `top`
    bool pushed = false;                 // a navigation stack on the way is deeper than its root
    bool presented = false;
};

ScreenState screenOf(const Scene& scene) {
    ScreenState st;
    View* root = scene.space.root;
    auto* window = dynamic_cast<Window*>(root);
    std::shared_ptr<ViewController> c = window ? window->rootViewController() : root->viewController();
    if (!c) {
        return st;
    }
    const auto first = c;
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

// What a tap may reach.
enum class TargetKind { Control, Row, TextEntry, TapView };

struct Target {
    const ViewInfo* info = nullptr;
    TargetKind kind = TargetKind::Control;
};

// One view's drawings of one text: a label's shadow and the text over it are one text.
struct TextItem {
    const DrawnText* main = nullptr; // drawn last (over its shadow)
    View* owner = nullptr;           // the view a person sees showing it (a button for its title)
    int part = -1;                   // which of the view's own texts (View::ownTexts) it is; -1: none
    size_t scene = 0;
    Rect drawn;              // glyphs inside their boxes, device pixels
    Rect shown;              // ... and inside their clips
    std::vector<Rect> lines; // `shown` per line
    TextContrast contrast;
    bool covered = false; // changed no pixel, being under later drawing
};

class Auditor {
public:
    Auditor(const AuditOptions& options, std::vector<Scene> scenes, const RenderRecorder& recorder,
            ImagePtr frame)
        : options_(options), scenes_(std::move(scenes)), recorder_(recorder), frame_(std::move(frame)) {}

    // `redraw` draws the same frame without the noted texts, inside the areas given (picture points).
    std::vector<AuditFinding> run(const std::function<ImagePtr(const std::vector<Rect>&)>& redraw) {
        collectTexts();
        measureTexts(redraw);
        missingPictures();
        for (size_t i = 0; i < scenes_.size(); ++i) {
            textRules(i);
            controlRules(i);
            screenRules(i);
        }
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const AuditFinding& a, const AuditFinding& b) {
                             return static_cast<int>(a.rule) < static_cast<int>(b.rule);
                         });
        return std::move(findings_);
    }

private:
    void add(size_t scene, AuditRule rule, const View& view, const Rect& frame, std::string reason,
             AuditSeverity severity = AuditSeverity::Error) {
        findings_.push_back(AuditFinding{rule, severity, auditViewPath(view, scenes_[scene].space.root),
                                         frame, std::move(reason)});
    }

    std::optional<size_t> sceneWith(const View* view) const {
        for (size_t i = 0; i < scenes_.size(); ++i) {
            if (scenes_[i].find(view)) {
                return i;
            }
        }
        return std::nullopt;
    }

    // ---- Texts ----

    // Which of its view's own texts a drawn text is: the one with its text whose box lies nearest to where
    // it was drawn (two lines of a row may read the same); -1 when the view lists none such.
    int ownTextPart(const Scene& scene, const DrawnText& d) const {
        const std::vector<ViewText> own = d.view->ownTexts();
        const ViewInfo* info = scene.find(d.view);
        if (own.empty() || !info) {
            return -1;
        }
        const Rect drawnBox = scene.space.toRoot(d.box);
        const Rect bounds = d.view->bounds();
        int part = -1;
        double nearest = 0;
        for (size_t i = 0; i < own.size(); ++i) {
            if (own[i].text != d.text) {
                continue;
            }
            const double distance = std::fabs(info->rect.x() + own[i].box.x() - bounds.x() - drawnBox.x()) +
                                    std::fabs(info->rect.y() + own[i].box.y() - bounds.y() - drawnBox.y());
            if (part < 0 || distance < nearest) {
                part = static_cast<int>(i);
                nearest = distance;
            }
        }
        return part;
    }

    void collectTexts() {
        std::map<std::tuple<const View*, std::string, int>, size_t> byView;
        for (const DrawnText& d : recorder_.texts()) {
            if (!d.view) {
                continue;
            }
            auto scene = sceneWith(d.view);
            if (!scene) {
                continue;
            }
            const int part = ownTextPart(scenes_[*scene], d);
            auto [it, fresh] = byView.emplace(std::make_tuple(d.view, d.text, part), texts_.size());
            if (fresh) {
                texts_.push_back(TextItem{});
                texts_.back().owner = ownerOf(d.view);
                texts_.back().part = part;
                texts_.back().scene = *scene;
            }
            TextItem& item = texts_[it->second];
            item.main = &d;
            const Rect drawn = cut(d.ink, d.box);
            item.drawn = unite(item.drawn, drawn);
            item.shown = unite(item.shown, cut(drawn, d.clip));
            for (const Rect& line : d.lineInk) {
                if (Rect shown = cut(cut(line, d.box), d.clip); !shown.isEmpty()) {
                    item.lines.push_back(shown);
                }
            }
        }
    }

    // The frame again without the texts, only where they are, to find the pixels behind them.
    void measureTexts(const std::function<ImagePtr(const std::vector<Rect>&)>& redraw) {
        std::vector<Rect> areas;
        for (const TextItem& t : texts_) {
            if (!t.shown.isEmpty()) {
                const Rect& r = t.shown;
                const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
                areas.push_back(Rect(x0 / kScale, y0 / kScale, (std::ceil(r.maxX()) - x0) / kScale,
                                     (std::ceil(r.maxY()) - y0) / kScale));
            }
        }
        if (areas.empty()) {
            return;
        }
        ImagePtr without = redraw(areas);
        for (TextItem& t : texts_) {
            if (!t.shown.isEmpty()) {
                t.contrast = measureTextContrast(*frame_, *without, t.shown);
                t.covered =
                    t.contrast.textPixels == 0 && isTextCovered(*t.main, *without, options_.contrastMinimum);
            }
        }
    }

    // Whether a person sees the text at all: drawn inside its clips and not hidden under later drawing.
    bool seen(const TextItem& t) const {
        return !t.shown.isEmpty() && (t.contrast.textPixels > 0 || !t.covered);
    }

    // Texts whose contrast is not judged: symbols and emoji, hints in empty fields, disabled controls.
    static bool contrastExempt(const TextItem& t) {
        if (!hasReadableCharacters(t.main->text)) {
            return true;
        }
        if (auto* field = dynamic_cast<TextField*>(t.owner); field && field->text().empty()) {
            return true; // the placeholder: a hint, light by design
        }
        if (auto* view = dynamic_cast<TextView*>(t.owner); view && view->text().empty()) {
            return true; // a text view's placeholder, as a field's
        }
        if (auto* control = dynamic_cast<Control*>(t.owner); control && !control->isEnabled()) {
            return true;
        }
        auto* label = dynamic_cast<Label*>(t.owner);
        return label && !label->isEnabled();
    }

    void textRules(size_t si) {
        const Scene& scene = scenes_[si];
        const double slack = kTextSlack * kScale;
        std::vector<const TextItem*> seenTexts;
        for (const TextItem& t : texts_) {
            if (t.scene != si || !seen(t) || !t.main->view->isDescendantOf(*scene.active)) {
                continue;
            }
            seenTexts.push_back(&t);
            const DrawnText& d = *t.main;
            const Rect frame = scene.space.toRoot(t.shown);
            const ViewInfo* info = scene.find(d.view);
            if (overhang(d.ink, d.box) > slack) {
                add(si, AuditRule::ClippedText, *t.owner, frame, clippedReason(d));
            }
            if (overhang(t.drawn, scene.space.toDevice(info->rect)) > slack) {
                add(si, AuditRule::TextOutsideView, *t.owner, frame,
                    "text " + quoted(d.text) + " is drawn outside its view");
            } else if (overhang(t.drawn, d.clip) > slack &&
                       !Scene::scrolledAway(*info, scene.space.toRoot(t.drawn))) {
                add(si, AuditRule::TextOutsideView, *t.owner, frame,
                    "text " + quoted(d.text) + " is cut by " +
                        cutterOf(scene, *info, scene.space.toRoot(t.drawn)));
            }
            if (!contrastExempt(t)) {
                const double ratio = t.contrast.ratio;
                if (ratio < options_.contrastMinimum) {
                    std::string how = t.contrast.textPixels > 0 ? " (" + hexColor(t.contrast.text) + " on " +
                                                                      hexColor(t.contrast.background) + ")"
                                                                : " (it does not show against " +
                                                                      hexColor(t.contrast.background) + ")";
                    add(si, AuditRule::LowContrast, *t.owner, frame,
                        "text " + quoted(d.text) + " has contrast " + number(std::floor(ratio * 10) / 10) +
                            ":1" + how + ", needs " + number(options_.contrastMinimum) + ":1");
                }
            }
        }
        overlappingTexts(si, seenTexts);
        foreignTexts(si, seenTexts);
    }

    static std::string clippedReason(const DrawnText& d) {
        const double boxWidth = d.box.width() / kScale, boxHeight = d.box.height() / kScale;
        if ((d.numberOfLines == 1 && d.lineCount > 1) || d.ink.width() > d.box.width()) {
            const double needed = d.font.sizeOfText(d.text).width;
            return "text " + quoted(d.text) + " needs " + number(needed) + " pt, has " + number(boxWidth);
        }
        return "text " + quoted(d.text) + " needs " + number(std::ceil(d.logicalSize.height)) +
               " pt of height, has " + number(boxHeight);
    }

    // The nearest clipping ancestor that cuts `r` (root coordinates), as a person would name it.
    static std::string cutterOf(const Scene& scene, const ViewInfo& info, const Rect& r) {
        for (int i = info.parent; i >= 0; i = scene.views[static_cast<size_t>(i)].parent) {
            const ViewInfo& a = scene.views[static_cast<size_t>(i)];
            if (a.view->clipsToBounds() && overhang(r, a.rect) > kTextSlack) {
                return "its enclosing " + classNameOf(*a.view);
            }
        }
        return "the edge of the screen";
    }

    void overlappingTexts(size_t si, const std::vector<const TextItem*>& seenTexts) {
        const double slack = kOverlapSlack * kScale;
        for (size_t j = 1; j < seenTexts.size(); ++j) {
            for (size_t i = 0; i < j; ++i) {
                const TextItem& a = *seenTexts[i];
                const TextItem& b = *seenTexts[j];
                // One view's drawings of one text (a shadow under its text) never count; two texts that
                // a view draws itself (two lines of a row) are two texts.
                if ((a.owner == b.owner && (a.part < 0 || a.part == b.part)) ||
                    !a.shown.intersects(b.shown)) {
                    continue;
                }
                Rect common;
                for (const Rect& la : a.lines) {
                    for (const Rect& lb : b.lines) {
                        Rect both = cut(la, lb);
                        if (both.width() > slack && both.height() > slack) {
                            common = unite(common, both);
                        }
                    }
                }
                if (!common.isEmpty()) {
                    // On the text in front (drawn later).
                    add(si, AuditRule::OverlappingText, *b.owner, scenes_[si].space.toRoot(common),
                        "text " + quoted(b.main->text) + " overlaps " + quoted(a.main->text));
                }
            }
        }
    }

    // Latin words in a screen whose texts are mostly Chinese.
    void foreignTexts(size_t si, const std::vector<const TextItem*>& seenTexts) {
        size_t chinese = 0, lettered = 0;
        for (const TextItem* t : seenTexts) {
            const bool han = hasChineseCharacters(t->main->text);
            chinese += han ? 1 : 0;
            lettered += han || hasReadableCharacters(t->main->text) ? 1 : 0;
        }
        if (chinese * 2 <= lettered) {
            return;
        }
        for (const TextItem* t : seenTexts) {
            const std::string word = foreignLatinWord(t->main->text);
            if (word.empty() || (options_.isDataText && options_.isDataText(*t->owner, t->main->text))) {
                continue;
            }
            add(si, AuditRule::ForeignText, *t->owner, scenes_[si].space.toRoot(t->shown),
                "text " + quoted(t->main->text) + " has the Latin word \"" + word + "\" in a Chinese screen");
        }
    }

    // ---- Pictures ----

    void missingPictures() {
        std::vector<std::pair<const View*, std::string>> reported;
        for (const DrawnPlaceholder& p : recorder_.placeholders()) {
            const Rect shown = cut(p.rect, p.clip);
            auto scene = p.view ? sceneWith(p.view) : std::nullopt;
            if (!scene || shown.isEmpty() || !p.view->isDescendantOf(*scenes_[*scene].active)) {
                continue;
            }
            View* owner = ownerOf(p.view);
            if (std::find(reported.begin(), reported.end(),
                          std::pair<const View*, std::string>(owner, p.name)) != reported.end()) {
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
                if (std::any_of(reported.begin(), reported.end(),
                                [owner](const auto& r) { return r.first == owner; })) {
                    continue;
                }
                add(si, AuditRule::MissingPicture, *owner, info.visible, "network picture has not loaded");
            }
        }
    }

    // ---- Controls ----

    static std::optional<TargetKind> targetKindOf(View& v) {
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

    // Whether a tap at `point` (root coordinates) reaches `target` or one of its subviews, as the window
    // delivers it: the view hit, then tap recognisers from there up to the first enabled control; one of
    // an ancestor of the target that cancels touches takes the tap away from it.
    static bool tapReaches(const Scene& scene, View& target, const ViewPtr& hit, Point point,
                           std::string& taker) {
        if (!hit || !hit->isDescendantOf(target)) {
            taker = hit ? "lands on " + classNameOf(*hit) : "reaches nothing";
            return false;
        }
        const Point inWindow = scene.space.root->convertPoint(point, nullptr);
        for (ViewPtr v = hit; v; v = v->superview()) {
            if (auto* c = dynamic_cast<Control*>(v.get()); c && c->isEnabled()) {
                return true;
            }
            for (const auto& r : v->gestureRecognizers()) {
                auto* tap = dynamic_cast<TapGestureRecognizer*>(r.get());
                if (tap && tap->numberOfTapsRequired() == 1 && r->acceptsTouch(inWindow)) {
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

    // Whether what the tap lands on lies in a view in front that covers nearly the whole root (a help
    // picture or a panel shown over the screen): what is behind it waits for it to go, and is judged then.
    static bool behindLayer(const Scene& scene, const View& target, const ViewPtr& hit) {
        const Rect bounds = scene.bounds();
        for (ViewPtr v = hit; v && v.get() != scene.space.root; v = v->superview()) {
            if (target.isDescendantOf(*v)) {
                return false;
            }
            const ViewInfo* info = scene.find(v.get());
            const Rect covered = info ? cut(info->visible, bounds) : Rect();
            if (covered.width() * covered.height() >= kLayerShare * bounds.width() * bounds.height()) {
                return true;
            }
        }
        return false;
    }

    // Whether a scroll view around the view can still move its content up (bringing the view up with it).
    static bool canScrollUp(const Scene& scene, const ViewInfo& info) {
        for (int i = info.parent; i >= 0; i = scene.views[static_cast<size_t>(i)].parent) {
            if (auto* scroll = dynamic_cast<ScrollView*>(scene.views[static_cast<size_t>(i)].view);
                scroll && scroll->isScrollEnabled() &&
                scroll->contentOffset().y < scroll->maximumContentOffset().y - kFrameSlack) {
                return true;
            }
        }
        return false;
    }

    void controlRules(size_t si) {
        const Scene& scene = scenes_[si];
        View& root = *scene.space.root;
        const Rect bounds = scene.bounds();
        const View* active = scene.active;
        std::vector<const ViewInfo*> tabBars;
        for (const ViewInfo& info : scene.views) {
            if (dynamic_cast<TabBar*>(info.view) && !info.visible.isEmpty()) {
                tabBars.push_back(&info);
            }
        }
        std::vector<Target>& reachable = reachable_[si];
        for (const ViewInfo& info : scene.views) {
            auto kind = targetKindOf(*info.view);
            if (!kind || !info.interactive || info.rect.isEmpty() || !info.view->isDescendantOf(*active) ||
                Scene::scrolledAway(info, info.rect)) {
                continue;
            }
            View& view = *info.view;
            const Rect& r = info.rect;
            if (overhang(r, bounds) > kFrameSlack) {
                add(si, AuditRule::OffWindowControl, view, r,
                    std::string(r.intersects(bounds) ? "partly" : "wholly") + " outside the window");
                continue;
            }
            bool underBar = false;
            for (const ViewInfo* bar : tabBars) {
                const Rect both = cut(r, bar->rect);
                if (view.isDescendantOf(*bar->view) || both.width() <= kFrameSlack ||
                    both.height() <= kFrameSlack || canScrollUp(scene, info)) {
                    continue;
                }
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
                if (!behindLayer(scene, view, hit)) {
                    add(si, AuditRule::CoveredControl, view, r, "a tap at its centre " + taker);
                }
                continue;
            }
            reachable.push_back(Target{&info, *kind});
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

    // ---- Screens ----

    void screenRules(size_t si) {
        const Scene& scene = scenes_[si];
        const ScreenState st = screenOf(scene);
        if (!st.top) {
            return; // a window without controllers (an alert, a test tree): no screen to judge
        }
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

    void wayBack(size_t si, const ScreenState& st, const ViewInfo* content) {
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
                if (swipe && swipe->isEnabled() && (swipe->direction() & SwipeRight)) {
                    return;
                }
            }
            ViewPtr super = v == scene.space.root ? nullptr : v->superview();
            v = super.get();
        }
        View& where = content ? *content->view : *scene.space.root;
        add(si, AuditRule::NoWayBack, where, content ? content->rect : scene.bounds(),
            std::string(st.presented && !st.pushed ? "presented" : "pushed") +
                " screen has no back or close control and no swipe back");
    }

    void emptyScreen(size_t si, const ScreenState& st, const ViewInfo* content) {
        const Scene& scene = scenes_[si];
        if (!content) {
            add(si, AuditRule::EmptyScreen, *scene.space.root, scene.bounds(),
                "the screen's view is not shown");
            return;
        }
        Rect area = content->visible;
        bool belowBar = false;
        if (st.nav && !st.nav->isNavigationBarHidden()) {
            if (const ViewInfo* bar = scene.find(st.nav->navigationBar().get());
                bar && bar->rect.maxY() > area.minY()) {
                area = cut(area,
                           Rect(area.minX(), bar->rect.maxY(), area.width(), area.maxY() - bar->rect.maxY()));
                belowBar = true;
            }
        }
        for (const TextItem& t : texts_) {
            if (t.scene == si && seen(t) && t.main->view->isDescendantOf(*content->view) &&
                scene.space.toRoot(t.shown).intersects(area)) {
                return;
            }
        }
        for (const ViewInfo& info : scene.views) {
            if (!info.visible.intersects(area) || !info.view->isDescendantOf(*content->view)) {
                continue;
            }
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

    const AuditOptions& options_;
    std::vector<Scene> scenes_;
    const RenderRecorder& recorder_;
    ImagePtr frame_;
    std::vector<TextItem> texts_;
    std::map<size_t, std::vector<Target>> reachable_;
    std::vector<AuditFinding> findings_;
};

} // namespace screen_audit

ScreenAudit::ScreenAudit(AuditOptions options) : options_(std::move(options)) {}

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
        return screen_audit::redrawAreas(width, height, areas, [&root](cairo_t* cr) {
            Renderer::drawAlone(cr, root, Color::whiteColor());
        });
    });
    return result;
}

} // namespace ui
