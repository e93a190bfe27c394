/*
 * Fills the hooks through which contest, companion and baby-show screens open screens they do not
 * build themselves. Each hook is a stateless lambda or a plain function, so nothing is captured
 * and whatever a hook needs arrives with the call. The rank lists and the own works end in the
 * entry page opener with a set of options that tells it how to play, while the other hooks build a
 * screen, set it up and push it. The hooks must be filled before a screen calls one.
 */
#include "app/shell/MWContestScreenHandOffs.h"

#include <memory>
#include <vector>

#include "app/account/MWSomebodyHomePageController.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/companion/screens/MWSceneUpdateViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/entry/MWEntryPageOpener.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/player/MWPlayerHelper.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/screens/MWRecordController.h"
#include "app/shell/MWScreenHandOffs.h"
#include "platform/ui/NavigationController.h"

namespace MWContestScreenHandOffs {

namespace {

// The hooks receive a reference but the opener takes shared ownership. shared_from_this() returns
// the base type, hence the cast, and it works only if the controller is already owned by a
// shared_ptr.
std::shared_ptr<ui::NavigationController> contestHandOffNav(ui::NavigationController& nav) {
    return std::static_pointer_cast<ui::NavigationController>(nav.shared_from_this());
}

// The recording screen, every player paused; `gameID` 0 records for no contest.
void contestHandOffRecord(ui::NavigationController& nav, int32_t gameID) {
    auto screen = std::make_shared<MWRecordController>();
    MWPlayerHelper::pause();
    // Set before the push, so the screen knows its contest by the time it is shown.
    screen->setGameID(gameID);
    nav.pushViewController(screen, true);
}

} // namespace

void registerHandOffs() {
    // Builds a new screen at each call, so no state carries over from one scene update to the
    // next.
    MWZiruDaziPlayingViewController::setSceneUpdateScreenFactory(
        [] { return std::make_shared<MWSceneUpdateViewController>(); });

    MWMatchRankController::joinContest() = [](ui::NavigationController& nav,
                                              const std::shared_ptr<MWMatchData>& match) {
        // The match must not be null, as its ID is read at once.
        contestHandOffRecord(nav, match->ID);
    };
    MWMatchRankController::playEntries() =
        [](ui::NavigationController& nav, const std::shared_ptr<MWMatchData>& match, int index,
           const std::vector<std::shared_ptr<MWGVMetaData>>& playList, bool isActivity) {
            // The contest is passed on as isGame plus its ID. The play list is copied element by
            // element into the type the opener takes; the order stays the same, so index still
            // points at the same entry.
            MWEntryPageOpening how;
            how.isGame = true;
            how.isActivity = isActivity;
            how.gameID = static_cast<uint32_t>(match->ID);
            MWEntryPageOpener::openEntryPage(contestHandOffNav(nav), {playList.begin(), playList.end()},
                                             index, how);
        };
    MWMyHomePageController::playEntries() = [](const std::shared_ptr<ui::ViewController>& from,
                                               const std::vector<std::shared_ptr<MWParticipatedData>>& works,
                                               int index) {
        // The own works: no report button for the user's own recordings.
        MWEntryPageOpening how;
        how.isShowReport = false;
        // Without a screen to start from there is no navigation controller to ask for, so the call
        // does nothing.
        if (from) MWEntryPageOpener::openEntryPage(from->navigationController(), works, index, how);
    };

    auto& hooks = MWContestScreenHooks::shared();
    hooks.playEntries = [](ui::NavigationController& nav, const MWEntryPlayRequest& request) {
        // A baby-show rank list's entries play as activity entries (their own praise counts).
        MWEntryPageOpening how;
        how.isActivity = true;
        how.rankId = static_cast<uint32_t>(request.rankId);
        auto page = MWEntryPageOpener::openEntryPage(contestHandOffNav(nav),
                                                     {request.playList.begin(), request.playList.end()},
                                                     request.recordIndex, how);
        // The opener can return no page, so the flag is set only on one that was really opened.
        if (page) page->setIsGoogSoundHomePage(request.isBabyShowHome);
    };
    hooks.openUserPage = [](ui::NavigationController& nav, int32_t authorID, bool isStar) {
        // Checked while the ID is still signed: cast first, -1 would become 4294967295 and pass
        // for a user.
        if (authorID <= 0) return;
        auto page = MWSomebodyHomePageController::initWithUserId(static_cast<uint32_t>(authorID));
        page->setIsStar(isStar);
        nav.pushViewController(page, true);
    };
    hooks.openMyHomePage = [](ui::NavigationController& nav, uint32_t userID) {
        if (userID == 0) return;
        nav.pushViewController(MWMyHomePageController::initWithUserId(userID), true);
    };
    // Takes the same path as joining a contest, with 0 standing for no contest, so the players are
    // paused here too.
    hooks.openRecordScreen = [](ui::NavigationController& nav) { contestHandOffRecord(nav, 0); };
    hooks.startLogin = MWScreenHandOffs::startSignIn;

    MWContestJoinHandOffs::setDetailPageOpener(
        [](const std::shared_ptr<ui::ViewController>& host, int32_t activityId) {
            // A null host, a host outside a navigation controller and an activity ID of 0 or below
            // all end here without opening anything.
            auto nav = host ? host->navigationController() : nullptr;
            if (!nav || activityId <= 0) return;
            // Opened from a recording's contest choice: the page leads nowhere else (no jump link).
            auto page =
                MWOneActivityWholeDetailViewController::initWithActiviyId(static_cast<uint32_t>(activityId));
            // Set before the push, so that the page never appears with the link.
            page->setNotShowJumpLink(true);
            nav->pushViewController(page, true);
        });
}

} // namespace MWContestScreenHandOffs
