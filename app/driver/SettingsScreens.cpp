#include "app/driver/SettingsScreens.h"

#include <sstream>

#include "app/companion/MWZiruDaziAlarmView.h"
#include "app/foundation/MWHelper.h"
#include "app/settings/MWAboutViewController.h"
#include "app/settings/MWConfigViewController.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/settings/MWSettingCellData.h"
#include "app/settings/MWSettingViewController.h"
#include "app/settings/MWSotfWareListController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

constexpr unsigned kMyTab = 3;

// The "My" tab back at its root with the settings root pushed on it.
CommandMode::Reply openRoot(std::shared_ptr<ui::NavigationController>& nav) {
    auto tabs = MWHelper::tabBarController();
    if (!tabs || tabs->viewControllers().size() <= kMyTab) return {false, "open: no \"My\" tab"};
    tabs->switchTab(kMyTab);
    nav = MWHelper::selectedNavigationController();
    if (!nav) return {false, "open: the \"My\" tab has no navigation"};
    nav->popToRootViewController(false);
    nav->pushViewController(std::make_shared<MWConfigViewController>(), false);
    return {};
}

// The row of a switch name in the settings groups.
MWSettingCellData::Ptr switchRow(const std::string& name) {
    int64_t code = 0;
    std::string homeId;
    if (name == "wifionly") {
        code = MWSettingCellData::kWifiOnly;
    } else if (name == "video") {
        code = MWSettingCellData::kVideoPlay;
    } else if (name == "companion") {
        code = MWSettingCellData::kInteractive;
    } else if (name.rfind("home:", 0) == 0 && name.size() > 5) {
        homeId = name.substr(5);
    } else {
        return nullptr;
    }
    for (const auto& group : MWSettingCellData::allCellData()) {
        for (const auto& row : group) {
            if (homeId.empty() ? row->url() == code : row->categoryId() == homeId) return row;
        }
    }
    // A home entry that arrived after the groups were built for this run still has its stored switch.
    if (!homeId.empty()) {
        for (const auto& row : MWSettingCellData::allCellsOfFirstGroup())
            if (row->categoryId() == homeId) return row;
    }
    return nullptr;
}

// A switch answers "ok" only once its setting is in the preferences file: one that cannot be written (a
// folder in the file's way, a read-only home) fails the command instead.
CommandMode::Reply settingSaved() {
    if (auto saved = core::UserDefaults::standard()->synchronize(); !saved)
        return {false, "setting: not saved: " + saved.error().message};
    return {};
}

} // namespace

bool isSettingsScreen(const std::string& name) {
    return name == "settings" || name == "about" || name == "feedback" || name == "reminder" ||
           name == "apps";
}

CommandMode::Reply openSettingsScreen(const std::string& name, const std::string&) {
    if (name == "reminder") {
        auto window = MWHelper::window();
        if (!window) return {false, "open reminder: no window"};
        window->addSubview(MWZiruDaziAlarmView::create());
        return {};
    }
    std::shared_ptr<ui::NavigationController> nav;
    if (auto reply = openRoot(nav); !reply.ok) return reply;
    if (name == "about") {
        nav->pushViewController(std::make_shared<MWSettingViewController>(3), false);
        auto about = std::make_shared<MWAboutViewController>();
        nav->pushViewController(about, false);
    } else if (name == "apps") {
        nav->pushViewController(std::make_shared<MWSotfWareListController>(), false);
    } else if (name == "feedback") {
        nav->pushViewController(std::make_shared<MWFeedbackViewController>(), false);
    }
    return {};
}

CommandMode::Reply changeSetting(const std::string& args) {
    std::istringstream in(args);
    std::string name, value, extra;
    in >> name >> value >> extra;
    if (name.empty() || (value != "on" && value != "off") || !extra.empty())
        return {false, "setting needs a switch and on or off"};
    auto row = switchRow(name);
    if (!row) return {false, "setting: no switch \"" + name + "\" (wifionly, video, companion, home:ID)"};
    const bool on = value == "on";

    // On the list that shows the row, the switch is tapped so that the screen shows the change.
    auto nav = MWHelper::selectedNavigationController();
    auto list = nav ? std::dynamic_pointer_cast<MWSettingViewController>(nav->topViewController()) : nullptr;
    if (list && list->tableView()) {
        const auto& rows = list->dataSource();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] != row) continue;
            auto cell = std::dynamic_pointer_cast<MWSettingCell>(
                list->tableView()->cellForRowAtIndexPath({0, static_cast<int>(i)}));
            if (!cell) break;
            if (cell->theSwitch()->isSelected() != on && !ui::TestDriver::tap(cell->theSwitch()))
                return {false, "setting: the switch cannot be tapped"};
            return settingSaved();
        }
    }
    if (MWSettingViewController::isSwitchOnForData(*row) != on)
        MWSettingViewController::setSwitchForData(*row, on);
    return settingSaved();
}
