// The community floor's questions about the contest: the entry play page a message's story opens.
#include "app/community/messages/MWMessageCenterController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/ui/NavigationController.h"

void installCommunityEntryPageHooks() {
    // Back to the play page already in the stack (the topmost), else a new one pushed.
    MWMessageCenterController::entryPlayPageOpener() =
        [](const std::shared_ptr<ui::NavigationController>& nav) {
            if (!nav) return;
            std::shared_ptr<MWNewGoodSoundPlayView> play;
            for (const auto& c : nav->viewControllers()) {
                if (auto p = std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(c)) play = p;
            }
            if (play) {
                nav->popToViewController(play, true);
            } else {
                nav->pushViewController(std::make_shared<MWNewGoodSoundPlayView>(), true);
            }
        };
}
