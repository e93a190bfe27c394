/*
 * Turns a discovery screen's name and optional text argument into a controller pushed, without
 * animation, on the navigation controller passed in. The search screen is pushed first and typed
 * into afterwards; the others have their argument parsed before a controller is built, so a bad id
 * leaves the stack as it was. Failures come back as a Reply whose text starts with the command and
 * the screen's name.
 */
#include "app/driver/DiscoverScreens.h"

#include "app/home/discover/MWNewestStoriesController.h"
#include "app/home/discover/MWRanksController.h"
#include "app/home/discover/MWSearchController.h"
#include "app/home/discover/MWWellChosenController.h"
#include "platform/ui/testing/TestDriver.h"

namespace {
// The home entry ids the local content server's discovery lists are known under.
constexpr uint32_t kSampleNewestHome = 201;
constexpr uint32_t kSampleRankHome = 202;
constexpr uint32_t kSampleCollectionsHome = 203;
} // namespace

bool isDiscoverScreen(const std::string& name) {
    return name == "newest" || name == "search" || name == "rank" || name == "collections" ||
           name == "collection";
}

CommandMode::Reply openDiscoverScreen(const std::shared_ptr<ui::NavigationController>& nav,
                                      const std::string& name, const std::string& arg) {
    if (name == "search") {
        auto screen = std::make_shared<MWSearchController>();
        nav->pushViewController(screen, false);
        CommandMode::layoutAll();
        // The text goes into the pushed screen's own field, so the push and the layout come first.
        // When typing fails the reply is a failure, but the search screen stays pushed.
        if (!arg.empty()) {
            auto field = screen->searchBar()->textField();
            if (!ui::TestDriver::typeText(field, arg) || !ui::TestDriver::pressReturn(field))
                return {false, "open search: the search field takes no text"};
        }
        return {};
    }
    // Zero stands for "no id given": "rank 0" opens home 202 just as "rank" does, while a
    // collection has no default and refuses 0.
    uint32_t id = 0;
    if (!arg.empty()) {
        auto parsed = CommandMode::parseIndex(arg, UINT32_MAX);
        if (!parsed) return {false, "open " + name + ": " + parsed.error().message};
        id = *parsed;
    }
    std::shared_ptr<ui::ViewController> screen;
    if (name == "newest") {
        screen = MWNewestStoriesController::initWithHomeData(id ? id : kSampleNewestHome, "最新上架");
    } else if (name == "rank") {
        screen = MWRanksController::initWithHomeData(id ? id : kSampleRankHome);
    } else if (name == "collections") {
        screen = MWWellChosenController::initWithHomeData(id ? id : kSampleCollectionsHome, "精选合集");
    } else if (name == "collection") {
        if (id == 0) return {false, "open collection: ID"};
        screen = MWOneCollectionStorysController::initWithAlbumidID(std::to_string(id), false, "");
    } else {
        return {false, "open " + name + ": unknown screen"};
    }
    nav->pushViewController(screen, false);
    return {};
}
