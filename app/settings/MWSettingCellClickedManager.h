#pragma once
// MWSettingCellClickedManager: what a tap on a settings row does, by the row's code (the list screen passes
// the row and itself). Pushes are animated and go onto the given screen's navigation controller; a screen
// without one pushes nothing. Codes without an action (the switch rows, 83) do nothing.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>

#include "app/settings/MWSettingCellData.h"
#include "platform/ui/ViewController.h"

class MWSettingCellClickedManager {
public:
    MWSettingCellClickedManager() = delete;
    static constexpr const char* kNoUpdateToast = "没有检测到更新的版本";

    static void clickCell(const MWSettingCellData& data, const std::shared_ptr<ui::ViewController>& from);
    static void clickCode(int64_t code, const std::shared_ptr<ui::ViewController>& from);

    // With a known update (check-in update type not 0) the update address opens in the system; otherwise
    // the toast kNoUpdateToast shows for 1 s in the middle of the screen.
    static void gotoUpdate();
    // Shows the share panel with `from` as its delegate (the application share); nothing when `from` does
    // not take the panel's choice.
    static void gotoShare(const std::shared_ptr<ui::ViewController>& from);
    // Shows the welcome pages again, through welcomePagesShower().
    static void gotoWelcome();
    // Shows the welcome pages (the root's splash pages) over the app. The root sets it at launch
    // (installSettingsHooks in app/shell/wiring); unset, the welcome row does nothing.
    static std::function<void()>& welcomePagesShower();
    static void gotoFiveStar();
    static void gotoParents(const std::shared_ptr<ui::ViewController>& from);
    static void gotoAbout(const std::shared_ptr<ui::ViewController>& from);
    static void gotoLocalCache(const std::shared_ptr<ui::ViewController>& from);
    static void gotoFeedback(const std::shared_ptr<ui::ViewController>& from);
    static void gotoWeibo(const std::shared_ptr<ui::ViewController>& from);
    static void gotoEyeCare(const std::shared_ptr<ui::ViewController>& from);
};
