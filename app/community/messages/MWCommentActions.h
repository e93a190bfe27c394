#pragma once
// The comment requests of a recording:
// - MWGetCommentListAction: one page of comments (JSON command 530, {"story_id", "last": the last id held
//   or 0, "limit": 99}); reports an MWListInfo whose result holds the MWCommentData shown (entries with
//   "del" 1 or 100 are dropped) and whose countInNet is the reply's "total" (dropped entries count in it).
// - MWPostCommentAction: the one first-in-first-out queue that posts comments and replies (command 528).
//   Each post carries the caller's tag; the delegate hears {"local": tag, "net": the server's id} or one
//   error per failed post, in the order of posting. A post waits until the one before has answered; a
//   failure does not stop the queue. When the queue runs empty the instance (and its delegate) goes.
//
//   MWPostCommentAction::addStoryID(story, text, replyId /* -1: none */, echo->tag);
//   MWPostCommentAction::setDelegate(self);
//
// Blank text (empty or only white space) is refused: addStoryID() answers false and nothing is queued.
//
// Threads and ownership as MWBaseAction (main thread).
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWGetCommentListService : public MWMCBaseService {
public:
    static constexpr int64_t kCID = 530;
    MWGetCommentListService(int32_t storyID, int32_t lastID) : storyID_(storyID), lastID_(lastID) {}
    int64_t theCID() override { return kCID; }
    void updateRequestHeader(core::Json& header) override;
    core::Json postObject() override;

private:
    int32_t storyID_;
    int32_t lastID_;
};

class MWGetCommentListAction : public MWBaseAction {
public:
    MWGetCommentListAction(int32_t storyID, int32_t lastID) : storyID_(storyID), lastID_(lastID) {}
    ~MWGetCommentListAction() override;
    // Sends the request; nothing while one runs.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    int32_t storyID() const { return storyID_; }
    int32_t lastID() const { return lastID_; }

private:
    int32_t storyID_;
    int32_t lastID_;
};

struct MWPostCommentData {
    std::optional<std::string> message;
    int replyID = -1;
    int32_t storyID = 0;
    int tag = 0;
};

class MWPostCommentService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 528;
    explicit MWPostCommentService(MWPostCommentData data) : data_(std::move(data)) {}
    int64_t theCID() override { return kCID; }
    // {"msg" (left out when none), "reply_id" (only when not -1), "story_id"}.
    core::Json postObject() override;

private:
    MWPostCommentData data_;
};

class MWPostCommentAction : public MWBaseAction {
public:
    // Whether a text may be posted: not empty and not only white space.
    static bool isPostableText(const std::optional<std::string>& text);

    // Queues one post; false (nothing queued) for blank text.
    static bool addStoryID(int32_t storyID, const std::optional<std::string>& message, int replyID, int tag);
    // The delegate of the current instance (created when none exists).
    static void setDelegate(std::weak_ptr<MWBaseActionDelegate> delegate);
    static std::shared_ptr<MWPostCommentAction> shareAction();
    // Forgets the instance; nothing when none exists.
    static void destoryAction();
    // The current instance, if any (no creation).
    static std::shared_ptr<MWPostCommentAction> currentAction();

    ~MWPostCommentAction() override;
    void addData(MWPostCommentData data);
    size_t pendingCount() const { return sendArr_.size(); }
    void receiveData(const MWServiceResponse& response) override;

private:
    void sendService();
    std::deque<MWPostCommentData> sendArr_;
};
