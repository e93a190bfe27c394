/*
 * Builds a full-screen birthday page and carries out what follows from tapping its button. The
 * factory functions construct the view, then add the button, prompt and picker; from there the
 * picker holds the chosen date, while birthday_ keeps the seed and does not follow the wheels. A
 * tap stores the picked date and its age plan, reports the age, passes a differing birthday to the
 * account, takes the page down and notifies observers. The account and the tab bar are reached
 * through process-wide function hooks, which must be installed before a tap for their steps to
 * run.
 */
#include "app/catalogue/MWAgeConfirmView.h"

#include <cstdio>
#include <mutex>

#include "app/catalogue/MWAgePicker.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/foundation/MWViewCategories.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kAgeConfirmLogTag = "ageConfirm";

// Allocated on first use and never deleted, so the hook stays usable during static destruction.
// Until a handler is set the function is empty and tests false, which buttonClick() relies on.
std::function<void(int32_t)>& profileBirthdayHandler() {
    static auto* handler = new std::function<void(int32_t)>();
    return *handler;
}

// The account's answer through the root's hook; signed out without one.
bool isSignedIn() {
    const auto& check = MWAgeConfirmView::signedInCheck();
    return check && check();
}

std::string ageConfirmLabel(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Adds no children here: shared_from_this() needs an owning shared_ptr, which exists only once
// make_shared has returned, so create() does that part.
MWAgeConfirmView::MWAgeConfirmView(double birthday) : ui::View(ui::Screen::main().bounds()) {
    birthday_ = core::Numbers::clampFromDouble<int32_t>(birthday);
    setTag(kMWAgeConfirmViewTag);
    setBackgroundColor(ui::Color::rgb(246, 245, 241));
}

std::shared_ptr<MWAgeConfirmView> MWAgeConfirmView::create(double birthday) {
    auto page = std::make_shared<MWAgeConfirmView>(birthday);
    const ui::Rect bounds = ui::Screen::main().bounds();
    page->initConfirmButton(bounds);
    page->initLabelText(bounds);
    page->initDatePicker(bounds);
    return page;
}

std::shared_ptr<MWAgeConfirmView> MWAgeConfirmView::showBelowView(const ui::ViewPtr& view, double birthday) {
    auto window = MWHelper::window();
    auto age = create(birthday);
    // Only a direct child of the window can be the reference for the insertion; a null or nested
    // view takes the second branch, and with no window the page is returned unattached.
    if (window && view && view->superview() == window) {
        window->insertSubviewBelow(age, view);
    } else if (window) {
        window->addSubview(age);
    }
    return age;
}

std::shared_ptr<MWAgeConfirmView> MWAgeConfirmView::show(double birthday) {
    auto age = create(birthday);
    if (auto window = MWHelper::window()) window->addSubview(age);
    return age;
}

void MWAgeConfirmView::initConfirmButton(const ui::Rect& bounds) {
    auto top = std::make_shared<ui::ImageView>(ui::Rect(bounds.origin.x, bounds.origin.y, 320, 145));
    top->setTag(kTopViewTag);
    top->setImage(ui::Image::named(kTopImage));
    addSubview(top);

    // The button's picture is drawn from a double-size view: a green plate with the white title.
    ui::View plate(ui::Rect(0, 0, 268, 92));
    plate.setBackgroundColor(ui::Color::rgb(115, 204, 52));
    auto title = std::make_shared<ui::Label>(ui::Rect(0, 0, 268, 92));
    title->setText(kConfirmTitle);
    title->setTextColor(ui::Color::rgb(255, 255, 255));
    title->setFont(ui::Font::system(40));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(ui::Color::clear());
    plate.addSubview(title);

    // Centred in the 320-wide layout: 93 + 134 + 93 = 320. At 134 by 46 the frame is exactly half
    // the plate, so the picture keeps its proportions.
    auto button =
        std::make_shared<ui::Button>(ui::Rect(bounds.origin.x + 93, bounds.origin.y + 388, 134, 46));
    button->setTag(kConfirmButtonTag);
    button->setImage(MWViewCategories::screenImage(plate));
    // Its title is drawn into the picture: the button answers to it for tools that tap by text.
    button->setAccessibilityLabel(kConfirmTitle);
    auto self = std::static_pointer_cast<MWAgeConfirmView>(shared_from_this());
    button->addTarget(self, &MWAgeConfirmView::buttonClick, ui::ControlEventTouchUpInside);
    addSubview(button);
}

void MWAgeConfirmView::initLabelText(const ui::Rect& bounds) {
    auto label = std::make_shared<ui::Label>(ui::Rect(bounds.origin.x + 10, bounds.origin.y + 160, 300, 40));
    label->setText(kPrompt);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystem(16));
    label->setBackgroundColor(ui::Color::clear());
    addSubview(label);
}

void MWAgeConfirmView::initDatePicker(const ui::Rect& bounds) {
    auto picker = MWAgePicker::create(ui::Rect(bounds.origin.x + 10, bounds.origin.y + 210, 300, 153));
    picker->setTag(kPickerTag);
    addSubview(picker);
    core::TimePoint seed;
    if (birthday_ != 0) {
        seed = static_cast<core::TimePoint>(birthday_);
    } else if (const auto stored = storedBirthday()) {
        // Opened again without a seed (the page reached a second time): the birthday confirmed before,
        // not the first-run default.
        seed = *stored;
    } else {
        core::DateComponents c;
        c.year = 2012;
        const core::TimePoint firstOf2012 = core::dateFromComponents(c);
        const core::TimePoint now = core::Clock::current();
        seed = firstOf2012 <= now ? firstOf2012 : now;
    }
    // Needed even when the picker already shows the seed: this call also installs the spin
    // callbacks that fit the day rows to the month.
    picker->datePickerChangeDate(seed);
}

// Null when no view carries the tag or the one found is of another type; buttonClick() then falls
// back to the current time.
std::shared_ptr<MWAgePicker> MWAgeConfirmView::picker() {
    return std::dynamic_pointer_cast<MWAgePicker>(viewWithTag(kPickerTag));
}

void MWAgeConfirmView::removeTopView() {
    if (auto top = viewWithTag(kTopViewTag)) top->removeFromSuperview();
}

void MWAgeConfirmView::buttonClick() {
    // Holds the page until the function returns, since removeFromSuperview() may drop the last
    // other reference to it.
    auto keep = shared_from_this();
    const core::TimePoint now = core::Clock::current();
    auto shown = picker();
    const core::TimePoint date = shown ? shown->date() : now;
    // Comes before the hooks and the notification below, so code that reads the current age plan
    // in response finds the new one.
    saveToFile(date);

    // These whole years drive both events and the play mode. A result of 3 is reported as "3岁" and
    // "3"; 100 still gives "100岁", while 120 gives "100+" and "120"; a negative one gives "非法年龄"
    // and "0-".
    const int32_t years = MWUtilityClass::getDateToDateYears(date, now);
    MWStatHelper::reportEvent("MWStat_4_3_AgeConfirmPageConfirmButtonClicked",
                              years < 0     ? std::string("非法年龄")
                              : years > 100 ? std::string("100+")
                                            : ageConfirmLabel("%d岁", years));
    MWStatHelper::reportEvent("MWStat_4_3_AgeConfirmPageConfirmButtonClickedVezavi",
                              years >= 0 ? ageConfirmLabel("%d", years) : std::string("0-"));

    if (isSignedIn() && core::files::exists(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"))) {
        // The profile's birthday is read as whole 32-bit seconds, so the pick is converted
        // likewise before comparing. A profile without a birthday reads as 0 and so differs from
        // every pick but 0.
        const int32_t picked = core::Numbers::clampFromDouble<int32_t>(date);
        if (profileBirthday() != picked) {
            // The copy keeps the callable alive while it runs, even if it installs a different
            // handler.
            if (auto handler = profileBirthdayHandler()) {
                handler(picked);
            } else {
                LOG_INFO(kAgeConfirmLogTag, "no account handler for the profile's birthday");
            }
        }
    }

    removeFromSuperview();
    // An age of 2 or less, negative results included, selects mode 4, and 3 or more selects 0.
    // With the flag set, the current mode is left alone.
    if (!MWUserDefaults::newlyLanchFlagForPlaybackMode()) {
        MWUserDefaults::setNormalPlayMode(years <= 2 ? 4 : 0);
    }
    if (const auto& leaveHome = homeTabLeaver()) leaveHome();
    core::NotificationCenter::defaultCenter().post(kNotificationUpdateBirthday);
}

void MWAgeConfirmView::saveToFile(std::optional<core::TimePoint> date) {
    if (!date) return;
    // Seconds outside the unsigned 32-bit range (before 1970) have no plan; they read as 0 here.
    const uint32_t seconds = core::Numbers::fromDouble<uint32_t>(*date).value_or(0);
    MWDataManager::shareInstance()->setGetCurrentAgeID(MWTab2CommonMethods::getAgeIDWithBirthday(seconds));

    const std::string path = MWTab2CommonMethods::birthdayFilePath();
    if (!core::files::createFolders(core::AppFolders::documents() + "/ageDate")) {
        LOG_WARN(kAgeConfirmLogTag, "cannot create the age folder");
        return;
    }
    // Wrapped in a one-element array because storedBirthday() accepts only a non-empty array and
    // takes its first element.
    auto status = core::PropertyList::write(path, core::Json::array({core::PropertyList::makeDate(*date)}));
    if (!status) LOG_WARN(kAgeConfirmLogTag, "birthday not saved: " << status.error().message);
}

std::optional<core::TimePoint> MWAgeConfirmView::storedBirthday() {
    auto stored = core::PropertyList::read(MWTab2CommonMethods::birthdayFilePath());
    if (!stored || !stored->is_array() || stored->empty()) return std::nullopt;
    return core::PropertyList::dateValue(stored->front());
}

// 0 covers each "no birthday" case alike: signed out, profile unreadable or not a dictionary, key
// absent, or a value that clampTo gives no number for.
int32_t MWAgeConfirmView::profileBirthday() {
    if (!isSignedIn()) return 0;
    auto profile = core::PropertyList::read(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"));
    if (!profile || !profile->is_object()) return 0;
    auto it = profile->find("userBirthday");
    if (it == profile->end()) return 0;
    return core::Numbers::clampTo<int32_t>(*it).value_or(0);
}

// Returned by mutable reference, so the hook is installed by assigning to the call's result;
// isSignedIn() reads the same object.
std::function<bool()>& MWAgeConfirmView::signedInCheck() {
    // Set once at launch and kept for the whole run.
    static auto* check = new std::function<bool()>();
    return *check;
}

std::function<void()>& MWAgeConfirmView::homeTabLeaver() {
    // Set once at launch and kept for the whole run.
    static auto* leaver = new std::function<void()>();
    return *leaver;
}

// A later call replaces the earlier handler, and passing an empty function uninstalls it, after
// which buttonClick() only logs.
void MWAgeConfirmView::setProfileBirthdayHandler(std::function<void(int32_t)> handler) {
    profileBirthdayHandler() = std::move(handler);
}
