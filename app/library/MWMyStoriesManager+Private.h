#pragma once
// Shared by the MWMyStoriesManager*.cpp files: the queued-change helper and the user-facing messages.
// Not for other classes.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/library/MWMyStoriesManager.h"

namespace mystories {

// What a queued change did, handed from the work thread to the completion on the main thread.
enum class Outcome {
    saved,     // made and saved
    full,      // refused inside the operation: the limit was reached meanwhile
    present,   // nothing to do: the story or stories were there already
    listLimit, // refused inside the operation: 100 user lists exist
    failed,    // the store change was not saved (or its folder is gone)
};

// Runs `body` as one operation on the serial work queue, then `completion` on the main thread with the
// body's result. Nothing of the caller's frame is borrowed.
template <typename R> void queueChange(std::function<R()> body, std::function<void(const R&)> completion) {
    auto result = std::make_shared<std::optional<R>>();
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock([result, body = std::move(body)] { *result = body(); },
                                                   [result, completion = std::move(completion)] {
                                                       if (completion && result->has_value())
                                                           completion(**result);
                                                   }));
}

// An audio story has isVideo present and false; a story without it is neither audio nor video.
inline bool isAudio(const MWAStory& story) {
    return story.isVideo().has_value() && !*story.isVideo();
}

// A short confirmation over the window: 1.0 s, centred.
void showToast(const std::string& text);
// Logged when a queued change could not be saved: the user sees no success for it, and is told "保存失败"
// (MWSaveFailureNotice).
void logFailure(const char* what);
// A user list renamed from `from` to `to`: its new mark, if it has one, goes with it (main thread).
void renameListMark(const std::string& from, const std::string& to);

} // namespace mystories
