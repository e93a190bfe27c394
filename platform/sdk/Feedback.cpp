/*
 * Plays the feedback service in memory: a call changes the conversation at once under the mutex,
 * and its answer follows later on the main run loop. get and post copy the delegate and take the
 * failure under the lock, then log and queue the answer after releasing it, so a delegate may call
 * back in without a deadlock. The queued task holds the delegate weakly and skips it if it has
 * gone. Staff replies share one list with the user's messages, and checkWithAppkey tells new ones
 * by counting.
 */
#include "platform/sdk/Feedback.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"

namespace sdk {

core::SharedSlot<Feedback>& Feedback::slot() {
    static auto* slot =
        new core::SharedSlot<Feedback>({.make = [] { return std::shared_ptr<Feedback>(new Feedback()); }});
    return *slot;
}

Feedback& Feedback::shared() {
    return *slot().get();
}

void Feedback::setAppkey(const std::string& appKey, std::weak_ptr<FeedbackDelegate> delegate) {
    {
        std::lock_guard lock(mutex_);
        appKey_ = appKey;
        delegate_ = std::move(delegate);
    }
    log_.record("setAppkey", {{"appKey", appKey}});
}

// Call with mutex_ held. The exchange empties failure_, so a prepared error answers one call only,
// and it takes precedence over the missing key.
std::optional<core::Error> Feedback::takeFailureLocked() {
    auto error = std::exchange(failure_, std::nullopt);
    if (!error && appKey_.empty()) {
        error = core::Error{"sdk.feedback", 1, "not registered"};
    }
    return error;
}

void Feedback::get() {
    std::weak_ptr<FeedbackDelegate> delegate;
    std::optional<core::Error> error;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_;
        error = takeFailureLocked();
    }
    log_.record("get");
    core::RunLoop::main()->post([delegate, error] {
        if (auto d = delegate.lock()) {
            d->getFinished(error);
        }
    });
}

std::vector<FeedbackEntry> Feedback::topicAndReplies() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void Feedback::post(const std::string& content) {
    std::weak_ptr<FeedbackDelegate> delegate;
    std::optional<core::Error> error;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_;
        error = takeFailureLocked();
        if (!error) {
            entries_.push_back({content, "user_reply", core::Clock::current()});
        }
    }
    log_.record("post", {{"content", content}});
    core::RunLoop::main()->post([delegate, error] {
        if (auto d = delegate.lock()) {
            d->postFinished(error);
        }
    });
}

void Feedback::checkWithAppkey(const std::string& appKey) {
    auto& self = shared();
    core::Json replies = core::Json::array();
    {
        std::lock_guard lock(self.mutex_);
        size_t seen = 0;
        for (const auto& e : self.entries_) {
            // seen counts each staff reply, reported or not. With three replies and two seen
            // earlier, indexes 0 and 1 are passed over, the third is reported, and seen ends at 3.
            if (e.type == "dev_reply" && seen++ >= self.repliesSeenByCheck_ && !appKey.empty()) {
                replies.push_back(e.content);
            }
        }
        // A check without a key must not move the count, or the replies it kept back would never
        // be reported.
        if (!appKey.empty()) {
            self.repliesSeenByCheck_ = seen;
        }
    }
    self.log_.record("check", {{"appKey", appKey}});
    core::RunLoop::main()->post([replies = std::move(replies)] {
        core::NotificationCenter::defaultCenter().post(kFeedbackCheckFinishedNotification, {},
                                                       core::Json{{"newReplies", replies}});
    });
}

void Feedback::addDeveloperReply(const std::string& content) {
    std::lock_guard lock(mutex_);
    entries_.push_back({content, "dev_reply", core::Clock::current()});
}

void Feedback::failNext(core::Error error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

void Feedback::reset() {
    {
        std::lock_guard lock(mutex_);
        appKey_.clear();
        delegate_.reset();
        entries_.clear();
        // Goes back to zero together with entries_; an old count would hide the first replies of
        // the next conversation.
        repliesSeenByCheck_ = 0;
        failure_.reset();
    }
    log_.clear();
}

} // namespace sdk
