#pragma once
// The screen audit: looks at the application's windows after a frame as a user would, and reports what a
// user would call broken. It renders the screen itself (the pixels are what it judges, not the declared
// colours) and walks the view tree for what the pixels cannot tell (which view a tap reaches, which text
// was cut).
//
//     ui::ScreenAudit audit;                        // default rules, no hooks
//     ui::AuditResult result = audit.run();         // renders and audits every window
//     for (const auto& f : result.findings) ...     // rule, severity, view path, frame, reason
//
// Rules (AuditRule), and how each decides:
// - MissingPicture: the renderer drew its labelled placeholder for a picture the bundle does not have (an
//   image view's, or a button's picture or background), where it can be seen; or an image view without a
//   picture that the hook `pendingPicture` calls a network picture still loading.
// - ClippedText: the glyphs of a text reach past the box its view laid it out in: a label that clips or
//   wraps a text too long for it, more lines than fit its height, a field too narrow for its text. A text
//   that ends in an ellipsis inside its box is not clipped but shortened (ShortenedText).
// - ShortenedText: a text drawn with "…" or with lines left out because its whole text does not fit its
//   box (the layout ellipsized it): what is left out is never seen.
// - TextOutsideView: a text drawn (partly) outside its own view, or cut by an enclosing view that clips or
//   by the edge of the screen. Text that a scroll view has (partly) scrolled away is no fault.
// - OverlappingText: the glyphs of two visible texts of different views overlap (line by line, so a
//   frame that is too large or a short last line is no overlap). A button and its title are one view.
// - LowContrast: under 3:1 between a text's pixels and the pixels behind it (see measureTextContrast):
//   the screen is drawn a second time without its texts to find what lies behind them. A text that
//   changed no pixel fails when its colour is that of its background, and is covered (not judged) when
//   not. Symbols and emoji, the hint of an empty text field, and disabled controls are not judged.
// - CoveredControl: an enabled control (any ui::Control), a selectable table row, an editable text view
//   or a view with a tap recogniser, in the part of the window that takes touches now (a presented
//   screen, else the whole window), that a tap at its centre does not reach: the window's hit test lands
//   outside it and its subviews, or a tap recogniser around it that cancels touches takes the tap first.
//   OffWindowControl: one wholly or partly outside the window, or under a visible tab bar it is not part
//   of (unless a scroll view around it can still bring it up). Controls (partly) scrolled away are not
//   judged.
// - NoWayBack: a screen pushed on a navigation stack or presented, without a reachable control in the
//   left third of the top 64 points or one that reads as a way back (readsAsWayBack), and without a
//   swipe-right recogniser on the screen or around it (the navigation controller has no swipe back).
// - EmptyScreen: the top controller's view shows no text, picture or table row below the navigation bar.
// - ForeignText: in a screen where most texts are Chinese, a text with a Latin word (foreignLatinWord)
//   unless the hook `isDataText` says it came from data.
// - LostChild: a view that shows something (a text, a picture, a colour, a control) lying wholly or mostly
//   (over half its area) outside its superview's bounds: cut away when the superview clips, drawn where
//   nothing around it is and out of reach of touches (hit-testing stays inside a superview) when it does
//   not. Views inside a scroll view's content are placed by scrolling and are not judged.
// - SmallTouchTarget: an enabled control or tap view under 44×44 points (a warning, never a failure).
//
// Windows are judged front to back for touches: a control that a window in front takes the tap from (the
// keyboard over an alert's buttons) is covered, unless that window covers nearly the whole screen (an
// alert's dimming: what lies behind it is judged when it is on top).
//
// Main thread only. The audit does not change the tree: it renders the screen (AuditResult::frame), then
// again without texts only where they are, into a picture it keeps on the thread for the next audit.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace ui {

enum class AuditRule {
    MissingPicture,
    ClippedText,
    TextOutsideView,
    OverlappingText,
    LowContrast,
    CoveredControl,
    OffWindowControl,
    NoWayBack,
    EmptyScreen,
    ForeignText,
    ShortenedText,
    LostChild,
    SmallTouchTarget,
    // Not judged by the audit itself: what the window crawl finds when it types into a text field, or
    // drags a slider or a picker's wheel, through the window and the control takes nothing.
    TakesNoInput,
};

enum class AuditSeverity { Error, Warning };

// "missing-picture", "clipped-text", "text-outside-view", "overlapping-text", "low-contrast",
// "covered-control", "off-window-control", "no-way-back", "empty-screen", "foreign-text", "shortened-text",
// "lost-child", "small-touch-target", "takes-no-input": the names used in reports and in the allowed and
// known lists.
const char* auditRuleName(AuditRule rule);
std::optional<AuditRule> auditRuleFromName(const std::string& name);

struct AuditFinding {
    AuditRule rule;
    AuditSeverity severity = AuditSeverity::Error;
    // The view's path from its window (auditViewPath): class names joined by "/", each with its index among
    // its superview's subviews of the same class when there are several
    // ("Window/View/TableView/TableViewCell[2]"). A view's own parts count as the view: a button's title
    // label or picture is named by the button.
    std::string viewPath;
    Rect frame; // in its window's coordinates (the root's for runOn): a text's drawn glyphs, a view's frame
    std::string reason; // short, for a person: "text \"设置\" needs 52 pt, has 40"
};

struct AuditResult {
    std::vector<AuditFinding> findings;
    ImagePtr frame; // the rendered screen the findings were judged on (scale 2)
    bool hasErrors() const;
};

struct AuditOptions {
    // Whether an image view without a picture is a network picture still loading (asked only of visible
    // ImageViews that show none; call the audit once the network is quiet). Unset: none is.
    std::function<bool(View&)> pendingPicture;
    // Whether a visible text came from data (catalogue names, user names): such text is never foreign.
    // `view` is the view a person sees showing it (a button for its title).
    std::function<bool(View& view, const std::string& text)> isDataText;
    double contrastMinimum = 3.0;
    double minimumTouchSize = 44.0;
};

class ScreenAudit {
public:
    explicit ScreenAudit(AuditOptions options = {});
    // Renders every window of the application (as Renderer::renderScreen) and audits each one that is not
    // hidden; the screen rules (NoWayBack, EmptyScreen) look at windows with a root view controller.
    AuditResult run();
    // Audits one view tree as if it were the whole screen, drawn alone as Renderer::render draws it (the
    // rule tests use small trees in a window). Paths and frames are from `root`.
    AuditResult runOn(View& root);
    // The screen while a transient view is up (an alert, an action sheet, a toast): rendered and judged as
    // run() does, with the findings of the window that shows `transient` only (what lies behind its dimming
    // was judged on its own). Every text of that window must be seen whole: one hidden under what is drawn
    // in front (a toast under an alert) is a TextOutsideView finding. Paths and frames are that window's.
    // A transient that is in no shown window gives no findings.
    AuditResult runFor(const View& transient);
    // The screen's findings under `rules` (as run()), each as "view path: reason": what a test expects
    // to be empty.
    std::vector<std::string> findingsUnder(std::initializer_list<AuditRule> rules);

private:
    AuditOptions options_;
};

// The path a finding names a view by: class names (View::className) from the root of the view's tree, or
// from `root` when that is an ancestor, joined by "/"; a name gets "[i]", its place (from 0) among its
// superview's subviews of that class, when there are several of them.
std::string auditViewPath(const View& view, const View* root = nullptr);

// ---- The measures behind the rules (also for tools and tests) ----

// The contrast of a text measured on pixels. `withText` and `withoutText` are the same frame drawn with and
// without the text; `area` (in pixels) holds the text. The text's pixels are those that differ; what lies
// behind them in `withoutText` is its background (the median stands for it). The ratio is that of the
// text's strongest strokes: the weakest of the tenth of its pixels that contrast most with the background,
// so that antialiased edges, which lie between text and background, do not make a text look faint.
struct TextContrast {
    double ratio = 0;        // 1 to 21; 1 when the text changed no pixel; 0 when `area` holds no pixel
    int textPixels = 0;      // pixels the text changed, of those read (large areas: every other one each way)
    uint32_t text = 0;       // the text pixel the ratio was taken at (0xAARRGGBB, premultiplied)
    uint32_t background = 0; // the median background pixel
};
TextContrast measureTextContrast(const Image& withText, const Image& withoutText, const Rect& area);
// Whether a text that changed no pixel of its frame lies under later drawing (true) rather than in the
// colour of what is behind it (false): most of what lay under it when it was drawn (its `underneath`)
// differs in `withoutText`, the frame drawn without texts; or its colour would have stood out (by
// `contrastMinimum`) against that, so that something of the background's colour was drawn over it.
bool isTextCovered(const DrawnText& text, const Image& withoutText, double contrastMinimum);
// The contrast ratio (1 to 21) of two opaque colours (0xAARRGGBB), from their relative luminance.
double contrastRatio(uint32_t argb1, uint32_t argb2);
// The first Latin word of three letters or more (a run of ASCII letters, joined across a hyphen) that
// Chinese screens do not commonly show as it is ("VIP", "QQ", "MB", "App", "Wi-Fi" are common); empty
// when there is none.
std::string foreignLatinWord(const std::string& text);
// Whether the text has a letter or digit (of any script); text without is symbols or emoji.
bool hasReadableCharacters(const std::string& text);
// Whether it has a Han character.
bool hasChineseCharacters(const std::string& text);
// Whether a control reads as a way back: it or a view inside it is titled "返回", "关闭", "取消" or "完成",
// or shows a picture whose name holds "back" or "close" (any case).
bool readsAsWayBack(View& control);

// The reviewed lists: the allowed exceptions (each with a reason) and today's known defects, which the
// checks accept while the list only ever gets shorter. One entry a line:
//
//     <screen key> | <rule name> | <view path or *> | <reason>
//
// "#" starts a comment line; blank lines are skipped. A view path ending in "*" matches every path that
// starts with what comes before it; a screen key of "*" matches every screen.
inline constexpr const char* kAuditListDomain = "ui.audit";
inline constexpr int kAuditListMalformed = 1; // "line N: …"
inline constexpr int kAuditListUnreadable = 2;

struct AuditListEntry {
    std::string screen;
    AuditRule rule;
    std::string viewPath;
    std::string reason;
    int line = 0;
    // The section the entry stands in: the word of the last header line before it ("# crawl" → "crawl"),
    // empty before the first one. A header line is "#", one space and one word.
    std::string section;
};

class AuditLists {
public:
    // Parses a list file's text; a malformed line (fewer than four fields, no screen, an unknown rule, no
    // view path, no reason) is an error kAuditListMalformed whose message starts "line N: ".
    static core::Result<std::vector<AuditListEntry>> parse(const std::string& text);
    // Both files must exist (an empty file is an empty list); errors name the file.
    static core::Result<AuditLists> load(const std::string& allowedPath, const std::string& knownPath);

    AuditLists() = default;
    AuditLists(std::vector<AuditListEntry> allowed, std::vector<AuditListEntry> known);

    // Several programs share the known list, each in its own section; a program sees the screens in its
    // own states, so it judges as stale only the entries of its own section (empty: every entry). Findings
    // are accepted by an entry of any section.
    void setOwnSection(std::string section) { ownSection_ = std::move(section); }

    // Records the findings of one screen; warnings are kept but never judged.
    void record(const std::string& screen, const std::vector<AuditFinding>& findings);

    struct Verdict {
        std::vector<std::pair<std::string, AuditFinding>> unexpected; // on neither list
        std::vector<AuditListEntry> stale; // known entries of audited screens that no longer occur
        bool ok() const { return unexpected.empty() && stale.empty(); }
    };
    // One finding as a list line ("<screen> | <rule> | <view path> | <reason>"), for writing the known list.
    static std::string formatEntry(const std::string& screen, const AuditFinding& finding);

    // The judgement over everything recorded: a finding on neither list fails; a known entry of a screen
    // that was audited but whose finding no longer occurs fails too.
    Verdict verdict() const;

private:
    std::vector<AuditListEntry> allowed_;
    std::vector<AuditListEntry> known_;
    std::vector<std::pair<std::string, AuditFinding>> recorded_;
    std::vector<std::string> screens_;
    std::string ownSection_;
};

} // namespace ui
