#include "app/shell/MWScreenHandOffs.h"

#include <cstdint>
#include <limits>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWMyPageViewController.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/entry/MWEntryPageHandOffs.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/page/MWContestPageHandOffs.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/settings/MWSoftWareListSource.h"
#include "app/shell/MWContestScreenHandOffs.h"

namespace MWScreenHandOffs {

namespace {

// The contests open now, from the contest list the cache holds.
std::vector<std::shared_ptr<MWMatchData>> openContests() {
    auto list = BGVCacheHelper::getMatchList();
    if (!list) return {};
    return MWMatchData::runningMatches(list->matchList, MWUtilityClass::nowTimeDouble());
}

} // namespace

void startSignIn(const std::shared_ptr<ui::ViewController>& over) {
    GWSignUpManager::signInWithQQ(over);
}

void registerHandOffs() {
    MWSoftWareListSource::install();
    MWContestScreenHandOffs::registerHandOffs();
    // After an upload the recording screens open the signed-in user's own baby-show page.
    MWRecordingHooks::babyShowPageMaker() = [](int64_t userId) -> std::shared_ptr<ui::ViewController> {
        if (userId <= 0 || userId > int64_t{std::numeric_limits<uint32_t>::max()}) return nullptr;
        return MWMyHomePageController::initWithUserId(static_cast<uint32_t>(userId));
    };
    MWContestPageHandOffs::registerHandOffs();
    MWEntryPageHandOffs::registerHandOffs();
    MWMyPageViewController::recordingsPageMaker() = [] {
        return std::make_shared<MWPersonalViewController>();
    };
    MWNewRecordLocalPlayView::setOpenContestTest([] { return !openContests().empty(); });
    // Entering a recording into a contest: the local record page's join button and a recording row's menu.
    MWNewRecordLocalPlayView::setJoinHandler(
        [](const std::shared_ptr<CDRecord>& record, MWNewRecordLocalPlayView& page) {
            MWContestJoinHandOffs::localRecordPageJoin(record, page);
        });
    MWPersonalViewController::setJoinHandler(
        [](const std::shared_ptr<CDRecord>& record, MWPersonalViewController& page) {
            MWContestJoinHandOffs::chooseContestAndJoin(
                record, std::static_pointer_cast<MWPersonalViewController>(page.shared_from_this()));
        });
}

} // namespace MWScreenHandOffs
