// The recording floor's questions, answered by the contest cache and the contest screens.
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/shell/wiring/FloorHooks.h"

void installRecordingHooks() {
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
