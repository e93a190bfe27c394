// The engine's document bounded before layout (see HtmlDocumentLimits.h). The document's root element is
// ours, so the container holds the tree as soon as the engine has made it:
// - the engine asks for the media features right after making the tree and before it applies any style
//   (styles cost each element a walk up its ancestors, many times): nodes and depth are cut there;
// - the root's init() is the engine's last step of making a document, which runs from the root down and
//   in which each table builds its grid: spans and tables are bounded there, when every element's display
//   is known. Nodes and depth are checked there again, in case the engine did not ask for media features.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/HtmlDocumentContainer.h"

namespace ui {

namespace {

// The engine's protected parts that the limits need: an element's children (cut in place, a range at a
// time) and a table's grid (only read, for the counts).
struct EngineAccess : litehtml::html_tag {
    static litehtml::elements_vector& children(litehtml::element& el) {
        return el.*(&EngineAccess::m_children);
    }
    static const litehtml::table_grid* grid(const litehtml::element& el) {
        const auto* tag = dynamic_cast<const litehtml::html_tag*>(&el);
        return tag ? (tag->*(&EngineAccess::m_grid)).get() : nullptr;
    }
};

// The root <html> element: bounds the document, then lets the engine initialise it as usual.
class HtmlBoundedRoot final : public litehtml::html_tag {
public:
    HtmlBoundedRoot(const std::shared_ptr<litehtml::document>& doc, HtmlDocumentContainer& container)
        : html_tag(doc), container_(container) {}
    void init() override {
        container_.boundTree(*this);
        container_.boundTables(*this);
        html_tag::init();
    }
    // Each style sheet reaches the tree through its root: narrowed to the page first
    // (HtmlDocumentContainer+Styles.cpp). While the page's <head> stays hidden, what it holds (titles, style
    // sheets, meta data: read from their attributes and text, never shown) is neither matched nor styled.
    void apply_stylesheet(const litehtml::css& sheet) override {
        if (!HtmlDocumentContainer::narrowsStyleSheets()) {
            html_tag::apply_stylesheet(sheet);
            return;
        }
        litehtml::css narrowed = narrowStyleSheet(sheet, *this);
        litehtml::element* head = hiddenHead();
        if (!head) {
            html_tag::apply_stylesheet(narrowed);
            return;
        }
        {
            HeldChildren held(*head);
            html_tag::apply_stylesheet(narrowed);
        }
        appliedSheets_.push_back(std::move(narrowed));
        // The head stays hidden while only the default sheet's "display: none" styles it.
        const bool defaultSheet = &sheet == &HtmlDocumentContainer::sharedContext().master_css();
        const bool styled =
            head->get_attr("style") != nullptr ||
            (!defaultSheet &&
             std::any_of(appliedSheets_.back().selectors().begin(), appliedSheets_.back().selectors().end(),
                         [&](const litehtml::css_selector::ptr& rule) {
                             return head->select(*rule) != litehtml::select_no_match;
                         }));
        if (!styled) return;
        // Shown after all: what it holds takes the sheets it missed, in order.
        headShown_ = true;
        for (const auto& child : EngineAccess::children(*head)) {
            if (child->get_display() == litehtml::display_inline_text) continue;
            for (const auto& applied : appliedSheets_)
                child->apply_stylesheet(applied);
        }
        appliedSheets_.clear();
    }
    void parse_styles(bool is_reparse) override {
        litehtml::element* head = HtmlDocumentContainer::narrowsStyleSheets() ? hiddenHead() : nullptr;
        if (!head) {
            html_tag::parse_styles(is_reparse);
            return;
        }
        HeldChildren held(*head);
        html_tag::parse_styles(is_reparse);
    }

private:
    // An element's children taken out of the tree for a while, and put back.
    struct HeldChildren {
        explicit HeldChildren(litehtml::element& el) : children(EngineAccess::children(el)) {
            held.swap(children);
        }
        ~HeldChildren() {
            // After a ::before the engine may have made meanwhile.
            auto at = children.begin();
            if (at != children.end() && (*at)->get_tagName() &&
                std::string_view((*at)->get_tagName()) == "::before")
                ++at;
            children.insert(at, held.begin(), held.end());
        }
        HeldChildren(const HeldChildren&) = delete;
        HeldChildren& operator=(const HeldChildren&) = delete;
        litehtml::elements_vector& children;
        litehtml::elements_vector held;
    };

    // The root's <head>, while no style but the default sheet's "display: none" has reached it.
    litehtml::element* hiddenHead() const {
        if (headShown_) return nullptr;
        for (const auto& child : EngineAccess::children(const_cast<HtmlBoundedRoot&>(*this))) {
            const char* tag = child->get_tagName();
            if (tag && std::string_view(tag) == "head") return child.get();
        }
        return nullptr;
    }

    HtmlDocumentContainer& container_; // outlives the document (HtmlView keeps both)
    bool headShown_ = false;
    std::vector<litehtml::css> appliedSheets_; // applied to all but what the head holds
};

size_t subtreeSize(const litehtml::element& el) {
    size_t n = 1;
    for (size_t i = 0; i < el.get_children_count(); ++i)
        n += subtreeSize(*el.get_child(static_cast<int>(i)));
    return n;
}

// Keeps the first `left` nodes below `el` (at `depth`) in document order, none deeper than `maxDepth`; once
// they are used up, every later node of the page goes (`cut` tells the callers to drop what follows too).
void keepFirstNodes(litehtml::element& el, size_t depth, size_t maxDepth, size_t& left, bool& cut,
                    HtmlDocumentCounts& counts) {
    auto& children = EngineAccess::children(el);
    if (depth >= maxDepth && !children.empty()) {
        for (const auto& child : children)
            counts.droppedNodes += subtreeSize(*child);
        children.clear();
        return;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (cut || left == 0) {
            cut = true;
            for (size_t k = i; k < children.size(); ++k)
                counts.droppedNodes += subtreeSize(*children[k]);
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i), children.end());
            return;
        }
        --left;
        keepFirstNodes(*children[i], depth + 1, maxDepth, left, cut, counts);
    }
}

// HTML's rules for parsing a non-negative integer: leading white space, an optional '+', digits (at least
// one; what follows them is ignored). Nothing when the value is not one; large values saturate.
std::optional<long> parseNonNegative(const char* value) {
    const char* p = value;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\f' || *p == '\r')
        ++p;
    if (*p == '+') ++p;
    if (*p < '0' || *p > '9') return std::nullopt;
    long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = std::min(n * 10 + (*p - '0'), 1000000L);
    return n;
}

// "colspan" and "rowspan" as the standard reads them, within its limits, on every element.
void clampSpans(litehtml::element& el, HtmlDocumentCounts& counts) {
    struct Span {
        const char* name;
        long max;
    };
    for (const Span span : {Span{"colspan", HtmlDocumentLimits::kMaxColspan},
                            Span{"rowspan", HtmlDocumentLimits::kMaxRowspan}}) {
        const char* value = el.get_attr(span.name);
        if (!value) continue;
        const long parsed = parseNonNegative(value).value_or(1);
        const std::string clamped = std::to_string(parsed == 0 ? 1 : std::min(parsed, span.max));
        if (clamped == value) continue;
        el.set_attr(span.name, clamped.c_str());
        ++counts.clampedSpans;
    }
    for (size_t i = 0; i < el.get_children_count(); ++i)
        clampSpans(*el.get_child(static_cast<int>(i)), counts);
}

bool isRowGroup(const litehtml::element& el) {
    const auto display = el.get_display();
    return display == litehtml::display_table_row_group || display == litehtml::display_table_header_group ||
           display == litehtml::display_table_footer_group;
}

bool isTable(const litehtml::element& el) {
    const auto display = el.get_display();
    return display == litehtml::display_table || display == litehtml::display_inline_table;
}

// One part of a table the way the engine finds it: the element and the element whose child it is.
struct TablePart {
    litehtml::element* parent;
    size_t index;
};

// The children of `el` with `display`, reaching into row groups that have children: how the engine finds a
// table's rows and a row's cells.
void findParts(litehtml::element& el, litehtml::style_display display, std::vector<TablePart>& out) {
    auto& children = EngineAccess::children(el);
    for (size_t i = 0; i < children.size(); ++i) {
        litehtml::element& child = *children[i];
        if (child.get_children_count() > 0 && isRowGroup(child)) {
            findParts(child, display, out);
        } else if (child.get_display() == display) {
            out.push_back(TablePart{&el, i});
        }
    }
}

// Removes parts[from...] (each with what it holds); later parts of one parent first, so indices hold.
size_t removeParts(const std::vector<TablePart>& parts, size_t from) {
    size_t removed = 0;
    for (size_t k = parts.size(); k-- > from;) {
        auto& children = EngineAccess::children(*parts[k].parent);
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(parts[k].index));
        ++removed;
    }
    return removed;
}

int spanOf(const litehtml::element& cell, const char* name) {
    const char* value = cell.get_attr(name);
    return value ? std::max(1, std::atoi(value)) : 1;
}

// Builds the table's grid as the engine will (a cell goes to the first column of its row that no cell of
// an earlier row spans down into, then takes `colspan` columns) and removes the cells and rows past the
// limits. `used`: grid cells of the page's earlier tables.
void boundTable(litehtml::element& table, const HtmlDocumentLimits& limits, size_t& used,
                HtmlDocumentCounts& counts) {
    std::vector<TablePart> rows;
    findParts(table, litehtml::display_table_row, rows);
    std::vector<size_t> spannedUntil; // by column: the last row a cell of an earlier row spans down into
    size_t columns = 0;
    size_t kept = 0;
    for (; kept < rows.size(); ++kept) {
        litehtml::element& row = *EngineAccess::children(*rows[kept].parent)[rows[kept].index];
        std::vector<TablePart> cells;
        findParts(row, litehtml::display_table_cell, cells);
        size_t width = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            const litehtml::element& cell = *EngineAccess::children(*cells[c].parent)[cells[c].index];
            size_t at = width;
            while (at < spannedUntil.size() && spannedUntil[at] >= kept && spannedUntil[at] != 0)
                ++at;
            const auto colspan = static_cast<size_t>(spanOf(cell, "colspan"));
            if (at + colspan > limits.maxTableColumns) {
                counts.droppedCells += removeParts(cells, c);
                break;
            }
            const auto rowspan = static_cast<size_t>(spanOf(cell, "rowspan"));
            if (rowspan > 1) {
                if (spannedUntil.size() <= at) spannedUntil.resize(at + 1, 0);
                spannedUntil[at] = std::max(spannedUntil[at], kept + rowspan - 1);
            }
            width = at + colspan;
        }
        const size_t wider = std::max(columns, width);
        if (kept + 1 > limits.maxTableRows || (kept + 1) * wider > limits.maxTableCells - used) break;
        columns = wider;
    }
    if (kept < rows.size()) counts.droppedRows += removeParts(rows, kept);
    used += kept * columns;
}

// Tables in document order, each bounded before the tables inside it are looked at.
void boundTables(litehtml::element& el, const HtmlDocumentLimits& limits, size_t& used,
                 HtmlDocumentCounts& counts) {
    if (isTable(el)) boundTable(el, limits, used, counts);
    for (size_t i = 0; i < el.get_children_count(); ++i)
        boundTables(*el.get_child(static_cast<int>(i)), limits, used, counts);
}

void tally(const litehtml::element& el, HtmlDocumentCounts& counts) {
    ++counts.nodes;
    if (const auto* grid = EngineAccess::grid(el))
        counts.tableCells +=
            static_cast<size_t>(grid->rows_count()) * static_cast<size_t>(grid->cols_count());
    for (size_t i = 0; i < el.get_children_count(); ++i)
        tally(*el.get_child(static_cast<int>(i)), counts);
}

} // namespace

void HtmlDocumentContainer::boundTree(litehtml::element& root) const {
    size_t left = limits_.maxNodes > 0 ? limits_.maxNodes - 1 : 0; // the root is one
    bool cut = false;
    keepFirstNodes(root, 0, limits_.maxDepth, left, cut, counts_);
}

void HtmlDocumentContainer::boundTables(litehtml::element& root) {
    if (limits_.clampSpans) clampSpans(root, counts_);
    size_t used = 0;
    ui::boundTables(root, limits_, used, counts_);
}

void HtmlDocumentContainer::boundTreeBeforeStyles() const {
    // Once: the engine may ask again later (media changes), while it walks the tree.
    auto root = root_.lock();
    if (!root || treeBounded_) return;
    treeBounded_ = true;
    boundTree(*root);
}

void HtmlDocumentContainer::tallyDocument(const litehtml::element::ptr& root) {
    counts_.nodes = 0;
    counts_.tableCells = 0;
    if (root) tally(*root, counts_);
}

std::shared_ptr<litehtml::element>
HtmlDocumentContainer::create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map&,
                                      const std::shared_ptr<litehtml::document>& doc) {
    // The engine makes every other element itself.
    if (!tag_name || std::string_view(tag_name) != "html" || !root_.expired()) return nullptr;
    auto root = std::make_shared<HtmlBoundedRoot>(doc, *this);
    root_ = root;
    return root;
}

} // namespace ui
