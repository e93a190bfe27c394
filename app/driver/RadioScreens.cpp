#include "app/driver/RadioScreens.h"

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWHelper.h"
#include "app/home/MWHomeController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radio/MWRadioData.h"
#include "app/player/radioui/MWRadioPlayingViewController.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/NavigationController.h"

namespace {

// The home tab's radio entry among the entries its list shows: the kind "radio" or 3.
std::shared_ptr<MWHomeData> radioEntry(const MWHomeController& home) {
    for (const auto& item : home.receivedItems()) {
        if (auto entry = item.as<MWHomeData>(); entry && (entry->type == "radio" || entry->type == "3")) {
            return entry;
        }
    }
    return nullptr;
}

// The radio's name from the radio lists fetched so far, else "电台 ID".
std::string radioTitle(const std::string& radioID) {
    for (const auto& [key, value] : MWDataManager::shareInstance()->radioDicInfo()) {
        auto list = value.as<MWListInfo>();
        if (!list) continue;
        for (const auto& item : list->result()) {
            if (auto radio = item.as<MWRadioData>(); radio && radio->radioID() == radioID) {
                return radio->radioTitle();
            }
        }
    }
    return "电台 " + radioID;
}

CommandMode::Reply openLiveRadio() {
    auto tabs = MWHelper::tabBarController();
    if (!tabs) {
        return {false, "open radio: no tab bar"};
    }
    tabs->switchTab(0);
    auto nav = MWHelper::selectedNavigationController();
    auto home = nav && !nav->viewControllers().empty()
                    ? std::dynamic_pointer_cast<MWHomeController>(nav->viewControllers().front())
                    : nullptr;
    if (!home) {
        return {false, "open radio: the home tab shows no home list"};
    }
    auto entry = radioEntry(*home);
    if (!entry) {
        return {false, "open radio: the home list has no radio entry (has it loaded?)"};
    }
    nav->popToRootViewController(false);
    const size_t before = nav->viewControllers().size();
    home->didSelectOneItem(entry);
    if (nav->viewControllers().size() == before) {
        return {false, "open radio: the radio entry opened nothing"};
    }
    return {};
}

CommandMode::Reply openRadioList() {
    auto radio = MWRadioManager::shareInstance()->existingController();
    if (!radio || !radio->isViewLoaded() || !radio->view()->window()) {
        return {false, "open radiolist: the live radio is not on screen (open radio first)"};
    }
    radio->moreRadio();
    if (!radio->presentedViewController()) {
        return {false, "open radiolist: the radio list did not open"};
    }
    return {};
}

CommandMode::Reply openRadioPlaying(const std::string& arg) {
    auto id = CommandMode::parseIndex(arg, static_cast<uint32_t>(INT32_MAX) + 1u);
    if (!id) {
        return {false, "open radioplaying: " + id.error().message};
    }
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) {
        return {false, "no navigation controller on screen"};
    }
    auto screen = std::make_shared<MWRadioPlayingViewController>(static_cast<int32_t>(*id));
    // Its play and next buttons act through the player facade on the shared story player: the screen
    // follows that one too.
    screen->setPlayer(MWStoryPlayerAction::sharedPlayer());
    screen->setTitle(radioTitle(std::to_string(*id)));
    nav->pushViewController(screen, false);
    return {};
}

} // namespace

bool isRadioScreen(const std::string& name) {
    return name == "radio" || name == "radiolist" || name == "radioplaying";
}

CommandMode::Reply openRadioScreen(const std::string& name, const std::string& arg) {
    if (name == "radioplaying") {
        return openRadioPlaying(arg);
    }
    if (!arg.empty()) {
        return {false, "open " + name + " takes no argument"};
    }
    return name == "radio" ? openLiveRadio() : openRadioList();
}
