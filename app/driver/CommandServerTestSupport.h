#pragma once
// A fixture for command-mode tests against the local content server: one server per test suite (its sample
// data generated once into a temporary folder), the app's hosts pointed at it before each test, and run()
// feeding command lines to a fresh CommandMode.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/driver/CommandMode.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Config.h"
#include "platform/ui/NavigationController.h"
#include "testing/content-server/ContentServer.h"
#include "testing/support/TempDirTestSupport.h"

class CommandServerTest : public ShellTest {
protected:
    static void SetUpTestSuite() {
        root_ = new testing_support::TempDir();
        server_ = new content_server::ContentServer();
        auto status = server_->start((root_->path() / "data").string());
        ASSERT_TRUE(status.ok()) << status.error().message;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        ShellTest::SetUp();
        const auto config = server_->appConfig();
        for (const auto& [key, value] : config.items()) {
            core::Config::shared().set(key, value);
        }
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
