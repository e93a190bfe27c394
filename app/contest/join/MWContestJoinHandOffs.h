#pragma once
// Where the recording screens hand a recording over to contest joining. Set up once at launch:
//
//     MWContestJoinHandOffs::localRecordPageJoin(record, page);   // the local record page's "参赛"
//     MWContestJoinHandOffs::chooseContestAndJoin(record);        // a recording row's "参加比赛"
//
// Both end in joinContest(), which gives the recording the contest id, works out its cloud state and hands
// it to the join coordinator (MWSaveAndActivityObject), so that every outcome is told to the user.
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>

class CDRecord;
class MWActivityChooseView;
class MWNewRecordLocalPlayView;
class MWPersonalViewController;
class MWPopActivityListView;
namespace ui {
class ViewController;
}

namespace MWContestJoinHandOffs {

static constexpr const char* kShortTitle = "无法参加比赛";
static constexpr const char* kShortMessage = "参赛作品不能少于10秒，您可以将该作品上传“我的宝贝秀”";
static constexpr int kShortAlertTag = 36;
static constexpr int64_t kMinSeconds = 10;

// Enters the recording into contest `gameID` now (signed in): its gameID set, its cloudSyncType
// recomputed from its stored state, then the coordinator's shareOneRecord.
void joinContest(const std::shared_ptr<CDRecord>& record, int32_t gameID);

// The local record page's join button: the network alert without a network; the short-recording alert
// for 9 s or less ("上传" then uploads without a contest); the sign-in when signed out; else the
// open-contest popup over the window (the join button disabled until the popup closes). A contest chosen
// there goes back to the page, which queues the recording's upload with the contest id and shows its upload
// panel; when the user signed out meanwhile, the recording joins through joinContest after the sign-in.
void localRecordPageJoin(const std::shared_ptr<CDRecord>& record, MWNewRecordLocalPlayView& page);
// The popup the local record page shows now, or null.
std::shared_ptr<MWPopActivityListView> currentPopup();

// Opens the contest chooser for a recording; "参加" joins it, a row opens the contest's detail page
// through the detail opener. Returns the chooser (already shown). With the recordings page that opened it,
// the page hears the chooser's close and "参加" (and decides whether the join goes on), and the detail page
// is pushed over it.
std::shared_ptr<MWActivityChooseView>
chooseContestAndJoin(const std::shared_ptr<CDRecord>& record,
                     const std::shared_ptr<MWPersonalViewController>& page = nullptr);

// Opens a contest's detail page (activity id) over `host`; set at launch by the detail pages' owner.
// Unset: the detail request is ignored.
using DetailPageOpener =
    std::function<void(const std::shared_ptr<ui::ViewController>& host, int32_t activityId)>;
void setDetailPageOpener(DetailPageOpener opener);

} // namespace MWContestJoinHandOffs
