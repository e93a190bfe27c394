/*
 * Builds, lays out and draws one table row. The cell owns a content view that holds the labels and
 * the picture, while the accessory and background views are direct subviews of the cell. Getters
 * make missing parts and setters take ready ones; both then ask for layout, so layoutSubviews is
 * where the parts get their frames. The state setters just store a flag and request layout and
 * drawing. layoutSubviews and draw later read the same flags and must agree on whether a selected
 * background view or a painted colour shows the selection.
 */
#include "platform/ui/TableViewCell.h"

#include <cairo.h>

#include "platform/ui/TableView.h"

namespace ui {

// One all-null instance shared by every cell without extras, so the const getters can return a
// reference to a null pointer without allocating.
const TableViewCell::Extras TableViewCell::kNoExtras{};

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {
    setBackgroundColor(Color::whiteColor());
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
}

// Allocates on first call, so it belongs in code that is about to store a part; code that only
// reads goes through extrasOrNone.
TableViewCell::Extras& TableViewCell::extras() {
    if (!extras_) {
        extras_ = std::make_unique<Extras>();
    }
    return *extras_;
}

// Asking for the label creates it. Layout reads textLabel_ directly, so that laying out a row
// never adds a label nobody asked for.
std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(Font::boldSystem(style_ == TableViewCellStyle::Value2 ? 12 : 17));
        textLabel_->setBackgroundColor(Color::clear());
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // Returning before extras() also spares a default cell the allocation. Callers have to expect
    // null here.
    if (style_ == TableViewCellStyle::Default) {
        return nullptr; // the default style has no detail text
    }
    auto& label = extras().detailTextLabel;
    if (!label) {
        label = std::make_shared<Label>();
        label->setFont(Font::system(style_ == TableViewCellStyle::Subtitle ? 14 : 17));
        label->setTextColor(style_ == TableViewCellStyle::Value1 ? Color::rgb(142, 142, 147) : Color::gray());
        contentView_->addSubview(label);
        setNeedsLayout();
    }
    return label;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    auto& view = extras().imageView;
    if (!view) {
        view = std::make_shared<ImageView>();
        // Index 0 keeps the picture beneath the labels, whichever of them was made first.
        contentView_->insertSubview(view, 0);
        setNeedsLayout();
    }
    return view;
}

void TableViewCell::setAccessoryView(ViewPtr v) {
    auto& accessory = extras().accessoryView;
    // The old view must leave the cell before the pointer is overwritten, or it would stay on
    // screen with nothing here referring to it. Passing null just removes it.
    if (accessory) {
        accessory->removeFromSuperview();
    }
    accessory = std::move(v);
    if (accessory) {
        addSubview(accessory);
    }
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(ViewPtr v) {
    auto& background = extras().backgroundView;
    if (background) {
        background->removeFromSuperview();
    }
    background = std::move(v);
    if (background) {
        // Index 0 puts it behind the content view, which the constructor added earlier.
        insertSubview(background, 0);
    }
    setNeedsLayout();
}

// Unlike the other setters this one doesn't add the view; layoutSubviews inserts it while the cell
// is selected or highlighted and takes it out otherwise.
void TableViewCell::setSelectedBackgroundView(ViewPtr v) {
    auto& selected = extras().selectedBackgroundView;
    if (selected) {
        selected->removeFromSuperview();
    }
    selected = std::move(v);
    setNeedsLayout();
    setNeedsDisplay(); // a selected cell without one draws its own selection colour
}

// Layout is needed as well as drawing, because layoutSubviews swaps the selected background in or
// out and sets the label's highlight. The animation flag is ignored.
void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setEditing(bool editing, bool) {
    editing_ = editing;
    setNeedsLayout();
    setNeedsDisplay();
}

bool TableViewCell::handleTap(const Touch&) {
    auto table = tableView();
    if (!table) {
        return false;
    }
    // Holds the cell alive through the call, in case selecting the row makes the table let go of
    // it.
    auto self = shared_from_this();
    if (auto ip = table->indexPathForCell(*this)) {
        table->userSelectRow(*ip);
        return true;
    }
    return false;
}

void TableViewCell::layoutSubviews() {
    View::layoutSubviews();
    const Extras& e = extrasOrNone();
    const ViewPtr& accessoryItem = e.accessoryView;
    const ViewPtr& background = e.backgroundView;
    const ViewPtr& selectedBackground = e.selectedBackgroundView;
    const std::shared_ptr<ImageView>& picture = e.imageView;
    const std::shared_ptr<Label>& detail = e.detailTextLabel;
    Rect b = bounds();
    double accessoryWidth = 0;
    // A custom view keeps its own size, 10 from the right edge and centred vertically, and takes
    // precedence over the accessory type. A 24 wide view in a 320 wide row sits at x 286 and
    // reserves 44, leaving 276 for the content.
    if (accessoryItem) {
        Rect f = accessoryItem->frame();
        accessoryItem->setFrame(
            Rect(b.width() - f.width() - 10, (b.height() - f.height()) / 2, f.width(), f.height()));
        accessoryWidth = f.width() + 20;
    } else if (accessory_ != TableViewCellAccessory::None) {
        accessoryWidth = 33;
    }
    double editIndent = editing_ ? 38 : 0;
    // Editing shifts the content right and narrows it by the same amount: with a disclosure mark
    // in a 320 wide row, it starts at 38 and is 320 - 33 - 38 = 249 wide.
    contentView_->setFrame(Rect(editIndent, 0, b.width() - accessoryWidth - editIndent, b.height()));
    if (background) {
        background->setFrame(b);
    }
    bool showSelected = (selected_ || highlighted_) && selectedBackground;
    if (selectedBackground) {
        if (showSelected) {
            selectedBackground->setFrame(b);
            // Above the plain background if there is one, and below the content view in either
            // case.
            insertSubview(selectedBackground, background ? 1 : 0);
        } else {
            selectedBackground->removeFromSuperview();
        }
    }
    Rect c = contentView_->bounds();
    double x = 15;
    if (picture && picture->image()) {
        Size s = picture->image()->size();
        // Shrinks a picture taller than the row, keeping its proportions, and never enlarges one.
        // A 100 by 88 image in a 44 high row becomes 50 by 44, and the text starts at 15 + 50 + 15
        // = 80. The height test avoids dividing by zero.
        double h = std::min(s.height, c.height());
        double w = s.height > 0 ? s.width * h / s.height : s.width;
        picture->setFrame(Rect(x, (c.height() - h) / 2, w, h));
        x += w + 15;
    }
    double w = c.width() - x - 10;
    // An empty detail falls through to the last branch, so the text label gets the full height
    // instead of sitting above a blank line.
    if (style_ == TableViewCellStyle::Subtitle && detail && !detail->text().empty()) {
        double th = textLabel_ ? textLabel_->font().lineHeight() : 0;
        double dh = detail->font().lineHeight();
        double top = (c.height() - th - dh) / 2;
        if (textLabel_) {
            textLabel_->setFrame(Rect(x, top, w, th));
        }
        detail->setFrame(Rect(x, top + th, w, dh));
    } else if ((style_ == TableViewCellStyle::Value1 || style_ == TableViewCellStyle::Value2) && detail) {
        // The detail gets at most half the width. With w 295 and a detail 200 wide, it is cut to
        // 147.5 and the text keeps 142.5 after the gap of 5.
        double dw = std::min(w / 2, detail->font().widthOfText(detail->text()));
        if (textLabel_) {
            textLabel_->setFrame(Rect(x, 0, w - dw - 5, c.height()));
        }
        detail->setFrame(Rect(c.width() - 10 - dw, 0, dw, c.height()));
        detail->setTextAlignment(TextAlignment::Right);
    } else if (textLabel_) {
        textLabel_->setFrame(Rect(x, 0, w, c.height()));
    }
    // White-on-blue style highlighting applies just where draw paints the blue fill, so this
    // condition has to match the one there.
    if (textLabel_) {
        textLabel_->setHighlighted((selected_ || highlighted_) &&
                                   selectionStyle_ == TableViewCellSelectionStyle::Blue &&
                                   !selectedBackground);
    }
}

void TableViewCell::draw(cairo_t* cr, const Rect&) const {
    const ViewPtr& accessoryItem = extrasOrNone().accessoryView;
    const ViewPtr& selectedBackground = extrasOrNone().selectedBackgroundView;
    Rect b = bounds();
    if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None &&
        !selectedBackground) {
        if (selectionStyle_ == TableViewCellSelectionStyle::Blue) {
            cairo_set_source_rgb(cr, 0.0, 0.45, 0.9);
        } else {
            cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        }
        cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
        cairo_fill(cr);
    }
    // The mark is drawn in the strip that layoutSubviews left free; an accessory view replaces it.
    if (accessory_ == TableViewCellAccessory::DisclosureIndicator && !accessoryItem) {
        double x = b.width() - 20, y = b.height() / 2;
        cairo_set_source_rgb(cr, 0.7, 0.7, 0.72);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x - 4, y - 6);
        cairo_line_to(cr, x + 2, y);
        cairo_line_to(cr, x - 4, y + 6);
        cairo_stroke(cr);
    } else if (accessory_ == TableViewCellAccessory::Checkmark && !accessoryItem) {
        double x = b.width() - 24, y = b.height() / 2;
        cairo_set_source_rgb(cr, 0, 0.48, 1);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 5, y + 5);
        cairo_line_to(cr, x + 13, y - 6);
        cairo_stroke(cr);
    }
    auto table = tableView();
    if (table && table->separatorStyle() == TableViewSeparatorStyle::SingleLine) {
        Color c = table->separatorColor();
        cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
        // Starts at 15, the same inset as the text, and fills the bottom half point of the row.
        cairo_rectangle(cr, 15, b.height() - 0.5, b.width() - 15, 0.5);
        cairo_fill(cr);
    }
}

void TableViewCell::describe(std::ostream& out) const {
    if (!reuseIdentifier_.empty()) {
        out << " id=" << reuseIdentifier_;
    }
    if (selected_) {
        out << " selected";
    }
    if (editing_) {
        out << " editing";
    }
    switch (accessory_) {
    case TableViewCellAccessory::DisclosureIndicator:
        out << " accessory=disclosure";
        break;
    case TableViewCellAccessory::Checkmark:
        out << " accessory=checkmark";
        break;
    case TableViewCellAccessory::DetailDisclosureButton:
        out << " accessory=detail";
        break;
    default:
        break;
    }
}

} // namespace ui
