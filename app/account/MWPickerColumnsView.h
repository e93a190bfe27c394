#pragma once
// MWPickerColumnsView: the drawn body of a picker: side-by-side columns of 34-point rows, each column showing
// its selected row in the middle band with up to two rows above and below, as many as fit whole. The rows,
// their texts and the selection come from the owner's functions; a tap on a shown row reports it through
// onSelect (the owner updates its selection and calls reloadAllComponents()). A column also turns as a wheel
// does under a finger dragged up or down it: its rows follow the finger (never past the first or the last
// row into the band) and, when the finger lifts, the row nearest the band is reported the same way.
//
//   auto columns = std::make_shared<MWPickerColumnsView>(ui::Rect{0, 44, 320, 156}, 3);
//   columns->setSource(rowCount, rowTitle, selectedRow);
//   columns->setOnSelect([weak](int row, int component) { ... });
//   columns->reloadAllComponents();
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

class MWPickerColumnsView : public ui::View {
public:
    static constexpr double kRowHeight = 34;
    static constexpr int kRowsAround = 2;

    using RowCount = std::function<int(int component)>;
    using RowTitle = std::function<std::string(int row, int component)>;
    using SelectedRow = std::function<int(int component)>;
    using OnSelect = std::function<void(int row, int component)>;

    MWPickerColumnsView(ui::Rect frame, int components);

    int numberOfComponents() const { return components_; }
    void setSource(RowCount count, RowTitle title, SelectedRow selected);
    void setOnSelect(OnSelect onSelect) { onSelect_ = std::move(onSelect); }
    // Rebuilds every column's shown rows from the source.
    void reloadAllComponents();
    // The text in a column's selection band ("" when the column has no rows).
    std::string selectedTitle(int component) const;
    // The row buttons of a column as shown, top to bottom (their tags are the row numbers).
    const std::vector<std::shared_ptr<ui::Button>>& rowButtons(int component) const;

private:
    void rowTapped(ui::Button& button);
    // Rebuilds one column's shown rows, moved down by its drag offset.
    void reloadComponent(int component);
    void columnDragged(int component, ui::GestureRecognizer& pan);
    // The row a column's drag brings into the band (the selected row while it rests).
    int rowInBand(int component) const;

    int components_;
    RowCount count_;
    RowTitle title_;
    SelectedRow selected_;
    OnSelect onSelect_;
    std::vector<std::vector<std::shared_ptr<ui::Button>>> rows_;
    std::vector<std::shared_ptr<ui::View>> columnViews_;
    std::vector<double> dragOffsets_; // points each column's rows follow a finger down (0 at rest)
    std::vector<std::shared_ptr<ui::Button>> dragHeld_; // the rows shown when a drag began, until it ends
};
