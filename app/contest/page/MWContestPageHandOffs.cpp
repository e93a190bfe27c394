/*
 * Connects screens that must not know each other by filling hooks with functions that build the
 * contest and activity pages. Most of the functions only return a configured page for the caller
 * to present, while the activity zone's hook pushes its page itself. They capture nothing, so they
 * depend only on their arguments and can be kept for the whole run.
 */
#include "app/contest/page/MWContestPageHandOffs.h"

#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/contest/screens/MWContestScreenHooks.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/home/MWBannerHelper.h"
#include "platform/ui/NavigationController.h"

namespace MWContestPageHandOffs {

void registerHandOffs() {
    MWMatchViewController::openDetailPage() = [](const std::shared_ptr<MWMatchData>& match) {
        auto page = MWOneActivityWholeDetailViewController::initWithActiviyId(
            static_cast<uint32_t>(match->activityId));
        // Set before the page is returned, so the flag is in place when the first answer builds
        // the content.
        page->setNotShowJumpLink(true);
        return std::static_pointer_cast<ui::ViewController>(page);
    };
    MWMatchViewController::openContestPage() = [](const std::shared_ptr<MWMatchData>& match) {
        auto page = std::make_shared<MWMatchRankController>();
        // The page gets the list's own record, not a copy, so both share one object.
        page->setBusinessData(match);
        return std::static_pointer_cast<ui::ViewController>(page);
    };
    MWBannerHelper::registerScreen(kMWScreenActivityDetail, [](const MWScreenRequest& r) {
        auto page = MWOneActivityWholeDetailViewController::initWithActiviyId(static_cast<uint32_t>(r.mainID),
                                                                              r.hideBottomTabBar, r.title);
        page->setNotShowJumpLink(r.notShowJumpLink);
        return std::static_pointer_cast<ui::ViewController>(page);
    });
    // A contest from a link: id, name, description, begin, end and activity id; no reference audio.
    MWBannerHelper::registerScreen(kMWScreenContest, [](const MWScreenRequest& r) {
        auto match = std::make_shared<MWMatchData>();
        match->ID = r.mainID;
        match->title = r.title;
        match->desc = r.desc;
        match->beginTime = r.beginTime;
        match->endTime = r.endTime;
        // The request carries two ids: mainID is the contest, subID its activity.
        match->activityId = r.subID;
        auto page = std::make_shared<MWMatchRankController>();
        page->setBusinessData(match);
        return std::static_pointer_cast<ui::ViewController>(page);
    });
    MWContestScreenHooks::shared().openActivityDetail = [](ui::NavigationController& nav,
                                                           const std::shared_ptr<MWBusinessData>& record) {
        // Passing false leaves hidesBottomBarWhenPushed off; the links stay visible because
        // setNotShowJumpLink is not called.
        nav.pushViewController(MWActivityDetailViewController::initWithData(record, false), true);
    };
}

} // namespace MWContestPageHandOffs
