#include "app/driver/CrawlerViews.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <typeinfo>

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace crawler {

namespace {

bool shownItself(const ui::View& view) {
    return !view.isHidden() && view.alpha() >= 0.01;
}

// The view's component of a path: its class, and its index among same-class siblings when it has any.
std::string component(const ui::View& view) {
    std::string name = view.className();
    auto parent = view.superview();
    if (!parent) {
        return name;
    }
    int index = -1;
    int count = 0;
    for (const auto& sibling : parent->subviews()) {
        if (sibling->className() != name) {
            continue;
        }
        if (sibling.get() == &view) {
            index = count;
        }
        ++count;
    }
    return count > 1 ? name + "[" + std::to_string(index) + "]" : name;
}

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/')) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

ui::ViewPtr child(const ui::ViewPtr& parent, const std::string& part) {
    std::string name = part;
    int index = 0;
    if (auto open = part.find('['); open != std::string::npos && part.back() == ']') {
        name = part.substr(0, open);
        const char* first = part.data() + open + 1;
        const char* last = part.data() + part.size() - 1;
        if (std::from_chars(first, last, index).ptr != last) {
            return nullptr;
        }
    }
    parent->makeDeferredControls(); // a row seen earlier may be another cell now, without them yet
    int seen = 0;
    for (const auto& sub : parent->subviews()) {
        if (sub->className() == name && seen++ == index) {
            return sub;
        }
    }
    return nullptr;
}

// Row labels: the cell's text when the cell is on screen.
std::string rowLabel(ui::TableView& table, const ui::IndexPath& ip) {
    std::string label = "row " + std::to_string(ip.section) + "." + std::to_string(ip.row);
    for (const auto& cell : table.visibleCells()) {
        if (auto at = table.indexPathForCell(*cell); at && *at == ip) {
            if (auto text = shownText(*cell); !text.empty()) {
                label += " \xE3\x80\x8C" + text + "\xE3\x80\x8D"; // 「text」
            }
        }
    }
    return label;
}

struct RowContext {
    ui::TableView* table = nullptr;
    std::string tablePath;
    ui::View* cell = nullptr;
    ui::IndexPath ip;
};

void collect(const ui::ViewPtr& view, const RowContext& context, std::vector<Candidate>& out);
void scrollIntoView(const ui::View& view);

// A table's rows (up to the cap) and what a tap reaches inside each: every row is scrolled into view in
// turn, as a person scrolls before tapping, and the table goes back to where it was.
void collectTable(const std::shared_ptr<ui::TableView>& table, std::vector<Candidate>& out) {
    RowContext context{table.get(), viewPath(*table), nullptr, {}};
    auto window = table->window();
    ui::Point offset = table->contentOffset();
    int offered = 0;
    for (int s = 0; s < table->numberOfSections() && offered < kMaxRowsPerTable; ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s) && offered < kMaxRowsPerTable; ++r, ++offered) {
            ui::IndexPath ip{s, r};
            table->scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::None, false);
            window->layoutIfNeeded();
            CrawlAction row;
            row.kind = CrawlAction::Kind::Row;
            row.path = context.tablePath;
            row.section = s;
            row.row = r;
            row.label = rowLabel(*table, ip);
            out.push_back({row, "rows " + context.tablePath});
            if (auto cell = table->cellForRowAtIndexPath(ip)) {
                cell->makeDeferredControls();
                RowContext inRow = context;
                inRow.cell = cell.get();
                inRow.ip = ip;
                for (const auto& sub : cell->subviews()) {
                    collect(sub, inRow, out);
                }
            }
        }
    }
    table->setContentOffset(offset);
    window->layoutIfNeeded();
    // Header and footer views: everything of the table but its cells. The table's own header is looked at
    // from the table's top and its footer from its bottom, as a person scrolls to them (a tab's list keeps
    // where it was scrolled to); locate() scrolls there again before a tap.
    const auto subviews = table->subviews(); // scrolling adds and removes cells
    for (const auto& sub : subviews) {
        if (std::dynamic_pointer_cast<ui::TableViewCell>(sub)) {
            continue;
        }
        bool header = sub == table->tableHeaderView();
        bool footer = sub == table->tableFooterView();
        if (header || footer) {
            table->setContentOffset(header ? table->minimumContentOffset() : table->maximumContentOffset());
            window->layoutIfNeeded();
        }
        collect(sub, context, out);
        if (header || footer) {
            table->setContentOffset(offset);
            window->layoutIfNeeded();
        }
    }
}

// Where a tap reaches a link of a web page: where it shows, else once the page (and any scroll view
// around it) is scrolled to bring it to the middle, as a person scrolls down to a link; the offsets are put
// back after looking.
std::optional<std::pair<double, double>> reachablePointOfLink(const ui::View& link) {
    if (auto point = reachablePoint(link)) {
        return point;
    }
    std::vector<std::pair<std::shared_ptr<ui::ScrollView>, ui::Point>> offsets;
    for (auto v = link.superview(); v; v = v->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v)) {
            offsets.emplace_back(scroll, scroll->contentOffset());
        }
    }
    scrollIntoView(link);
    auto window = link.window();
    window->layoutIfNeeded();
    auto point = reachablePoint(link);
    for (const auto& [scroll, offset] : offsets) {
        scroll->setContentOffset(offset);
    }
    window->layoutIfNeeded();
    return point;
}

// The links of an in-app web page, one tap each, in the page's order: every address once (a link that
// wraps over two lines, or a second link to the same address, leads to the same place), none to a place
// in the same page (a tap only scrolls it), and those below the fold too (locate() scrolls to them before
// the tap). The page decides where a tapped link goes: another page in the app, or out of the app, which
// the crawler records and does not follow. The links of a page are one group, as a table's rows.
void collectLinks(const ui::HtmlView& page, std::vector<Candidate>& out) {
    const std::string group = "links " + viewPath(page);
    std::set<std::string> addresses;
    for (const auto& sub : page.documentView()->subviews()) {
        auto link = std::dynamic_pointer_cast<ui::HtmlLinkButton>(sub);
        if (!link || !shownItself(*link) || !isTapTarget(*link) || link->url().starts_with("#") ||
            addresses.count(link->url()) > 0) {
            continue;
        }
        auto point = reachablePointOfLink(*link);
        if (!point) {
            continue;
        }
        addresses.insert(link->url());
        CrawlAction tap;
        tap.kind = CrawlAction::Kind::Tap;
        tap.path = viewPath(*link);
        tap.label = shownText(*link);
        tap.x = point->first;
        tap.y = point->second;
        out.push_back({tap, group});
    }
}

void collect(const ui::ViewPtr& view, const RowContext& context, std::vector<Candidate>& out) {
    if (!shownItself(*view)) {
        return;
    }
    auto page = std::dynamic_pointer_cast<ui::HtmlView>(view);
    if (page && !context.cell && page->documentView()) {
        collectLinks(*page, out);
    }
    if (auto table = std::dynamic_pointer_cast<ui::TableView>(view);
        table && table->isUserInteractionEnabled() && table->window() && tapReaches(*table)) {
        collectTable(table, out);
        return;
    }
    if (auto pager = std::dynamic_pointer_cast<ui::ScrollView>(view);
        pager && isSidewaysPager(*pager) && !context.cell && tapReaches(*pager)) {
        CrawlAction page;
        page.kind = CrawlAction::Kind::Page;
        page.path = viewPath(*pager);
        out.push_back({page, "page " + page.path});
    }
    view->makeDeferredControls();
    std::optional<std::pair<double, double>> point;
    // A web page's links outside table rows are offered by their page (collectLinks).
    const bool pageLink = std::dynamic_pointer_cast<ui::HtmlLinkButton>(view) && !context.cell;
    if (isTapTarget(*view) && !std::dynamic_pointer_cast<ui::TableViewCell>(view) && !pageLink &&
        (point = reachablePoint(*view))) {
        CrawlAction tap;
        tap.kind = CrawlAction::Kind::Tap;
        tap.label = shownText(*view);
        tap.x = point->first;
        tap.y = point->second;
        std::string group;
        if (context.cell) {
            tap.path = context.tablePath;
            tap.section = context.ip.section;
            tap.row = context.ip.row;
            tap.inner = viewPath(*view, context.cell);
            group = "in rows " + context.tablePath + " " + tap.inner;
        } else {
            tap.path = viewPath(*view);
            group = "tap " + tap.path;
        }
        out.push_back({tap, group});
    }
    for (const auto& sub : view->subviews()) {
        collect(sub, context, out);
    }
}

// Scrolls every scroll view around `view`, innermost first, so that the view's centre comes as near to
// the middle of the scroll view as its content allows: in sight, and clear of a bar laid over an edge.
void scrollIntoView(const ui::View& view) {
    for (auto v = view.superview(); v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v);
        if (!scroll) {
            continue;
        }
        ui::Rect r = view.convertRect(view.bounds(), scroll.get());
        ui::Rect b = scroll->bounds();
        ui::Point lo = scroll->minimumContentOffset();
        ui::Point hi = scroll->maximumContentOffset();
        scroll->setContentOffset({std::clamp(r.midX() - b.width() / 2, lo.x, std::max(lo.x, hi.x)),
                                  std::clamp(r.midY() - b.height() / 2, lo.y, std::max(lo.y, hi.y))});
    }
}

} // namespace

std::string viewPath(const ui::View& view, const ui::View* below) {
    std::vector<std::string> parts;
    for (const ui::View* v = &view; v && v != below; v = v->superview().get()) {
        parts.push_back(component(*v));
    }
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        path += (path.empty() ? "" : "/") + *it;
    }
    return path;
}

ui::ViewPtr findBelow(const ui::ViewPtr& root, const std::string& inner) {
    ui::ViewPtr v = root;
    for (const auto& part : split(inner)) {
        if (!v || !(v = child(v, part))) {
            return nullptr;
        }
    }
    return v;
}

ui::ViewPtr findByPath(const ui::ViewPtr& root, const std::string& path) {
    auto parts = split(path);
    if (!root || parts.empty() || parts.front() != component(*root)) {
        return nullptr;
    }
    ui::ViewPtr v = root;
    for (size_t i = 1; i < parts.size() && v; ++i) {
        v = child(v, parts[i]);
    }
    return v;
}

ui::Point screenPoint(const ui::View& view, double x, double y) {
    ui::Rect b = view.bounds();
    ui::Point inWindow = view.convertPoint({b.x() + b.width() * x, b.y() + b.height() * y}, nullptr);
    auto window = view.window();
    return window ? window->convertPointToSuperview(inWindow) : inWindow;
}

bool tapReaches(const ui::View& view, double x, double y) {
    if (!ui::TestDriver::isVisible(view)) {
        return false;
    }
    auto hit = ui::Application::shared().viewAtPoint(screenPoint(view, x, y));
    return hit && hit->isDescendantOf(view);
}

std::optional<std::pair<double, double>> reachablePoint(const ui::View& view) {
    static const std::pair<double, double> probes[] = {
        {0.5, 0.5}, {0.5, 0.1}, {0.5, 0.9}, {0.1, 0.5}, {0.9, 0.5}};
    if (!ui::TestDriver::isVisible(view)) {
        return std::nullopt;
    }
    for (const auto& [x, y] : probes) {
        if (tapReaches(view, x, y)) {
            return std::pair{x, y};
        }
    }
    return std::nullopt;
}

bool isTapTarget(const ui::View& view) {
    if (!view.isUserInteractionEnabled()) {
        return false;
    }
    if (auto control = dynamic_cast<const ui::Control*>(&view)) {
        // Text fields only take the focus; a slider is dragged, and a tap on it would move the story.
        return control->isEnabled() && !dynamic_cast<const ui::TextField*>(&view) &&
               !dynamic_cast<const ui::Slider*>(&view);
    }
    if (dynamic_cast<const ui::TextView*>(&view)) {
        return false;
    }
    for (const auto& recognizer : view.gestureRecognizers()) {
        if (recognizer->isEnabled() && std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer)) {
            return true;
        }
    }
    return false;
}

std::string shownText(const ui::View& view) {
    if (auto button = dynamic_cast<const ui::Button*>(&view)) {
        if (!button->currentTitle().empty()) {
            return button->currentTitle();
        }
    }
    if (auto label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty()) {
        return label->text();
    }
    for (const ui::ViewText& own : view.ownTexts()) {
        if (!own.text.empty()) {
            return own.text;
        }
    }
    for (const auto& sub : view.subviews()) {
        if (!shownItself(*sub)) {
            continue;
        }
        if (auto text = shownText(*sub); !text.empty()) {
            return text;
        }
    }
    return view.tapPictureName();
}

std::vector<Candidate> candidates(const ui::ViewPtr& window) {
    std::vector<Candidate> out;
    if (window) {
        window->layoutIfNeeded();
        collect(window, {}, out);
    }
    return out;
}

ui::ViewPtr locate(const ui::ViewPtr& window, const CrawlAction& action) {
    auto target = findByPath(window, action.path);
    if (target && action.kind == CrawlAction::Kind::Tap && !action.inRow() && !action.label.empty() &&
        shownText(*target) != action.label) {
        // Its siblings were laid in another order since it was seen (a bar's buttons added again when the
        // screen appeared once more): the sibling of its class that shows the same text is the one tapped.
        if (auto parent = target->superview()) {
            const ui::View& seen = *target;
            for (const auto& sibling : parent->subviews()) {
                const ui::View& other = *sibling;
                if (typeid(other) == typeid(seen) && shownText(other) == action.label) {
                    target = sibling;
                    break;
                }
            }
        }
    }
    if (target && action.kind != CrawlAction::Kind::Row && !action.inRow() &&
        !tapReaches(*target, action.x, action.y)) {
        // A list around the view scrolled since it was seen (a row further down was tapped, and a table's
        // header went out of sight): the lists are scrolled back until it shows, as a person would.
        scrollIntoView(*target);
        window->layoutIfNeeded();
    }
    if (!action.inRow() || !target) {
        return target;
    }
    auto table = std::dynamic_pointer_cast<ui::TableView>(target);
    if (!table || action.section >= table->numberOfSections() ||
        action.row >= table->numberOfRowsInSection(action.section)) {
        return nullptr;
    }
    ui::IndexPath ip{action.section, action.row};
    if (action.kind == CrawlAction::Kind::Row) {
        return table;
    }
    table->scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::None, false);
    window->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(ip);
    return cell ? findBelow(cell, action.inner) : nullptr;
}

bool isSidewaysPager(const ui::ScrollView& scroll) {
    return scroll.isPagingEnabled() && scroll.isScrollEnabled() && scroll.isUserInteractionEnabled() &&
           !dynamic_cast<const ui::TableView*>(&scroll) &&
           scroll.contentSize().width > scroll.bounds().width() + 1;
}

bool perform(const ui::ViewPtr& window, const CrawlAction& action) {
    auto view = locate(window, action);
    if (!view) {
        return false;
    }
    switch (action.kind) {
    case CrawlAction::Kind::Row:
        return ui::TestDriver::selectRow(std::static_pointer_cast<ui::TableView>(view),
                                         {action.section, action.row});
    case CrawlAction::Kind::Page: {
        // A person swipes a paging scroll view one page on: a drag by its width, to the left (to the
        // right, one page back).
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view);
        double width = scroll ? scroll->bounds().width() : 0;
        return scroll && ui::TestDriver::drag(scroll, action.backward ? width : -width, 0);
    }
    case CrawlAction::Kind::Tap:
        if (action.x == 0.5 && action.y == 0.5) {
            return ui::TestDriver::tap(view);
        }
        // Off the centre: the point must still reach the view, as TestDriver::tap asks of the centre.
        return tapReaches(*view, action.x, action.y) &&
               ui::TestDriver::tapAt(screenPoint(*view, action.x, action.y));
    }
    return false;
}

std::optional<std::string> answerTextAlert(const std::shared_ptr<ui::AlertView>& alert,
                                           const std::string& text) {
    if (!alert || alert->alertViewStyle() != ui::AlertViewStyle::PlainTextInput) {
        return std::nullopt;
    }
    int button = -1;
    for (int i = 0; i < alert->numberOfButtons() && button < 0; ++i) {
        if (i != alert->cancelButtonIndex()) {
            button = i;
        }
    }
    auto field = alert->textFieldAtIndex(0);
    if (button < 0 || !ui::TestDriver::typeText(field, text)) {
        return std::nullopt;
    }
    std::string title = alert->buttonTitleAtIndex(button);
    if (!ui::TestDriver::clickAlertButton(title)) {
        return std::nullopt;
    }
    return title;
}

bool pagerCameBack(double start, double beforeBack, double end, double width, bool backward) {
    if (std::abs(end - start) < 1) {
        return true;
    }
    double expected = beforeBack + (backward ? -width : width);
    return width > 0 && std::abs(end - expected) < 1;
}

} // namespace crawler

std::string CrawlAction::describe() const {
    std::string where = inRow() ? path + " row " + std::to_string(section) + "." + std::to_string(row) +
                                      (inner.empty() ? "" : " " + inner)
                                : path;
    switch (kind) {
    case Kind::Row:
        return "select " + label + " of " + path;
    case Kind::Page:
        return (backward ? "page back on " : "page on ") + path;
    case Kind::Tap:
        break;
    }
    if (x != 0.5 || y != 0.5) {
        char at[40];
        std::snprintf(at, sizeof at, " at %.1f,%.1f", x, y);
        where += at;
    }
    std::string tap = twice ? "tap twice " : "tap ";
    return label.empty() ? tap + where : tap + "\xE3\x80\x8C" + label + "\xE3\x80\x8D (" + where + ")";
}
