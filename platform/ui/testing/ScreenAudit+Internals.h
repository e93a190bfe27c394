#pragma once
// The screen audit's private parts, shared by its source files (ScreenAudit*.cpp) and by nothing else: the
// audited trees, the texts and tap targets found in them, and the Auditor, whose rules live by concern in
// ScreenAudit.cpp (scenes, pictures), ScreenAudit+Texts.cpp, ScreenAudit+Controls.cpp and
// ScreenAudit+Screens.cpp.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/ScreenAudit.h"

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
inline std::string quoted(const std::string& text) {
    size_t end = 0, count = 0;
    while (end < text.size() && count < 16) {
        const auto c = static_cast<unsigned char>(text[end]);
        end = std::min(text.size(), end + (c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4));
        ++count;
    }
    return "\"" + text.substr(0, end) + (end < text.size() ? "…" : "") + "\"";
}

inline std::string number(double v) {
    return formatNumber(std::round(v * 10) / 10);
}

inline std::string hexColor(uint32_t argb) {
    char out[8];
    std::snprintf(out, sizeof out, "#%06X", argb & 0xFFFFFFu);
    return out;
}

inline Rect unite(const Rect& a, const Rect& b) {
    return a.isEmpty() ? b : b.isEmpty() ? a : a.unionWith(b);
}

inline Rect cut(const Rect& a, const Rect& b) {
    Rect r = a.intersection(b);
    return r.isEmpty() ? Rect() : r;
}

// How far `inner` reaches past `outer` on its farthest side (0 when inside).
inline double overhang(const Rect& inner, const Rect& outer) {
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

// A view and its own parts (a button's title label and picture) are one thing to a person.
View* ownerOf(View* view);
const std::string& classNameOf(const View& view);

// What a window shows as a screen: the controller on top, and how a person got there.
struct ScreenState {
    ViewController* top = nullptr;       // the controller whose view is the screen's content
    NavigationController* nav = nullptr; // the innermost navigation controller on the way to `top`
    bool pushed = false;                 // a navigation stack on the way is deeper than its root
    bool presented = false;
};

ScreenState screenOf(const Scene& scene);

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
    // `judged`: the one scene whose findings are kept (runFor), else every scene's.
    Auditor(const AuditOptions& options, std::vector<Scene> scenes, const RenderRecorder& recorder,
            ImagePtr frame, std::optional<size_t> judged = std::nullopt)
        : options_(options), scenes_(std::move(scenes)), recorder_(recorder), frame_(std::move(frame)),
          judged_(judged) {}

    // `redraw` draws the same frame without the noted texts, inside the areas given (picture points).
    std::vector<AuditFinding> run(const std::function<ImagePtr(const std::vector<Rect>&)>& redraw);

private:
    void add(size_t scene, AuditRule rule, const View& view, const Rect& frame, std::string reason,
             AuditSeverity severity = AuditSeverity::Error) {
        if (judged_ && scene != *judged_) {
            return;
        }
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

    // ---- Texts (ScreenAudit+Texts.cpp) ----

    // Which of its view's own texts a drawn text is: the one with its text whose box lies nearest to where
    // it was drawn (two lines of a row may read the same); -1 when the view lists none such.
    int ownTextPart(const Scene& scene, const DrawnText& d) const;

    void collectTexts();

    // The frame again without the texts, only where they are, to find the pixels behind them.
    void measureTexts(const std::function<ImagePtr(const std::vector<Rect>&)>& redraw);

    // Whether a person sees the text at all: drawn inside its clips and not hidden under later drawing.
    bool seen(const TextItem& t) const;

    // Texts whose contrast is not judged: symbols and emoji, hints in empty fields, disabled controls.
    static bool contrastExempt(const TextItem& t);

    void textRules(size_t si);

    static std::string clippedReason(const DrawnText& d);
    // What an ellipsized text left out: the width or the lines its whole text needs in its box.
    static std::string shortenedReason(const DrawnText& d);

    // Texts of the judged scene (runFor) that a person cannot see at all, being under drawing in front.
    void hiddenTexts(size_t si);

    // The nearest clipping ancestor that cuts `r` (root coordinates), as a person would name it.
    static std::string cutterOf(const Scene& scene, const ViewInfo& info, const Rect& r);

    void overlappingTexts(size_t si, const std::vector<const TextItem*>& seenTexts);

    // Latin words in a screen whose texts are mostly Chinese.
    void foreignTexts(size_t si, const std::vector<const TextItem*>& seenTexts);

    // ---- Pictures (ScreenAudit.cpp) ----

    void missingPictures();

    // ---- Controls (ScreenAudit+Controls.cpp) ----

    static std::optional<TargetKind> targetKindOf(View& v);

    // Whether a tap at `point` (root coordinates) reaches `target` or one of its subviews, as the window
    // delivers it: the view hit, then tap recognisers from there up to the first enabled control; one of
    // an ancestor of the target that cancels touches takes the tap away from it.
    static bool tapReaches(const Scene& scene, View& target, const ViewPtr& hit, Point point,
                           std::string& taker);

    // Whether what the tap lands on lies in a view in front that covers nearly the whole root (a help
    // picture or a panel shown over the screen): what is behind it waits for it to go, and is judged then.
    static bool behindLayer(const Scene& scene, const View& target, const ViewPtr& hit);

    // Whether a scroll view around the view can still move its content up (bringing the view up with it).
    static bool canScrollUp(const Scene& scene, const ViewInfo& info);

    void controlRules(size_t si);

    // The view of a window in front of scene `si` that takes a tap at `point` (root coordinates of `si`),
    // or null; `layer` tells whether that window covers nearly the whole screen (an alert's dimming).
    ViewPtr frontTaker(size_t si, Point point, bool& layer) const;

    // ---- Views (ScreenAudit+Views.cpp) ----

    // Views that show something lying mostly outside their superview's bounds.
    void lostChildren(size_t si);

    // ---- Screens (ScreenAudit+Screens.cpp) ----

    void screenRules(size_t si);

    void wayBack(size_t si, const ScreenState& st, const ViewInfo* content);

    void emptyScreen(size_t si, const ScreenState& st, const ViewInfo* content);

    const AuditOptions& options_;
    std::vector<Scene> scenes_;
    const RenderRecorder& recorder_;
    ImagePtr frame_;
    std::vector<TextItem> texts_;
    std::map<size_t, std::vector<Target>> reachable_;
    std::vector<AuditFinding> findings_;
    std::optional<size_t> judged_;
};

} // namespace screen_audit

} // namespace ui
