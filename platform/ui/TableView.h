#pragma once
// A table view: sections of rows from a data source, row and section header/footer heights and views
// from a delegate, reusable cells by identifier, selection, editing with delete, and scrolling to rows.
//
// Cells are asked for lazily: reloadData drops the visible cells into the reuse pools and the next layout
// (or any query below) asks the data source for the rows that intersect the bounds. Rows scrolled out
// of view go back to their pool. The data source and delegate are not retained. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewSeparatorStyle { None, SingleLine };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

inline constexpr double kTableViewAutomaticDimension = -1;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) = 0;
    virtual std::string titleForHeaderInSection(TableView&, int section) {
        (void)section;
        return {};
    }
    virtual std::string titleForFooterInSection(TableView&, int section) {
        (void)section;
        return {};
    }
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // kTableViewAutomaticDimension: the table's rowHeight (or section header/footer default).
    virtual double heightForRowAtIndexPath(TableView&, const IndexPath&) {
        return kTableViewAutomaticDimension;
    }
    virtual double heightForHeaderInSection(TableView&, int) { return kTableViewAutomaticDimension; }
    virtual double heightForFooterInSection(TableView&, int) { return kTableViewAutomaticDimension; }
    virtual ViewPtr viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual ViewPtr viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    // Answers the row to select instead, or nothing to refuse.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButton(TableView&, const IndexPath&) { return "Delete"; }
    virtual void accessoryButtonTappedForRow(TableView&, const IndexPath&) {}
};

class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> d) {
        dataSource_ = std::move(d);
        reloadData();
    }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) {
        rowHeight_ = h;
        reloadData();
    }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h) {
        sectionHeaderHeight_ = h;
        reloadData();
    }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double h) {
        sectionFooterHeight_ = h;
        reloadData();
    }
    TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
    // Both mark the visible rows, which draw the separator.
    void setSeparatorStyle(TableViewSeparatorStyle s);
    const Color& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const Color& c);
    const ViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(ViewPtr v);
    const ViewPtr& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(ViewPtr v);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool a) { allowsMultipleSelection_ = a; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool a) { allowsSelectionDuringEditing_ = a; }

    void reloadData();
    // Row changes: the table reloads, and checks that the data source's counts moved by exactly the rows
    // inserted and deleted (as the platform does); a mismatch is logged and counted.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    int inconsistentUpdateCount() const { return inconsistentUpdates_; }

    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    // How many times the data source was asked for a cell since the table was made (for reuse checks).
    int cellRequestCount() const { return cellRequests_; }

    int numberOfSections();
    int numberOfRowsInSection(int section);
    Rect rectForRowAtIndexPath(const IndexPath& ip);
    Rect rectForHeaderInSection(int section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    ViewPtr headerViewForSection(int section);

    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated);

    // Programmatic selection (no delegate calls).
    void selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // A person's tap on a row: willSelect, deselection of the previous row, didSelect.
    void userSelectRow(const IndexPath& ip);
    // A person's swipe-and-delete: commits the delete when the row can be edited with the delete style.
    bool userDeleteRow(const IndexPath& ip);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);

    void layoutSubviews() override;
    void describe(std::ostream& out) const override;

protected:
    void contentOffsetDidChange() override { setNeedsLayout(); }
    void boundsSizeDidChange(Size oldSize) override;

private:
    struct SectionGeometry {
        double headerY = 0;
        double headerHeight = 0;
        std::vector<double> rowY;
        std::vector<double> rowHeight;
        double footerY = 0;
        double footerHeight = 0;
        ViewPtr headerView;
        ViewPtr footerView;
    };
    void computeGeometry();
    void ensureGeometry();
    void layoutVisibleRows();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    // Replaces the header or footer held in `slot`: the old one leaves the table, the new one joins it.
    void replaceAccessoryView(ViewPtr& slot, ViewPtr view);
    std::vector<int> rowCounts() const;
    void checkUpdate();

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = 22;
    double sectionFooterHeight_ = 22;
    TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb(200, 199, 204);
    ViewPtr tableHeaderView_;
    ViewPtr tableFooterView_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;

    bool geometryDirty_ = true;
    std::vector<SectionGeometry> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::set<IndexPath> selected_;
    int cellRequests_ = 0;
    bool inLayout_ = false;

    int updateDepth_ = 0;
    std::vector<int> countsBefore_;
    std::map<int, int> expectedDelta_;
    int inconsistentUpdates_ = 0;
};

} // namespace ui
