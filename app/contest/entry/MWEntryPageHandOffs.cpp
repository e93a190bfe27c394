#include "app/contest/entry/MWEntryPageHandOffs.h"

#include <algorithm>

#include "app/account/MWSomebodyHomePageController.h"
#include "app/contest/entry/MWEntryPageOpener.h"

namespace MWEntryPageHandOffs {

void registerHandOffs() {
    MWEntryPageOpener::setUserPageMaker([](int32_t userID) -> std::shared_ptr<ui::ViewController> {
        // Ids of no user (0 or below) open nothing.
        if (userID <= 0) return nullptr;
        return MWSomebodyHomePageController::initWithUserId(static_cast<uint32_t>(userID));
    });
}

} // namespace MWEntryPageHandOffs
