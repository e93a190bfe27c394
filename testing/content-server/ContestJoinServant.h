#pragma once
// The content server's side of the short contest join: command 505 in its join form, a story object
// without "utime" ({"story": {"id", "share" 1, "author"}, "gameid"}), reached through the 505 handler of
// UploadServant (which keeps the change form).
//
// Answers, in this order:
// - a member missing or of the wrong type, or a "definition" in the envelope: return code 1;
// - no signed-in caller (user 0, empty ticket or open id): return code 11;
// - the return code set by a test (setJoinReturnCode), when not 0;
// - a contest that is unknown or not running at the server's clock (begin <= now <= end): return code 42;
// - a recording already entered into another contest: return code 40 (a recording enters one contest);
// - otherwise return code 0; the entry is kept (joining the same contest again changes nothing).
//
// Tests steer and read it through shared() (reset when the server installs its handlers).
// Thread contract: any thread (the handler runs on the server's workers), under one lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace content_server {

class ContestJoinServant {
public:
    static constexpr int64_t kAlreadyInAnotherContest = 40;
    static constexpr int64_t kContestNotOpen = 42;

    static ContestJoinServant& shared();
    // Resets the state; called by the server's handler set-up.
    static void install();

    // Whether a 505 request is the join form (its story has no "utime").
    static bool isJoinForm(const core::Json& request);
    // The answer to a 505 envelope in the join form.
    static core::Json join(const core::Json& envelope);

    void reset();
    void setJoinReturnCode(int64_t code);
    // Enters a recording beforehand, as an earlier join would have.
    void setEntered(const std::string& storyID, int64_t gameID);

    // The envelopes of the join requests, in arrival order.
    std::vector<core::Json> joins() const;
    // The contest a recording entered, 0 when none.
    int64_t enteredContest(const std::string& storyID) const;

private:
    mutable std::mutex mutex_;
    int64_t code_ = 0;
    std::vector<core::Json> joins_;
    std::map<std::string, int64_t> entered_;
};

} // namespace content_server
