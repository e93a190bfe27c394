#pragma once
// MWAgeConfirmView: the page that asks for the child's birthday (year / month / day picker) and makes the
// age plan of that birthday the current one. Start-up shows it over the whole window on a first run (no
// birthday file yet); the account's age page embeds it (after removeTopView()) to change the birthday.
//
//   auto page = MWAgeConfirmView::showBelowView(welcomePages, getUserInfoBirthday());
//   // the person picks a date and taps "确  定": buttonClick()
//
// Confirming stores the birthday (Documents/ageDate/ageDate.plist, one date), sets the current age plan
// from it (this replaces an earlier choice in the age chooser), hands a changed birthday of the signed-in
// profile to the account (setProfileBirthdayHandler), sets the normal play mode for the age unless it was
// set since launch, switches the home tab to the category tab, removes the page and posts
// "NOTIFICATION_UPDATE_BIRTHDA". There is no cancel.
//
// Thread contract: main thread. Create with create(), show() or showBelowView().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Clock.h"
#include "platform/ui/View.h"

inline constexpr int kMWAgeConfirmViewTag = 456790;
inline constexpr const char* kNotificationUpdateBirthday = "NOTIFICATION_UPDATE_BIRTHDA";

class MWAgePicker;

class MWAgeConfirmView : public ui::View {
public:
    static constexpr int kTopViewTag = 99998;
    static constexpr int kPickerTag = 99999;
    static constexpr int kConfirmButtonTag = 99997;
    static constexpr const char* kTopImage = "age_confirm_top_view.png";
    static constexpr const char* kPrompt = "输入宝宝生日，获得精准的资源推荐";
    static constexpr const char* kConfirmTitle = "确  定";

    // A page for the birthday (seconds since 1970, 0 for none; the fraction is dropped), laid out on the
    // main screen's bounds. With none, the picker shows the stored birthday, or 1 January 2012 (today if
    // that lies ahead) when nothing is stored yet.
    static std::shared_ptr<MWAgeConfirmView> create(double birthday);
    // Inserts a new page into the application's window directly beneath `view` (on top when `view` is
    // not in the window).
    static std::shared_ptr<MWAgeConfirmView> showBelowView(const ui::ViewPtr& view, double birthday);
    // Adds a new page on top of the window.
    static std::shared_ptr<MWAgeConfirmView> show(double birthday);

    explicit MWAgeConfirmView(double birthday);

    // Removes the top picture (the account's age page has its own bar).
    void removeTopView();
    // The confirm button's action.
    void buttonClick();
    // Stores a birthday and makes its plan the current age plan; nothing for no date. A failure to write
    // the file is only logged: the current age is already set.
    static void saveToFile(std::optional<core::TimePoint> date);
    // The birthday stored by the last confirmation (the first date of ageDate.plist), if any.
    static std::optional<core::TimePoint> storedBirthday();

    int32_t birthday() const { return birthday_; }
    std::shared_ptr<MWAgePicker> picker();
    std::string className() const override { return "MWAgeConfirmView"; }

    // ---- The signed-in profile (the account keeps it) ----
    // The birthday of the stored profile (Documents/daduZudod/userInfo/userInfo.plist, "userBirthday") when
    // signed in; 0 otherwise.
    static int32_t profileBirthday();
    // Called on confirmation when signed in and the profile's birthday differs from the picked one (seconds
    // since 1970): the account sets it on the profile, sends it and saves it. Nothing is done without one.
    static void setProfileBirthdayHandler(std::function<void(int32_t)> handler);
    // Switches the start engine's tab bar from the home tab (0) to the category tab (1); another selected
    // tab stays. The root sets it at launch (installCatalogueHooks in app/shell/wiring); unset, confirming
    // switches no tab.
    static std::function<void()>& homeTabLeaver();
    // Whether the user is signed in (the account's rule: MWAccountCommonMethod::isLogin). The root sets it
    // at launch (installCatalogueHooks in app/shell/wiring); unset, the user counts as signed out: no profile
    // birthday is read or handed on.
    static std::function<bool()>& signedInCheck();

private:
    void initConfirmButton(const ui::Rect& bounds);
    void initLabelText(const ui::Rect& bounds);
    void initDatePicker(const ui::Rect& bounds);

    int32_t birthday_ = 0;
};
