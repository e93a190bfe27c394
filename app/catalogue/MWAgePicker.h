#pragma once
// MWAgePicker: the year / month / day picker of the birthday confirmation. Years run from 1970 to the year
// of the moment the picker was made (maximumDate), months 1 to 12, days 1 to the length of the picked
// month. A picked day is always a real day no later than maximumDate: the 29th of February of a common
// year, or the 31st of a 30-day month, is taken as the month's last day (the day wheel moves there), and a
// month or day past maximumDate is moved back to it.
//
//   auto picker = MWAgePicker::create(ui::Rect(10, 210, 300, 153));
//   picker->datePickerChangeDate(seed);   // shows the seed (maximumDate when it lies ahead)
//   core::TimePoint birthday = picker->date();
//
// Thread contract: main thread. Create with create() (the picker is its wheels' delegate).
#include <functional>
#include <memory>
#include <optional>

#include "app/catalogue/MWAgePickerView.h"
#include "platform/core/Clock.h"

class MWAgePickerDelegate {
public:
    virtual ~MWAgePickerDelegate() = default;
};

class MWAgePicker : public ui::View, public CustomPickerControllerDelegate {
public:
    static constexpr int kMinYear = 1970;
    static constexpr const char* kBackgroundImage = "age_confrim_picker_bg_view.png";

    static std::shared_ptr<MWAgePicker> create(ui::Rect frame);
    explicit MWAgePicker(ui::Rect frame);

    // Shows a date: reSetDate(), spin callbacks that rebuild the day rows, the leap flag, the day rows of
    // the date's month, and the wheels moved to it.
    void datePickerChangeDate(core::TimePoint date);
    // Keeps the date (maximumDate when it lies ahead) and moves the wheels to it.
    void reSetDate(core::TimePoint date);
    // A wheel settled: the date is recomputed from the rows.
    void pickerController(MWAgePickerView& wheel, const std::string& didSnapToString) override;

    core::TimePoint date() const { return date_; }
    core::TimePoint maximumDate() const { return maximumDate_; }
    std::optional<core::TimePoint> minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<core::TimePoint> d) { minimumDate_ = d; }
    void setMaximumDate(core::TimePoint d) { maximumDate_ = d; }
    bool isLeapYear() const { return isLeapYear_; }
    int minYear() const { return minYear_; }
    const std::shared_ptr<MWAgePickerView>& yearPicker() const { return yearPicker_; }
    const std::shared_ptr<MWAgePickerView>& monthPicker() const { return monthPicker_; }
    const std::shared_ptr<MWAgePickerView>& dayPicker() const { return dayPicker_; }
    void setDelegate(std::weak_ptr<MWAgePickerDelegate> d) { delegate_ = std::move(d); }
    std::string className() const override { return "MWAgePicker"; }

    static bool isGregorianLeapYear(int year);
    // The day rows "1日" ... "<days>日".
    static std::vector<std::string> dayRows(int days);

private:
    void initDefaultData();
    void initUI();
    void moveWheelsTo(core::TimePoint date);
    int daysOfMonth(int year, int month) const;

    core::TimePoint date_ = 0;
    core::TimePoint maximumDate_ = 0;
    std::optional<core::TimePoint> minimumDate_;
    std::function<void(core::TimePoint)> customDatePickerChangeCallback_;
    std::shared_ptr<MWAgePickerView> dayPicker_, yearPicker_, monthPicker_;
    int year_ = kMinYear;
    int minYear_ = kMinYear;
    bool isLeapYear_ = false;
    std::weak_ptr<MWAgePickerDelegate> delegate_;
};
