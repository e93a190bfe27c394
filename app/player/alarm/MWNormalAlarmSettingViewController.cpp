/*
 * Builds the sleep-timer panel and turns taps on it into calls on the shared MWAlarm and writes to
 * MWUserDefaults. Loading the view runs the init steps once, so the body, the rows and the closing
 * area exist before show() moves anything. A button's tag, its place in its vector and its entry
 * in the value table are the same index, which ties a tap to a value. The two rows act as one
 * group with at most one selected button. The running timer lives in MWAlarm, so a new panel
 * restores its highlight from the alarm's state and the stored choice. Closing slides the body
 * down first and only then tells the delegate.
 */
#include "app/player/alarm/MWNormalAlarmSettingViewController.h"

#include <cstdio>
#include <iterator>

#include "app/foundation/MWUserDefaults.h"
#include "app/player/alarm/MWAlarm.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kPanelWidth = 320;
// Two rows of this height fill the body exactly (2 x 120 = kBodyHeight), so a change here needs
// the same change there.
constexpr double kRowHeight = 120;
constexpr const char* kNormalImage = "p_alarm_setting_normal";
constexpr const char* kSelectedImage = "p_alarm_setting_selected";

// Read afresh on each call, so a panel built after the screen height changes is laid out for the
// new one: at 568 the body waits at 588 and shows at 328.
double alarmScreenHeight() {
    return ui::Screen::main().bounds().height();
}

// Choice i of a row: three to a line, 100 points apart; 35 points between the lines. The button is the
// whole choice, its 20-point circle and the words beside it, so a finger on the words picks it too; the
// circle sits at its left, 6 points in, the words over the rest.
constexpr double kCircleInset = 6;
// For i = 4 the column is 1 and the line is 1, giving (104, 75, 100, 35). Neighbouring frames
// touch without overlapping, so a tap between two choices still has one owner.
ui::Rect buttonFrame(int i) {
    return ui::Rect((i % 3) * 100 + 10 - kCircleInset, (i / 3) * 35 + 40, 100, 35);
}
// The words start 30 points inside the button and end at its right edge: choice 0 has its button
// at 4 to 104 and its words at 34 to 104. Moving one frame means moving the other.
ui::Rect labelFrame(int i) {
    return ui::Rect((i % 3) * 100 + 34, (i / 3) * 35 + 50, 70, 15);
}

// snprintf cuts text that does not fit in 32 bytes, so a longer format needs a larger buffer. The
// format must take exactly one int.
std::string formatValue(const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

MWNormalAlarmSettingViewController::MWNormalAlarmSettingViewController() = default;
MWNormalAlarmSettingViewController::~MWNormalAlarmSettingViewController() = default;

void MWNormalAlarmSettingViewController::loadView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    setView(ui::make<ui::View>(ui::Screen::main().bounds()));
}

void MWNormalAlarmSettingViewController::viewDidLoad() {
    STORYAPP_DCHECK_MAIN_THREAD();
    initUI();
}

void MWNormalAlarmSettingViewController::viewWillAppear(bool animated) {
    (void)animated;
}

std::shared_ptr<ui::View> MWNormalAlarmSettingViewController::contentView() {
    // Called for its effect: the first call loads the view, and viewDidLoad then creates
    // contentView_, which would otherwise still be null.
    view();
    return contentView_;
}

// The order matters: the layout step adds views made by the steps before it, the highlight needs
// the buttons to exist, and the closing area goes in last to lie in front of the dimmed
// background.
void MWNormalAlarmSettingViewController::initUI() {
    initBackgroundUI();
    initContentUI();
    initTimingUI();
    initCountingUI();
    initUILayout();
    initCurrentSelectedState();
    initGestures();
}

void MWNormalAlarmSettingViewController::initBackgroundUI() {
    shadowView_ = ui::make<ui::View>(view()->bounds());
    shadowView_->setBackgroundColor(ui::Color::black());
    shadowView_->setAlpha(0.7);
}

void MWNormalAlarmSettingViewController::initContentUI() {
    // Starts 20 points below the screen's bottom edge, the same place closeSelf() slides it back
    // to.
    contentView_ = ui::make<ui::View>(ui::Rect(0, alarmScreenHeight() + 20, kPanelWidth, kBodyHeight));
    contentView_->setBackgroundColor(ui::Color::rgb(247, 247, 246));
    // The divider sits just above the second row, which starts at 120. The rows are added over it
    // later, and it shows through because their background is clear.
    auto line = ui::make<ui::View>(ui::Rect(10, 118, 300, 1));
    line->setBackgroundColor(ui::Color::rgb(223, 223, 223));
    contentView_->addSubview(line);
}

namespace {

// One row: a clear view with its title and a button and label per value.
std::shared_ptr<ui::View> makeRow(double y, double width, const std::string& title, const int* values,
                                  int count, const char* format,
                                  std::vector<std::shared_ptr<ui::Button>>& buttons,
                                  std::vector<std::shared_ptr<ui::Label>>& labels) {
    auto row = ui::make<ui::View>(ui::Rect(0, y, width, kRowHeight));
    row->setBackgroundColor(ui::Color::clear());
    auto titleLabel = ui::make<ui::Label>(ui::Rect(10, 14, 100, 17));
    titleLabel->setText(title);
    titleLabel->setFont(ui::Font::system(17));
    titleLabel->setTextColor(ui::Color::black());
    titleLabel->setTextAlignment(ui::TextAlignment::Left);
    row->addSubview(titleLabel);
    buttons.clear();
    labels.clear();
    for (int i = 0; i < count; ++i) {
        const std::string text = formatValue(format, values[i]);
        auto button = ui::Button::create(ui::ButtonType::Custom, buttonFrame(i));
        button->setImageNamed(kNormalImage, ui::ControlStateNormal);
        button->setImageNamed(kSelectedImage, ui::ControlStateSelected);
        button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        button->setContentEdgeInsets(ui::EdgeInsets{0, kCircleInset, 0, 0});
        // The click handlers read this tag back as the index into the value table.
        button->setTag(i);
        // The round button is only a picture: it answers to the words beside it.
        button->setAccessibilityLabel(text);

        // The words lie under the button, which takes their touches.
        auto label = ui::make<ui::Label>(labelFrame(i));
        label->setText(text);
        label->setFont(ui::Font::system(15));
        label->setTextColor(ui::Color::black());
        label->setUserInteractionEnabled(false);
        row->addSubview(label);
        labels.push_back(label);
        row->addSubview(button);
        buttons.push_back(button);
    }
    return row;
}

} // namespace

void MWNormalAlarmSettingViewController::initTimingUI() {
    timingView_ =
        makeRow(0, view()->bounds().width(), "定时", kTimingMinutes,
                static_cast<int>(std::size(kTimingMinutes)), "%d分钟", timingButtons_, timingLabels_);
    // shared_from_this() needs the controller to be owned by a shared_ptr already, so the view
    // must not be loaded from the constructor or on a stack object.
    auto self = std::static_pointer_cast<MWNormalAlarmSettingViewController>(shared_from_this());
    for (auto& button : timingButtons_) {
        button->addTarget(self, &MWNormalAlarmSettingViewController::onClickTimingButton,
                          ui::ControlEventTouchUpInside);
    }
}

void MWNormalAlarmSettingViewController::initCountingUI() {
    countingView_ =
        makeRow(kRowHeight, view()->bounds().width(), "定量", kCountingStories,
                static_cast<int>(std::size(kCountingStories)), "%d个", countingButtons_, countingLabels_);
    auto self = std::static_pointer_cast<MWNormalAlarmSettingViewController>(shared_from_this());
    for (auto& button : countingButtons_) {
        button->addTarget(self, &MWNormalAlarmSettingViewController::onClickCountingButton,
                          ui::ControlEventTouchUpInside);
    }
}

void MWNormalAlarmSettingViewController::initUILayout() {
    // The background goes in before the body, so the body is drawn over it undimmed.
    view()->addSubview(shadowView_);
    view()->addSubview(contentView_);
    contentView_->addSubview(timingView_);
    contentView_->addSubview(countingView_);
}

// Only sets the highlight; it neither starts nor restarts the alarm. A stored choice outlives its
// timer, so it counts only while the alarm is running.
void MWNormalAlarmSettingViewController::initCurrentSelectedState() {
    if (MWAlarm::sharedInstance()->state() != MWAlarm::kStateRunning) {
        return;
    }
    const uint64_t mode = MWUserDefaults::alarmMode();
    const int64_t index = MWUserDefaults::alarmIndex();
    const std::vector<std::shared_ptr<ui::Button>>* row = nullptr;
    if (mode == static_cast<uint64_t>(MWAlarm::kModeTiming)) {
        row = &timingButtons_;
    } else if (mode == static_cast<uint64_t>(MWAlarm::kModeCounting)) {
        row = &countingButtons_;
    }
    // The index comes from the settings and may fit no button, such as the 9999 read when nothing
    // was chosen. It is compared as a signed 64-bit value before the cast, so neither a negative
    // nor a huge one can wrap into range.
    if (row && index >= 0 && index < static_cast<int64_t>(row->size())) {
        (*row)[static_cast<size_t>(index)]->setSelected(true);
    }
}

void MWNormalAlarmSettingViewController::initGestures() {
    // A clear area over the dimmed screen: a tap there closes the panel. It is a named control rather than
    // a bare view with a tap recogniser, so that readers of the screen, the command mode's `tap` and the
    // crawler find the panel's one way back; a tap on it does what the recogniser did.
    auto area = ui::make<ui::Control>(ui::Rect(0, 0, kPanelWidth, alarmScreenHeight() - kBodyHeight));
    area->setAccessibilityLabel(kCloseWord);
    area->setBackgroundColor(ui::Color::clear());
    auto self = std::static_pointer_cast<MWNormalAlarmSettingViewController>(shared_from_this());
    area->addTarget(self, &MWNormalAlarmSettingViewController::onTap, ui::ControlEventTouchUpInside);
    gestureView_ = area;
    view()->addSubview(gestureView_);
}

void MWNormalAlarmSettingViewController::show() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // contentView() loads the view if needed, so show() also works on a panel whose view was never
    // asked for.
    auto body = contentView();
    const double top = alarmScreenHeight() - kBodyHeight;
    ui::View::animate(kSlideDuration, [body, top] {
        ui::Rect f = body->frame();
        body->setFrame(ui::Rect(0, top, f.width(), f.height()));
    });
}

void MWNormalAlarmSettingViewController::resetAllButtons() {
    for (auto& button : timingButtons_) {
        button->setSelected(false);
    }
    for (auto& button : countingButtons_) {
        button->setSelected(false);
    }
}

void MWNormalAlarmSettingViewController::onClickTimingButton(ui::Button& button) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Must be read before resetAllButtons(), which clears this button as well; otherwise a second
    // tap would start the timer again instead of stopping it.
    const bool wasSelected = button.isSelected();
    resetAllButtons();
    const int index = button.tag();
    if (wasSelected || index < 0 || index >= static_cast<int>(std::size(kTimingMinutes))) {
        if (wasSelected) {
            // Stopping leaves the stored mode and index alone; the next panel ignores them because
            // the alarm is no longer running.
            MWAlarm::sharedInstance()->stop();
        }
        return;
    }
    button.setSelected(true);
    // The choice is stored before the alarm starts, so code that reacts to the start reads the new
    // one.
    MWUserDefaults::setAlarmMode(static_cast<uint64_t>(MWAlarm::kModeTiming));
    MWUserDefaults::setAlarmIndex(index);
    // The table holds minutes and the alarm takes seconds: index 3 is 40 minutes, passed as 2400.
    MWAlarm::sharedInstance()->startTiming(static_cast<uint32_t>(kTimingMinutes[index]) * 60u);
}

void MWNormalAlarmSettingViewController::onClickCountingButton(ui::Button& button) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const bool wasSelected = button.isSelected();
    // Clears both rows, so picking a count also drops a highlighted duration.
    resetAllButtons();
    const int index = button.tag();
    if (wasSelected || index < 0 || index >= static_cast<int>(std::size(kCountingStories))) {
        if (wasSelected) {
            MWAlarm::sharedInstance()->stop();
        }
        return;
    }
    button.setSelected(true);
    MWUserDefaults::setAlarmMode(static_cast<uint64_t>(MWAlarm::kModeCounting));
    MWUserDefaults::setAlarmIndex(index);
    // Passed as a plain number of stories, with no conversion: index 4 gives 6.
    MWAlarm::sharedInstance()->startCounting(static_cast<uint32_t>(kCountingStories[index]));
}

void MWNormalAlarmSettingViewController::onTap() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isClicked_) {
        return;
    }
    // Set before the slide starts, so a tap during it cannot notify the delegate twice. It is
    // never cleared, so opening again takes a new panel.
    isClicked_ = true;
    closeSelf();
}

void MWNormalAlarmSettingViewController::closeSelf() {
    auto body = contentView_;
    const double below = alarmScreenHeight() + 20;
    // The completion holds the controller weakly, so the animation does not keep it alive; if it
    // is gone by then, nobody is notified. The body is held strongly, since the animation block
    // moves it.
    std::weak_ptr<MWNormalAlarmSettingViewController> weak =
        std::static_pointer_cast<MWNormalAlarmSettingViewController>(shared_from_this());
    ui::View::animate(
        kSlideDuration,
        [body, below] {
            ui::Rect f = body->frame();
            body->setFrame(ui::Rect(0, below, f.width(), f.height()));
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // The delegate is weak too and may be gone or never set; the body has then slid away,
            // but nothing here removes the panel's view.
            if (auto d = self->delegate()) {
                d->onCloseNormalAlarmSettingViewController(*self);
            }
        });
}
