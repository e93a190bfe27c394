#pragma once
// The comment page's tests in the launched app against the content server: the server's records emptied and
// the app launched past its splash before each test, and the sample recording's comment page to push.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/community/messages/MWCommentController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "testing/content-server/MessageServant.h"

class CommentServerTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        launchLater();
        advance(4); // the splash goes
    }
    void TearDown() override {
        CommandServerTest::TearDown();
        server_->protocol().reset();
    }
    // The sample recording's comment page, pushed on the selected tab (its first load just started).
    static std::shared_ptr<MWCommentController> pushCommentPage() {
        auto page = std::make_shared<MWCommentController>(content_server::MessageServant::kSampleRecording);
        MWHelper::selectedNavigationController()->pushViewController(page, false);
        return page;
    }
    // Runs the main loop until the page is not loading (bounded: false when it still is).
    static bool settle(const std::shared_ptr<MWCommentController>& page) {
        return core::RunLoop::main()->runUntil([&] { return !page->isLoading(); }, std::chrono::seconds(10));
    }
};
