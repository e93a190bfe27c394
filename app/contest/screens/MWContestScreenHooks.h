#pragma once
// Hand-offs from the baby-show screens to pages that other parts of the app build: the online entry play
// page, a user's baby-show pages, the recording screen, sign-in and the activity detail page. Each is set
// once at start-up; while one is unset the tap that needs it does nothing (the screen stays as it is).
//
// Main thread only, like the screens that call them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/protocol/transport/MWBusinessData.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/ui/NavigationController.h"

// What the online entry play page needs to play a list from a given entry.
struct MWEntryPlayRequest {
    std::vector<std::shared_ptr<MWGVMetaData>> playList;
    int recordIndex = 0;
    int32_t rankId = 0;
    // Opened from the baby-show tab itself (the tab sets it; the rank list does not).
    bool isBabyShowHome = false;
};

struct MWContestScreenHooks {
    // Plays request.playList from recordIndex on the online entry page: pops back to a page already in
    // the navigation stack, or pushes a new one.
    std::function<void(ui::NavigationController&, const MWEntryPlayRequest&)> playEntries;
    // Pushes another user's baby-show page (a star page when isStar).
    std::function<void(ui::NavigationController&, int32_t authorID, bool isStar)> openUserPage;
    // Pushes the signed-in user's own baby-show page.
    std::function<void(ui::NavigationController&, uint32_t userID)> openMyHomePage;
    // Pushes the recording screen.
    std::function<void(ui::NavigationController&)> openRecordScreen;
    // Starts the sign-in (QQ) with the given screen as the root of its pages.
    std::function<void(const std::shared_ptr<ui::ViewController>&)> startLogin;
    // Pushes the detail page of an activity (the activity zone's rows).
    std::function<void(ui::NavigationController&, const std::shared_ptr<MWBusinessData>&)> openActivityDetail;

    static MWContestScreenHooks& shared();
};
