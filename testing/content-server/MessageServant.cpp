/*
 * Answers the message poll, story info, comment list and comment post commands from state held in
 * one shared object. install() clears that state, stores the server's settings and registers the
 * handlers, each of which holds mutex_ for its whole run. A user's messages are seeded at the
 * first poll and leave the queue as they are handed out, while a story's comments are seeded on
 * first use and kept, so a posted comment appears in later lists and counts. Tests steer the
 * replies with queued messages, a canned poll response and one-time failures.
 */
#include "testing/content-server/MessageServant.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "testing/content-server/CommunitySamples.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

constexpr uint32_t kSampleTime = 1500000000;

// The result points into the envelope, so it is valid only while the envelope lives. Null covers
// an envelope that is not an object and a request that is absent or not an object.
const core::Json* requestOf(const core::Json& envelope) {
    if (!envelope.is_object() || !envelope.contains("request") || !envelope["request"].is_object())
        return nullptr;
    return &envelope["request"];
}

// 0 stands for no usable caller: poll() and postComment() refuse it, while storyInfo() goes on
// without one.
int64_t callerOf(const core::Json& envelope) {
    if (!envelope.is_object() || !envelope.contains("user") || !envelope["user"].is_number_integer())
        return 0;
    return envelope["user"].get<int64_t>();
}

// Newest first, the order in which poll() hands them out. The ex and ex1 values match ids in
// sampleComments(): message 2 carries 80002 and 80001, and comment 80002 is the reply to 80001.
std::vector<core::Json> sampleMessages(const std::string& baseUrl, const std::string& picture) {
    const int32_t story = MessageServant::kSampleRecording;
    return {
        {{"id", 3},
         {"type", 2},
         {"title", ""},
         {"text", "你的作品《小兔子乖乖》通过了审核。"},
         {"icon", baseUrl + picture},
         {"ctime", kSampleTime + 300},
         {"story_id", story},
         {"ex", 0},
         {"ex1", 0},
         {"send_user", 0}},
        {{"id", 2},
         {"type", 1},
         {"title", "豆豆妈妈"},
         {"text", "谢谢你的鼓励！"},
         {"icon", ""},
         {"ctime", kSampleTime + 200},
         {"story_id", story},
         {"ex", 80002},
         {"ex1", 80001},
         {"send_user", 5002}},
        {{"id", 1},
         {"type", 1},
         {"title", "小明爸爸"},
         {"text", "讲得真好听，声音很可爱！"},
         {"icon", ""},
         {"ctime", kSampleTime + 100},
         {"story_id", story},
         {"ex", 80001},
         {"ex1", 0},
         {"send_user", 5001}},
    };
}

// Newest first with falling ids, which the paging in commentList() and the insertion at the front
// in postComment() rely on. The entry with del set to 1 is still listed and counted.
std::vector<core::Json> sampleComments() {
    return {
        {{"id", 80003},
         {"user", 5003},
         {"name", "removed"},
         {"msg", "this one was taken down"},
         {"icon", ""},
         {"ctime", kSampleTime + 300},
         {"del", 1}},
        {{"id", 80002},
         {"user", 5002},
         {"name", "豆豆妈妈"},
         {"msg", "谢谢你的鼓励！"},
         {"icon", ""},
         {"reply_id", 80001},
         {"reply_user", 5001},
         {"reply_name", "小明爸爸"},
         {"ctime", kSampleTime + 200},
         {"del", 0}},
        {{"id", 80001},
         {"user", 5001},
         {"name", "小明爸爸"},
         {"msg", "讲得真好听，声音很可爱！"},
         {"icon", ""},
         {"ctime", kSampleTime + 100},
         {"del", 0}},
    };
}

} // namespace

MessageServant& MessageServant::shared() {
    static auto* instance = new MessageServant();
    return *instance;
}

int64_t MessageServant::sampleNow() {
    return static_cast<int64_t>(core::Clock::current());
}

// Reads server_ without locking, because the callers here already hold mutex_. The fixed address
// serves until install() has set a server.
std::string MessageServant::baseUrl() const {
    return server_ ? server_->baseUrl() : std::string("http://127.0.0.1");
}

void MessageServant::install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue) {
    auto& self = shared();
    // reset() takes mutex_ itself, so it runs before the block below locks it.
    self.reset();
    {
        std::lock_guard lock(self.mutex_);
        self.server_ = &server;
        self.full_ = server.sampleOptions().fullCommunity;
        // Set again although reset() has just done so, because reset() chose the number by the
        // previous value of full_.
        self.nextCommentId_ = self.full_ ? CommunitySamples::kFirstPostedComment : 90001;
        // Without any stories the two paths keep the values they had. A first story with id 1001
        // gives "/audio/1001.mp3".
        if (catalogue.contains("stories") && catalogue["stories"].is_array() &&
            !catalogue["stories"].empty()) {
            self.audioPath_ =
                "/audio/" + std::to_string(catalogue["stories"][0].value("id", int64_t{1})) + ".mp3";
            self.picturePath_ =
                "/" + catalogue["stories"][0].value("picture", std::string("images/story_1.png"));
        }
    }
    dispatch.handleCommand(kPollCID, [](const core::Json& e) { return shared().poll(e); });
    dispatch.handleCommand(kStoryInfoCID, [](const core::Json& e) { return shared().storyInfo(e); });
    dispatch.handleCommand(kCommentListCID, [](const core::Json& e) { return shared().commentList(e); });
    dispatch.handleCommand(kPostCommentCID, [](const core::Json& e) { return shared().postComment(e); });
}

// Clears what requests and tests have built up but keeps the server, the mode and the media paths
// from install(). With both pending_ and handedOut_ empty, each user counts as new and gets the
// sample messages again.
void MessageServant::reset() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    handedOut_.clear();
    comments_.clear();
    failures_.clear();
    nextPollResponse_.reset();
    posts_.clear();
    nextCommentId_ = full_ ? CommunitySamples::kFirstPostedComment : 90001;
    pollCount_ = 0;
}

size_t MessageServant::pollCount() const {
    std::lock_guard lock(mutex_);
    return pollCount_;
}

// The new messages go in front of the waiting ones in their given order. This also creates the
// user's entry, so a user who has not polled yet receives only queued messages and no sample.
void MessageServant::queueMessages(int64_t user, const std::vector<core::Json>& messages) {
    std::lock_guard lock(mutex_);
    auto& list = pending_[user];
    list.insert(list.begin(), messages.begin(), messages.end());
}

// Also 0 for a user who has not polled yet, although the sample is still to come for them.
size_t MessageServant::pendingCount(int64_t user) const {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(user);
    return it == pending_.end() ? 0 : it->second.size();
}

void MessageServant::setNextPollResponse(core::Json response) {
    std::lock_guard lock(mutex_);
    nextPollResponse_ = std::move(response);
}

// Holds one failure for each command; a second call before the matching request replaces the
// first.
void MessageServant::failNext(int64_t cid, int32_t ret) {
    std::lock_guard lock(mutex_);
    failures_[cid] = ret;
}

// Not const, because asking for a story that has not been used yet seeds its comments.
std::vector<core::Json> MessageServant::comments(int32_t story) {
    std::lock_guard lock(mutex_);
    return commentsLocked(story);
}

std::vector<core::Json> MessageServant::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

// The caller must hold mutex_. The entry is erased as it is read, so a failure hits one request
// and the next is answered normally.
std::optional<int32_t> MessageServant::takeFailure(int64_t cid) {
    auto it = failures_.find(cid);
    if (it == failures_.end()) return std::nullopt;
    int32_t ret = it->second;
    failures_.erase(it);
    return ret;
}

// The caller must hold mutex_, since the first call for a story inserts its seed list. Later calls
// return that same list, with posted comments in it, until reset().
std::vector<core::Json>& MessageServant::commentsLocked(int32_t story) {
    auto it = comments_.find(story);
    if (it == comments_.end())
        it = comments_
                 .emplace(story, full_ ? CommunitySamples::comments(story, baseUrl(), sampleNow())
                                       : sampleComments())
                 .first;
    return it->second;
}

core::Json MessageServant::poll(const core::Json& envelope) {
    std::lock_guard lock(mutex_);
    // Counted before anything can fail, so refused polls and polls told to fail are included.
    ++pollCount_;
    // A planned failure comes first and leaves a canned response in place for the following poll.
    if (auto ret = takeFailure(kPollCID)) return core::Json{{"ret", *ret}};
    if (nextPollResponse_) {
        core::Json response = std::move(*nextPollResponse_);
        // Moving the value out does not empty the optional; without the reset the next poll would
        // send a moved-from response.
        nextPollResponse_.reset();
        return core::Json{{"ret", 0}, {"response", std::move(response)}};
    }
    const int64_t user = callerOf(envelope);
    const core::Json* request = requestOf(envelope);
    if (user == 0 || !request || !request->contains("limit") || !(*request)["limit"].is_number_unsigned())
        return core::Json{{"ret", 1}};
    const uint64_t limit = std::min<uint64_t>((*request)["limit"].get<uint64_t>(), 99);
    // An existing entry is left alone, even an empty one. A user who has fetched everything
    // therefore gets an empty list on later polls, not the sample a second time.
    auto [it, first] = pending_.try_emplace(user);
    if (first && !handedOut_.count(user))
        it->second = full_ ? CommunitySamples::messages(baseUrl(), sampleNow())
                           : sampleMessages(baseUrl(), picturePath_);
    auto& list = it->second;
    // The program's fuller sample goes out a page at a time: the page's "load more" has more to fetch.
    const size_t n =
        std::min<size_t>({limit, list.size(), full_ ? CommunitySamples::kMessagePage : SIZE_MAX});
    core::Json msgs = core::Json::array();
    for (size_t i = 0; i < n; ++i)
        msgs.push_back(list[i]);
    // Messages leave the queue as soon as they are put in a reply, so the next poll continues
    // after them without sending a position.
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
    int64_t& handed = handedOut_[user];
    handed += static_cast<int64_t>(n);
    // Sent plus waiting, so the total stays steady while pages are fetched. The plain sample of
    // three with a limit of 2 gives count 2 and total 2 + 1 = 3, then count 1 and total 3 + 0 = 3.
    const int64_t total = handed + static_cast<int64_t>(list.size());
    return core::Json{{"ret", 0}, {"response", {{"total", total}, {"count", n}, {"msgs", msgs}}}};
}

core::Json MessageServant::storyInfo(const core::Json& envelope) {
    std::lock_guard lock(mutex_);
    if (auto ret = takeFailure(kStoryInfoCID)) return core::Json{{"ret", *ret}};
    const core::Json* request = requestOf(envelope);
    if (!request || !request->contains("id") || !(*request)["id"].is_number_unsigned())
        return core::Json{{"ret", 1}};
    const uint64_t id = (*request)["id"].get<uint64_t>();
    if (id == 0) return core::Json{{"ret", 1}};
    // Comments are keyed by a 32-bit story number, so larger ids are cut to INT32_MAX and share
    // one list. Going through commentsLocked() seeds the story here, so the count agrees with the
    // total that commentList() reports.
    const auto commentCount = commentsLocked(static_cast<int32_t>(std::min<uint64_t>(id, INT32_MAX))).size();
    if (full_) {
        // A contest entry is the entry as the contest lists it (its author card, pictures and counters).
        const ContestCatalogue contests(static_cast<double>(sampleNow()), baseUrl() + audioPath_, baseUrl());
        // An id that the contests do not know falls through to the general record below.
        if (auto entry = contests.entryWithID(static_cast<int64_t>(std::min<uint64_t>(id, INT64_MAX)))) {
            (*entry)["comment_count"] = commentCount;
            return core::Json{{"ret", 0}, {"stamp", 1}, {"response", {{"story", *entry}}}};
        }
    }
    // There is no "not found" reply: each id other than 0 gets this record, with only the id,
    // name, share address and comment count depending on the request in the plain sample.
    core::Json story = {
        {"id", id},
        {"name",
         full_ ? CommunitySamples::recordingName(static_cast<int64_t>(std::min<uint64_t>(id, INT64_MAX)))
               : "作品" + std::to_string(id)},
        {"seconds", 62},
        {"ctime", kSampleTime},
        {"gameid", 3},
        {"gcount", 10},
        {"gpraise", 4},
        {"sharecount", 2},
        {"shareurl", baseUrl() + "/share/" + std::to_string(id)},
        {"comment_count", commentCount},
        {"praise", 5},
        {"count", 25},
        {"picurl", baseUrl() + picturePath_ + "?w="},
        {"zoompicurl", baseUrl() + picturePath_ + "?w="},
        {"audurl", baseUrl() + audioPath_},
        {"intro", "一段宝宝的录音"},
        {"online", 1},
        {"user",
         {{"age", 5},
          {"district", 110000},
          {"figure", ""},
          {"gender", 1},
          {"name", "小作者"},
          {"id", 4096},
          {"photos", core::Json::array()}}},
    };
    if (full_) {
        // The recording is the caller's own: the author card shows the caller's photo wall.
        const int64_t author = callerOf(envelope) != 0 ? callerOf(envelope) : 4096;
        story["user"]["id"] = author;
        for (const auto& p : CommunitySamples::wall(author))
            story["user"]["photos"].push_back(CommunitySamples::photoUrl(baseUrl(), p.picture));
    }
    return core::Json{{"ret", 0}, {"stamp", 1}, {"response", {{"story", story}}}};
}

core::Json MessageServant::commentList(const core::Json& envelope) {
    std::lock_guard lock(mutex_);
    if (auto ret = takeFailure(kCommentListCID)) return core::Json{{"ret", *ret}};
    const core::Json* request = requestOf(envelope);
    if (!request || !request->contains("story_id") || !(*request)["story_id"].is_number_integer() ||
        !request->contains("last") || !(*request)["last"].is_number_integer())
        return core::Json{{"ret", 1}};
    const int64_t story = (*request)["story_id"].get<int64_t>();
    const int64_t last = (*request)["last"].get<int64_t>();
    uint64_t limit = 99;
    // Unlike in poll(), the limit is optional here: a missing or unsuitable one leaves the default
    // of 99.
    if (request->contains("limit") && (*request)["limit"].is_number_unsigned())
        limit = std::min<uint64_t>((*request)["limit"].get<uint64_t>(), 99);
    if (full_) limit = std::min<uint64_t>(limit, CommunitySamples::kCommentPage);
    // Checked before the cast, which would otherwise turn an out-of-range number into another
    // story's key.
    if (story < INT32_MIN || story > INT32_MAX) return core::Json{{"ret", 1}};
    const auto& list = commentsLocked(static_cast<int32_t>(story));
    core::Json out = core::Json::array();
    for (const auto& c : list) {
        if (out.size() >= limit) break;
        // last is the lowest id the client holds, and 0 asks for the newest page. In the plain
        // sample a last of 80002 skips 80003 and 80002 and returns 80001, while the total stays 3.
        // Skipped comments do not use up the limit.
        if (last != 0 && c.value("id", int64_t{0}) >= last) continue;
        out.push_back(c);
    }
    return core::Json{{"ret", 0}, {"response", {{"total", list.size()}, {"comments", out}}}};
}

core::Json MessageServant::postComment(const core::Json& envelope) {
    std::lock_guard lock(mutex_);
    const core::Json* request = requestOf(envelope);
    // Recorded before the failure and the checks, so posts() also shows requests that were
    // refused.
    if (request) posts_.push_back(*request);
    if (auto ret = takeFailure(kPostCommentCID)) return core::Json{{"ret", *ret}};
    const int64_t user = callerOf(envelope);
    if (user == 0 || !request || !request->contains("story_id") ||
        !(*request)["story_id"].is_number_integer())
        return core::Json{{"ret", 1}};
    // msg and reply_id may be left out, but a wrong type is refused here, before an id is used up
    // or the list changes.
    if (request->contains("msg") && !(*request)["msg"].is_string()) return core::Json{{"ret", 1}};
    if (request->contains("reply_id") && !(*request)["reply_id"].is_number_integer())
        return core::Json{{"ret", 1}};
    const int64_t story = (*request)["story_id"].get<int64_t>();
    if (story < INT32_MIN || story > INT32_MAX) return core::Json{{"ret", 1}};
    auto& list = commentsLocked(static_cast<int32_t>(story));
    // One counter serves all stories. In the plain sample it starts at 90001, above the seeded
    // 80001 to 80003, so a new comment at the front keeps the ids falling.
    const int32_t id = nextCommentId_++;
    core::Json comment = {{"id", id},
                          {"user", user},
                          {"name", "用户" + std::to_string(user)},
                          {"msg", request->value("msg", "")},
                          {"icon", ""},
                          {"ctime", kSampleTime + 1000},
                          {"del", 0}};
    // The target is looked for among the same story's comments only. If it is not there, the
    // comment is still stored, but without the reply fields.
    if (request->contains("reply_id")) {
        const int64_t replyTo = (*request)["reply_id"].get<int64_t>();
        for (const auto& c : list) {
            if (c.value("id", int64_t{0}) == replyTo) {
                comment["reply_id"] = replyTo;
                comment["reply_user"] = c.value("user", 0);
                comment["reply_name"] = c.value("name", "");
            }
        }
    }
    // Done after the search, because inserting into the vector while looping over it would
    // invalidate the loop's iterators.
    list.insert(list.begin(), comment);
    return core::Json{{"ret", 0}, {"response", {{"id", id}}}};
}

} // namespace content_server
