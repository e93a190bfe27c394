/*
 * Puts one shared entry page on a navigation stack, set to a chosen entry of a play list, and
 * keeps the hook that builds a user's page. The list, index and options are written to the page
 * first, and only then is the page pushed, popped to or played in place. A pushed or uncovered
 * page starts playing when it appears, through its need-playing flag, while a page already on top
 * is told to play directly.
 */
#include "app/contest/entry/MWEntryPageOpener.h"

#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/player/MWPlayerManager.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"

namespace {

MWEntryPageOpener::UserPageMaker& entryOpenerUserPageMaker() {
    // Built on first use, so registration at start-up doesn't depend on the order of static
    // initialisation. Until a maker is set the function is empty, which the page tests before
    // calling it.
    static MWEntryPageOpener::UserPageMaker maker;
    return maker;
}

} // namespace

std::shared_ptr<MWNewGoodSoundPlayView>
MWEntryPageOpener::openEntryPage(const std::shared_ptr<ui::NavigationController>& nav,
                                 std::vector<std::shared_ptr<MWParticipatedData>> playList, int32_t index,
                                 const MWEntryPageOpening& how) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Checked before the shared page is touched, so a refused call leaves whatever it is playing
    // alone. With 3 entries, index 3 is refused; the sign test comes before the cast, which would
    // turn -1 into a huge size.
    if (!nav || index < 0 || static_cast<size_t>(index) >= playList.size()) return nullptr;
    auto page = MWPlayerManager::sharedInstance()->goodSoundPlayer();
    page->setPlayList(std::move(playList));
    page->setRecordIndex(index);
    page->setIsGame(how.isGame);
    page->setIsActivity(how.isActivity);
    page->setGameID(how.gameID);
    page->setRankId(how.rankId);
    page->setIsShowReport(how.isShowReport);
    // viewWillAppear consumes this flag and calls playRecord. viewDidLoad also reads it, to leave
    // the first comment load to playRecord.
    page->setIsNeedPlaying(true);
    const auto& stack = nav->viewControllers();
    const bool onStack = std::find(stack.begin(), stack.end(), page) != stack.end();
    if (!onStack) {
        // A page left in another navigation stack moves to this one.
        if (auto other = page->navigationController(); other && other != nav) {
            // A copy, so the erase doesn't edit the other controller's own list;
            // setViewControllers then hands back the stack without the page.
            auto list = other->viewControllers();
            list.erase(std::remove(list.begin(), list.end(), page), list.end());
            other->setViewControllers(list, false);
        }
        nav->pushViewController(page, true);
    } else if (nav->topViewController() != page) {
        nav->popToViewController(page, true);
    } else {
        // Already shown: no appearance follows, so it plays now.
        page->setIsNeedPlaying(false);
        // The flag is cleared before this call, otherwise the next appearance would start the
        // entry again.
        page->playRecord();
    }
    return page;
}

std::shared_ptr<MWNewGoodSoundPlayView>
MWEntryPageOpener::openEntryPage(const std::shared_ptr<ui::NavigationController>& nav, const MWGVData& data,
                                 int32_t index, const MWEntryPageOpening& how) {
    return openEntryPage(nav, data.itemList, index, how);
}

void MWEntryPageOpener::setUserPageMaker(UserPageMaker maker) {
    entryOpenerUserPageMaker() = std::move(maker);
}

const MWEntryPageOpener::UserPageMaker& MWEntryPageOpener::userPageMaker() {
    return entryOpenerUserPageMaker();
}
