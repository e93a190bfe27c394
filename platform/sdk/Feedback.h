#pragma once
// Stand-in of the user-feedback SDK: registration with the app key and a delegate, the conversation with
// the support staff (fetched, listed, posted to) and the class-level check for new replies, which ends in
// kFeedbackCheckFinishedNotification with user information {"newReplies": [texts]}.
// Tests play the staff with addDeveloperReply and failNext.
//
// Thread contract: main thread; delegate calls and the notification are posted to the main run loop.
// The delegate is not retained.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/sdk/CallLog.h"

namespace core {
template <typename T> class SharedSlot;
} // namespace core

namespace sdk {

inline constexpr const char* kFeedbackCheckFinishedNotification = "FeedbackCheckFinishedNotification";

struct FeedbackEntry {
    std::string content;
    std::string type; // "user_reply" or "dev_reply"
    core::TimePoint datetime = 0;
};

class FeedbackDelegate {
public:
    virtual ~FeedbackDelegate() = default;
    virtual void getFinished(const std::optional<core::Error>& error) { (void)error; }
    virtual void postFinished(const std::optional<core::Error>& error) { (void)error; }
};

class Feedback {
public:
    static Feedback& shared();

    void setAppkey(const std::string& appKey, std::weak_ptr<FeedbackDelegate> delegate);
    // Fetches the conversation; the delegate hears getFinished.
    void get();
    std::vector<FeedbackEntry> topicAndReplies() const;
    // Posts a user message; on success it joins the conversation. The delegate hears postFinished.
    void post(const std::string& content);
    // Checks for staff replies not yet seen by a check (a missing key reports none).
    static void checkWithAppkey(const std::string& appKey);

    // ---- Test side ----
    void addDeveloperReply(const std::string& content);
    // The next get or post fails with the error.
    void failNext(core::Error error);
    // "setAppkey" {appKey}, "get", "post" {content}, "check" {appKey}.
    CallLog& log() { return log_; }
    void reset();

private:
    Feedback() = default;
    static core::SharedSlot<Feedback>& slot();
    // The failure the next get or post answers: the prepared one, else "not registered" without a key.
    std::optional<core::Error> takeFailureLocked();
    mutable std::mutex mutex_;
    std::string appKey_;
    std::weak_ptr<FeedbackDelegate> delegate_;
    std::vector<FeedbackEntry> entries_;
    size_t repliesSeenByCheck_ = 0;
    std::optional<core::Error> failure_;
    CallLog log_;
};

} // namespace sdk
