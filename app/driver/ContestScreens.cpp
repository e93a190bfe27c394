/*
 * Runs the contest data commands and prints their results as lines of text. contestCommand picks
 * the subcommand, which builds an action, and runAction turns that asynchronous request into a
 * blocking one by running the main loop until a ContestListener holds the answer. Rank pages go
 * through the shared rank data manager, and the contests shown are remembered so that play and
 * praise can find an entry's counts in those pages. The counters of entries live for the whole
 * process, so the result of one play or praise carries over into the next.
 */
#include "app/driver/ContestScreens.h"

#include <map>
#include <ostream>
#include <set>

#include "app/account/MWMyParticipatedAction.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWActivityRecordActions.h"
#include "app/contest/MWEntryCounterMemory.h"
#include "app/contest/MWGVMatchListAction.h"
#include "app/contest/MWMatchRankAction.h"
#include "app/contest/MWMatchRankDataManager.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"

namespace {

// The limit holds for each request, so contest play, which makes two, can take up to twice as
// long.
constexpr double kContestWaitSeconds = 10;

// Keeps the one answer of an action.
class ContestListener : public MWBaseActionDelegate {
public:
    // Both overloads set done, the only thing runAction waits for; whether error is set then tells
    // a refusal from an answer.
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& e) override {
        error = e;
        done = true;
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& d) override {
        data = d;
        done = true;
    }
    bool done = false;
    // Stays empty after a timeout as well as after success, so callers that got a failure check it
    // to tell a refusal from silence.
    std::optional<core::Error> error;
    MWActionData data;
};

// Starts the action and runs the main loop until it answers (bounded).
std::optional<std::string> runAction(const std::shared_ptr<MWBaseAction>& action,
                                     const std::shared_ptr<ContestListener>& listener) {
    // The listener is attached before the start, so an answer given during start() is not lost.
    action->setActionDelegate(listener);
    action->start();
    if (!CommandMode::waitFor([&] { return listener->done; }, kContestWaitSeconds)) {
        // The listener is detached before the cancel, so neither the cancel nor a late reply can
        // reach it after the caller has reported the timeout.
        action->setActionDelegate({});
        action->cancel();
        return "the server did not answer";
    }
    if (listener->error) return listener->error->describe();
    return std::nullopt;
}

// Titles and names come from the server and the output is read line by line, so control characters
// are escaped; a missing text prints as "-".
std::string text(const std::optional<std::string>& s) {
    return s ? core::escapeControlCharacters(*s) : "-";
}

void printEntry(std::ostream& out, const MWParticipatedData& e) {
    out << "entry " << e.recordID << " \"" << text(e.recordName) << "\" by " << text(e.author) << " praise "
        << e.showPraiseCount() << " listens " << e.perPlayCount << " contest praise " << e.gamePraise << "\n";
}

CommandMode::Reply contestList(std::ostream& out) {
    auto listener = std::make_shared<ContestListener>();
    if (auto failure = runAction(MWGVMatchListAction::initActionWith(0, 100), listener)) {
        return {false, "contest list: " + *failure};
    }
    auto list = listener->data.as<MWMatchDataList>();
    if (!list) {
        // The reply had no list: the cache keeps what it held.
        auto cached = BGVCacheHelper::getMatchList();
        if (!cached) {
            out << "no contests\n";
            return {};
        }
        // The cached contests are put into the same kind of list as a reply's, so the printing
        // below serves both.
        list = std::make_shared<MWMatchDataList>(cached->matchList);
    }
    const double now = core::Clock::current();
    for (const auto& m : *list) {
        // A contest that is not running is upcoming while now is before its begin time and ended
        // otherwise. The time is read once above, so all lines are judged by the same moment.
        const char* state = m->isRunningAt(now) ? "running" : (now < m->beginTime ? "upcoming" : "ended");
        out << "contest " << m->ID << " " << state << " \"" << text(m->title) << "\"\n";
    }
    out << list->size() << " contests\n";
    return {};
}

// The contests whose rank pages this process has shown: their entries are looked up there (the cached contest
// list is written on the work queue after the list's reply, so it may not hold a list the user just asked
// for).
std::set<int32_t>& shownRankMatches() {
    static std::set<int32_t> matches;
    return matches;
}

CommandMode::Reply contestRanks(const std::string& args, std::ostream& out) {
    // Splits at the first space: "101 total" gives "101" and "total", and "101" gives an empty
    // kind, which means hot. A second space stays in the kind, so "101  new" is refused.
    auto [idText, kindText] = [&] {
        auto space = args.find(' ');
        return space == std::string::npos ? std::pair{args, std::string()}
                                          : std::pair{args.substr(0, space), args.substr(space + 1)};
    }();
    // The limit is the largest int32, so the cast below loses nothing; 99999999999 is refused
    // here.
    auto id = CommandMode::parseIndex(idText, 0x7fffffff);
    if (!id) return {false, "contest ranks: " + id.error().message};
    int32_t type = kMatchRankHot;
    if (kindText == "new") {
        type = kMatchRankNew;
    } else if (kindText == "total") {
        type = kMatchRankTotal;
    } else if (!kindText.empty() && kindText != "hot") {
        return {false, "contest ranks: the list is hot, new or total"};
    }
    const auto matchID = static_cast<int32_t>(*id);
    auto manager = MWMatchRankDataManager::sharedInstance();
    auto page = manager->getInfoWithMatchID(matchID, type);
    if (!page || page->isNeedRequest) {
        std::shared_ptr<MWMatchRankAction> action;
        // The request carries the stamp of the page already held, or 0 when there is none. That is
        // why an answer without entries can mean below that the held page still stands.
        const uint32_t stamp = page ? page->stamp : 0;
        if (type == kMatchRankHot) {
            action = std::make_shared<MWMatchRankHotAction>(matchID, stamp);
        } else if (type == kMatchRankNew) {
            action = std::make_shared<MWMatchRankNewRefreshAction>(matchID, stamp);
        } else {
            action = std::make_shared<MWMatchRankTotalAction>(matchID, stamp);
        }
        auto listener = std::make_shared<ContestListener>();
        if (auto failure = runAction(action, listener)) {
            // A failed request is fatal only when nothing is stored. Otherwise the stale page is
            // printed after a line saying so, and the command succeeds.
            if (!page) return {false, "contest ranks: " + *failure};
            out << "showing the stored page: " << core::escapeControlCharacters(*failure) << "\n";
        } else if (auto fresh = listener->data.as<MWGVData>(); fresh && !fresh->itemList.empty()) {
            manager->saveInfo(fresh, matchID, type);
            page = fresh;
        } else if (page) {
            // No entries came back but a page is held: its entries are kept and only its stamp is
            // brought up to date. Saving the empty answer instead would throw the stored entries
            // away.
            manager->modifyStampWithMatchID(matchID, type);
        } else {
            // Nothing was held and nothing useful came: page becomes null, or an answer without
            // entries, which is printed as zero entries but not saved.
            page = fresh;
        }
    }
    if (!page) {
        out << "no entries\n";
        return {};
    }
    // Noted for entryFor, which searches the rank pages of these contests. A stored page shown
    // after a failed request counts too.
    shownRankMatches().insert(matchID);
    for (const auto& e : page->itemList)
        if (e) printEntry(out, *e);
    // The first number is the size of this page and the second the contest's total, as in "51 of
    // 60 entries".
    out << page->itemList.size() << " of " << page->total << " entries\n";
    return {};
}

CommandMode::Reply contestMine(std::ostream& out) {
    auto listener = std::make_shared<ContestListener>();
    if (auto failure = runAction(std::make_shared<MWMyParticipatedAction>(0), listener)) {
        return {false, "contest mine: " + *failure};
    }
    auto info = listener->data.as<MWListInfo>();
    if (!info) return {false, "contest mine: no answer"};
    // Values of another type are passed over in the printing, though the count below takes in the
    // whole result.
    for (const auto& value : info->result())
        if (auto e = value.as<MWParticipatedData>()) printEntry(out, *e);
    out << info->result().size() << " of " << info->countInNet() << " entries, praise "
        << info->totalPraiseCount() << ", listens " << info->totalPlayCount() << ", comments "
        << info->totalComment() << ", shares " << info->totalShare() << "\n";
    return {};
}

// The entry page's counters for the command mode: one memory for the process, and the entries it has
// shown (taken from the rank pages held in memory when they are there, so that their counts are the
// server's).
struct EntryCounterState {
    MWEntryCounterMemory memory;
    // Callers hold references to items of this map and of bars while others may be added; std::map
    // keeps such references valid, which a vector or a rehashing table would not promise.
    std::map<int32_t, MWParticipatedData> entries;
    // A bar starts with zeros on its first use and then keeps its values. Praising an entry that
    // was not played first therefore shows its praise but 0 listens.
    std::map<int32_t, MWCounterBarValues> bars;
};

EntryCounterState& counterState() {
    static EntryCounterState state;
    return state;
}

// An entry is looked up once and then kept, so a rank page fetched later does not change its
// counts here. An id found in no page is kept as well, with nothing but the id set.
MWParticipatedData& entryFor(int32_t id) {
    auto& entries = counterState().entries;
    if (auto it = entries.find(id); it != entries.end()) return it->second;
    MWParticipatedData entry;
    entry.recordID = id;
    // A copy, so that adding the cached contests for this search does not mark them as shown.
    std::set<int32_t> matches = shownRankMatches();
    if (auto list = BGVCacheHelper::getMatchList()) {
        for (const auto& match : list->matchList)
            if (match) matches.insert(match->ID);
    }
    auto manager = MWMatchRankDataManager::sharedInstance();
    for (int32_t matchID : matches) {
        // The pages are read from the manager without asking the server. If the entry is in
        // several, the last one read wins: contests go by rising id, and within each the order is
        // hot, new, total.
        for (int32_t type : {kMatchRankHot, kMatchRankNew, kMatchRankTotal}) {
            auto page = manager->getInfoWithMatchID(matchID, type);
            if (!page) continue;
            for (const auto& e : page->itemList)
                if (e && e->recordID == id) entry = *e;
        }
    }
    return entries.emplace(id, entry).first->second;
}

void printBar(std::ostream& out, int32_t id, const MWCounterBarValues& bar) {
    out << "entry " << id << " listens " << bar.listen << " praise " << bar.praise << " shares " << bar.share
        << " comments " << bar.comment << (bar.praised ? " praised" : "") << "\n";
}

std::optional<int32_t> entryID(const std::string& args) {
    // Index 0 is valid to parseIndex but is no entry id, so it is refused here along with text
    // that does not parse.
    auto id = CommandMode::parseIndex(args, 0x7fffffff);
    if (!id || *id == 0) return std::nullopt;
    return static_cast<int32_t>(*id);
}

// A started playback on the entry page: the counters are read and merged, then the playback is counted.
CommandMode::Reply contestPlay(const std::string& args, std::ostream& out) {
    auto id = entryID(args);
    if (!id) return {false, "contest play: an entry id"};
    auto& state = counterState();
    auto& entry = entryFor(*id);
    auto& bar = state.bars[*id];
    auto info = std::make_shared<ContestListener>();
    if (auto failure = runAction(std::make_shared<MWARGetInfoAction>(static_cast<uint32_t>(*id)), info)) {
        // Only an error the action reported is passed to the memory; after a timeout there is
        // none, and the bar stays as it was.
        if (info->error) state.memory.infoFailed(*info->error, bar);
        return {false, "contest play: " + *failure};
    }
    // The counters are merged before the playback is counted, so that the new playback adds to the
    // server's numbers. Two plays of one entry in a row print 125 and then 126 listens.
    if (auto counters = info->data.as<MWActivityRecordData>())
        state.memory.merge(*counters, entry, false, bar);
    auto played = std::make_shared<ContestListener>();
    // A playback that could not be counted does not fail the command: the bar is printed with the
    // merged counters alone.
    if (!runAction(std::make_shared<MWARPlayCountAction>(static_cast<uint32_t>(*id), 0), played))
        state.memory.playCounted(entry, false, bar);
    printBar(out, *id, bar);
    return {};
}

CommandMode::Reply contestPraise(const std::string& args, std::ostream& out) {
    auto id = entryID(args);
    if (!id) return {false, "contest praise: an entry id"};
    auto& state = counterState();
    auto& entry = entryFor(*id);
    auto& bar = state.bars[*id];
    auto listener = std::make_shared<ContestListener>();
    // The memory turns the error into the toast and settles the bar. A timeout leaves no error in
    // the listener, so one with code -1 is made for it. The bar is printed in this case too,
    // before the failing reply.
    if (auto failure =
            runAction(std::make_shared<MWARPraiseAction>(static_cast<uint32_t>(*id), 0), listener)) {
        // Refused (praised already, no such entry) or unanswered: the page's toast, and the command fails.
        const std::string toast =
            state.memory.praiseFailed(listener->error.value_or(core::Error{"", -1, ""}), bar);
        out << core::escapeControlCharacters(toast) << "\n";
        printBar(out, *id, bar);
        return {false, "contest praise: " + toast + " (" + *failure + ")"};
    }
    // The new count is worked out from what is already known, without reading the counters again:
    // a bar at 128 praises goes to 129 and is marked praised. A second praise that is refused
    // leaves it at 129.
    state.memory.praiseSucceeded(entry, false, bar);
    printBar(out, *id, bar);
    return {};
}

} // namespace

CommandMode::Reply contestCommand(const std::string& args, std::ostream& out) {
    auto space = args.find(' ');
    // With no space, find gives npos and substr takes the whole text, so "mine" is its own
    // subcommand with an empty rest.
    const std::string sub = args.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : args.substr(space + 1);
    // list and mine take no argument; "list now" matches no branch and falls through to the usage
    // reply, as an unknown or empty subcommand does.
    if (sub == "list" && rest.empty()) return contestList(out);
    if (sub == "ranks") return contestRanks(rest, out);
    if (sub == "mine" && rest.empty()) return contestMine(out);
    if (sub == "play") return contestPlay(rest, out);
    if (sub == "praise") return contestPraise(rest, out);
    return {false, "contest: list | ranks ID [hot|new|total] | mine | play ENTRYID | praise ENTRYID"};
}
