/*
 * Answers requests to enter a recording into a contest and remembers which contest each recording
 * went to. isJoinForm() must accept a request before join() gets it, because join() looks up the
 * story without checking that there is one. join() works from the request's shape through the
 * caller and a test's forced code to the contest's dates, and enters the recording only when every
 * check passes. Handlers and tests share one instance, whose lock guards the state.
 */
#include "testing/content-server/ContestJoinServant.h"

#include "platform/core/Clock.h"
#include "testing/content-server/ContestCatalogue.h"

namespace content_server {

namespace {

bool contestJoinIsInt(const core::Json& o, const char* key) {
    return o.is_object() && o.contains(key) && o[key].is_number_integer();
}

bool contestJoinIsText(const core::Json& o, const char* key) {
    return o.is_object() && o.contains(key) && o[key].is_string();
}

core::Json contestJoinAnswer(int64_t code) {
    return core::Json{{"ret", code}};
}

// Whether the contest is running at `now` (both ends included).
bool contestJoinIsOpen(int64_t gameID, double now) {
    // The audio address can stay empty, as only the id and the two dates are read.
    const core::Json contests = ContestCatalogue(now, "").contests();
    for (const auto& contest : contests) {
        if (contest.value("id", int64_t{0}) != gameID) continue;
        return contest.value("begin", 0.0) <= now && now <= contest.value("end", 0.0);
    }
    // An unknown contest counts as not open, so join() answers both cases with kContestNotOpen.
    return false;
}

} // namespace

ContestJoinServant& ContestJoinServant::shared() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static ContestJoinServant* servant = new ContestJoinServant();
    return *servant;
}

void ContestJoinServant::install() {
    shared().reset();
}

bool ContestJoinServant::isJoinForm(const core::Json& request) {
    if (!request.is_object() || !request.contains("story")) return false;
    const core::Json& story = request["story"];
    return story.is_object() && !story.contains("utime");
}

core::Json ContestJoinServant::join(const core::Json& envelope) {
    auto& self = shared();
    std::lock_guard lock(self.mutex_);
    // Recorded ahead of the checks, so joins() lists refused requests too.
    self.joins_.push_back(envelope);
    // An absent request becomes null, which the "gameid" check below turns into code 1.
    const core::Json request = envelope.value("request", core::Json());
    if (envelope.contains("definition") || !contestJoinIsInt(envelope, "user") ||
        !contestJoinIsText(envelope, "ticket") || !contestJoinIsText(envelope, "openid") ||
        !contestJoinIsInt(request, "gameid")) {
        return contestJoinAnswer(1);
    }
    const core::Json& story = request["story"];
    if (!contestJoinIsText(story, "id") || !contestJoinIsInt(story, "share") || story["share"] != 1 ||
        !contestJoinIsText(story, "author")) {
        return contestJoinAnswer(1);
    }
    if (envelope["user"].get<int64_t>() == 0 || envelope["ticket"].get<std::string>().empty() ||
        envelope["openid"].get<std::string>().empty()) {
        return contestJoinAnswer(11);
    }
    // A forced code returns before anything is entered.
    if (self.code_ != 0) return contestJoinAnswer(self.code_);
    const int64_t gameID = request["gameid"].get<int64_t>();
    if (!contestJoinIsOpen(gameID, core::Clock::current())) return contestJoinAnswer(kContestNotOpen);
    const std::string id = story["id"].get<std::string>();
    auto it = self.entered_.find(id);
    // A recording preset into 102 gets 40 on a join to 101; one already in 101 passes and rewrites
    // the same value.
    if (it != self.entered_.end() && it->second != gameID) return contestJoinAnswer(kAlreadyInAnotherContest);
    self.entered_[id] = gameID;
    return contestJoinAnswer(0);
}

void ContestJoinServant::reset() {
    std::lock_guard lock(mutex_);
    code_ = 0;
    joins_.clear();
    entered_.clear();
}

void ContestJoinServant::setJoinReturnCode(int64_t code) {
    std::lock_guard lock(mutex_);
    code_ = code;
}

void ContestJoinServant::setEntered(const std::string& storyID, int64_t gameID) {
    std::lock_guard lock(mutex_);
    entered_[storyID] = gameID;
}

std::vector<core::Json> ContestJoinServant::joins() const {
    std::lock_guard lock(mutex_);
    return joins_;
}

int64_t ContestJoinServant::enteredContest(const std::string& storyID) const {
    std::lock_guard lock(mutex_);
    auto it = entered_.find(storyID);
    return it == entered_.end() ? 0 : it->second;
}

} // namespace content_server
