/*
 * Opens the companion playing screen for the command mode and carries out the commands given to
 * it. Opening stores the companion mode and lets the shared playing page show the matching child.
 * Each command then looks that child up again through the playing page, so no screen pointer is
 * kept between commands. After an animated step the code pumps the run loop long enough for the
 * animation to end, so the next command meets a settled screen.
 */
#include "app/driver/CompanionScreenCommands.h"

#include <sstream>

#include "app/companion/scene/MWZireSuitCellView.h"
#include "app/companion/scene/MWZireViewController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayingViewController.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

// Null covers both cases: no playing page at all, or a playing page whose child is another kind of
// screen.
std::shared_ptr<MWZiruDaziPlayingViewController> companionScreenShown() {
    auto pc = MWPlayerHelper::sharedPlayingController();
    return pc ? std::dynamic_pointer_cast<MWZiruDaziPlayingViewController>(pc->subPlayingController())
              : nullptr;
}

CommandMode::Reply companionNoScreen() {
    return {false, "the companion playing screen is not shown (open companion)"};
}

} // namespace

bool isCompanionScreen(const std::string& name) {
    return name == "companion";
}

CommandMode::Reply openCompanionScreen(const std::string& name, const std::string& arg) {
    if (!arg.empty()) {
        return {false, "open " + name + " takes no argument"};
    }
    auto tabs = MWPlayerHelper::sharedTabBarController();
    auto pc = MWPlayerHelper::sharedPlayingController();
    if (!tabs || !pc) {
        return {false, "no playing page"};
    }
    if (pc->playingType() != MWPlayingViewController::PlayingStoryList &&
        pc->playingType() != MWPlayingViewController::PlayingRecentLocal) {
        return {false, "no story list is playing (play STORY... first)"};
    }
    if (MWUserDefaults::isZiruDaziSwitchOff()) {
        return {false, "the companion is switched off (setting companion on)"};
    }
    // The mode is stored before showPlayingView, which picks the child by it. With the order
    // reversed the page would show the child for the old mode.
    MWUserDefaults::setCurrentPlayingModeNormal(false);
    if (!companionScreenShown()) {
        pc->showPlayingView(); // the child for the stored mode, over the same player
    }
    // A frame whose y is not 0 means the page is not in its place at the top, so the tab bar
    // controller brings it up, without starting playback anew.
    if (pc->view()->frame().y() != 0) {
        tabs->showPlayingViewWithoutAutoPlay();
    }
    CommandMode::pump(0.5);
    return companionScreenShown() ? CommandMode::Reply{} : companionNoScreen();
}

CommandMode::Reply companionCommand(const std::string& args, std::ostream& out) {
    auto screen = companionScreenShown();
    if (!screen) {
        return companionNoScreen();
    }
    std::istringstream in(args);
    std::string sub;
    // A missing word leaves its string empty: "suit 3" gives sub "suit" and value "3", while
    // "picker" leaves value empty. Words after the second are ignored.
    std::string value;
    in >> sub >> value;
    // The state query returns before the help picture is touched, so asking for it changes nothing
    // on screen.
    if (sub.empty()) {
        out << "current suit: " << MWUserDefaults::currentSuitID() << "\nobjects:";
        if (auto engine = screen->zireViewController()) {
            for (const auto& [id, object] : engine->allObjects()) {
                out << " " << id;
            }
        }
        out << "\n";
        return {};
    }
    // The first showing's help picture covers the screen: it goes with a tap, as a person would do first.
    if (auto help = screen->helpImageView()) {
        // Layout runs first so the tap is aimed at the picture's current frame.
        CommandMode::layoutAll();
        ui::TestDriver::tap(help);
    }
    if (sub == "picker") {
        if (!screen->isSuitsViewOpen()) {
            screen->onClickSwitchButton();
        }
        CommandMode::layoutAll();
        for (const auto& cell : screen->suitCells()) {
            out << cell->data()->suit_id() << (cell->selectedCell() ? " *" : "") << "\n";
        }
        return {};
    }
    if (sub == "suit") {
        auto id = CommandMode::parseIndex(value, UINT32_MAX);
        if (!id) {
            return {false, "companion suit: " + id.error().message};
        }
        if (!screen->isSuitsViewOpen()) {
            screen->onClickSwitchButton();
        }
        const auto& cells = screen->suitCells();
        // Selection goes by row, not by suit id, so the row must be searched for. With cells
        // listed as 2, 3, 1, "suit 3" selects row 1.
        for (size_t row = 0; row < cells.size(); ++row) {
            const auto& cell = cells[row];
            if (cell->data() && cell->data()->suit_id() == static_cast<int64_t>(*id)) {
                // The picker's selection of the row, as a tap on its cell makes it.
                screen->selectSuitAtIndex(row);
                // The clouds close (1 s), the scene is rebuilt and they open again (1 s).
                CommandMode::pump(2.2);
                return {};
            }
        }
        // Closes the picker, which may have been opened just for this search, so a refused suit
        // does not leave it over the scene.
        screen->closeSuitsView();
        return {false, "companion suit: no background suit " + value + " in the picker"};
    }
    if (sub == "normal") {
        auto button = screen->normalButton();
        // A button not yet enabled is given the screen's own enabling delay before the click; an
        // enabled one is clicked at once.
        if (!button->isEnabled()) {
            CommandMode::pump(MWZiruDaziPlayingViewController::kEnableNormalButtonDelay);
        }
        // The button's touch up inside.
        screen->onClickNormalButton();
        // The page turns its cube (0.25 s).
        CommandMode::pump(0.5);
        return {};
    }
    return {false, "companion: picker | suit N | normal, or nothing for the state"};
}
