#include "app/shell/MWScreenHandOffs.h"

#include "app/account/GWSIgnUpItem.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWMyPageViewController.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWMatchData.h"
#include "app/contest/entry/MWEntryPageHandOffs.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/page/MWNewRecordChooseView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/settings/MWSettingViewController.h"

namespace MWScreenHandOffs {

namespace {

// The contests open now, from the contest list the cache holds.
std::vector<std::shared_ptr<MWMatchData>> openContests() {
    auto list = BGVCacheHelper::getMatchList();
    if (!list) return {};
    return MWMatchData::runningMatches(list->matchList, MWUtilityClass::nowTimeDouble());
}

void startSignIn(const std::shared_ptr<ui::ViewController>& over) {
    GWSignUpHelper::setRootViewController(over);
    GWSIgnUpItem item;
    item.setPlatform(1);
    GWSignUpManager::signWithItem(item);
}

} // namespace

void registerHandOffs() {
    MWEntryPageHandOffs::registerHandOffs();
    MWMyPageViewController::settingsPageMaker() = [] { return std::make_shared<MWSettingViewController>(); };
    MWMyPageViewController::recordingsPageMaker() = [] {
        return std::make_shared<MWPersonalViewController>();
    };
    MWNewRecordChooseView::setOpenContestsProvider([] {
        std::vector<MWNewRecordChooseView::Contest> contests;
        for (const auto& match : openContests()) {
            contests.push_back(
                {match->ID, match->activityId, match->title.value_or(""), match->desc.value_or("")});
        }
        return contests;
    });
    MWNewRecordChooseView::setSignInHandOff(
        [](ui::ViewController& root) { startSignIn(root.shared_from_this()); });
    MWNewRecordLocalPlayView::setOpenContestTest([] { return !openContests().empty(); });
    // The local record page's upload button: without a network the network alert; signed out, the
    // sign-in over the page; signed in, the recording joins the upload queue (the page offers the button
    // only once the MP3 is complete), whose notices refresh the page.
    MWNewRecordLocalPlayView::setActionHandler([](MWNewRecordLocalPlayView::Action action,
                                                  const std::shared_ptr<CDRecord>& record,
                                                  MWNewRecordLocalPlayView& page) {
        if (action != MWNewRecordLocalPlayView::ActionUpload || !record) return;
        if (!MWUtilityClass::checkNetWorkAndShowAlert()) return;
        if (!MWAccountCommonMethod::isLogin()) {
            GWSignUpHelper::setRootViewController(page.shared_from_this());
            GWSIgnUpItem item;
            item.setPlatform(1);
            GWSignUpManager::signWithItem(item);
            return;
        }
        MWUploadManager::sharedInstance()->addOneUploadActionToQueue(record);
    });
}

} // namespace MWScreenHandOffs
