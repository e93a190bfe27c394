/*
 * Turns the flat region table into three linked lists and keeps one selected row number per
 * column. The lists are built once, in the constructor. The columns view asks for counts, titles
 * and selection through callbacks, so a change of selected_ shows only after
 * reloadAllComponents(). What a row in a later column means depends on the rows selected before
 * it, which selectedName() resolves from left to right. Done turns the three rows back into names
 * and lets MWRegion find the code.
 */
#include "app/account/MWRegionPickerView.h"

#include <algorithm>

namespace {

const std::vector<std::string>& emptyRegionNames() {
    // Never destroyed, so the references that provincesOf() and citiesOf() hand out for unknown
    // names stay valid.
    static const auto* empty = new std::vector<std::string>();
    return *empty;
}

int regionIndexOf(const std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

} // namespace

MWRegionPickerView::MWRegionPickerView(ui::Rect frame) : ui::View(frame) {
    for (const auto& entry : MWRegion::regions()) {
        if (regionIndexOf(allCountries_, entry.country) < 0) allCountries_.push_back(entry.country);
        auto& provinces = provinceDic_[entry.country];
        // Compares with the last province only, so the table must keep a province's rows together
        // within its country: rows A, A, B give {A, B}, but A, B, A would give {A, B, A}.
        if (provinces.empty() || provinces.back() != entry.province) provinces.push_back(entry.province);
        // Keyed by country and province: a province name alone is not unique across countries.
        cityDic_[{entry.country, entry.province}].push_back(entry.city);
    }
}

std::shared_ptr<MWRegionPickerView> MWRegionPickerView::create(ui::Rect frame) {
    auto picker = std::make_shared<MWRegionPickerView>(frame);
    picker->setBackgroundColor(ui::Color::whiteColor());
    // The callbacks below are stored in views that the picker itself holds; a strong pointer in
    // them would form a cycle and the picker would never be freed.
    std::weak_ptr<MWRegionPickerView> weak = picker;
    auto bar = std::make_shared<ui::View>(ui::Rect{0, 0, 320, kToolbarHeight});
    bar->setBackgroundColor(ui::Color::rgb(240, 240, 240));
    picker->addSubview(bar);
    picker->cancelButton_ = ui::Button::create(ui::ButtonType::System, ui::Rect{0, 0, 70, kToolbarHeight});
    picker->cancelButton_->setTitle("取消");
    picker->cancelButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->btnCancelClick();
    });
    bar->addSubview(picker->cancelButton_);
    picker->doneButton_ = ui::Button::create(ui::ButtonType::System, ui::Rect{250, 0, 70, kToolbarHeight});
    picker->doneButton_->setTitle("完成");
    picker->doneButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->btnSaveClick();
    });
    bar->addSubview(picker->doneButton_);
    // Keeps the height from going negative when the frame is shorter than the toolbar; a 200-point
    // frame leaves 156 points for the columns.
    const double columnsHeight = std::max(0.0, frame.size.height - kToolbarHeight);
    picker->columns_ = std::make_shared<MWPickerColumnsView>(
        ui::Rect{0, kToolbarHeight, frame.size.width, columnsHeight}, 3);
    picker->columns_->setSource(
        [weak](int component) {
            auto self = weak.lock();
            return self ? self->numberOfRowsInComponent(component) : 0;
        },
        [weak](int row, int component) {
            auto self = weak.lock();
            return self ? self->titleForRow(row, component) : std::string();
        },
        [weak](int component) {
            auto self = weak.lock();
            return self ? self->selectedRowInComponent(component) : 0;
        });
    picker->columns_->setOnSelect([weak](int row, int component) {
        if (auto self = weak.lock()) self->didSelectRow(row, component);
    });
    picker->addSubview(picker->columns_);
    // Must come after setSource(): without a source the columns return at once and draw no rows.
    picker->columns_->reloadAllComponents();
    return picker;
}

const std::vector<std::string>& MWRegionPickerView::provincesOf(const std::string& country) const {
    auto it = provinceDic_.find(country);
    return it == provinceDic_.end() ? emptyRegionNames() : it->second;
}

const std::vector<std::string>& MWRegionPickerView::citiesOf(const std::string& country,
                                                             const std::string& province) const {
    auto it = cityDic_.find({country, province});
    return it == cityDic_.end() ? emptyRegionNames() : it->second;
}

// Calls itself for the columns to the left: component 2 needs the country and then the province,
// and the lack of either gives nothing. A row outside its list also gives nothing, as row 0 does
// in an empty list. The component must be 0 to 2, because it indexes selected_ unclamped.
std::optional<std::string> MWRegionPickerView::selectedName(int component) const {
    const int row = selected_[component];
    const std::vector<std::string>* list = &allCountries_;
    if (component >= 1) {
        auto country = selectedName(0);
        if (!country) return std::nullopt;
        list = &provincesOf(*country);
        if (component == 2) {
            auto province = selectedName(1);
            if (!province) return std::nullopt;
            list = &citiesOf(*country, *province);
        }
    }
    if (row < 0 || row >= static_cast<int>(list->size())) return std::nullopt;
    return (*list)[static_cast<size_t>(row)];
}

int MWRegionPickerView::numberOfRowsInComponent(int component) const {
    if (component == 0) return static_cast<int>(allCountries_.size());
    auto country = selectedName(0);
    if (!country) return 0;
    if (component == 1) return static_cast<int>(provincesOf(*country).size());
    auto province = selectedName(1);
    return province ? static_cast<int>(citiesOf(*country, *province).size()) : 0;
}

// Takes the row from the caller, since the columns also draw rows that are not selected; only the
// columns to the left are read from the selection.
std::string MWRegionPickerView::titleForRow(int row, int component) const {
    if (component < 0 || component > 2) return "";
    const std::vector<std::string>* list = &allCountries_;
    if (component >= 1) {
        auto country = selectedName(0);
        if (!country) return "";
        list = &provincesOf(*country);
        if (component == 2) {
            auto province = selectedName(1);
            if (!province) return "";
            list = &citiesOf(*country, *province);
        }
    }
    return row >= 0 && row < static_cast<int>(list->size()) ? (*list)[static_cast<size_t>(row)] : "";
}

void MWRegionPickerView::didSelectRow(int row, int component) {
    component = clampComponent(component);
    selected_[component] = row;
    if (component == 0) {
        // The old row numbers counted in the previous country's lists and mean nothing in the new
        // ones: picking country 2 while {0, 3, 5} is selected gives {2, 0, 0}.
        selected_[1] = 0;
        selected_[2] = 0;
    } else if (component == 1) {
        selected_[2] = 0;
    }
    if (columns_) columns_->reloadAllComponents();
}

void MWRegionPickerView::setSelectedRegion(const std::optional<MWRegion>& region) {
    moveToRegion(region);
    if (columns_) columns_->reloadAllComponents();
}

void MWRegionPickerView::moveToRegion(const std::optional<MWRegion>& region) {
    // Stored before the search, so selectedRegion() returns what was passed in even when the table
    // lacks its names.
    selectedRegion_ = region;
    if (!region || !region->country() || region->country()->empty()) return;
    const int country = regionIndexOf(allCountries_, *region->country());
    if (country < 0) return;
    selected_[0] = country;
    if (!region->province()) return;
    // Each name is searched in the list of the names already matched, so the order country,
    // province, city is fixed.
    const int province = regionIndexOf(provincesOf(*region->country()), *region->province());
    if (province < 0) return;
    selected_[1] = province;
    if (!region->city()) return;
    const int city = regionIndexOf(citiesOf(*region->country(), *region->province()), *region->city());
    if (city < 0) return;
    selected_[2] = city;
}

void MWRegionPickerView::btnSaveClick() {
    auto country = selectedName(0);
    if (!country || country->empty()) return;
    auto province = selectedName(1);
    if (!province || province->empty()) return;
    auto city = selectedName(2);
    if (!city) return;
    MWRegion region;
    region.setCountry(*country);
    region.setProvince(*province);
    region.setCity(*city);
    // Needs all three names, so it comes after the setters; the new region starts without a code
    // and keeps none if the table has no such entry.
    region.synchroCode();
    if (auto delegate = delegate_.lock()) delegate->saveContent(region);
}

// Leaves the selection as it is and does not remove the picker; what happens next is up to the
// delegate.
void MWRegionPickerView::btnCancelClick() {
    if (auto delegate = delegate_.lock()) delegate->cancelledSelectRegion();
}
