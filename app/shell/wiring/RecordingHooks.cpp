// The recording floor's questions, answered by the contest cache and the contest screens; the own baby-show
// page's among them.
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWMCGetListAction.h"
#include "app/shell/wiring/FloorHooks.h"

namespace {

// The entry play page when the stack holds one; else a contest's rank page; else the first baby-show page or
// personal page that was not itself opened after a recording. Each kind is looked for from the bottom.
std::shared_ptr<ui::ViewController>
recordFlowBackTarget(const std::vector<std::shared_ptr<ui::ViewController>>& stack) {
    for (const auto& screen : stack) {
        if (std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(screen)) return screen;
    }
    for (const auto& screen : stack) {
        if (std::dynamic_pointer_cast<MWMatchRankController>(screen)) return screen;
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

// The own baby-show page: its contest list, the recording flow's screens its back returns to, and the
// check of the uploaded recordings once its works are loaded.
void installMyHomePageHooks() {
    MWMyHomePageController::matchListProvider() = [] {
        auto list = BGVCacheHelper::getMatchList();
        return list ? list->matchList : std::vector<std::shared_ptr<MWMatchData>>();
    };
    MWMyHomePageController::recordFlowBackTarget() = recordFlowBackTarget;
    // The own works loaded: the recordings the server no longer lists lose their server state.
    MWMyHomePageController::uploadedListCheck() = [] { (void)MWMCGetListAction::checkUploadedList(); };
}

} // namespace

void installRecordingHooks() {
    installMyHomePageHooks();
    MWRecordingHooks::matchListProvider() = [] {
        auto list = BGVCacheHelper::getMatchList();
        return list ? list->matchList : std::vector<std::shared_ptr<MWMatchData>>();
    };
    MWRecordingHooks::contestDetailPageMaker() =
        [](int32_t activityId) -> std::shared_ptr<ui::ViewController> {
        if (activityId <= 0) return nullptr;
        auto page =
            MWOneActivityWholeDetailViewController::initWithActiviyId(static_cast<uint32_t>(activityId));
        page->setNotShowJumpLink(true);
        return page;
    };
    MWRecordingHooks::uploadedRecordJoiner() = [](const std::shared_ptr<CDRecord>& record, int32_t gameID) {
        MWContestJoinHandOffs::joinContest(record, gameID);
    };
    MWRecordingHooks::contestScreenKind() = [](const std::shared_ptr<ui::ViewController>& screen) {
        using Kind = MWRecordingHooks::ContestScreen;
        if (std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(screen)) return Kind::EntryPlayPage;
        if (std::dynamic_pointer_cast<MWMatchRankController>(screen)) return Kind::RankPage;
        if (std::dynamic_pointer_cast<MWBabyShowViewController>(screen)) return Kind::BabyShowTab;
        return Kind::None;
    };
}
