/*
 * Stacks sections and rows from a data source into one vertical column and keeps cells only for
 * the rows that cross the current bounds. Changes mark the geometry dirty. The next layout or
 * geometry query rebuilds sections_ through computeGeometry, and layoutVisibleRows then matches
 * visible_ to the wanted rows, moving cells between the view tree and the reuse pools. Selection
 * is held by index path in selected_, apart from the cells, so it survives scrolling but not
 * reloadData. Batched row changes only count rows per section, and the outermost endUpdates checks
 * those counts and reloads the whole table.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"

namespace ui {

namespace {
const char* kTableViewTag = "ui.TableView";
}

// Grouped tables swap the default section header and footer height of 22 for 10, which
// computeGeometry applies even to sections that have no header or footer view.
TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244) : Color::whiteColor());
    setAlwaysBounceVertical(true);
    if (style == TableViewStyle::Grouped) {
        sectionHeaderHeight_ = 10;
        sectionFooterHeight_ = 10;
    }
}

TableView::~TableView() = default;

// The scroll view base gets its own weak reference to the same object, so scroll callbacks and
// table callbacks reach one delegate. An expired pointer becomes an empty one there. The reload is
// needed because row heights and section views come from the delegate.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    delegate_ = d;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    reloadData();
}

// The accessory's height shifts or extends the whole column, so the geometry is marked dirty.
// Passing a null view just empties the slot. Rows, selection and visible cells are kept, unlike in
// reloadData.
void TableView::replaceAccessoryView(ViewPtr& slot, ViewPtr view) {
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        addSubview(slot);
    }
    geometryDirty_ = true;
    setNeedsLayout();
}

void TableView::setTableHeaderView(ViewPtr v) {
    replaceAccessoryView(tableHeaderView_, std::move(v));
}

void TableView::setTableFooterView(ViewPtr v) {
    replaceAccessoryView(tableFooterView_, std::move(v));
}

// Takes a cell out of the table and clears its selected look, since its next row may not be
// selected. A cell without a reuse identifier is not pooled and lives on only while someone else
// holds it. Callers must drop the cell from visible_ themselves.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    cell->setSelected(false, false);
    if (!cell->reuseIdentifier().empty()) {
        pool_[cell->reuseIdentifier()].push_back(cell);
    }
}

// Asks the data source for nothing: it empties the caches and leaves the work to the next layout
// or query. The selection is lost, while pooled cells stay for reuse.
void TableView::reloadData() {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (auto& [ip, cell] : visible_) {
        enqueue(cell);
    }
    visible_.clear();
    // Section views must leave the table before sections_ is cleared, as that vector is how the
    // table finds them again; otherwise they would stay on screen as orphans.
    for (auto& s : sections_) {
        if (s.headerView) {
            s.headerView->removeFromSuperview();
        }
        if (s.footerView) {
            s.footerView->removeFromSuperview();
        }
    }
    sections_.clear();
    selected_.clear();
    geometryDirty_ = true;
    setNeedsLayout();
}

// Hands out the most recently pooled cell and gives up the pool's hold on it. A null result means
// the data source has to make a new cell.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) {
        return nullptr;
    }
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

// Reads the counts straight from the data source, past the cached geometry. Negative counts become
// 0, and without a data source the result is empty, meaning no sections. The const_cast is there
// because the data source interface takes a non-const table.
std::vector<int> TableView::rowCounts() const {
    std::vector<int> counts;
    auto ds = dataSource();
    if (!ds) {
        return counts;
    }
    auto& self = const_cast<TableView&>(*this);
    int n = std::max(0, ds->numberOfSectionsInTableView(self));
    for (int s = 0; s < n; ++s) {
        counts.push_back(std::max(0, ds->numberOfRowsInSection(self, s)));
    }
    return counts;
}

// Cleared before the callbacks run, so a delegate that queries the table from a height callback
// sees the sections built so far instead of starting this computation again.
void TableView::computeGeometry() {
    geometryDirty_ = false;
    for (auto& s : sections_) {
        if (s.headerView) {
            s.headerView->removeFromSuperview();
        }
        if (s.footerView) {
            s.footerView->removeFromSuperview();
        }
    }
    sections_.clear();
    auto ds = dataSource();
    auto d = delegate();
    double width = bounds().width();
    // Running top edge of the column. With a table header of 50, a section header of 22 and two
    // rows of 44, headerY is 50, the rows start at 72 and 116, and footerY is 160.
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    std::vector<int> counts = rowCounts();
    for (int s = 0; s < static_cast<int>(counts.size()); ++s) {
        SectionGeometry g;
        std::string headerTitle = ds ? ds->titleForHeaderInSection(*this, s) : std::string();
        std::string footerTitle = ds ? ds->titleForFooterInSection(*this, s) : std::string();
        // A delegate's view wins over the data source's title; a label is built only when there is
        // no view and the title is not empty. The label's frame is provisional, as
        // layoutVisibleRows sets the final one.
        g.headerView = d ? d->viewForHeaderInSection(*this, s) : nullptr;
        if (!g.headerView && !headerTitle.empty()) {
            auto label = std::make_shared<Label>(Rect(0, 0, width, sectionHeaderHeight_));
            label->setText("   " + headerTitle);
            label->setFont(Font::boldSystem(15));
            label->setBackgroundColor(Color::rgb(247, 247, 247));
            g.headerView = label;
        }
        g.footerView = d ? d->viewForFooterInSection(*this, s) : nullptr;
        if (!g.footerView && !footerTitle.empty()) {
            auto label = std::make_shared<Label>(Rect(0, 0, width, sectionFooterHeight_));
            label->setText("   " + footerTitle);
            label->setFont(Font::system(13));
            g.footerView = label;
        }
        double hh = d ? d->heightForHeaderInSection(*this, s) : kTableViewAutomaticDimension;
        // A negative height stands for automatic, while 0 is kept and hides the header. Automatic
        // gives a plain section no space unless it has a header view, but a grouped one always
        // gets its gap.
        if (hh < 0) {
            hh = (g.headerView || style_ == TableViewStyle::Grouped) ? sectionHeaderHeight_ : 0;
        }
        g.headerY = y;
        g.headerHeight = hh;
        y += hh;
        for (int r = 0; r < counts[static_cast<size_t>(s)]; ++r) {
            double h = d ? d->heightForRowAtIndexPath(*this, {s, r}) : kTableViewAutomaticDimension;
            // Only negative heights fall back to rowHeight_. A height of 0 stays, and such a row
            // keeps its index but never gets a cell.
            if (h < 0) {
                h = rowHeight_;
            }
            g.rowY.push_back(y);
            g.rowHeight.push_back(h);
            y += h;
        }
        double fh = d ? d->heightForFooterInSection(*this, s) : kTableViewAutomaticDimension;
        if (fh < 0) {
            fh = (g.footerView || style_ == TableViewStyle::Grouped) ? sectionFooterHeight_ : 0;
        }
        g.footerY = y;
        g.footerHeight = fh;
        y += fh;
        sections_.push_back(std::move(g));
    }
    // The table footer follows the last section and keeps its own height; only its position and
    // width are set here.
    if (tableFooterView_) {
        Rect f = tableFooterView_->frame();
        tableFooterView_->setFrame(Rect(0, y, width, f.height()));
        y += f.height();
    }
    if (tableHeaderView_) {
        Rect f = tableHeaderView_->frame();
        tableHeaderView_->setFrame(Rect(0, 0, width, f.height()));
    }
    setContentSize({width, y});
}

void TableView::ensureGeometry() {
    if (geometryDirty_) {
        computeGeometry();
    }
}

// Only a width change rebuilds the geometry: views and content size take the width, and a delegate
// may derive heights from it. A change of height alone leaves the column as it is.
void TableView::boundsSizeDidChange(Size oldSize) {
    ScrollView::boundsSizeDidChange(oldSize);
    if (oldSize.width != bounds().width()) {
        geometryDirty_ = true;
    }
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Data source and delegate callbacks can query cells, which leads back here through
    // layoutIfNeeded. A nested pass would replace visible_ while the outer one is still filling
    // it.
    if (inLayout_) {
        return;
    }
    inLayout_ = true;
    ensureGeometry();
    layoutVisibleRows();
    inLayout_ = false;
}

// Works in three steps: place section views and collect the rows in view, pool the cells that
// left, then request cells for new rows. Pooling comes before requesting so that a row scrolling
// in can reuse the cell of one scrolling out in the same pass.
void TableView::layoutVisibleRows() {
    Rect visible = bounds();
    double width = visible.width();
    auto ds = dataSource();
    auto d = delegate();
    std::map<IndexPath, std::shared_ptr<TableViewCell>> keep;
    std::vector<IndexPath> wanted;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        auto& g = sections_[static_cast<size_t>(s)];
        // Section views sit at their place in the column in both styles, so they scroll away with
        // their rows. The comparisons are strict: with bounds from 100 to 500, a view spanning 78
        // to 100 only touches the edge and is taken out.
        auto place = [&](const ViewPtr& v, double y, double h) {
            if (!v || h <= 0) {
                return;
            }
            bool show = y < visible.maxY() && y + h > visible.minY();
            if (show) {
                v->setFrame(Rect(0, y, width, h));
                if (v->superview().get() != this) {
                    addSubview(v);
                }
            } else if (v->superview().get() == this) {
                v->removeFromSuperview();
            }
        };
        place(g.headerView, g.headerY, g.headerHeight);
        place(g.footerView, g.footerY, g.footerHeight);
        for (int r = 0; r < static_cast<int>(g.rowY.size()); ++r) {
            double y = g.rowY[static_cast<size_t>(r)], h = g.rowHeight[static_cast<size_t>(r)];
            if (h > 0 && y < visible.maxY() && y + h > visible.minY()) {
                wanted.push_back({s, r});
            }
        }
    }
    for (auto& [ip, cell] : visible_) {
        if (std::find(wanted.begin(), wanted.end(), ip) == wanted.end()) {
            enqueue(cell);
        } else {
            keep[ip] = cell;
        }
    }
    visible_ = std::move(keep);
    // The table must be owned by a shared_ptr by the time it lays out rows.
    auto self = std::static_pointer_cast<TableView>(shared_from_this());
    for (const auto& ip : wanted) {
        Rect rowRect(0, sections_[static_cast<size_t>(ip.section)].rowY[static_cast<size_t>(ip.row)], width,
                     sections_[static_cast<size_t>(ip.section)].rowHeight[static_cast<size_t>(ip.row)]);
        auto it = visible_.find(ip);
        // A row still in view keeps its cell and only gets its frame again; the data source is not
        // asked. Changed content therefore needs a reload to show.
        if (it != visible_.end()) {
            it->second->setFrame(rowRect);
            continue;
        }
        // The geometry may outlive the data source, which is held weakly, so rows can be wanted
        // with nobody left to supply cells.
        if (!ds) {
            break;
        }
        ++cellRequests_;
        auto cell = ds->cellForRowAtIndexPath(*this, ip);
        // The row stays out of visible_, so each later layout asks for it again while it is in
        // view.
        if (!cell) {
            LOG_ERROR(kTableViewTag,
                      "data source gave no cell for row " << ip.row << " of section " << ip.section);
            continue;
        }
        cell->setTableView(self);
        // A row is drawn once and composed from its layer while it scrolls.
        if (!cell->keepsLayer()) {
            cell->setKeepsLayer(true);
        }
        cell->setFrame(rowRect);
        // Selection and editing mode come from the table, not the cell: enqueue cleared the
        // selection, and a pooled cell missed any setEditing call made while it was out of view.
        cell->setSelected(selected_.count(ip) > 0, false);
        if (cell->isEditing() != editing_) {
            cell->setEditing(editing_, false);
        }
        // Index 0 puts rows behind the section headers and footers.
        insertSubview(cell, 0);
        visible_[ip] = cell;
        // Called once the cell is in visible_, so indexPathForCell already finds it from inside
        // the callback.
        if (d) {
            d->willDisplayCell(*this, *cell, ip);
        }
    }
    // Keep the table's header and footer above the rows.
    if (tableHeaderView_) {
        bringSubviewToFront(tableHeaderView_);
    }
    if (tableFooterView_) {
        bringSubviewToFront(tableFooterView_);
    }
}

int TableView::numberOfSections() {
    ensureGeometry();
    return static_cast<int>(sections_.size());
}

// Answers 0 for a section out of range, which lets callers reject a bad section and a bad row with
// one comparison.
int TableView::numberOfRowsInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    return static_cast<int>(sections_[static_cast<size_t>(section)].rowY.size());
}

// The range check also brings the geometry up to date, so sections_ is read only after it. An
// invalid path gives an empty rectangle.
Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) {
        return {};
    }
    const auto& g = sections_[static_cast<size_t>(ip.section)];
    return {0, g.rowY[static_cast<size_t>(ip.row)], bounds().width(),
            g.rowHeight[static_cast<size_t>(ip.row)]};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return {};
    }
    const auto& g = sections_[static_cast<size_t>(section)];
    return {0, g.headerY, bounds().width(), g.headerHeight};
}

// Only y is compared, and a row owns its top edge but not its bottom: with rows at 0 to 44 and 44
// to 88, y = 44 falls in the second. Points on headers, footers or past the end give nothing.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureGeometry();
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        const auto& g = sections_[static_cast<size_t>(s)];
        for (int r = 0; r < static_cast<int>(g.rowY.size()); ++r) {
            double y = g.rowY[static_cast<size_t>(r)];
            if (p.y >= y && p.y < y + g.rowHeight[static_cast<size_t>(r)]) {
                return IndexPath{s, r};
            }
        }
    }
    return std::nullopt;
}

// Searches the cells of the last layout without starting a new one, so a pooled cell has no path.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (const auto& [ip, c] : visible_) {
        if (c.get() == &cell) {
            return ip;
        }
    }
    return std::nullopt;
}

// Lays out first, so a pending reload or scroll is taken into account. A row out of view gives
// null.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
    layoutIfNeeded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

// The map is ordered by section, then row, so the cells come out from top to bottom.
std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, c] : visible_) {
        out.push_back(c);
    }
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) {
        out.push_back(ip);
    }
    return out;
}

// Returns the view even while it is scrolled out of the table; null if the section has none.
ViewPtr TableView::headerViewForSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return nullptr;
    }
    return sections_[static_cast<size_t>(section)].headerView;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    Rect r = rectForRowAtIndexPath(ip);
    // Covers both invalid paths and rows of zero height.
    if (r.height() <= 0) {
        return;
    }
    Rect b = bounds();
    Point p = b.origin;
    // For a row from 440 to 484 in a table 400 high, Top gives offset 440, Middle 462 - 200 = 262
    // and Bottom 484 - 400 = 84.
    switch (position) {
    case TableViewScrollPosition::Top:
        p.y = r.y();
        break;
    case TableViewScrollPosition::Middle:
        p.y = r.midY() - b.height() / 2;
        break;
    case TableViewScrollPosition::Bottom:
        p.y = r.maxY() - b.height();
        break;
    // Moves the least distance that reveals the row, and not at all if it is fully in view. With
    // bounds from 100 to 500, a row from 484 to 528 gives 528 - 400 = 128.
    case TableViewScrollPosition::None:
        if (r.y() < b.y()) {
            p.y = r.y();
        } else if (r.maxY() > b.maxY()) {
            p.y = r.maxY() - b.height();
        }
        break;
    }
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Keeps rows near either end from pulling the content past its limits. std::clamp requires
    // lo.y to be no greater than hi.y.
    p.y = std::clamp(p.y, lo.y, hi.y);
    setContentOffset(p, animated);
}

// In single selection the old selection goes first, so an empty path serves to clear it; with
// multiple selection an empty path changes nothing. Here the position None means no scrolling at
// all, unlike in scrollToRowAtIndexPath.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated,
                                     TableViewScrollPosition position) {
    if (!allowsMultipleSelection_) {
        // Iterates over a copy because deselectRowAtIndexPath erases from selected_.
        for (auto s : std::set<IndexPath>(selected_)) {
            deselectRowAtIndexPath(s, animated);
        }
    }
    if (!ip || ip->row >= numberOfRowsInSection(ip->section)) {
        return;
    }
    selected_.insert(*ip);
    // A row out of view is only recorded; layoutVisibleRows marks its cell when it appears.
    if (auto it = visible_.find(*ip); it != visible_.end()) {
        it->second->setSelected(true, animated);
    }
    if (position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(*ip, position, animated);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    selected_.erase(ip);
    if (auto it = visible_.find(ip); it != visible_.end()) {
        it->second->setSelected(false, animated);
    }
}

// With several rows selected this is the topmost one, not the latest.
std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) {
        return std::nullopt;
    }
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

void TableView::userSelectRow(const IndexPath& ip) {
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) {
        return;
    }
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) {
        return;
    }
    // Holds the table for the whole call, as a delegate callback may release its last other owner.
    auto self = shared_from_this();
    auto d = delegate();
    std::optional<IndexPath> target = d ? d->willSelectRowAtIndexPath(*this, ip) : ip;
    // The delegate may have redirected the selection to another row, so the range is checked
    // again.
    if (!target || target->row >= numberOfRowsInSection(target->section)) {
        return;
    }
    // With multiple selection, a tap on a selected row toggles it off and ends there, without
    // didSelect.
    if (allowsMultipleSelection_ && selected_.count(*target)) {
        deselectRowAtIndexPath(*target, false);
        if (d) {
            d->didDeselectRowAtIndexPath(*this, *target);
        }
        return;
    }
    if (!allowsMultipleSelection_) {
        for (auto s : std::set<IndexPath>(selected_)) {
            // Tapping the row that is already selected keeps it selected and still reports
            // didSelect, with no deselect before it.
            if (s == *target) {
                continue;
            }
            deselectRowAtIndexPath(s, false);
            if (d) {
                d->didDeselectRowAtIndexPath(*this, s);
            }
        }
    }
    selected_.insert(*target);
    if (auto it = visible_.find(*target); it != visible_.end()) {
        it->second->setSelected(true, false);
    }
    if (d) {
        d->didSelectRowAtIndexPath(*this, *target);
    }
}

// True means the delete was passed to the data source, not that a row went away. The table removes
// nothing itself: the data source has to change its data and then report it, for instance with
// deleteRowsAtIndexPaths.
bool TableView::userDeleteRow(const IndexPath& ip) {
    auto ds = dataSource();
    if (!ds || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section)) {
        return false;
    }
    auto self = shared_from_this();
    if (!ds->canEditRowAtIndexPath(*this, ip)) {
        return false;
    }
    auto d = delegate();
    auto style = d ? d->editingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
    if (style != TableViewCellEditingStyle::Delete) {
        return false;
    }
    ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, ip);
    return true;
}

void TableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    for (auto& [ip, c] : visible_) {
        c->setEditing(editing, animated);
    }
}

// Calls nest, and only the outermost takes the snapshot. The counts come from cached geometry, so
// a caller may change its data before a lone insert or delete. If the geometry is dirty, the data
// source is asked here and must still hold the old rows.
void TableView::beginUpdates() {
    if (updateDepth_++ == 0) {
        ensureGeometry();
        countsBefore_.clear();
        for (auto& g : sections_) {
            countsBefore_.push_back(static_cast<int>(g.rowY.size()));
        }
        expectedDelta_.clear();
    }
}

void TableView::endUpdates() {
    // An end without a matching begin is ignored, so the depth never goes negative.
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ == 0) {
        checkUpdate();
        reloadData();
    }
}

void TableView::checkUpdate() {
    std::vector<int> after = rowCounts();
    if (after.size() != countsBefore_.size()) {
        return; // sections changed: a section reload, not checked row by row
    }
    for (size_t s = 0; s < after.size(); ++s) {
        // With 3 rows before, 2 inserted and 1 deleted, 4 are expected. Sections without changes
        // read as a delta of 0. A mismatch does not stop the reload, which goes by the data
        // source's counts.
        int expected = countsBefore_[s] + expectedDelta_[static_cast<int>(s)];
        if (after[s] != expected) {
            ++inconsistentUpdates_;
            LOG_ERROR(kTableViewTag, "invalid update: section " << s << " has " << after[s]
                                                                << " rows, expected " << expected);
        }
    }
}

// Outside a batch the call wraps itself in one, so it is checked and reloaded at once. Only the
// section of each path counts; the row and the animation have no effect, and a path listed twice
// counts twice.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    bool implicit = updateDepth_ == 0;
    if (implicit) {
        beginUpdates();
    }
    for (const auto& p : paths) {
        expectedDelta_[p.section]++;
    }
    if (implicit) {
        endUpdates();
    }
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    bool implicit = updateDepth_ == 0;
    if (implicit) {
        beginUpdates();
    }
    for (const auto& p : paths) {
        expectedDelta_[p.section]--;
    }
    if (implicit) {
        endUpdates();
    }
}

// Reloads the whole table, whichever paths are given, and so clears the selection. Inside a batch
// it does nothing, since the outermost endUpdates reloads anyway.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) {
    if (updateDepth_ == 0) {
        reloadData();
    }
}

void TableView::reloadSections(const std::vector<int>&, TableViewRowAnimation) {
    if (updateDepth_ == 0) {
        reloadData();
    }
}

void TableView::describe(std::ostream& out) const {
    out << " offset=" << toString(contentOffset()) << " content=" << formatNumber(contentSize().height);
    if (editing_) {
        out << " editing";
    }
}

} // namespace ui

namespace ui {

// Rows keep their drawing in a layer, so the visible ones must be marked to draw again. Geometry
// does not depend on separators, so no reload is needed and the selection stays.
void TableView::setSeparatorStyle(TableViewSeparatorStyle s) {
    separatorStyle_ = s;
    for (auto& [ip, cell] : visible_) {
        cell->setNeedsDisplay();
    }
}

void TableView::setSeparatorColor(const Color& c) {
    separatorColor_ = c;
    for (auto& [ip, cell] : visible_) {
        cell->setNeedsDisplay();
    }
}

} // namespace ui
