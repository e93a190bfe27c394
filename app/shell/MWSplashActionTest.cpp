// The older splash download road (MWSplashAction over MWSplashService) against the local content server,
// and the start-up engine's slot for it.
#include <gtest/gtest.h>

#include "app/protocol/transport/TransportTestSupport.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWSplashAction.h"
#include "app/shell/MWSplashManager.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/net/HttpClient.h"

namespace {

class RecordingSplashDelegate : public MWSplashActionnDelegate {
public:
    void didFinishGetSplashAction(const std::shared_ptr<MWSplashAction>& action) override {
        ++finished;
        EXPECT_EQ(action, nullptr);
    }
    void didGetSplashError(const core::Error& error) override { errors.push_back(error); }
    int finished = 0;
    std::vector<core::Error> errors;
};

class SplashActionTest : public ServerCallTest {
protected:
    void TearDown() override {
        // Nothing of one case may answer in the next.
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [] { return net::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(10)));
        core::RunLoop::main()->runUntilIdle();
        MWCheckinManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    core::Json entry(int id, const std::string& path, double start, double end) {
        return {{"id", id},
                {"start_time", start},
                {"end_time", end},
                {"splash_url", server().baseUrl() + path},
                {"show_times", 6}};
    }

    // An action over the given check-in entries, reporting to the two recorders.
    std::shared_ptr<MWSplashAction> makeAction(const core::Json& entries) {
        MWCheckinManager::shareInstance()->splashs = entries;
        auto action = MWSplashAction::create();
        action->setDelegate(splashDelegate);
        action->setActionDelegate(actionDelegate);
        return action;
    }

    bool waitFor(const std::function<bool()>& done) {
        return core::RunLoop::main()->runUntil(done, std::chrono::seconds(10));
    }

    const double now = 1.5e9;
    std::shared_ptr<RecordingSplashDelegate> splashDelegate = std::make_shared<RecordingSplashDelegate>();
    std::shared_ptr<RecordingActionDelegate> actionDelegate = std::make_shared<RecordingActionDelegate>();
};

TEST_F(SplashActionTest, DownloadWritesThePictureAndMergesTheSchedule) {
    // An entry the server no longer lists stays in the schedule (merged, not replaced); its picture goes.
    core::files::createFolders(MWSplashManager::splashFolder());
    ASSERT_TRUE(core::PropertyList::write(
        MWSplashManager::plistPath(),
        core::Json{
            {"3",
             {{"start_time", 1}, {"end_time", 2}, {"splash_url", "http://x/3.png"}, {"show_times", 5}}}}));
    ASSERT_TRUE(core::files::writeAtomically(MWSplashManager::picturePath("3"), "old"));

    auto action = makeAction(core::Json::array({entry(7, "/images/category_11.png", now - 10, now + 10)}));
    EXPECT_EQ(action->splashs().size(), 1u) << "the check-in holder's entries";
    action->downloadSplash();
    ASSERT_TRUE(waitFor([&] { return splashDelegate->finished == 1; }));

    EXPECT_TRUE(core::files::isRegularFile(MWSplashManager::picturePath("7")));
    EXPECT_FALSE(core::files::exists(MWSplashManager::picturePath("3")));
    auto schedule = core::PropertyList::read(MWSplashManager::plistPath());
    ASSERT_TRUE(schedule);
    EXPECT_TRUE(schedule->contains("3"));
    ASSERT_TRUE(schedule->contains("7"));
    EXPECT_EQ((*schedule)["7"]["splash_url"], server().baseUrl() + "/images/category_11.png");
    EXPECT_FALSE((*schedule)["7"].contains("show_times")) << "the older road stores no display time";
    EXPECT_TRUE(MWSplashAction::getSplashImage());
    EXPECT_TRUE(splashDelegate->errors.empty());
    EXPECT_EQ(actionDelegate->answers(), 0u);

    // The same entries again: nothing to fetch, nothing reported.
    auto again = makeAction(MWCheckinManager::shareInstance()->splashs);
    again->downloadSplash();
    EXPECT_EQ(again->splashService()->queue()->operationCount(), 0u);
}

TEST_F(SplashActionTest, FailedOrUnreadableDownloadIsReportedAndWritesNothing) {
    server().handle("GET", "/splash/garbage.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>not a picture</html>", "image/png");
    });
    auto action = makeAction(core::Json::array({entry(8, "/images/no-such-picture.png", now - 10, now + 10),
                                                entry(13, "/splash/garbage.png", now - 10, now + 10)}));
    action->downloadSplash();
    ASSERT_TRUE(waitFor([&] { return splashDelegate->errors.size() == 2; }));
    for (const auto& error : splashDelegate->errors) {
        EXPECT_EQ(error.domain, kMWSplashDownloadErrorDomain);
        EXPECT_EQ(error.code, kMWSplashDownloadErrorCode);
    }
    ASSERT_EQ(actionDelegate->errors.size(), 2u);
    EXPECT_EQ(actionDelegate->errors[0].code, kMWSplashDownloadErrorCode);
    EXPECT_EQ(splashDelegate->finished, 0);
    EXPECT_FALSE(core::files::exists(MWSplashManager::picturePath("8")));
    EXPECT_FALSE(core::files::exists(MWSplashManager::picturePath("13")));
}

TEST_F(SplashActionTest, CancelStopsTheDownloadsAndNothingIsReported) {
    auto action = makeAction(core::Json::array({entry(9, "/images/category_11.png", now - 10, now + 10),
                                                entry(10, "/images/category_12.png", now - 10, now + 10)}));
    action->downloadSplash();
    action->cancel();
    EXPECT_EQ(action->service(), nullptr);
    EXPECT_TRUE(waitFor([] { return net::HttpClient::shared().activeCount() == 0; }));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(splashDelegate->finished, 0);
    EXPECT_TRUE(splashDelegate->errors.empty());
    EXPECT_FALSE(core::files::exists(MWSplashManager::picturePath("9")));
    EXPECT_FALSE(core::files::exists(MWSplashManager::picturePath("10")));
}

TEST_F(SplashActionTest, EngineSlotEmptiesOnTheFirstAnswerAndIsCancelledWithTheEngine) {
    auto engine = std::make_shared<MWIPhoneStartEngine>();
    MWCheckinManager::shareInstance()->splashs =
        core::Json::array({entry(11, "/images/category_11.png", now - 10, now + 10)});
    auto action = MWSplashAction::create();
    engine->setSplashAction(action);
    ASSERT_EQ(engine->splashAction(), action);
    action->downloadSplash();
    ASSERT_TRUE(waitFor([&] { return engine->splashAction() == nullptr; }));
    EXPECT_EQ(action->service(), nullptr) << "cleaned: cancelled and released";
    EXPECT_TRUE(core::files::isRegularFile(MWSplashManager::picturePath("11")));

    // A filled slot is cancelled when the engine goes: its download never lands.
    MWCheckinManager::shareInstance()->splashs =
        core::Json::array({entry(12, "/images/category_12.png", now - 10, now + 10)});
    auto pending = MWSplashAction::create();
    engine->setSplashAction(pending);
    pending->downloadSplash();
    engine.reset();
    EXPECT_EQ(pending->service(), nullptr);
    EXPECT_TRUE(waitFor([] { return net::HttpClient::shared().activeCount() == 0; }));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(core::files::exists(MWSplashManager::picturePath("12")));
}

} // namespace
