#pragma once
// The content server's message centre and comments, as JSON commands:
// - 531 new messages of the calling user ("user" of the envelope): each call hands out, and forgets, up to
//   "limit" (at most 99) of the user's pending messages, newest first: {"total": messages handed out so far
//   plus those still pending, "count": the number handed out now, "msgs": [...]}. A user seen for the first
//   time gets the sample messages (a comment, a reply and a system notice on kSampleRecording).
// - 517 one recording with its author: {"id": unsigned} answers {"story": {...}}; any id but 0 exists (with
//   the full community, a contest entry's id answers the entry as ContestCatalogue lists it).
// - 530 a recording's comments, newest first: {"story_id", "last" (0: from the newest), "limit"} answers
//   {"total", "comments"}; comments with an id below "last" follow. Every recording starts with the sample
//   comments, one of them deleted ("del" 1).
// - 528 post a comment: {"msg" (optional), "reply_id" (optional), "story_id"} stores it first in the
//   recording's list and answers {"id": its new id}. A signed-in user is required (non-zero "user").
// Malformed requests (a missing or wrong-typed member) answer "ret" 1.
//
// A server whose sample options ask for the full community (the program) starts new users and recordings
// with CommunitySamples' messages and comments instead, and answers them a page at a time: a poll hands out
// at most CommunitySamples::kMessagePage messages ("total" still counts the rest), a comment list at most
// CommunitySamples::kCommentPage comments; posted comments get ids from kFirstPostedComment up.
//
// Tests steer the answers until the dispatch is reset: queue messages of their own, fail a command with a
// return code, or replace the whole "response" of the next message poll (huge counts, wrong types).
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers). The
// state is process-wide and reset by install().
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

class MessageServant {
public:
    static constexpr int64_t kPollCID = 531;
    static constexpr int64_t kStoryInfoCID = 517;
    static constexpr int64_t kCommentListCID = 530;
    static constexpr int64_t kPostCommentCID = 528;
    static constexpr int32_t kSampleRecording = 7001;

    // A recording's audio is the catalogue's first story (an MP3 the server has); none without stories.
    static void install(ProtocolDispatch& dispatch, ContentServer& server,
                        const core::Json& catalogue = core::Json::object());
    static MessageServant& shared();

    void reset();
    // Adds messages (dictionaries with the wire keys) to the front of a user's pending list.
    void queueMessages(int64_t user, const std::vector<core::Json>& messages);
    size_t pendingCount(int64_t user) const;
    // The next poll of any user answers this "response" as it stands (and hands out nothing).
    void setNextPollResponse(core::Json response);
    // The next call of the command answers this return code.
    void failNext(int64_t cid, int32_t ret);
    // A recording's comments, newest first.
    std::vector<core::Json> comments(int32_t story);
    // How many polls arrived (answered or not).
    size_t pollCount() const;
    // The bodies of the posts received, in order.
    std::vector<core::Json> posts() const;

private:
    core::Json poll(const core::Json& envelope);
    core::Json storyInfo(const core::Json& envelope);
    core::Json commentList(const core::Json& envelope);
    core::Json postComment(const core::Json& envelope);
    std::optional<int32_t> takeFailure(int64_t cid);
    std::vector<core::Json>& commentsLocked(int32_t story);

    // The server's address now (the program may install the servant before its port is bound).
    std::string baseUrl() const;
    // The sample clock's time, seconds since 1970 (new samples are dated back from it).
    static int64_t sampleNow();

    mutable std::mutex mutex_;
    const ContentServer* server_ = nullptr;
    bool full_ = false; // CommunitySamples instead of the fixed few
    std::string audioPath_ = "/audio/1.mp3";
    std::string picturePath_ = "/images/story_1.png"; // the catalogue's first story's picture
    std::map<int64_t, std::vector<core::Json>> pending_;
    std::map<int64_t, int64_t> handedOut_;
    std::map<int32_t, std::vector<core::Json>> comments_;
    std::map<int64_t, int32_t> failures_;
    std::optional<core::Json> nextPollResponse_;
    std::vector<core::Json> posts_;
    int32_t nextCommentId_ = 90001;
    size_t pollCount_ = 0;
};

} // namespace content_server
