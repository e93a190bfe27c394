// The account floor's questions, answered by the contest cache and the screens of the recording flow.
#include "app/account/MWMyHomePageController.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWMCGetListAction.h"
#include "app/shell/wiring/FloorHooks.h"

namespace {

// The entry play page when the stack holds one; else the first baby-show page or personal page that was not
// itself opened after a recording.
std::shared_ptr<ui::ViewController>
recordFlowBackTarget(const std::vector<std::shared_ptr<ui::ViewController>>& stack) {
    for (const auto& screen : stack) {
        if (std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(screen)) return screen;
    }
    for (const auto& screen : stack) {
        auto personal = std::dynamic_pointer_cast<MWPersonalViewController>(screen);
        if (std::dynamic_pointer_cast<MWBabyShowViewController>(screen) ||
            (personal && !personal->isFromRecord())) {
            return screen;
        }
    }
    return nullptr;
}

} // namespace

void installAccountHooks() {
    MWMyHomePageController::matchListProvider() = [] {
        auto list = BGVCacheHelper::getMatchList();
        return list ? list->matchList : std::vector<std::shared_ptr<MWMatchData>>();
    };
    MWMyHomePageController::recordFlowBackTarget() = recordFlowBackTarget;
    // The own works loaded: the recordings the server no longer lists lose their server state.
    MWMyHomePageController::uploadedListCheck() = [] { (void)MWMCGetListAction::checkUploadedList(); };
}
