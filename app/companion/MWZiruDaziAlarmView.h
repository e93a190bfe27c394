#pragma once
// MWZiruDaziAlarmView: the full-screen overlay in which the user sets ZiruDazi's two reminders, the rest
// interval (five buttons, saved at every tap) and the sleep time (an hour wheel and a minute wheel in steps
// of ten, saved on close). Closing always saves, posts kWillDisappearNotification and removes the overlay.
//
//   auto alarm = MWZiruDaziAlarmView::create();
//   window->addSubview(alarm);
//
// MWPickerWheelView is the wheel the overlay uses: a column of rows from a data source, one selected.
//
// Thread contract: main thread only. The wheel's data source is not retained.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWPickerWheelView;

class MWPickerWheelDataSource {
public:
    virtual ~MWPickerWheelDataSource() = default;
    virtual int numberOfRowsInPickerView(MWPickerWheelView& picker) = 0;
    virtual std::string titleForRow(MWPickerWheelView& picker, int row) = 0;
    virtual void didSelectRow(MWPickerWheelView& picker, int row) { (void)picker, (void)row; }
};

class MWPickerWheelView : public ui::View {
public:
    static constexpr double kRowHeight = 36;
    explicit MWPickerWheelView(ui::Rect frame);

    void setDataSource(std::weak_ptr<MWPickerWheelDataSource> d) { dataSource_ = std::move(d); }
    void setPictures(const std::string& background, const std::string& shadow, const std::string& selection);
    int selectedRow() const { return selectedRow_; }
    // Moves the wheel without telling the data source (as the platform's selectRow:inComponent:).
    void selectRow(int row);
    // A person turns the wheel by `rows` (negative: upwards); the data source hears the new row.
    void turn(int rows);
    // The texts shown: the selected row and its neighbours above and below.
    std::vector<std::string> visibleTitles() const;
    std::string className() const override { return "MWPickerWheelView"; }

    // A person turns the wheel with a finger: a vertical drag turns it by whole rows (a drag upwards brings
    // later rows into the middle), a tap on the row shown above or below the middle turns it by one.
    void didMoveToSuperview() override;

private:
    void reloadTitles();
    void onPan(ui::GestureRecognizer& recognizer);
    void onTap(ui::GestureRecognizer& recognizer);
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    std::weak_ptr<MWPickerWheelDataSource> dataSource_;
    int selectedRow_ = 0;
    std::vector<std::shared_ptr<ui::Label>> labels_;
    std::shared_ptr<ui::ImageView> background_, shadow_, selection_;
};

class MWZiruDaziAlarmView : public ui::View, public MWPickerWheelDataSource {
public:
    static constexpr const char* kWillDisappearNotification = "MWZiruDaziAlarmViewWillDisappearNotification";
    static constexpr int kHourWheelTag = 24;
    static constexpr int kMinuteWheelTag = 6;
    struct Choice {
        const char* label;
        int32_t seconds;
    };
    static constexpr Choice kChoices[] = {
        {"10分钟", 600}, {"20分钟", 1200}, {"30分钟", 1800}, {"40分钟", 2400}, {"60分钟", 3600},
    };

    // init: the overlay over the whole screen from the stored settings.
    static std::shared_ptr<MWZiruDaziAlarmView> create();
    MWZiruDaziAlarmView();

    void onClickCloseButton();
    void onClickRelaxButton(ui::Button& button);
    void resetAllRelaxButton();

    int numberOfRowsInPickerView(MWPickerWheelView& picker) override;
    std::string titleForRow(MWPickerWheelView& picker, int row) override;
    void didSelectRow(MWPickerWheelView& picker, int row) override;

    int32_t relaxIntervalSeconds() const { return relaxIntervalSeconds_; }
    const std::string& sleepTimeHourString() const { return sleepTimeHourString_; }
    const std::string& sleepTimeMinString() const { return sleepTimeMinString_; }
    bool isModify() const { return bIsModify_; }
    const std::vector<std::shared_ptr<ui::Button>>& alarmButtons() const { return alarmButtons_; }
    const std::shared_ptr<MWPickerWheelView>& hourWheel() const { return hourWheel_; }
    const std::shared_ptr<MWPickerWheelView>& minuteWheel() const { return minuteWheel_; }
    // The index of the selected interval button, -1 when none.
    int selectedRelaxIndex() const;
    std::string className() const override { return "MWZiruDaziAlarmView"; }

private:
    void initShadowView();
    void initBackgroundView();
    void initRelaxIntervalSettingView();
    void initSleepAlarmSettingView();
    void initCloseButton();
    std::shared_ptr<MWZiruDaziAlarmView> self();

    int32_t relaxIntervalSeconds_ = 1800;
    std::string sleepTimeHourString_ = "22";
    std::string sleepTimeMinString_ = "00";
    bool bIsModify_ = false;
    std::vector<std::shared_ptr<ui::Button>> alarmButtons_;
    std::vector<std::shared_ptr<ui::Label>> alarmLabels_;
    std::shared_ptr<ui::View> contentView_, relaxContentView_, sleepContentView_;
    std::shared_ptr<MWPickerWheelView> hourWheel_, minuteWheel_;
};
