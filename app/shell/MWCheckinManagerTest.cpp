// The start-up check-in and the configuration request against the local content server.
#include <gtest/gtest.h>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWConfigurationRequestAction.h"
#include "platform/core/Keychain.h"

namespace {

class MWCheckinTest : public ServerCallTest {
protected:
    void TearDown() override {
        MWCheckinManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    // Runs one check-in to its end; one that ends silently is seen through its finished request.
    std::shared_ptr<RecordingActionDelegate> checkin() {
        auto delegate = std::make_shared<RecordingActionDelegate>();
        auto action = std::make_shared<MWCheckinAction>();
        action->setActionDelegate(delegate);
        action->start();
        bool ended = core::RunLoop::main()->runUntil(
            [&] {
                auto service = action->service();
                return delegate->answers() > 0 ||
                       (service && service->request() && service->request()->isFinished());
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(ended);
        return delegate;
    }

    void answerCheckin(core::Json info, int ret = 100) {
        protocol().handlePlain("checkin", [info, ret](const core::Json&) {
            return core::Json{{"ret", ret}, {"response_info", info}};
        });
    }
};

TEST_F(MWCheckinTest, PlainRequestCarriesTheEnvelopeAndTheAnswerFillsTheHolder) {
    answerCheckin({{"popularize", {{{"id", 1}}}},
                   {"splash", {{{"id", 2}}, {{"id", 3}}}},
                   {"update_type", 1},
                   {"url", "https://example.org/update"},
                   {"msg", "new version"}});
    bool badgeShown = false;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        MWMyStoryBadgeHelper::kShowMineBadgeIconNotification, [&](const auto&) { badgeShown = true; });
    auto delegate = checkin();
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_FALSE(delegate->datas[0]); // no data: the result is in the holder

    auto received = protocol().lastReceived("/stat/");
    ASSERT_TRUE(received);
    const core::Json& e = received->envelope;
    EXPECT_EQ(e["request_name"], "checkin");
    EXPECT_EQ(e["api_version"], "1.2");
    EXPECT_EQ(e["channel"], 213001);
    EXPECT_FALSE(e.contains("index_id")); // signed out
    EXPECT_EQ(e["request_info"]["Statistics"], "");
    EXPECT_EQ(e["request_info"]["last_update_date"], "1900-00-00 00:00:00.0");
    EXPECT_EQ(e["request_info"]["device_info"]["screen_width"], 640);
    EXPECT_EQ(e["request_info"]["device_info"]["screen_height"], 960);
    EXPECT_EQ(received->headers.count("Content-Encrypt"), 0u) << "the plain request is not enciphered";

    auto holder = MWCheckinManager::shareInstance();
    EXPECT_EQ(holder->popularizes.size(), 1u);
    EXPECT_EQ(holder->splashs.size(), 2u);
    EXPECT_EQ(MWCheckinManager::updateType(), 1);
    EXPECT_EQ(MWCheckinManager::updateURL(), "https://example.org/update");
    EXPECT_EQ(holder->updateMsg, "new version");
    EXPECT_TRUE(badgeShown);
    EXPECT_TRUE(MWUserDefaults::boolForKey(MWMyStoryBadgeHelper::kTabBarUpdateFlagKey));
}

TEST_F(MWCheckinTest, SignedInEnvelopeCarriesTheServerUserId) {
    core::KeychainQuery query{MWAccountCommonMethod::kLoginRecordService, std::nullopt, "garrowUser"};
    ASSERT_TRUE(core::Keychain::shared()
                    ->set(query, {MWAccountCommonMethod::kLoginRecordService, "", "garrowUser", "77"})
                    .ok());
    checkin();
    EXPECT_EQ(protocol().lastReceived("/stat/")->envelope["index_id"], "77");
}

TEST_F(MWCheckinTest, OnlyWebUpdateAddressesAreTakenAndOthersKeepTheLastOne) {
    answerCheckin({{"update_type", 2}, {"url", "http://example.org/a"}, {"msg", "first"}});
    checkin();
    for (const char* hostile :
         {"javascript:alert(1)", "file:///etc/passwd", "itms-services://x", "http://"}) {
        answerCheckin({{"update_type", 2}, {"url", hostile}});
        checkin();
        EXPECT_EQ(MWCheckinManager::updateURL(), "http://example.org/a") << hostile;
        EXPECT_EQ(MWCheckinManager::shareInstance()->updateMsg, "first") << "an answer without msg keeps it";
    }
}

TEST_F(MWCheckinTest, RefusedOrUndecodableAnswerEndsSilentlyAndKeepsTheHolder) {
    answerCheckin({{"update_type", 1}, {"url", "https://example.org/u"}, {"popularize", {{{"id", 1}}}}});
    checkin();
    answerCheckin({{"update_type", 0}, {"popularize", core::Json::array()}}, 600);
    auto refused = checkin();
    EXPECT_EQ(refused->answers(), 0u);
    EXPECT_EQ(protocol().requestCount("/stat/"), 2u);
    server().handle("POST", "/stat/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>oops</html>", "text/html");
    });
    auto undecodable = checkin();
    EXPECT_EQ(undecodable->answers(), 0u);
    EXPECT_EQ(MWCheckinManager::updateType(), 1);
    EXPECT_EQ(MWCheckinManager::shareInstance()->popularizes.size(), 1u);

    MWCheckinManager::destroyInstance();
    EXPECT_EQ(MWCheckinManager::updateURL(), core::Config::shared().string("url.app_store"));
}

// Answers whose "response_info" is missing, of another kind, or holds values of other kinds: the lists
// empty, the update type falls to 0, and the message and address of the last good answer survive.
TEST_F(MWCheckinTest, AnswerValuesOfAnotherKindCountAsMissing) {
    struct Case {
        const char* what;
        core::Json answer;
    };
    const Case cases[] = {
        {"no response_info", core::Json{{"ret", 100}}},
        {"response_info is an array", core::Json{{"ret", 100}, {"response_info", core::Json::array()}}},
        {"response_info is text", core::Json{{"ret", 100}, {"response_info", "x"}}},
        {"every value of another kind", core::Json{{"ret", 100},
                                                   {"response_info",
                                                    {{"popularize", {{"id", 1}}},
                                                     {"recommend", "r"},
                                                     {"splash", 3},
                                                     {"update_type", "2"},
                                                     {"url", 5},
                                                     {"recommend_url", core::Json::array({1})},
                                                     {"msg", core::Json::array({"m"})}}}}},
    };
    for (const auto& c : cases) {
        MWCheckinAction::saveCheckinResponseDataToManager({{"ret", 100},
                                                           {"response_info",
                                                            {{"popularize", {{{"id", 1}}}},
                                                             {"recommend", {1}},
                                                             {"splash", {{{"id", 2}}}},
                                                             {"update_type", 2},
                                                             {"url", "https://example.org/u"},
                                                             {"recommend_url", {{"a", 1}}},
                                                             {"msg", "update"}}}});
        MWCheckinAction::saveCheckinResponseDataToManager(c.answer);
        auto holder = MWCheckinManager::shareInstance();
        EXPECT_EQ(holder->popularizes, core::Json::array()) << c.what;
        EXPECT_EQ(holder->recommends, core::Json::array()) << c.what;
        EXPECT_EQ(holder->splashs, core::Json::array()) << c.what;
        EXPECT_EQ(holder->necessarySoftData, core::Json::object()) << c.what;
        EXPECT_EQ(MWCheckinManager::updateType(), 0) << c.what;
        EXPECT_EQ(holder->updateMsg, "update") << c.what;
        EXPECT_EQ(MWCheckinManager::updateURL(), "https://example.org/u") << c.what;
    }
    core::RunLoop::main()->runUntilIdle(); // the new-version mark's settings save, while the home is there
}

class MWConfigurationRequestTest : public ServerCallTest {
protected:
    std::shared_ptr<RecordingActionDelegate> run() {
        auto delegate = std::make_shared<RecordingActionDelegate>();
        auto action = std::make_shared<MWConfigurationRequestAction>();
        action->setActionDelegate(delegate);
        action->start();
        // Bounded generously: a loaded, sanitised build can take seconds for a loopback round trip.
        core::RunLoop::main()->runUntil([&] { return delegate->answers() > 0; }, std::chrono::seconds(20));
        return delegate;
    }
};

TEST_F(MWConfigurationRequestTest, AnswerStoresIntervalsAndGatesTheNextRequest) {
    EXPECT_EQ(MWUserDefaults::integerForKey("max_local_story"), 0);
    auto delegate = run();
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_EQ(protocol().lastReceived("/")->packet->sFuncName, "getLCConfig");
    EXPECT_EQ(MWUserDefaults::integerForKey("next_req_time"), 86400);
    EXPECT_EQ(MWUserDefaults::integerForKey("next_change_res"), 3600);
    EXPECT_EQ(MWUserDefaults::integerForKey("next_clear_catch"), 3600);
    EXPECT_EQ(MWUserDefaults::integerForKey("max_local_story"), 100000);
    EXPECT_EQ(MWUserDefaults::integerForKey("last_req_302_time"), static_cast<int64_t>(clock_.clock().now()));

    // Within the interval nothing is sent and nobody is told.
    clock_.clock().advance(86400);
    auto gated = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<MWConfigurationRequestAction>();
    action->setActionDelegate(gated);
    action->start();
    EXPECT_FALSE(action->service());
    EXPECT_EQ(protocol().requestCount("/"), 1u);

    clock_.clock().advance(1);
    EXPECT_EQ(run()->datas.size(), 1u);
    EXPECT_EQ(protocol().requestCount("/"), 2u);
}

TEST_F(MWConfigurationRequestTest, FailureChangesNoSetting) {
    protocol().handleWup("story", "getLCConfig", [](const UniPacket&) {
        return content_server::WupReply{256, "resp", std::make_shared<SGetLCConfigResp>()};
    });
    auto delegate = run();
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, -200);
    EXPECT_TRUE(MWUserDefaults::valueForKey("last_req_302_time").is_null());
    EXPECT_EQ(MWUserDefaults::integerForKey("max_local_story"), 100);
}

} // namespace
