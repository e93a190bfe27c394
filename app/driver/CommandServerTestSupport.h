#pragma once
// A fixture for command-mode tests against the local content server: one server per test suite (its sample
// data generated once into a temporary folder), the app's hosts pointed at it before each test, and run()
// feeding command lines to a fresh CommandMode.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver/CommandMode.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/GWLoginKeyChainHelper.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWHomeController.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

class CommandServerTest : public ShellTest {
protected:
    // Stored age plans: with some stored the home list asks the server at once.
    static void storeAgePlans() {
        const auto folder = core::AppFolders::documents() + "/ageDate";
        core::files::createFolders(folder);
        core::Json plans = {{"items", core::Json::array({core::Json{{"id", 99}}})}};
        ASSERT_TRUE(core::PropertyList::write(folder + "/ageInfo.plist", plans).ok());
    }
    // The home list loads from the server (after the age plans, on the clock).
    static void waitForTheHomeList() {
        ASSERT_TRUE(core::RunLoop::main()->runUntil(
            [] {
                ui::TestDriver::advance(0.1, 0.05);
                auto nav = MWHelper::selectedNavigationController();
                auto home = nav ? std::dynamic_pointer_cast<MWHomeController>(nav->viewControllers().front())
                                : nullptr;
                return home && !home->currentAction() && !home->receivedItems().empty();
            },
            std::chrono::seconds(20)))
            << "the home list did not load";
    }
    static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }
    void SetUp() override {
        ShellTest::SetUp();
        content_server::useAppConfig(server_->appConfig());
    }
    // The server's uploads forgotten, the store open and a signed-in user's tokens stored: uploads may start.
    static void signInForUploads() {
        server_->protocol().reset();
        GWStore::init();
        GWLoginKeyChainHelper::setAuthValue(std::string("ticket-1"), "accessToken", "Tencent");
        GWLoginKeyChainHelper::setAuthValue(std::string("open-1"), "openID", "Tencent");
    }
    // A saved, converted recording `name` made at `made`, `seconds` long, its MP3 (3000 bytes and the name)
    // in the recordings folder.
    static std::shared_ptr<CDRecord> recording(const std::string& name, double made, int64_t seconds = 9) {
        auto record = CDRecord::createNewObject();
        EXPECT_TRUE(record->setDisplay_name(name));
        const std::string file = name + "20140501120000.mp3";
        EXPECT_TRUE(record->setAudio_fileName(file));
        const std::string path = MWUtilityClass::fileWithPath("recorders/" + file);
        core::files::createFolders(MWUtilityClass::fileWithPath("recorders"));
        EXPECT_TRUE(core::files::writeAtomically(path, std::string(3000, 'a') + name));
        record->setAudio_path(path);
        record->setAudio_duration(seconds);
        record->setCreate_ts(made);
        record->setHasConvertMp3(true);
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }
    // Every line the mode wrote for `commands`: "ready", then each command's output and its "ok" or
    // "failed: ...".
    static std::vector<std::string> run(const std::string& commands) {
        std::istringstream in(commands);
        std::ostringstream out;
        CommandMode mode;
        mode.run(in, out);
        std::vector<std::string> lines;
        std::istringstream replies(out.str());
        for (std::string line; std::getline(replies, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // The top screen of the selected tab's navigation controller.
    static std::shared_ptr<ui::ViewController> top() {
        auto nav = MWHelper::selectedNavigationController();
        return nav ? nav->topViewController() : nullptr;
    }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};
