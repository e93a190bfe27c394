#pragma once
// MWDateHeaderView: the date bubble of recording and participation lists: the day of month over
// "year-month", or the "today" picture instead. Dates are read in the Gregorian calendar of the default
// time zone (core::TimeZone). Main thread only.
#include <memory>
#include <optional>

#include "platform/core/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWDateHeaderView : public ui::View {
public:
    static constexpr int kBubbleTag = 4567;

    // Builds the view (initDateHeaderView), then lets a subclass add its parts (initSubclassUi).
    template <typename T = MWDateHeaderView> static std::shared_ptr<T> create(const ui::Rect& frame) {
        auto view = std::make_shared<T>(frame);
        view->initSubclassUi();
        return view;
    }
    explicit MWDateHeaderView(const ui::Rect& frame);

    // Hook for subclasses, sent once after the header is built.
    virtual void initSubclassUi() {}
    // Removes the bubble picture.
    void removeSomeView();

    const std::optional<core::TimePoint>& createDate() const { return createDate_; }
    void setCreateDate(std::optional<core::TimePoint> date);
    bool showToday() const { return showToday_; }
    void setShowToday(bool show);

    // Whether two instants fall on the same calendar day; false when either is missing.
    static bool isTheSameDate(const std::optional<core::TimePoint>& a,
                              const std::optional<core::TimePoint>& b);

    const std::shared_ptr<ui::Label>& dayLabel() const { return dayLabel_; }
    const std::shared_ptr<ui::Label>& yearMonthLabel() const { return yearMonthLabel_; }
    const std::shared_ptr<ui::ImageView>& bubbleView() const { return bubbleView_; }
    const std::shared_ptr<ui::ImageView>& todayView() const { return todayView_; }

protected:
    void initDateHeaderView();

private:
    std::shared_ptr<ui::Label> dayLabel_;
    std::shared_ptr<ui::Label> yearMonthLabel_;
    std::shared_ptr<ui::ImageView> bubbleView_;
    std::shared_ptr<ui::ImageView> todayView_;
    bool showToday_ = false;
    std::optional<core::TimePoint> createDate_;
};
