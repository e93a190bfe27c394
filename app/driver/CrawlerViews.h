#pragma once
// The crawler's view of the tree: where a tap can go, how to name a view so that it is found again after a
// relaunch, and how to make the tap (through ui::TestDriver, which only creates touch events).
//
// A view is named by its path from the window: class names joined by "/", each with "[i]" (its index
// among its superview's subviews of the same class) when it has same-class siblings, as the screen audit
// names views. Table cells are reused and reordered as a table scrolls, so a view inside a row is named by
// its table's path, the row, and its path below the cell instead.
//
// Main thread only.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/driver/Crawler.h"
#include "platform/ui/View.h"

namespace ui {
class AlertView;
class ScrollView;
} // namespace ui

namespace crawler {

// At most this many rows of one table are offered (a long list's rows all open the same kind of screen).
inline constexpr int kMaxRowsPerTable = 24;

std::string viewPath(const ui::View& view, const ui::View* below = nullptr);
// The view at `path` under `root` (whose own class is the first component), or null.
ui::ViewPtr findByPath(const ui::ViewPtr& root, const std::string& path);
// The view at `inner` (components below `root`, "" for root itself), or null.
ui::ViewPtr findBelow(const ui::ViewPtr& root, const std::string& inner);

// Whether the view and its ancestors are shown and a tap at (x, y) of its bounds, as fractions (the centre
// by default), lands on it or inside it.
bool tapReaches(const ui::View& view, double x = 0.5, double y = 0.5);
// The first of a few points (the centre, then near each edge) where a tap reaches the view.
std::optional<std::pair<double, double>> reachablePoint(const ui::View& view);
// An enabled control (text fields left out: a tap only focuses them) or a view with an enabled tap
// recogniser.
bool isTapTarget(const ui::View& view);
// A paging scroll view that scrolls sideways (not a table): the crawler swipes it both ways.
bool isSidewaysPager(const ui::ScrollView& scroll);
// What the view shows for people: a button's title, a label's text, else the first text inside it, else
// a button's picture name.
std::string shownText(const ui::View& view);

struct Candidate {
    CrawlAction action;
    // Actions of one group (the rows of a table, the same button in each row) are tried in order, and the
    // crawler stops trying a group once several in a row found nothing new.
    std::string group;
};
// Every tap target that a tap reaches, and the rows of every visible table with what a tap reaches inside
// each row (each row scrolled into view in turn, the table put back where it was), under `window`. The
// links of an in-app web page (ui::HtmlView) are offered as a person taps them: each address once, none to
// a place in the same page, and those below the fold too (the page scrolled to each to look, and put back).
std::vector<Candidate> candidates(const ui::ViewPtr& window);

// The view an action names, now (for a view in a row, the row is scrolled into view first; a view outside
// the rows that a tap no longer reaches has the scroll views around it scrolled to bring it to their
// middle, as a person scrolls back to a table's header).
ui::ViewPtr locate(const ui::ViewPtr& window, const CrawlAction& action);
// Makes the action's tap (a row is selected as TestDriver::selectRow does); false when its view is not
// there or a tap does not reach it.
bool perform(const ui::ViewPtr& window, const CrawlAction& action);

// The point (x, y) of the view's bounds, as fractions, on the screen (the centre by default).
ui::Point screenPoint(const ui::View& view, double x = 0.5, double y = 0.5);

// The text the crawler types where an alert asks for one (a new list's name).
inline constexpr const char* kTypedText = "小熊的故事";
// An alert that asks for a text (a plain text field) and offers a button beside its cancel button: the
// text typed into its field as a person types it, and that first other button clicked. Answers the
// button's title, or nothing (the alert left as it was) when it asks for no text, has no such button or
// the field takes no typing.
std::optional<std::string> answerTextAlert(const std::shared_ptr<ui::AlertView>& alert,
                                           const std::string& text = kTypedText);

// Whether a pager swiped one page on and back came back: `start` where it was before the first swipe,
// `beforeBack` where it was just before the swipe back, `end` where that swipe left it, `width` a page.
// Back where it started, or one page back from where the swipe back found it (a carousel that pages on
// by itself between the swipes comes back by a page all the same). `backward`: the swipe back was a
// swipe right (towards the first page).
bool pagerCameBack(double start, double beforeBack, double end, double width, bool backward);

} // namespace crawler
