// The screen audit's text rules: texts clipped, outside their views, overlapping, faint, or in a foreign
// script.
#include "platform/ui/testing/ScreenAudit+Internals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace ui::screen_audit {

// Tells which of the texts a view draws itself this drawing belongs to: the nearest one with the
// same wording, or -1 if none matches. If a row draws "OK" at y 10 and again at y 40, a shadow
// drawn at y 11 is 1 away from the first and 29 from the second, so it joins part 0 and the two
// texts stay apart.
int Auditor::ownTextPart(const Scene& scene, const DrawnText& d) const {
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
        // Own text boxes are in the view's coordinates, so the bounds origin is taken off before
        // comparing in the root's. With the view at x 100, a box at 20 and a bounds origin of 5,
        // the text is expected at 115.
        const double distance = std::fabs(info->rect.x() + own[i].box.x() - bounds.x() - drawnBox.x()) +
                                std::fabs(info->rect.y() + own[i].box.y() - bounds.y() - drawnBox.y());
        if (part < 0 || distance < nearest) {
            part = static_cast<int>(i);
            nearest = distance;
        }
    }
    return part;
}

// Merges the drawings of one text by one view, such as a text and its shadow, into a single item,
// so that each is judged once. Items stand in the order of their first drawing, which the overlap
// rule relies on.
void Auditor::collectTexts() {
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
        // The size before the insertion is the index the new item is about to get; a known key
        // leaves the stored index alone.
        auto [it, fresh] = byView.emplace(std::make_tuple(d.view, d.text, part), texts_.size());
        if (fresh) {
            texts_.push_back(TextItem{});
            texts_.back().owner = ownerOf(d.view);
            texts_.back().part = part;
            texts_.back().scene = *scene;
        }
        TextItem& item = texts_[it->second];
        // The last drawing wins, so a text replaces the shadow drawn before it. The item points
        // into the recorder's list, which therefore has to stay unchanged while items are in use.
        item.main = &d;
        const Rect drawn = cut(d.ink, d.box);
        // drawn leaves the clip out and shown applies it; the text rules need both to tell a text
        // that was cut from one that fits.
        item.drawn = unite(item.drawn, drawn);
        item.shown = unite(item.shown, cut(drawn, d.clip));
        for (const Rect& line : d.lineInk) {
            if (Rect shown = cut(cut(line, d.box), d.clip); !shown.isEmpty()) {
                item.lines.push_back(shown);
            }
        }
    }
}

// Compares the frame with a second picture that lacks the texts: where the two differ, there is
// text. One redraw serves all texts, limited to the areas where they show.
void Auditor::measureTexts(const std::function<ImagePtr(const std::vector<Rect>&)>& redraw) {
    std::vector<Rect> areas;
    for (const TextItem& t : texts_) {
        if (!t.shown.isEmpty()) {
            const Rect& r = t.shown;
            // Rounds outwards to whole pixels before going back to points, so no edge pixel is
            // only partly redrawn. At a scale of 2, pixels 10.4 to 50.2 become 10 to 51, which is
            // x 5 and width 20.5.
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
            // Without differing pixels a text either has the colour of its background or lies
            // under something; only then is the second case tested.
            t.covered =
                t.contrast.textPixels == 0 && isTextCovered(*t.main, *without, options_.contrastMinimum);
        }
    }
}

// A text without pixels of its own still counts as seen unless it is covered. White on white thus
// reaches the contrast rule instead of dropping out unnoticed.
bool Auditor::seen(const TextItem& t) const {
    return !t.shown.isEmpty() && (t.contrast.textPixels > 0 || !t.covered);
}

// Looks at the owner, not the view that drew, because a placeholder may be drawn by an internal
// part of its field.
bool Auditor::contrastExempt(const TextItem& t) {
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

// Box, view and contrast are checked independently, so one text can give several findings. The
// boxes compared here are in device pixels, which is why the slack is scaled; the frames reported
// are in the root's points.
void Auditor::textRules(size_t si) {
    const Scene& scene = scenes_[si];
    const double slack = kTextSlack * kScale;
    std::vector<const TextItem*> seenTexts;
    for (const TextItem& t : texts_) {
        if (t.scene != si || !seen(t) || !t.main->view->isDescendantOf(*scene.active)) {
            continue;
        }
        // Keeps drawing order, from which overlappingTexts knows the later text as the one in
        // front.
        seenTexts.push_back(&t);
        const DrawnText& d = *t.main;
        const Rect frame = scene.space.toRoot(t.shown);
        const ViewInfo* info = scene.find(d.view);
        if (overhang(d.ink, d.box) > slack) {
            add(si, AuditRule::ClippedText, *t.owner, frame, clippedReason(d));
        } else if (d.ellipsized) {
            add(si, AuditRule::ShortenedText, *t.owner, frame, shortenedReason(d));
        }
        if (overhang(t.drawn, scene.space.toDevice(info->rect)) > slack) {
            // Leaving its own view is reported first; only a text that stays inside it is checked
            // for a cut by something further out, and not when it has merely been scrolled away.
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
                std::string how =
                    t.contrast.textPixels > 0
                        ? " (" + hexColor(t.contrast.text) + " on " + hexColor(t.contrast.background) + ")"
                        : " (it does not show against " + hexColor(t.contrast.background) + ")";
                // Rounds the ratio down so that a failing value never reads as passing: 4.46
                // against a minimum of 4.5 is given as 4.4, where plain rounding would say 4.5.
                add(si, AuditRule::LowContrast, *t.owner, frame,
                    "text " + quoted(d.text) + " has contrast " + number(std::floor(ratio * 10) / 10) + ":1" +
                        how + ", needs " + number(options_.contrastMinimum) + ":1");
            }
        }
    }
    overlappingTexts(si, seenTexts);
    foreignTexts(si, seenTexts);
}

// Names the dimension that is short. A single-line text that was laid out in two lines lacks
// width, so it is measured unwrapped; a wrapped text that fits across lacks height.
std::string Auditor::clippedReason(const DrawnText& d) {
    const double boxWidth = d.box.width() / kScale, boxHeight = d.box.height() / kScale;
    if ((d.numberOfLines == 1 && d.lineCount > 1) || d.ink.width() > d.box.width()) {
        const double needed = d.font.sizeOfText(d.text).width;
        return "text " + quoted(d.text) + " needs " + number(needed) + " pt, has " + number(boxWidth);
    }
    return "text " + quoted(d.text) + " needs " + number(std::ceil(d.logicalSize.height)) +
           " pt of height, has " + number(boxHeight);
}

std::string Auditor::shortenedReason(const DrawnText& d) {
    const double boxWidth = d.box.width() / kScale;
    // Also takes a line count of zero, which keeps the division below from having a zero divisor.
    if (d.numberOfLines == 1 || d.lineCount <= 1) {
        const double needed = d.font.sizeOfText(d.text).width;
        return "text " + quoted(d.text) + " is shortened: needs " + number(needed) + " pt, has " +
               number(boxWidth);
    }
    // The lines the whole text takes at the box's width, in the height of the lines it was given.
    const double lineHeight = d.logicalSize.height / d.lineCount;
    const double whole = d.font.sizeOfText(d.text, boxWidth, 0, LineBreakMode::WordWrap).height;
    // Three lines of 60 points in all give 20 a line; if the whole text takes 100, it needs 5. The
    // lower bound of one more line keeps rounding from claiming that the lines it has are enough.
    const int needed = std::max(d.lineCount + 1, static_cast<int>(std::lround(whole / lineHeight)));
    return "text " + quoted(d.text) + " is shortened to " + std::to_string(d.lineCount) + " lines, needs " +
           std::to_string(needed);
}

// Relies on scenes_ running from back to front, so later scenes lie over this one. Unlike
// textRules it does not ask seen(), since covered texts are what it looks for.
void Auditor::hiddenTexts(size_t si) {
    const Scene& scene = scenes_[si];
    // What windows in front draw over: views of a mostly opaque colour, pictures. (The pixels cannot tell:
    // what covers a text may hold texts of its own where it lies.)
    std::vector<Rect> covers;
    for (size_t j = si + 1; j < scenes_.size(); ++j) {
        for (const ViewInfo& info : scenes_[j].views) {
            auto* image = dynamic_cast<ImageView*>(info.view);
            if (info.view->backgroundColor().alpha() >= 0.5 || (image && image->currentImage())) {
                covers.push_back(scenes_[j].space.toDevice(info.visible));
            }
        }
    }
    for (const TextItem& t : texts_) {
        if (t.scene != si || t.shown.isEmpty() || !hasReadableCharacters(t.main->text) ||
            !t.main->view->isDescendantOf(*scene.active)) {
            continue;
        }
        const double area = t.shown.width() * t.shown.height();
        const bool under = std::any_of(covers.begin(), covers.end(), [&](const Rect& c) {
            const Rect both = cut(c, t.shown);
            // More than half must lie under one single cover; covers are not added up. For a text
            // of 100 by 20, a cover over 60 by 20 counts, as 2400 exceeds 2000, but two covers of
            // 40 by 20 do not.
            return both.width() * both.height() * 2 > area;
        });
        if (under || t.covered) {
            add(si, AuditRule::TextOutsideView, *t.owner, scene.space.toRoot(t.shown),
                "text " + quoted(t.main->text) + " is hidden under what is drawn in front");
        }
    }
}

// Climbs from the parent outwards and names the nearest clipping ancestor that the text passes.
// Both rectangles are in the root's points, so the slack is not scaled here.
std::string Auditor::cutterOf(const Scene& scene, const ViewInfo& info, const Rect& r) {
    for (int i = info.parent; i >= 0; i = scene.views[static_cast<size_t>(i)].parent) {
        const ViewInfo& a = scene.views[static_cast<size_t>(i)];
        if (a.view->clipsToBounds() && overhang(r, a.rect) > kTextSlack) {
            return "its enclosing " + classNameOf(*a.view);
        }
    }
    return "the edge of the screen";
}

void Auditor::overlappingTexts(size_t si, const std::vector<const TextItem*>& seenTexts) {
    const double slack = kOverlapSlack * kScale;
    for (size_t j = 1; j < seenTexts.size(); ++j) {
        for (size_t i = 0; i < j; ++i) {
            const TextItem& a = *seenTexts[i];
            const TextItem& b = *seenTexts[j];
            // One view's drawings of one text (a shadow under its text) never count; two texts that
            // a view draws itself (two lines of a row) are two texts.
            if ((a.owner == b.owner && (a.part < 0 || a.part == b.part)) || !a.shown.intersects(b.shown)) {
                continue;
            }
            Rect common;
            // Compares line by line, not block by block, so a text beside the short last line of
            // another is no overlap. The shared part must exceed the slack both ways, which lets a
            // long but thin touch pass. Several overlapping lines end in one finding.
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

// Acts only when more than half of the texts with letters are Chinese: 5 of 9 pass, as 10 exceeds
// 9, while 5 of 10 do not. Without any lettered text it returns at once.
void Auditor::foreignTexts(size_t si, const std::vector<const TextItem*>& seenTexts) {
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

} // namespace ui::screen_audit
