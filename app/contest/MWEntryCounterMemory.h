#pragma once
// MWEntryCounterMemory: the counter rules of the online entry page. The page keeps, for as long as it
// lives, the highest praise count the server has sent for each entry and the highest playback count the
// server has sent or the page has counted itself (keyed by the entry id as a decimal string). It never
// shows less than it remembers, so a counter it has just raised is not lowered again by an older answer.
//
// Which counters: a page opened from a contest that is no longer running (contestCounters true) shows the
// contest counters (gcount/gpraise, the entry's gameCount/gamePraise); every other page the overall ones
// (count/praise, the entry's perPlayCount/perPraiseCount). Every shown value lies in 0…kMaxShown.
//
// - merge(): a 511 answer: praise and playbacks are the larger of memory and answer (the memory follows
//   the answer only when it is larger), shares and comments are the answer's; the praise state is the
//   answer's state 1.
// - praiseSucceeded(): a 509 success shows one more than the larger of the remembered praise count and the
//   entry's own count from the server (a page that has no answer yet still counts from the entry, never
//   from 0); the entry takes the shown count, the memory is left as it is. The item stays praised.
// - praiseFailed(): code 40 of "com.garrow.service" (already praised in the last 24 hours) keeps the item
//   praised; anything else makes it available again. Answers the toast text.
// - playCounted(): a 510 success on a page of overall counters: one more than the memory (or the entry's
//   perPlayCount when there is none), remembered; a contest-counters page changes nothing.
// - infoFailed(): a 511 error of "com.garrow.service" makes the praise item available; others change nothing.
//
// Main thread only (the page's).
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Error.h"

class MWParticipatedData;
struct MWActivityRecordData;

// What the counter bar shows.
struct MWCounterBarValues {
    int64_t listen = 0;
    int64_t praise = 0;
    int64_t share = 0;
    int64_t comment = 0;
    bool praised = false; // the praise item takes no taps
    bool operator==(const MWCounterBarValues&) const = default;
};

class MWEntryCounterMemory {
public:
    static constexpr int64_t kMaxShown = 100000;
    static constexpr int kPraiseRepeatedCode = 40;
    static constexpr const char* kPraiseRepeatedToast = "已赞过,24小时内无法重复点赞";
    static constexpr const char* kNetworkErrorToast = "网络错误，请重试";

    void merge(const MWActivityRecordData& answer, MWParticipatedData& entry, bool contestCounters,
               MWCounterBarValues& bar);
    void praiseSucceeded(MWParticipatedData& entry, bool contestCounters, MWCounterBarValues& bar) const;
    std::string praiseFailed(const core::Error& error, MWCounterBarValues& bar) const;
    // True when the bar changed (the listen item then plays its zoom).
    bool playCounted(MWParticipatedData& entry, bool contestCounters, MWCounterBarValues& bar);
    void infoFailed(const core::Error& error, MWCounterBarValues& bar) const;

    std::optional<int64_t> praiseMemory(int32_t recordID) const;
    std::optional<int64_t> playMemory(int32_t recordID) const;

private:
    std::map<std::string, int64_t> praise_;
    std::map<std::string, int64_t> play_;
};
