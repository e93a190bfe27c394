/*
 * Reconciles the counts in server answers with those remembered for each entry, and writes the
 * outcome to the counter bar and the entry together. merge() feeds both maps, praiseSucceeded()
 * only reads the praise map, and playCounted() raises the playback map. The failure methods touch
 * nothing but the bar's praised flag.
 */
#include "app/contest/MWEntryCounterMemory.h"

#include <algorithm>

#include "app/contest/MWActivityRecordActions.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/transport/MWGVData.h"

namespace {

std::string key(int32_t recordID) {
    return std::to_string(recordID);
}

// Keeps a shown count within 0 to 100000, which also makes the casts to 32-bit entry fields
// lossless.
int64_t capped(int64_t value) {
    return std::clamp<int64_t>(value, 0, MWEntryCounterMemory::kMaxShown);
}

// An empty result means the entry was never remembered, which differs from a remembered 0:
// playCounted() then falls back on the entry's own count.
std::optional<int64_t> lookup(const std::map<std::string, int64_t>& memory, int32_t recordID) {
    auto it = memory.find(key(recordID));
    if (it == memory.end()) return std::nullopt;
    return it->second;
}

} // namespace

void MWEntryCounterMemory::merge(const MWActivityRecordData& answer, MWParticipatedData& entry,
                                 bool contestCounters, MWCounterBarValues& bar) {
    const std::string id = key(entry.recordID);

    // Praise: the larger of memory and answer; the entry takes what is shown.
    const int64_t answerPraise = contestCounters ? answer.gamePraiseNum : answer.praiseNum;
    const int64_t rememberedPraise = lookup(praise_, entry.recordID).value_or(0);
    const int64_t praise = capped(std::max(rememberedPraise, answerPraise));
    // Memory 7 and answer 5 show 7 and write nothing; memory 0 and answer 150000 store the capped
    // 100000.
    if (rememberedPraise < answerPraise || praise != rememberedPraise) praise_[id] = praise;
    bar.praise = praise;
    entry.perPraiseCount = static_cast<int32_t>(praise);

    bar.praised = answer.state == 1;

    // Playbacks: the same rule with the playback memory.
    const int64_t answerListen = contestCounters ? answer.gameListenNum : answer.listenNum;
    const auto rememberedListen = lookup(play_, entry.recordID);
    // Unlike praise, playbacks are remembered uncapped: an answer of 150000 is stored whole and
    // shown as 100000.
    if (!rememberedListen || *rememberedListen < answerListen) play_[id] = answerListen;
    const int64_t listen = capped(std::max(rememberedListen.value_or(0), answerListen));
    bar.listen = listen;
    entry.perPlayCount = static_cast<int32_t>(listen);

    // Shares and comments have no memory, so a lower answer lowers them.
    bar.share = capped(answer.shareNum);
    entry.sharecount = static_cast<uint32_t>(bar.share);
    bar.comment = capped(answer.commentNum);
    entry.commentNum = static_cast<int32_t>(bar.comment);
}

void MWEntryCounterMemory::praiseSucceeded(MWParticipatedData& entry, bool contestCounters,
                                           MWCounterBarValues& bar) const {
    // Counted from the larger of what the page remembers and the entry's own count from the server: a
    // praise before the counters answer must not show 1 for an entry that already has praises.
    const int64_t own = contestCounters ? static_cast<int64_t>(entry.gamePraise) : entry.perPraiseCount;
    // With 7 remembered and 5 on the entry the base is 7, and the bar shows 8.
    const int64_t base = std::max(lookup(praise_, entry.recordID).value_or(0), own);
    bar.praise = capped(base + 1);
    entry.perPraiseCount = static_cast<int32_t>(bar.praise);
    bar.praised = true;
}

std::string MWEntryCounterMemory::praiseFailed(const core::Error& error, MWCounterBarValues& bar) const {
    // The domain is checked too, since the same code number from another domain is a different
    // error.
    if (error.domain == kMWServiceErrorDomain && error.code == kPraiseRepeatedCode) {
        bar.praised = true;
        return kPraiseRepeatedToast;
    }
    bar.praised = false;
    return kNetworkErrorToast;
}

bool MWEntryCounterMemory::playCounted(MWParticipatedData& entry, bool contestCounters,
                                       MWCounterBarValues& bar) {
    if (contestCounters) return false;
    // Without a memory, an entry at 12 gives 13, which is both remembered and shown.
    const int64_t counted = lookup(play_, entry.recordID).value_or(entry.perPlayCount) + 1;
    play_[key(entry.recordID)] = counted;
    bar.listen = capped(counted);
    // From 100000 on the entry keeps its last count, while the memory goes on counting.
    if (counted >= 0 && counted < kMaxShown) entry.perPlayCount = static_cast<int32_t>(counted);
    return true;
}

void MWEntryCounterMemory::infoFailed(const core::Error& error, MWCounterBarValues& bar) const {
    if (error.domain == kMWServiceErrorDomain) bar.praised = false;
}

std::optional<int64_t> MWEntryCounterMemory::praiseMemory(int32_t recordID) const {
    return lookup(praise_, recordID);
}

std::optional<int64_t> MWEntryCounterMemory::playMemory(int32_t recordID) const {
    return lookup(play_, recordID);
}
