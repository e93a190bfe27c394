#pragma once
// Test support for server calls: one local content server per test suite (its sample data is generated
// once), the app's hosts pointed at it, a fresh app home and a manual clock per test, and a delegate that
// records what an action reported and on which thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

// One page of an album's stories from the story servant: the list call most tests page through.
class AlbumStorysService : public MWWupBaseService {
public:
    AlbumStorysService(uint32_t album, uint32_t lastId, uint32_t count)
        : album_(album), lastId_(lastId), count_(count) {}
    std::shared_ptr<JceObject> getJceObj() override {
        auto request = std::make_shared<SGetAlbumStorysReq>();
        request->uAlbumID = album_;
        request->sComm.uLC = kStoryClientCode;
        request->sComm.uLastID = lastId_;
        request->sComm.uCount = count_;
        return request;
    }
    std::string wupFunction() const override { return "getAlbumStorys"; }
    std::string wupResponseClass() const override { return "SGetAlbumStorysResp"; }

private:
    uint32_t album_, lastId_, count_;
};

class RecordingActionDelegate : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override {
        errors.push_back(error);
        threads.push_back(std::this_thread::get_id());
        lastAction = action;
    }
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override {
        datas.push_back(data);
        threads.push_back(std::this_thread::get_id());
        lastAction = action;
    }
    size_t answers() const { return errors.size() + datas.size(); }

    std::vector<core::Error> errors;
    std::vector<MWActionData> datas;
    std::vector<std::thread::id> threads;
    std::shared_ptr<MWBaseAction> lastAction;
};

class ServerCallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
    static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }

    ServerCallTest() : home_(homeDir_.str()), clock_(1.5e9) {}

    void SetUp() override {
        server_->protocol().reset();
        pointAppAt(server_->appConfig());
    }
    void TearDown() override { core::Config::shared().reload(); }

    static void pointAppAt(const core::Json& values) {
        for (const auto& [key, value] : values.items())
            core::Config::shared().set(key, value);
    }

    // Runs the main loop until the delegate has `count` answers (bounded; false when it did not happen).
    static bool waitForAnswers(const RecordingActionDelegate& delegate, size_t count = 1) {
        return core::RunLoop::main()->runUntil([&] { return delegate.answers() >= count; },
                                               std::chrono::milliseconds(10000));
    }
    // Starts `action` with a fresh recording delegate and waits (bounded) for its first answer. With
    // `starts` 2 it is started again at once, while the first is in flight (which should send nothing
    // more).
    static std::shared_ptr<RecordingActionDelegate> startAndWait(const std::shared_ptr<MWBaseAction>& action,
                                                                 int starts = 1) {
        auto delegate = std::make_shared<RecordingActionDelegate>();
        action->setActionDelegate(delegate);
        for (int i = 0; i < starts; ++i)
            action->start();
        EXPECT_TRUE(waitForAnswers(*delegate));
        return delegate;
    }

    static content_server::ContentServer& server() { return *server_; }
    static content_server::ProtocolDispatch& protocol() { return server_->protocol(); }

    testing_support::TempDir homeDir_;
    core::AppHomeScope home_;
    core::ManualClockScope clock_;

    static inline testing_support::TempDir* root_ = nullptr;
    static inline content_server::ContentServer* server_ = nullptr;
};
