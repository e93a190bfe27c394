#pragma once
// MWEntryPageOpener: how other screens open the online entry page on an entry. The page is the player
// registry's one good-sound page: when it is already on the navigation stack the stack pops back to it,
// otherwise it is pushed; either way it plays the chosen entry from the start.
//
//     MWEntryPageOpening how;                       // a contest's rank list of a running contest
//     how.isGame = true; how.isActivity = match->isRunning(now); how.gameID = match->ID;
//     MWEntryPageOpener::openEntryPage(nav, page->itemList, row, how);
//
// The hooks to screens of other subsystems are set at start-up (MWEntryPageHandOffs); without one, the
// page's tap that would open such a screen does nothing.
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MWGVData;
class MWNewGoodSoundPlayView;
class MWParticipatedData;
namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

// How the opener sets the page up.
struct MWEntryPageOpening {
    bool isGame = false;      // opened from a contest
    bool isActivity = false;  // with isGame: the contest runs now (a finished one shows contest counters)
    uint32_t gameID = 0;      // the contest the join button records for
    uint32_t rankId = 0;      // the rank list the entry came from (kept only)
    bool isShowReport = true; // the author card offers its report button
};

class MWEntryPageOpener {
public:
    // Opens the page on playList[index] in `nav`; null when nav is null or index is outside the list.
    static std::shared_ptr<MWNewGoodSoundPlayView>
    openEntryPage(const std::shared_ptr<ui::NavigationController>& nav,
                  std::vector<std::shared_ptr<MWParticipatedData>> playList, int32_t index,
                  const MWEntryPageOpening& how);
    // The same for the entries of a fetched page (its itemList).
    static std::shared_ptr<MWNewGoodSoundPlayView>
    openEntryPage(const std::shared_ptr<ui::NavigationController>& nav, const MWGVData& page, int32_t index,
                  const MWEntryPageOpening& how);

    // ---- Hand-offs to other subsystems' screens (set at start-up) ----
    // The author's page (title "个人主页") for a user id.
    using UserPageMaker = std::function<std::shared_ptr<ui::ViewController>(int32_t userID)>;
    static void setUserPageMaker(UserPageMaker maker);
    static const UserPageMaker& userPageMaker();
};
