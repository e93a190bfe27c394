#include "app/account/MWPickerColumnsView.h"

#include "platform/ui/Label.h"

MWPickerColumnsView::MWPickerColumnsView(ui::Rect frame, int components)
    : ui::View(frame), components_(components < 1 ? 1 : components) {
    setBackgroundColor(ui::Color::whiteColor());
    setClipsToBounds(true);
    rows_.resize(size_t(components_));
    const double width = frame.size.width / components_;
    for (int c = 0; c < components_; ++c) {
        auto column = std::make_shared<ui::View>(ui::Rect{width * c, 0, width, frame.size.height});
        column->setClipsToBounds(true);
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
    const double height = frame().size.height;
    for (int c = 0; c < components_; ++c) {
        auto& buttons = rows_[size_t(c)];
        for (auto& button : buttons)
            button->removeFromSuperview();
        buttons.clear();
        const auto& column = columnViews_[size_t(c)];
        const double width = column->frame().size.width;
        const int rows = count_(c);
        const int selected = selected_(c);
        for (int r = selected - kRowsAround; r <= selected + kRowsAround; ++r) {
            if (r < 0 || r >= rows) continue;
            const double y = (height - kRowHeight) / 2 + (r - selected) * kRowHeight;
            // Only whole rows: a row cut by the edge would reach past a sheet at the foot of the window.
            if (y < 0 || y + kRowHeight > height) continue;
            auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, y, width, kRowHeight});
            button->setTag(r);
            button->setTitle(title_(r, c));
            button->setTitleColor(r == selected ? ui::Color::black() : ui::Color::rgb(140, 140, 140));
            button->titleLabel()->setFont(ui::Font::system(r == selected ? 17 : 14));
            button->addTarget(std::static_pointer_cast<MWPickerColumnsView>(shared_from_this()),
                              &MWPickerColumnsView::rowTapped, ui::ControlEventTouchUpInside);
            column->addSubview(button);
            buttons.push_back(button);
        }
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
