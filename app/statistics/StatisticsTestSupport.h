#pragma once
// Test support for the statistics servant and the request-name reports: one local content server per
// suite, the app's hosts pointed at it, and per test a fresh app home with the app's stores, a manual clock
// at noon in Shanghai and a servant that answers normally. Waits are bounded: they fail the test instead of
// hanging.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWRozAdazServantAction.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

class StatisticsServerTest : public ::testing::Test {
protected:
    static constexpr core::TimePoint kNoon = 1398916800.0; // 2014-05-01 12:00 in Shanghai

    static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }

    StatisticsServerTest() : home_(homeDir_.str()), clock_(kNoon), zone_("Asia/Shanghai") {}

    void SetUp() override {
        server_->protocol().reset();
        pointAppAt(server_->appConfig());
        GWStore::resetRegistry();
        GWStore::init();
        // The story folder, as the launch makes it.
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        MWRozAdazServantHelper::reset();
    }

    void TearDown() override {
        settle();
        MWRozAdazServantAction::releaseAction();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        core::Config::shared().reload();
    }

    static void pointAppAt(const core::Json& values) {
        for (const auto& [key, value] : values.items())
            core::Config::shared().set(key, value);
    }

    // Points the app at a closed loopback port: every request fails fast, as with the server down.
    static void serverDown() { pointAppAt(content_server::ServerPaths::appConfig("127.0.0.1:1")); }
    static void serverBack() { pointAppAt(server_->appConfig()); }

    // A way for the server to fail a report, for a table of cases: its name and what brings it about.
    struct ServerFailure {
        const char* name;
        std::function<void()> arrange;
    };
    // The server refuses `function` (its answer's "ret" is 5).
    static ServerFailure refused(const std::string& function) {
        return {
            "refused", [function] {
                protocol().handlePlain(function, [](const core::Json&) { return core::Json{{"ret", 5}}; });
            }};
    }
    static ServerFailure down() {
        return {"server down", [] { serverDown(); }};
    }
    // A case of such a table starts: the server is back and has forgotten earlier requests, then fails.
    static void failWith(const ServerFailure& failure) {
        protocol().reset();
        serverBack();
        failure.arrange();
    }

    // Runs the main loop until no exchange is in flight and the serial work queue has run what was queued
    // (the clears of accepted rows). Bounded.
    static void settle() {
        // A reply is handled on the main loop after its transfer ended, and handling it may start more
        // exchanges (the replay): wait until no exchange is left, not only no transfer.
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [] {
                return net::HttpClient::shared().activeCount() == 0 &&
                       MWRozAdazServantAction::sharedInstance()->pendingCount() == 0 && extraIdle();
            },
            std::chrono::seconds(20)))
            << "requests still running";
        core::RunLoop::main()->runUntilIdle();
        drainWorkQueue();
    }

    // Further conditions of "nothing in flight" that a suite adds (its own actions).
    static inline std::function<bool()> extraIdleCheck;
    static bool extraIdle() { return !extraIdleCheck || extraIdleCheck(); }

    static void drainWorkQueue() {
        EXPECT_TRUE(drainWorkQueueAndLoop()) << "the serial work queue did not finish";
    }

    static content_server::StatServant& servant() { return server_->protocol().statServant(); }
    static std::vector<content_server::StatCall> calls(const std::string& function) {
        return servant().calls(function);
    }
    static content_server::ProtocolDispatch& protocol() { return server_->protocol(); }

    static void registerDevice(uint32_t id = 77) { MWUserDefaults::setInteger(id, "gwretstat"); }

    testing_support::TempDir homeDir_;
    core::AppHomeScope home_;
    core::ManualClockScope clock_;
    core::TimeZoneScope zone_;

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};
