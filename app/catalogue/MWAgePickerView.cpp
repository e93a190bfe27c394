#include "app/catalogue/MWAgePickerView.h"

#include <cmath>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace {
const ui::Color kWheelSelectedColor = ui::Color::rgb(115, 204, 52);
const ui::Color kWheelOtherColor = ui::Color::rgb(194, 194, 194);
} // namespace

std::shared_ptr<MWAgePickerView> MWAgePickerView::create(ui::Rect frame, int itemVerticalOffset,
                                                         std::vector<std::string> data) {
    auto wheel = std::make_shared<MWAgePickerView>(frame);
    wheel->setUp(itemVerticalOffset, std::move(data));
    return wheel;
}

MWAgePickerView::MWAgePickerView(ui::Rect frame) : ui::View(frame) {}

void MWAgePickerView::setUp(int itemVerticalOffset, std::vector<std::string> data) {
    verticalLabelOffset_ = itemVerticalOffset;
    data4Rows_ = std::move(data);
    const ui::Rect b = bounds();
    auto band = std::make_shared<ui::ImageView>(ui::Rect(1, 55, b.size.width - 2, 40));
    band->setImage(ui::Image::named(kBandImage));
    addSubview(band);

    tableView_ = std::make_shared<ui::TableView>(ui::Rect(3, 3, b.size.width, b.size.height - 6));
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    auto self = std::static_pointer_cast<MWAgePickerView>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    addSubview(tableView_);
    tableView_->reloadData();
    selectedIndex_ = 0;
    snap();
}

double MWAgePickerView::offsetForRow(int row) const {
    const double height = tableView_->bounds().size.height;
    return kHeaderHeight + kRowHeight * row + kRowHeight / 2 - height / 2;
}

int MWAgePickerView::rowInMiddleBand() const {
    const int count = static_cast<int>(data4Rows_.size());
    if (count == 0) return 0;
    const double height = tableView_->bounds().size.height;
    const double bandTop = tableView_->contentOffset().y + (height - kRowHeight) / 2;
    // The row whose centre (header + 35 row + 17.5) lies in [bandTop, bandTop + 35).
    int row = static_cast<int>(std::ceil((bandTop - kHeaderHeight - kRowHeight / 2) / kRowHeight));
    if (row < 0) row = 0;
    if (row > count - 1) row = count - 1;
    return row;
}

void MWAgePickerView::setDataIndex(int row) {
    const int count = static_cast<int>(data4Rows_.size());
    selectedIndex_ = row >= 0 && row < count ? row : count;
    tableView_->setContentOffset(ui::Point{0, offsetForRow(selectedIndex_)}, false);
    tableView_->reloadData();
}

void MWAgePickerView::setData4Rows(std::vector<std::string> rows) {
    if (rows == data4Rows_) return;
    data4Rows_ = std::move(rows);
    tableView_->reloadData();
    snap();
}

void MWAgePickerView::snap() {
    if (data4Rows_.empty()) return;
    const int row = rowInMiddleBand();
    selectedIndex_ = row;
    const double target = offsetForRow(row);
    if (std::abs(tableView_->contentOffset().y - target) < 0.5) {
        tellDelegate();
        return;
    }
    isAnimating_ = true;
    tableView_->setContentOffset(ui::Point{0, target}, true);
}

void MWAgePickerView::drawTextColor() {
    tableView_->reloadData();
}

void MWAgePickerView::tellDelegate() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->pickerController(*this, std::string());
}

void MWAgePickerView::spin() {
    if (customPickerViewControllerDidSpinCallback_)
        customPickerViewControllerDidSpinCallback_(selectedIndex_ + 1);
}

int MWAgePickerView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(data4Rows_.size());
}

std::shared_ptr<ui::TableViewCell> MWAgePickerView::cellForRowAtIndexPath(ui::TableView& table,
                                                                          const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCell(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(ui::Color::clear());
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    }
    const auto row = static_cast<size_t>(ip.row);
    cell->textLabel()->setText(row < data4Rows_.size() ? data4Rows_[row] : std::string());
    cell->textLabel()->setTextColor(ip.row == selectedIndex_ ? kWheelSelectedColor : kWheelOtherColor);
    return cell;
}

ui::ViewPtr MWAgePickerView::viewForHeaderInSection(ui::TableView&, int) {
    return std::make_shared<ui::View>(ui::Rect(0, 0, bounds().size.width, kHeaderHeight));
}

ui::ViewPtr MWAgePickerView::viewForFooterInSection(ui::TableView&, int) {
    return std::make_shared<ui::View>(ui::Rect(0, 0, bounds().size.width, kHeaderHeight));
}

void MWAgePickerView::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    auto keep = shared_from_this();
    // Where the drag lets go: settle on the nearest row and report it.
    snap();
    tellDelegate();
    spin();
    drawTextColor();
    if (!willDecelerate) {
        isAnimating_ = false;
        snap();
    }
}

void MWAgePickerView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    auto keep = shared_from_this();
    isAnimating_ = false;
    snap();
    drawTextColor();
}

void MWAgePickerView::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
    auto keep = shared_from_this();
    if (isAnimating_) {
        isAnimating_ = false;
        tellDelegate();
        spin();
    } else {
        snap();
    }
    drawTextColor();
}
