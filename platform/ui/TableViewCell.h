#pragma once
// A table row: content view with the style's labels and picture, accessory, selection and editing state.
// The labels and the picture view are made on first use, so that a cell shows only what it was given.
// Main thread only.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class TableView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray };

class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const ViewPtr& contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessory accessoryType() const { return accessory_; }
    void setAccessoryType(TableViewCellAccessory a) {
        accessory_ = a;
        setNeedsLayout();
        setNeedsDisplay();
    }
    const ViewPtr& accessoryView() const { return extrasOrNone().accessoryView; }
    void setAccessoryView(ViewPtr v);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s) {
        selectionStyle_ = s;
        setNeedsDisplay();
    }
    const ViewPtr& backgroundView() const { return extrasOrNone().backgroundView; }
    void setBackgroundView(ViewPtr v);
    const ViewPtr& selectedBackgroundView() const { return extrasOrNone().selectedBackgroundView; }
    void setSelectedBackgroundView(ViewPtr v);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // Called before the table hands the cell out again from dequeueReusableCell.
    virtual void prepareForReuse() {}

    // The table showing this cell, if any.
    std::shared_ptr<TableView> tableView() const { return table_.lock(); }
    // The separator follows the table's style: a new table marks the cell.
    void setTableView(std::weak_ptr<TableView> t) {
        table_ = std::move(t);
        setNeedsDisplay();
    }

    bool handleTap(const Touch& touch) override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    // What few rows use (the detail label, the picture view, an accessory view, the background views):
    // made on first use, so that a row, made for every visible line of many lists, stays a small
    // allocation.
    struct Extras {
        std::shared_ptr<Label> detailTextLabel;
        std::shared_ptr<ImageView> imageView;
        ViewPtr accessoryView;
        ViewPtr backgroundView;
        ViewPtr selectedBackgroundView;
    };
    static const Extras kNoExtras;
    Extras& extras();
    const Extras& extrasOrNone() const { return extras_ ? *extras_ : kNoExtras; }

    std::string reuseIdentifier_;
    ViewPtr contentView_;
    std::shared_ptr<Label> textLabel_;
    std::unique_ptr<Extras> extras_;
    std::weak_ptr<TableView> table_;
    TableViewCellStyle style_;
    TableViewCellAccessory accessory_ = TableViewCellAccessory::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
};

} // namespace ui
