#pragma once
// MWAgePickerView: one wheel of the birthday picker. A table of 35-point rows with a 63-point empty header
// and footer, so that the first and the last row can reach the middle; the row in the middle band is
// selectedIndex, drawn green, the others grey. When a drag or a scroll ends the wheel snaps the row nearest
// the middle into it (animated), tells its delegate that it settled and runs its spin callback with
// selectedIndex + 1 (the one-based number of the row).
//
//   auto wheel = MWAgePickerView::create(ui::Rect(0, 0, 100, 153), 0, {"1月", "2月"});
//   wheel->setDelegate(picker);                  // not retained
//   wheel->setDataIndex(1);                      // no animation, no delegate call
//
// Thread contract: main thread. Create with create() (the wheel is its table's data source).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

class MWAgePickerView;

class CustomPickerControllerDelegate {
public:
    virtual ~CustomPickerControllerDelegate() = default;
    // Sent each time the wheel settles on a row; the text is always empty, so read selectedIndex().
    virtual void pickerController(MWAgePickerView& wheel, const std::string& didSnapToString) = 0;
};

class MWAgePickerView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 35;
    static constexpr double kHeaderHeight = 63;
    static constexpr const char* kBandImage = "picker_select.png";
    static constexpr const char* kCellIdentifier = "MWCustomCell";

    static std::shared_ptr<MWAgePickerView> create(ui::Rect frame, int itemVerticalOffset,
                                                   std::vector<std::string> data);
    explicit MWAgePickerView(ui::Rect frame);

    // selectedIndex = row when it is a row, else the number of rows; that row goes to the middle without
    // animation, and the rows are reloaded.
    void setDataIndex(int row);
    // A different array is stored, reloaded and snapped.
    void setData4Rows(std::vector<std::string> rows);
    const std::vector<std::string>& data4Rows() const { return data4Rows_; }
    void retrieveCustomPickerViewControllerDidSpinCallback(std::function<void(int)> callback) {
        customPickerViewControllerDidSpinCallback_ = std::move(callback);
    }
    // Moves the row nearest the middle band into it; tells the delegate at once when it is already there.
    void snap();
    // Reloads the rows to recolour them.
    void drawTextColor();

    int selectedIndex() const { return selectedIndex_; }
    bool isAnimating() const { return isAnimating_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    void setDelegate(std::weak_ptr<CustomPickerControllerDelegate> d) { delegate_ = std::move(d); }
    // The content offset that puts a row in the middle.
    double offsetForRow(int row) const;
    std::string className() const override { return "MWAgePickerView"; }

    // ---- Table ----
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(ui::TableView&, int) override { return kHeaderHeight; }
    double heightForFooterInSection(ui::TableView&, int) override { return kHeaderHeight; }
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int) override;
    ui::ViewPtr viewForFooterInSection(ui::TableView&, int) override;
    // ---- Scrolling ----
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override;

private:
    void setUp(int itemVerticalOffset, std::vector<std::string> data);
    void tellDelegate();
    void spin();
    int rowInMiddleBand() const;

    [[maybe_unused]] bool isSpinning_ = false;
    bool isAnimating_ = false;
    std::vector<std::string> data4Rows_;
    std::function<void(int)> customPickerViewControllerDidSpinCallback_;
    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<CustomPickerControllerDelegate> delegate_;
    int selectedIndex_ = 0;
    int verticalLabelOffset_ = 0;
};
