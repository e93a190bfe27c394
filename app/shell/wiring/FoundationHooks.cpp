// The foundation floor's questions, answered by the root's check-in.
#include "app/foundation/MWSaveFailureNotice.h"
#include "app/foundation/MWUpdateOffer.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/wiring/FloorHooks.h"

void installFoundationHooks() {
    auto& offer = MWUpdateOffer::source();
    offer.updateType = [] { return MWCheckinManager::updateType(); };
    offer.updateURL = [] { return MWCheckinManager::updateURL(); };
    // A preferences save that fails tells the user.
    MWSaveFailureNotice::start();
}
