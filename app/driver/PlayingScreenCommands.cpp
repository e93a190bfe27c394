/*
 * Answers one text command against the player's normal screen. The screen is looked up afresh on
 * each call, and without it every form of the command is refused. The first word then picks the
 * branch: none reports the current page, "close" taps the page's back button, "page" switches by
 * name. Refusals come back as the reply's message, while the report goes to the output stream.
 */
#include "app/driver/PlayingScreenCommands.h"

#include <ostream>

#include "app/foundation/MWHelper.h"
#include "app/player/MWNormalPlayingViewController.h"
#include "app/player/MWPlayingViewController.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/ui/testing/TestDriver.h"

namespace playing_screen_command {

std::shared_ptr<MWNormalPlayingViewController> shownNormalScreen() {
    auto tabs = MWHelper::tabBarController();
    auto page = tabs ? tabs->playingController() : nullptr;
    if (!page) {
        return nullptr;
    }
    // The cast gives null for any other kind of sub-screen, so callers need just one null check.
    return std::dynamic_pointer_cast<MWNormalPlayingViewController>(page->subPlayingController());
}

const char* pageName(uint32_t page) {
    switch (page) {
    case MWNormalPlayingViewController::PagePlaylist:
        return "playlist";
    case MWNormalPlayingViewController::PagePicture:
        return "picture";
    case MWNormalPlayingViewController::PageLyrics:
        return "lyrics";
    default:
        return "?";
    }
}

} // namespace playing_screen_command

CommandMode::Reply playingScreenCommand(const std::string& args, std::ostream& out) {
    auto screen = playing_screen_command::shownNormalScreen();
    if (!screen) {
        return {false, "playing: the normal playing screen is not shown"};
    }
    const auto space = args.find(' ');
    const std::string verb = args.substr(0, space);
    // Without the guard, npos + 1 wraps to 0 and "close" would get itself as its argument.
    const std::string arg = space == std::string::npos ? std::string() : args.substr(space + 1);
    if (verb.empty()) {
        out << "playing: page " << playing_screen_command::pageName(screen->currentPage()) << " of "
            << screen->pageCount() << "\n";
        return {};
    }
    if (verb == "close" && arg.empty()) {
        // The screen's own close button, tapped as a finger would.
        auto tabs = MWHelper::tabBarController();
        // The back button belongs to the enclosing page, not to the sub-screen found above.
        auto page = tabs ? tabs->playingController() : nullptr;
        if (!page || !page->backButton() || !ui::TestDriver::tap(page->backButton())) {
            return {false, "playing close: the close button cannot be reached"};
        }
        CommandMode::pump(1);
        return {};
    }
    if (verb != "page") {
        return {false, "playing: unknown \"" + verb + "\" (page lyrics|playlist|picture, close)"};
    }
    uint32_t page = 0;
    if (arg == "playlist") {
        page = MWNormalPlayingViewController::PagePlaylist;
    } else if (arg == "picture") {
        page = MWNormalPlayingViewController::PagePicture;
    } else if (arg == "lyrics") {
        page = MWNormalPlayingViewController::PageLyrics;
    } else {
        return {false, "playing page: lyrics, playlist or picture"};
    }
    // Pages count from 0: with two pages, playlist (0) and picture (1) pass and lyrics is refused
    // before showPage sees it.
    if (page >= screen->pageCount()) {
        return {false, std::string("playing page: the story has no ") +
                           playing_screen_command::pageName(page) + " page"};
    }
    screen->showPage(page);
    CommandMode::layoutAll();
    return {};
}
