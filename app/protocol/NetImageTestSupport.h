#pragma once
// The fixture of the network picture view tests: a UI test with a fresh picture queue and cache, an app
// home in a temporary folder and the local content server (which serves the sample pictures).
#include <gtest/gtest.h>

#include <string>

#include "platform/core/AppFolders.h"
#include "platform/net/ImageCache.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/testing/UiTestSupport.h"
#include "testing/content-server/ContentServer.h"
#include "testing/support/TempDirTestSupport.h"

class NetImageUiTest : public ui::UiTest {
protected:
    void SetUp() override {
        ui::UiTest::SetUp();
        net::ImageRequestQueue::resetShared();
        net::ImageCache::resetShared();
        ASSERT_TRUE(server.start((dir / "data").string()));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        net::ImageRequestQueue::resetShared();
        net::ImageCache::resetShared();
        server.stop();
        ui::UiTest::TearDown();
    }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    testing_support::TempDir dir;
    core::AppHomeScope home{(dir / "home").string()};
    content_server::ContentServer server;
};
