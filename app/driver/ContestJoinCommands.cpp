/*
 * Enters a local recording into a contest for the command mode, either by name and contest id or
 * through the popup of open contests. Both ways end in the same hand-off, which takes the record
 * and the contest id and carries on by itself. The named command checks the recording and the
 * login first and then only reports which road was started, so its "ok" does not mean the contest
 * has accepted the entry.
 */
#include "app/driver/ContestJoinCommands.h"

#include <cstdint>

#include "app/account/MWAccountCommonMethod.h"
#include "app/contest/join/MWContestJoinHandOffs.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWHelper.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "platform/core/Text.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Gives the word printed for the road. Any state other than the two named ones counts as the short
// join.
const char* contestJoinRoad(int32_t cloudSyncType) {
    switch (cloudSyncType) {
    case MWRecordRows::kLocalOnly:
        return "upload";
    case MWRecordRows::kChangedAfterUpload:
        return "change";
    default:
        return "join";
    }
}

// Chooses for the local record page on screen, when there is one; otherwise only closes.
class ContestJoinCommandPopupDelegate : public MWPopActivityListDelegate {
public:
    // Nothing is sent, and no message is given, when the top page is not a local record page, has
    // no current record, the row carries no data, or nobody is signed in.
    void popoverListViewDidSelectRowForActivityData(MWPopActivityListView&,
                                                    const std::shared_ptr<MWMatchData>& data) override {
        auto nav = MWHelper::selectedNavigationController();
        auto page =
            nav ? std::dynamic_pointer_cast<MWNewRecordLocalPlayView>(nav->topViewController()) : nullptr;
        auto record = page ? page->currentRecord() : nullptr;
        if (record && data && MWAccountCommonMethod::isLogin())
            MWContestJoinHandOffs::joinContest(record, data->ID);
    }
};

// The one delegate lives until the program ends, so it is still there when a popup calls it long
// after the open command has returned. It has no state, so several popups can share it.
std::shared_ptr<ContestJoinCommandPopupDelegate>& contestJoinCommandDelegate() {
    static auto delegate = std::make_shared<ContestJoinCommandPopupDelegate>();
    return delegate;
}

} // namespace

CommandMode::Reply contestJoinCommand(const std::string& args, std::ostream& out) {
    // The last space splits, so a name may contain spaces: "My song 12" gives the name "My song"
    // and contest 12. A space at position 0 would mean an empty name and is refused.
    const auto space = args.rfind(' ');
    if (space == std::string::npos || space == 0) return {false, "contest join NAME CONTESTID"};
    const std::string name = args.substr(0, space);
    // The upper limit is INT32_MAX, so the later cast to int32_t cannot overflow; 0 passes the
    // parser and is refused by the second check.
    auto id = CommandMode::parseIndex(args.substr(space + 1), static_cast<uint32_t>(INT32_MAX));
    if (!id || *id < 1) return {false, "contest join: CONTESTID must be a positive number"};
    // The first recording with the name, in the order of creation time, decides the outcome. A
    // second one with the same name is not tried, even when the first is still being saved.
    for (const auto& record : CDRecord::getOrderedByCreateTime()) {
        if (record->display_name() != name) continue;
        // A flag with no value counts as not converted yet.
        if (!record->hasConvertMp3().value_or(false))
            return {false, "contest join: \"" + name + "\" is still being saved"};
        if (!MWAccountCommonMethod::isLogin()) return {false, "contest join: sign in first"};
        // The state is read before the hand-off, which may change it, so the printed road is the
        // one the recording started from.
        const int32_t sync = MWRecordRows::cloudSyncType(*record);
        MWContestJoinHandOffs::joinContest(record, static_cast<int32_t>(*id));
        out << "joining \"" << core::escapeControlCharacters(name) << "\" into contest " << *id << " by "
            << contestJoinRoad(sync) << "\n";
        return {};
    }
    return {false, "contest join: no recording named \"" + name + "\""};
}

bool isContestJoinScreen(const std::string& name) {
    return name == "contestpopup";
}

CommandMode::Reply openContestJoinScreen(const std::string& name, const std::string& arg) {
    if (!arg.empty()) return {false, "open " + name + ": takes no argument"};
    auto window = MWHelper::window();
    if (!window) return {false, "open " + name + ": no window"};
    auto popup = MWPopActivityListView::initWithFrame(window->bounds());
    // The delegate is in place before the popup is shown, so a choice cannot come without a
    // receiver.
    popup->setDelegate(contestJoinCommandDelegate());
    window->addSubview(popup);
    return {};
}
