#pragma once
// Helpers shared by the net tests: a gate that blocks server handlers until the test opens it (bounded
// waits only), and a bounded run of the main loop until a request ends.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/net/HttpRequest.h"

namespace net::testing {

class Gate {
public:
    // Handler side: counts the entry, then waits until opened (at most 10 s of real time).
    void enterAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        cv_.notify_all();
        cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    // Test side: waits until `count` handlers have entered (bounded); answers whether they did.
    bool waitForEntries(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ >= count; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    int entered() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int entered_ = 0;
    bool open_ = false;
};

// Runs the main loop until the request has delivered its end (bounded), then flushes what is posted.
inline bool runUntilFinished(const std::shared_ptr<HttpRequest>& request) {
    auto loop = core::RunLoop::main();
    bool ok = loop->runUntil([&] { return request->isFinished(); }, std::chrono::milliseconds(10000));
    loop->runUntilIdle();
    return ok;
}

// Downloads `url` to `destination` through `temporary` (resuming what it holds when `resume`) and waits
// for the end; the request tells how it ended.
inline std::shared_ptr<HttpRequest> downloadToFile(const std::string& url, const std::string& destination,
                                                   const std::string& temporary, bool resume) {
    auto request = HttpRequest::create(url);
    request->setDownloadDestinationPath(destination);
    request->setTemporaryFileDownloadPath(temporary);
    request->setAllowResumeForFileDownloads(resume);
    request->startAsynchronous();
    EXPECT_TRUE(runUntilFinished(request));
    return request;
}

} // namespace net::testing
