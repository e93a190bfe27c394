// The community floor's questions about the contest: the entry play page a message's story opens.
#include "app/community/messages/MWMessageCenterController.h"
#include "app/contest/entry/MWEntryPageOpener.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/ui/NavigationController.h"

void installCommunityEntryPageHooks() {
    // The player registry's one entry play page, on the fetched recording: back to it when it is in the
    // stack, else pushed; it plays the recording from the start, as an entry of a running contest (with
    // the report button) of the recording's own contest.
    MWMessageCenterController::entryPlayPageOpener() =
        [](const std::shared_ptr<ui::NavigationController>& nav, const MWGVData& data) {
            if (!nav || data.itemList.empty() || !data.itemList.front()) return;
            MWEntryPageOpening how;
            how.isShowReport = true;
            how.isActivity = true;
            how.isGame = true;
            how.gameID = static_cast<uint32_t>(data.itemList.front()->gameID);
            how.rankId = 0;
            MWEntryPageOpener::openEntryPage(nav, data, 0, how);
        };
}
