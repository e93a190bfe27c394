#pragma once
// MWBaseTableViewController: a screen with one plain table and an item array (one section, one object per
// row), whose data source and delegate become four small hooks for subclasses: the cell to create, how to
// fill it from its row object, what a tap on a row object does, and the row object of an index path.
//
// Cells are tagged by position: row 0 → 100, row 1 → 200, row 2 → 300, later rows → 400, and the last row
// of the array → 500 (winning over the others).
//
// While the list moves, the shared image request queue is suspended (drag start, scroll-to-top request)
// and resumed (drag end without deceleration, deceleration end, scroll-to-top end).
//
// Thread contract: main thread only. The table's data source and delegate are this screen (not retained).
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"
#include "app/kit/base/MWBaseViewController.h"
#include "platform/ui/TableView.h"

class MWBaseTableViewController : public MWBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    using Items = std::vector<MWCacheValue>;
    // The rows as the screen keeps them: shared with the answer that brought them, never changed in place.
    using SharedItems = MWSharedCacheArray;
    static constexpr const char* kCellIdentifier = "Cell";

    MWBaseTableViewController();
    ~MWBaseTableViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // The rows shown. A screen that changes its rows hands over a new list (a list it built, or a copy of
    // itemArray() changed); a list shared with an answer or the cache is kept as it is, without a copy.
    virtual const Items& itemArray() const { return *itemArray_; }
    virtual void setItemArray(SharedItems items) { itemArray_ = std::move(items); }

    // ---- Hooks ----
    virtual std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath, const std::string& cellIdentifier);
    virtual void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object);
    virtual void didSelectedAtObject(const MWCacheValue& object);
    // The item at the row, empty at or past the end.
    virtual MWCacheValue objectAtIndexPath(const ui::IndexPath& indexPath);
    // Tags the cell by position, then fills it from its object.
    virtual void updateTableViewCellAtIndexPath(ui::TableViewCell& cell, const ui::IndexPath& indexPath);
    // The position tag of a row of a list of `count` rows.
    static int positionTag(size_t row, size_t count);

    // ---- Table ----
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    bool scrollViewShouldScrollToTop(ui::ScrollView&) override;
    void scrollViewDidScrollToTop(ui::ScrollView&) override;

private:
    std::shared_ptr<ui::TableView> tableView_;
    SharedItems itemArray_;
};
