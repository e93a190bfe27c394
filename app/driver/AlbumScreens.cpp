/*
 * Splits the argument into an album ID and an optional flag, and pushes the album's list without
 * animation only once both are valid; nav must not be null.
 */
#include "app/driver/AlbumScreens.h"

#include "app/catalogue/MWOneBookStorysController.h"
#include "app/foundation/MWDataManager.h"

CommandMode::Reply openAlbumScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                   const std::string& name, const std::string& arg) {
    const auto space = arg.find(' ');
    // Without a space, npos makes this the whole argument. "20010 video" gives "20010" and
    // "video"; "12 video x" leaves "video x", which is refused.
    const std::string idText = arg.substr(0, space);
    const std::string flag = space == std::string::npos ? std::string() : arg.substr(space + 1);
    if (!flag.empty() && flag != "video") {
        return {false, "open " + name + ": ID [video]"};
    }
    auto id = CommandMode::parseIndex(idText, UINT32_MAX);
    if (!id) {
        return {false, "open " + name + ": " + id.error().message};
    }
    auto screen = MWOneCategoryController::initWithAlbumidID(*id, flag == "video", "",
                                                             MWDataManager::shareInstance()->allAgeID());
    nav->pushViewController(screen, false);
    return {};
}
