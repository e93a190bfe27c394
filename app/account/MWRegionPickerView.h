#pragma once
// MWRegionPickerView: picks a region in three linked columns (country, province, city) built from the
// region table, with Cancel and Done above them. Done hands the delegate a region with its code
// (saveContent); Cancel tells it (cancelledSelectRegion).
//
//   auto picker = MWRegionPickerView::create(ui::Rect{0, 0, 320, 200});
//   picker->setDelegate(form);
//   picker->setSelectedRegion(profile.district);
//
// Cities are listed per country and province: two countries may name a province alike without sharing
// its cities. Thread contract: main thread only. The delegate is not retained.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/account/MWPickerColumnsView.h"
#include "app/account/MWRegion.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class MWRegionPickerViewDelegate {
public:
    virtual ~MWRegionPickerViewDelegate() = default;
    virtual void saveContent(const MWRegion& region) = 0;
    virtual void cancelledSelectRegion() {}
};

class MWRegionPickerView : public ui::View {
public:
    static constexpr double kRowHeight = 34;

    explicit MWRegionPickerView(ui::Rect frame);
    static constexpr double kToolbarHeight = 44;

    // The picker drawn: a toolbar with Cancel and Done above the three columns.
    static std::shared_ptr<MWRegionPickerView> create(ui::Rect frame);

    void setDelegate(std::weak_ptr<MWRegionPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::string>& allCountries() const { return allCountries_; }
    // The provinces of a country, in table order (empty for an unknown one).
    const std::vector<std::string>& provincesOf(const std::string& country) const;
    // The cities of a country's province, in table order (empty for an unknown one).
    const std::vector<std::string>& citiesOf(const std::string& country, const std::string& province) const;

    // Rows of a column (0 countries, 1 provinces of the selected country, 2 cities of the selected
    // province) and the text of a row ("" beyond the list).
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    int selectedRowInComponent(int component) const { return selected_[clampComponent(component)]; }
    // A person's selection: a new country selects row 0 of columns 1 and 2, a new province row 0 of
    // column 2.
    void didSelectRow(int row, int component);

    const std::optional<MWRegion>& selectedRegion() const { return selectedRegion_; }
    // Stores the region and moves the columns to it, stopping at the first name not found.
    void setSelectedRegion(const std::optional<MWRegion>& region);

    // Done: a region of the three selected names with its code from the table, handed to the delegate;
    // nothing when a selection lies outside its list or a name is empty.
    void btnSaveClick();
    void btnCancelClick();

    // The drawn columns (null for a picker made without create()).
    const std::shared_ptr<MWPickerColumnsView>& columns() const { return columns_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

private:
    static int clampComponent(int component) { return component < 0 ? 0 : component > 2 ? 2 : component; }
    std::optional<std::string> selectedName(int component) const;
    void moveToRegion(const std::optional<MWRegion>& region);

    std::vector<std::string> allCountries_;
    std::map<std::string, std::vector<std::string>> provinceDic_;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> cityDic_;
    int selected_[3] = {0, 0, 0};
    std::optional<MWRegion> selectedRegion_;
    std::weak_ptr<MWRegionPickerViewDelegate> delegate_;
    std::shared_ptr<MWPickerColumnsView> columns_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::Button> doneButton_;
};
