#pragma once
// Test support for the statistics classes: a fresh app home with the stores registered, the analytics SDK
// records and the statistics state emptied, and bounded waits for the main run loop and the serial work
// queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWStoreTestSupport.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/MWUMengStatisticsHelper.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/sdk/Analytics.h"

using Lines = std::vector<std::string>;

class StatTestHome : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        resetStatistics();
    }
    void TearDown() override {
        MWStoreTestHome::TearDown();
        resetStatistics();
        core::UserDefaults::resetStandard();
    }

    static void resetStatistics() {
        MWStatHelper::resetForTesting();
        MWUMengStatisticsHelper::resetForTesting();
        sdk::TapLog::reset();
        sdk::UserActionAnalytics::reset();
        sdk::CrashReporter::reset();
    }

    // Runs what was posted to the main run loop (the SDK calls of the event operations).
    static void drainMain() { core::RunLoop::main()->runUntilIdle(); }

    // Waits (bounded) until every queue write handed over so far is in the store.
    static void awaitQueueWrites() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        MWStatHelper::whenQueuedWritesDone([done] { *done = true; });
        ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(20)));
    }

    // The first SDK's calls as "operation event [label]" lines.
    static std::vector<std::string> tapCalls() {
        std::vector<std::string> out;
        for (const auto& call : sdk::TapLog::log().calls()) {
            std::string line = call.name;
            if (call.args.is_object()) {
                for (const char* key : {"event", "label", "durations"}) {
                    if (call.args.contains(key)) {
                        line += " " + (call.args[key].is_string() ? call.args[key].get<std::string>()
                                                                  : call.args[key].dump());
                    }
                }
            }
            out.push_back(line);
        }
        return out;
    }

    // The second SDK's user actions as "name elapsed size params" lines.
    static std::vector<std::string> userActions() {
        std::vector<std::string> out;
        for (const auto& a : sdk::UserActionAnalytics::userActions()) {
            out.push_back(a.name + " " + (a.success ? "ok" : "failed") + " " + std::to_string(a.elapsedMs) +
                          " " + std::to_string(a.sizeKb) + " " + a.params.dump());
        }
        return out;
    }
};
