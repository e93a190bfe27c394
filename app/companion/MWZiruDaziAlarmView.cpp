/*
 * Builds the reminder overlay and the picker wheel it uses. create() reads the stored settings,
 * then builds the dimmed backdrop, the panel, the interval buttons, the two wheels and the close
 * button. A gesture on a wheel ends in turn(), which moves the selection and reports the row to
 * the overlay as data source; the overlay turns that row into the hour or minute text it keeps
 * until closing. View tags carry state: a wheel's tag tells hours from minutes and sets its row
 * count, and a button's tag holds its index and whether it is selected.
 */
#include "app/companion/MWZiruDaziAlarmView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

ui::Color green() {
    return ui::Color::rgb(48, 178, 84);
}

// Zero-padded for the stored time, where create() expects two characters per part; paddedNumber()
// pads with a space for display instead.
std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string paddedNumber(int value, const char* unit) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", value);
    return std::string(text) + unit;
}

// The index of a stored interval: one of the five, else 30 minutes.
int indexOfInterval(int64_t seconds) {
    // The indexes follow the order of kChoices, so both must change together. 1800 needs no case
    // because the default is already its index, 2.
    switch (seconds) {
    case 600:
        return 0;
    case 1200:
        return 1;
    case 2400:
        return 3;
    case 3600:
        return 4;
    default:
        return 2;
    }
}

// Stops at the first character that is not a digit, so "07" gives 7 and an empty or non-numeric
// text gives 0. There is no overflow check; the callers here pass two characters at most.
int leadingNumber(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// ---- Wheel ----

MWPickerWheelView::MWPickerWheelView(ui::Rect frame) : ui::View(frame) {
    setClipsToBounds(true);
    const ui::Rect b = bounds();
    background_ = ui::make<ui::ImageView>(b);
    addSubview(background_);
    selection_ = ui::make<ui::ImageView>(ui::Rect(0, (b.height() - kRowHeight) / 2, b.width(), kRowHeight));
    addSubview(selection_);
    // The labels are stored top to bottom, an order reloadTitles() relies on. With a height of 107
    // the middle row starts at 35.5 and its neighbours at -0.5 and 71.5, so the outer rows are
    // slightly clipped.
    for (int i = -1; i <= 1; ++i) {
        auto label = ui::make<ui::Label>(
            ui::Rect(0, (b.height() - kRowHeight) / 2 + i * kRowHeight, b.width(), kRowHeight));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(i == 0 ? ui::Font::boldSystem(20) : ui::Font::system(16));
        label->setBackgroundColor(ui::Color::clear());
        addSubview(label);
        labels_.push_back(label);
    }
    // Added last so that the shading lies over the row texts.
    shadow_ = ui::make<ui::ImageView>(b);
    addSubview(shadow_);
}

void MWPickerWheelView::setPictures(const std::string& background, const std::string& shadow,
                                    const std::string& selection) {
    background_->setImage(ui::Image::named(background));
    shadow_->setImage(ui::Image::named(shadow));
    selection_->setImage(ui::Image::named(selection));
}

// Clamps to the rows the data source reports, so the source, and whatever it bases its count on,
// must be set first. Without a source or rows the selection falls back to 0.
void MWPickerWheelView::selectRow(int row) {
    auto source = dataSource_.lock();
    const int count = source ? source->numberOfRowsInPickerView(*this) : 0;
    selectedRow_ = count <= 0 ? 0 : std::clamp(row, 0, count - 1);
    reloadTitles();
}

void MWPickerWheelView::turn(int rows) {
    selectRow(selectedRow_ + rows);
    // The source hears the row after clamping, and hears it even when the wheel was already at its
    // end and did not move.
    if (auto source = dataSource_.lock()) source->didSelectRow(*this, selectedRow_);
}

// pan_ also marks the setup as done, so moving the wheel to another parent does not add a second
// pair of recognisers.
void MWPickerWheelView::didMoveToSuperview() {
    // The recognisers need the view shared, which it is not while it is being constructed.
    if (pan_) return;
    pan_ = std::make_shared<ui::PanGestureRecognizer>();
    // The wheel owns its recognisers: their handlers may reach it directly.
    pan_->addHandler([this](ui::GestureRecognizer& r) { onPan(r); });
    addGestureRecognizer(pan_);
    tap_ = std::make_shared<ui::TapGestureRecognizer>();
    tap_->addHandler([this](ui::GestureRecognizer& r) { onTap(r); });
    addGestureRecognizer(tap_);
}

void MWPickerWheelView::onPan(ui::GestureRecognizer& recognizer) {
    // Nothing moves during the drag; the whole distance is applied once, when the finger lifts.
    if (recognizer.state() != ui::GestureState::Ended) return;
    const double dy = static_cast<ui::PanGestureRecognizer&>(recognizer).translationInView(this).y;
    // Dragging up makes y negative, hence the sign change: -80 points gives 80 / 36 = 2.2, so 2
    // rows forward. Less than half a row, 18 points, gives 0.
    const double rows = std::round(-dy / kRowHeight);
    if (!std::isfinite(rows) || rows == 0) return;
    // Bounded before the cast because converting a double outside the range of int is undefined,
    // and to keep the sum in turn() small.
    turn(static_cast<int>(std::clamp(rows, -1000.0, 1000.0)));
}

void MWPickerWheelView::onTap(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureState::Ended) return;
    const double y = recognizer.locationInView(this).y;
    // For a wheel 107 high the middle row spans 35.5 to 71.5: a tap at 20 goes back one row, one
    // at 80 goes forward, and one at 50 does nothing.
    const double middleTop = (bounds().height() - kRowHeight) / 2;
    if (y < middleTop) {
        turn(-1);
    } else if (y > middleTop + kRowHeight) {
        turn(1);
    }
}

std::vector<std::string> MWPickerWheelView::visibleTitles() const {
    std::vector<std::string> out;
    for (const auto& l : labels_)
        out.push_back(l->text());
    return out;
}

void MWPickerWheelView::reloadTitles() {
    auto source = dataSource_.lock();
    const int count = source ? source->numberOfRowsInPickerView(*this) : 0;
    for (int i = 0; i < 3; ++i) {
        // Slot 0 is the row before the selection and slot 2 the one after. At row 0 the top slot
        // would be row -1, so it is left blank and the source is not asked.
        const int row = selectedRow_ + i - 1;
        labels_[static_cast<size_t>(i)]->setText(
            source && row >= 0 && row < count ? source->titleForRow(*this, row) : std::string());
    }
}

// ---- Overlay ----

MWZiruDaziAlarmView::MWZiruDaziAlarmView() : ui::View(ui::Screen::main().bounds()) {
    setBackgroundColor(ui::Color::clear());
}

// Works only once a shared_ptr owns the view, which is why the subviews that need it as target or
// data source are built from create() and not from the constructor.
std::shared_ptr<MWZiruDaziAlarmView> MWZiruDaziAlarmView::self() {
    return std::static_pointer_cast<MWZiruDaziAlarmView>(shared_from_this());
}

std::shared_ptr<MWZiruDaziAlarmView> MWZiruDaziAlarmView::create() {
    auto view = std::make_shared<MWZiruDaziAlarmView>();
    view->relaxIntervalSeconds_ = static_cast<int32_t>(
        std::clamp<int64_t>(MWUserDefaults::zirudaziRelaxIntervalSeconds(), INT32_MIN, INT32_MAX));
    const std::string sleep = MWUserDefaults::zirudaziSleepTimeString();
    // Takes fixed positions: "21:30:00" gives "21" and "30". A shorter text keeps the member
    // defaults, 22 and 00.
    if (sleep.size() >= 5) {
        view->sleepTimeHourString_ = sleep.substr(0, 2);
        view->sleepTimeMinString_ = sleep.substr(3, 2);
    }
    // The order matters: the background step creates contentView_, which the following steps add
    // to or measure, and the close button comes last so that it lies on top.
    view->initShadowView();
    view->initBackgroundView();
    view->initRelaxIntervalSettingView();
    view->initSleepAlarmSettingView();
    view->initCloseButton();
    return view;
}

void MWZiruDaziAlarmView::initShadowView() {
    auto shadow = ui::make<ui::View>(bounds());
    shadow->setBackgroundColor(ui::Color::black());
    shadow->setAlpha(0.7);
    addSubview(shadow);
}

void MWZiruDaziAlarmView::initBackgroundView() {
    // Centres a layout designed 480 points high: on a 568-point screen top is 44, which puts the
    // panel at y 102.
    const double top = (ui::Screen::main().bounds().height() - 480) / 2;
    auto panel = ui::make<ui::View>(ui::Rect(26, top + 58, 267, 304));
    panel->setBackgroundColor(ui::Color::whiteColor());
    panel->layer().setCornerRadius(10);
    addSubview(panel);
    auto strip = ui::make<ui::View>(ui::Rect(28, top + 60, 263, 20));
    strip->setBackgroundColor(green());
    strip->layer().setCornerRadius(10);
    addSubview(strip);
    const double stripTop = strip->frame().y();
    // Starts halfway down the green strip and covers its lower half, leaving a 10-point band with
    // rounded upper corners.
    contentView_ = ui::make<ui::View>(ui::Rect(28, stripTop + 10, 263, panel->frame().height() - 4 - 20));
    contentView_->setBackgroundColor(ui::Color::whiteColor());
    addSubview(contentView_);
}

namespace {
void addTitleAndNote(ui::View& section, const std::string& title, const std::string& note) {
    auto t = ui::make<ui::Label>(ui::Rect(10, 10, 140, 17));
    t->setFont(ui::Font::boldSystem(16));
    t->setTextColor(green());
    t->setText(title);
    t->setBackgroundColor(ui::Color::clear());
    section.addSubview(t);
    auto n = ui::make<ui::Label>(ui::Rect(10, 30, 220, 12));
    n->setFont(ui::Font::system(12));
    n->setTextColor(ui::Color::rgb(156, 156, 156));
    n->setText(note);
    n->setBackgroundColor(ui::Color::clear());
    section.addSubview(n);
}
} // namespace

void MWZiruDaziAlarmView::initRelaxIntervalSettingView() {
    relaxContentView_ = ui::make<ui::View>(ui::Rect(0, 0, 263, 100));
    contentView_->addSubview(relaxContentView_);
    addTitleAndNote(*relaxContentView_, "设置休息间隔提醒", "设定时间到，vu会提醒宝宝休息一会儿");
    resetAllRelaxButton();
    // Goes through the tap handler to mark the stored choice, which also writes the setting back.
    // A stored value that is not among the choices, such as 900, therefore becomes 1800 here.
    onClickRelaxButton(*alarmButtons_[static_cast<size_t>(indexOfInterval(relaxIntervalSeconds_))]);
}

// Builds a fresh row of buttons with none selected. relaxIntervalSeconds_ stays as it was, so a
// caller that wants the choice shown must select a button afterwards.
void MWZiruDaziAlarmView::resetAllRelaxButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (auto& b : alarmButtons_)
        b->removeFromSuperview();
    for (auto& l : alarmLabels_)
        l->removeFromSuperview();
    alarmButtons_.clear();
    alarmLabels_.clear();
    for (int i = 0; i < 5; ++i) {
        // Three buttons to a row: index 4 lands in column 1 of row 1, at x 95 and y 88.
        const double x = 10 + 85 * (i % 3);
        const double y = 55 + 33 * (i / 3);
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(x, y, 20, 20));
        button->setImageNamed("zirudazi_alarm_normal");
        // The tens hold the choice index and the units the selected mark: 30 is choice 3
        // unselected, 31 the same choice selected.
        button->setTag(10 * i);
        // The round mark alone is the button: it answers to its choice's words, as its label shows them.
        button->setAccessibilityLabel(kChoices[i].label);
        button->addTarget(self(), &MWZiruDaziAlarmView::onClickRelaxButton, ui::ControlEventTouchUpInside);
        relaxContentView_->addSubview(button);
        alarmButtons_.push_back(button);
        auto label = ui::make<ui::Label>(ui::Rect(x + 23, y + 3, 50, 14));
        label->setFont(ui::Font::system(14));
        label->setTextColor(green());
        label->setBackgroundColor(ui::Color::clear());
        label->setText(kChoices[i].label);
        relaxContentView_->addSubview(label);
        alarmLabels_.push_back(label);
    }
}

void MWZiruDaziAlarmView::onClickRelaxButton(ui::Button& button) {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (auto& b : alarmButtons_) {
        b->setImageNamed("zirudazi_alarm_normal");
        // Integer division drops the units, so 31 becomes 30. This has to run before the tapped
        // button is marked, or its own mark would be lost and a second tap on it would count up to
        // 32.
        b->setTag(b->tag() / 10 * 10);
    }
    const int index = button.tag() / 10;
    button.setTag(button.tag() + 1);
    button.setImageNamed("zirudazi_alarm_selected");
    relaxIntervalSeconds_ = index >= 0 && index <= 4 ? kChoices[index].seconds : 1800;
    MWUserDefaults::setZirudaziRelaxintervalSeconds(relaxIntervalSeconds_);
}

int MWZiruDaziAlarmView::selectedRelaxIndex() const {
    for (size_t i = 0; i < alarmButtons_.size(); ++i) {
        if (alarmButtons_[i]->tag() % 10 == 1) return static_cast<int>(i);
    }
    return -1;
}

void MWZiruDaziAlarmView::initSleepAlarmSettingView() {
    sleepContentView_ = ui::make<ui::View>(ui::Rect(0, 120, 263, 180));
    contentView_->addSubview(sleepContentView_);
    addTitleAndNote(*sleepContentView_, "设置睡眠提醒", "设定时间到，vu会提醒宝宝该睡觉了");
    hourWheel_ = std::make_shared<MWPickerWheelView>(ui::Rect(10, 50, 122, 107));
    hourWheel_->setPictures("picker_left_bg", "picker_left_shadow", "picker_select");
    hourWheel_->setTag(kHourWheelTag);
    minuteWheel_ = std::make_shared<MWPickerWheelView>(ui::Rect(132, 50, 122, 107));
    minuteWheel_->setPictures("picker_right_bg", "picker_right_shadow", "picker_select");
    minuteWheel_->setTag(kMinuteWheelTag);
    // Tag and data source must both be in place before selectRow() below, since the row count it
    // clamps to comes from the source and depends on the tag.
    for (auto& wheel : {hourWheel_, minuteWheel_}) {
        wheel->setDataSource(std::weak_ptr<MWPickerWheelDataSource>(self()));
        sleepContentView_->addSubview(wheel);
    }
    // Starts in the middle of 4800 rows so that the wheel seems endless in both directions. 2400
    // is a multiple of 24, so hour 22 sits at row 2422 and 2422 % 24 is 22 again.
    hourWheel_->selectRow(leadingNumber(sleepTimeHourString_) + 2400);
    // One row is ten minutes: "30" gives row 603, and 6030 % 60 is 30. Minutes between the steps
    // show the lower one, so "35" also starts at 30.
    minuteWheel_->selectRow(leadingNumber(sleepTimeMinString_) / 10 + 600);
}

void MWZiruDaziAlarmView::initCloseButton() {
    const ui::Rect content = contentView_->frame();
    auto close =
        ui::Button::create(ui::ButtonType::Custom, ui::Rect(content.maxX() - 19, content.y() - 23, 38, 38));
    close->setImageNamed("zirudazi_alarm_close");
    close->setTitle("关闭");
    // The title is set but drawn in a clear colour, so just the picture shows.
    close->setTitleColor(ui::Color::clear());
    close->addTarget(self(), &MWZiruDaziAlarmView::onClickCloseButton, ui::ControlEventTouchUpInside);
    addSubview(close);
}

int MWZiruDaziAlarmView::numberOfRowsInPickerView(MWPickerWheelView& picker) {
    // The tag is also the number of rows in one cycle: 24 * 200 = 4800 for hours and 6 * 200 =
    // 1200 for minutes. Changing a tag constant changes the wheel's length and the middle row used
    // at the start.
    return picker.tag() * 200;
}

std::string MWZiruDaziAlarmView::titleForRow(MWPickerWheelView& picker, int row) {
    if (picker.tag() == kHourWheelTag) return paddedNumber(row % 24, "时");
    return paddedNumber((10 * row) % 60, "分");
}

// Updates the kept text only; the setting itself is written in onClickCloseButton().
void MWZiruDaziAlarmView::didSelectRow(MWPickerWheelView& picker, int row) {
    bIsModify_ = true;
    if (picker.tag() == kHourWheelTag) {
        sleepTimeHourString_ = twoDigits(row % 24);
    } else {
        sleepTimeMinString_ = twoDigits((10 * row) % 60);
    }
}

void MWZiruDaziAlarmView::onClickCloseButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Holds the view until the method ends, since removeFromSuperview() may release the last other
    // reference to it.
    auto keep = self();
    MWUserDefaults::setZirudaziRelaxintervalSeconds(relaxIntervalSeconds_);
    // Writes the form create() reads back, for example "22:00:00"; the seconds are fixed at 00.
    MWUserDefaults::setZirudaziSleepTimeString(sleepTimeHourString_ + ":" + sleepTimeMinString_ + ":00");
    bIsModify_ = false;
    // Posted after both settings are written, so an observer that reads them gets the new values,
    // and before the overlay leaves its parent.
    core::NotificationCenter::defaultCenter().post(kWillDisappearNotification);
    removeFromSuperview();
}
