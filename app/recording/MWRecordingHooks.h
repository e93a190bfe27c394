#pragma once
// Screens of other subsystems that the recording screens open, set at start-up by their owners. Unset, the
// recording screens stay where they are.
//
// Thread contract: set once at start-up (or by a test before it opens a screen); read on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

class CDRecord;
class MWMatchData;

namespace MWRecordingHooks {

// The signed-in user's baby-show page (their home page), by server user id: pushed after an upload
// finished.
using BabyShowPageMaker = std::function<std::shared_ptr<ui::ViewController>(int64_t userId)>;
inline BabyShowPageMaker& babyShowPageMaker() {
    static BabyShowPageMaker maker;
    return maker;
}

// A contest's detail page by its activity id, its jump links hidden (the after-save screen's contest rows).
// Set by the root at launch (installRecordingHooks); unset, a contest row opens nothing.
using ContestDetailPageMaker = std::function<std::shared_ptr<ui::ViewController>(int32_t activityId)>;
inline ContestDetailPageMaker& contestDetailPageMaker() {
    static auto* maker = new ContestDetailPageMaker();
    return *maker;
}

// The contests as last cached (the contest cache's list), for the recording menu that offers "参加比赛" while
// one runs. Set by the root at launch (installRecordingHooks in app/shell/wiring); unset, no contest is
// known and none is offered.
using MatchListProvider = std::function<std::vector<std::shared_ptr<MWMatchData>>()>;
inline MatchListProvider& matchListProvider() {
    static auto* provider = new MatchListProvider();
    return *provider;
}

// Enters a recording the server already holds into contest `gameID` (its gameID set): the join coordinator
// of the contest subsystem sends the short join request, or the change of the uploaded copy, by the
// recording's cloud state, and tells the user the outcome. Set by the root at launch
// (installRecordingHooks); unset, such a recording enters nothing.
using UploadedRecordJoiner = std::function<void(const std::shared_ptr<CDRecord>& record, int32_t gameID)>;
inline UploadedRecordJoiner& uploadedRecordJoiner() {
    static auto* joiner = new UploadedRecordJoiner();
    return *joiner;
}

// The contest screens that a back from the recording flow returns to, told apart by the root (set at
// launch by installRecordingHooks); unset, every screen is ContestScreen::None and the back looks only at
// the recording and account pages.
enum class ContestScreen {
    None,
    EntryPlayPage, // the entry play page (MWNewGoodSoundPlayView)
    RankPage,      // a contest's rank page (MWMatchRankController)
    BabyShowTab,   // the baby-show tab (MWBabyShowViewController)
};
using ContestScreenKind = std::function<ContestScreen(const std::shared_ptr<ui::ViewController>& screen)>;
inline ContestScreenKind& contestScreenKind() {
    static auto* kind = new ContestScreenKind();
    return *kind;
}

} // namespace MWRecordingHooks
