#pragma once
// Test support for the companion's suits: a fresh app home with the app's stores (MWStoreTestHome), suit
// packages written with the suit packer (tools/suitgen) into the test's folder, and reads of what the
// store holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/companion/CDMSuit.h"
#include "app/companion/MWMHelper.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "tools/suitgen/SuitPackage.h"

// Moves a manual clock up to `seconds` ahead from one due timer of the main run loop to the next, so that
// timers fire at their exact times and chained delays add up exactly.
template <typename Clock> void advanceThroughTimers(Clock& clock, double seconds) {
    const core::TimePoint end = clock.now() + seconds;
    auto loop = core::RunLoop::main();
    loop->runUntilIdle();
    while (auto due = loop->nextDueTime()) {
        if (*due > end) break;
        if (*due > clock.now()) clock.set(*due);
        loop->runUntilIdle();
    }
    clock.set(end);
    loop->runUntilIdle();
}

class CompanionStoreTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        MWMHelper::resetOnceGuard();
        MWMZipAnalysis::setLimits({});
    }
    void TearDown() override {
        MWMZipAnalysis::setLimits({});
        MWStoreTestHome::TearDown();
    }

    // Writes a package into the test folder and answers its path.
    std::string writePackage(const std::string& name, const std::vector<suitpack::ZipEntry>& entries) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(suitpack::writeZip(path, entries)) << name;
        return path;
    }

public:
    // A small valid package: one image object and one event.
    static std::vector<suitpack::ZipEntry> smallSuit(int suitID, int type, int objectID = 11,
                                                     int eventID = 1101) {
        core::Json manifest = {
            {"suit_id", suitID},
            {"suit_type", type},
            {"objects",
             {{{"object_id", objectID},
               {"object_type", 1},
               {"frame_4", "{{0, 0}, {10, 10}}"},
               {"default_image_path", "p" + std::to_string(suitID) + ".png"}}}},
            {"events",
             {{{"event_id", eventID}, {"event_type", 3}, {"object_id", objectID}, {"auto_run", 1}}}}};
        return {{"config.plist", suitpack::manifestBytes(manifest)},
                {"p" + std::to_string(suitID) + ".png", suitpack::drawPng(4, 4, 0x123456, 1, true)}};
    }

protected:
    static std::string resources() { return MWUtilityClass::zireResourceFolderPath(); }
    // Every file under the resource folder (relative path -> size), to see that nothing changed.
    static std::map<std::string, uintmax_t> resourceFiles() {
        std::map<std::string, uintmax_t> out;
        const std::string root = resources();
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            out[std::filesystem::relative(e.path(), root).string()] = e.is_regular_file() ? e.file_size() : 0;
        return out;
    }
    static std::vector<std::pair<int32_t, int32_t>> storedSuits() {
        std::vector<std::pair<int32_t, int32_t>> out;
        if (auto all = CDMSuit::findAllSortByKey("suit_id", true))
            for (const auto& s : all.value())
                out.emplace_back(s->suit_id(), s->suit_type());
        return out;
    }
};

#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWCompanionLaunch.h"
#include "platform/core/Config.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SceneServant.h"
#include "testing/content-server/SuiteServerTestSupport.h"

// CompanionStoreTest with one local content server for the suite (its scene packages made once per
// dispatch reset), the app's hosts pointed at it.
class CompanionServerTest : public CompanionStoreTest {
protected:
    static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }
    void SetUp() override {
        CompanionStoreTest::SetUp();
        MWCompanionLaunch::reset();
        server_->clearFileFaults();
        content_server::pointAppAt(*server_);
    }
    void TearDown() override {
        MWCompanionLaunch::reset();
        core::RunLoop::main()->runUntilIdle();
        core::Config::shared().reload();
        CompanionStoreTest::TearDown();
    }
    // Pumps the main loop until the condition holds (bounded).
    static bool waitFor(const std::function<bool()>& condition) {
        return core::RunLoop::main()->runUntil(condition, std::chrono::seconds(20));
    }
    static content_server::ContentServer& server() { return *server_; }
    static content_server::SceneServant& scenes() { return content_server::SceneServant::shared(); }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};
