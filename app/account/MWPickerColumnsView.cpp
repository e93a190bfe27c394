#include "app/account/MWPickerColumnsView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Label.h"

MWPickerColumnsView::MWPickerColumnsView(ui::Rect frame, int components)
    : ui::View(frame), components_(components < 1 ? 1 : components) {
    setBackgroundColor(ui::Color::whiteColor());
    setClipsToBounds(true);
    rows_.resize(size_t(components_));
    dragOffsets_.assign(size_t(components_), 0);
    const double width = frame.size.width / components_;
    for (int c = 0; c < components_; ++c) {
        auto column = std::make_shared<ui::View>(ui::Rect{width * c, 0, width, frame.size.height});
        column->setClipsToBounds(true);
        // The pan takes a finger that moves off a row; a finger that stays taps the row.
        auto pan = std::make_shared<ui::PanGestureRecognizer>();
        MWPickerColumnsView* self = this; // the columns are this view's own: they never outlive it
        pan->addHandler([self, c](ui::GestureRecognizer& recognizer) { self->columnDragged(c, recognizer); });
        column->addGestureRecognizer(pan);
        addSubview(column);
        columnViews_.push_back(column);
    }
    // The selection indicator: a band across every column at the middle row.
    auto band = std::make_shared<ui::View>(
        ui::Rect{0, (frame.size.height - kRowHeight) / 2, frame.size.width, kRowHeight});
    band->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.06));
    band->setUserInteractionEnabled(false);
    band->layer().setBorderWidth(0.5);
    band->layer().setBorderColor(ui::Color::rgb(200, 200, 200));
    addSubview(band);
}

void MWPickerColumnsView::setSource(RowCount count, RowTitle title, SelectedRow selected) {
    count_ = std::move(count);
    title_ = std::move(title);
    selected_ = std::move(selected);
}

void MWPickerColumnsView::reloadAllComponents() {
    if (!count_ || !title_ || !selected_) return;
    for (int c = 0; c < components_; ++c) {
        dragOffsets_[size_t(c)] = 0;
        reloadComponent(c);
    }
}

int MWPickerColumnsView::rowInBand(int component) const {
    const int rows = count_ ? count_(component) : 0;
    if (rows <= 0 || !selected_) return 0;
    const int moved = int(std::lround(dragOffsets_[size_t(component)] / kRowHeight));
    return std::clamp(selected_(component) - moved, 0, rows - 1);
}

void MWPickerColumnsView::reloadComponent(int c) {
    if (!count_ || !title_ || !selected_) return;
    const double height = frame().size.height;
    auto& buttons = rows_[size_t(c)];
    for (auto& button : buttons)
        button->removeFromSuperview();
    buttons.clear();
    const auto& column = columnViews_[size_t(c)];
    const double width = column->frame().size.width;
    const int rows = count_(c);
    const int selected = selected_(c);
    const double offset = dragOffsets_[size_t(c)];
    // The row a drag brings into the band is drawn as the selection.
    const int banded = rowInBand(c);
    const int first = banded - kRowsAround - 1;
    for (int r = first; r <= banded + kRowsAround + 1; ++r) {
        if (r < 0 || r >= rows) continue;
        const double y = (height - kRowHeight) / 2 + (r - selected) * kRowHeight + offset;
        // Only whole rows: a row cut by the edge would reach past a sheet at the foot of the window.
        if (y < 0 || y + kRowHeight > height) continue;
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, y, width, kRowHeight});
        button->setTag(r);
        button->setTitle(title_(r, c));
        button->setTitleColor(r == banded ? ui::Color::black() : ui::Color::rgb(140, 140, 140));
        button->titleLabel()->setFont(ui::Font::system(r == banded ? 17 : 14));
        // Long names (a region's autonomous prefectures) shrink to the column rather than lose their end.
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->addTarget(std::static_pointer_cast<MWPickerColumnsView>(shared_from_this()),
                          &MWPickerColumnsView::rowTapped, ui::ControlEventTouchUpInside);
        column->addSubview(button);
        buttons.push_back(button);
    }
}

void MWPickerColumnsView::columnDragged(int c, ui::GestureRecognizer& recognizer) {
    if (!count_ || !title_ || !selected_) return;
    auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    auto keep = shared_from_this();
    const int rows = count_(c);
    const int selected = selected_(c);
    double& offset = dragOffsets_[size_t(c)];
    // The row the finger went down on is rebuilt as the rows move; the window follows the touch through
    // that view, so it is kept alive until the finger lifts.
    if (pan->state() == ui::GestureState::Began) dragHeld_ = rows_[size_t(c)];
    if (pan->state() != ui::GestureState::Began && pan->state() != ui::GestureState::Changed)
        dragHeld_.clear();
    switch (pan->state()) {
    case ui::GestureState::Began:
    case ui::GestureState::Changed: {
        // Down brings earlier rows into the band; the first and the last row go no further than the band.
        const double down = pan->translationInView(columnViews_[size_t(c)].get()).y;
        offset = std::clamp(down, -double(std::max(0, rows - 1 - selected)) * kRowHeight,
                            double(std::max(0, selected)) * kRowHeight);
        reloadComponent(c);
        return;
    }
    case ui::GestureState::Ended: {
        const int row = rowInBand(c);
        offset = 0;
        if (row != selected && onSelect_) {
            onSelect_(row, c);
        } else {
            reloadComponent(c);
        }
        return;
    }
    default:
        offset = 0;
        reloadComponent(c);
        return;
    }
}

void MWPickerColumnsView::rowTapped(ui::Button& button) {
    for (int c = 0; c < components_; ++c) {
        for (const auto& shown : rows_[size_t(c)]) {
            if (shown.get() != &button) continue;
            if (onSelect_) onSelect_(button.tag(), c);
            return;
        }
    }
}

std::string MWPickerColumnsView::selectedTitle(int component) const {
    if (component < 0 || component >= components_ || !count_ || !title_ || !selected_) return "";
    const int selected = selected_(component);
    return selected >= 0 && selected < count_(component) ? title_(selected, component) : "";
}

const std::vector<std::shared_ptr<ui::Button>>& MWPickerColumnsView::rowButtons(int component) const {
    static const auto* none = new std::vector<std::shared_ptr<ui::Button>>();
    return component >= 0 && component < components_ ? rows_[size_t(component)] : *none;
}
