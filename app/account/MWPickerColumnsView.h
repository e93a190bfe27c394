#pragma once
// MWPickerColumnsView: the drawn body of a picker: side-by-side columns of 34-point rows, each column showing
// its selected row in the middle band with up to two rows above and below, as many as fit whole. The rows,
// their texts and the selection come from the owner's functions; a tap on a shown row reports it through
// onSelect (the owner updates its selection and calls reloadAllComponents()).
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

    int components_;
    RowCount count_;
    RowTitle title_;
    SelectedRow selected_;
    OnSelect onSelect_;
    std::vector<std::vector<std::shared_ptr<ui::Button>>> rows_;
    std::vector<std::shared_ptr<ui::View>> columnViews_;
};
