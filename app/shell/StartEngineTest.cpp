// The launch: order of the work, the splash timing on the manual clock, the welcome pages and the
// age-confirmation view.
#include <gtest/gtest.h>

#include <mutex>

#include "app/catalogue/MWAgeConfirmView.h"
#include "app/foundation/CDFolder.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerVolumemanager.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/protocol/CompatibilityTestSupport.h"
#include "app/protocol/MWCompatibilityAction.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/UniPacket.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SuiteServerTestSupport.h"

namespace {

size_t indexIn(const std::vector<std::string>& log, const std::string& step) {
    return static_cast<size_t>(std::find(log.begin(), log.end(), step) - log.begin());
}

// A scheduled splash picture valid now, shown for `showTimes` seconds.
void scheduleSplash(core::TimePoint now, int showTimes) {
    core::files::createFolders(MWSplashManager::splashFolder());
    auto picture = ui::Image::draw({320, 480}, 2.0, [](cairo_t*) {});
    ASSERT_TRUE(ui::Renderer::writePng(*std::make_shared<ui::View>(ui::Rect(0, 0, 32, 48)),
                                       MWSplashManager::picturePath("7")));
    (void)picture;
    core::Json schedule = {{"7",
                            {{"start_time", now - 10},
                             {"end_time", now + 3600},
                             {"splash_url", "http://127.0.0.1:1/s.png"},
                             {"show_times", showTimes}}}};
    ASSERT_TRUE(core::PropertyList::write(MWSplashManager::plistPath(), schedule));
}

} // namespace

TEST_F(ShellTest, FirstLaunchOfAVersionShowsWelcomePagesOverTheTabsWithAgeViewBeneath) {
    auto engine = launch();
    const auto& log = engine->launchLog();
    // The tab bar and the requests exist before the welcome pages appear; no splash on this path.
    ASSERT_LT(indexIn(log, "initData"), indexIn(log, "initUIControllers"));
    ASSERT_LT(indexIn(log, "initUIControllers"), indexIn(log, "checkin"));
    ASSERT_LT(indexIn(log, "checkin"), indexIn(log, "configuration"));
    EXPECT_EQ(count(log, "splash"), 0u);
    EXPECT_TRUE(MWUserDefaults::newVersionWelcomeFlag());

    auto window = ui::Application::shared().keyWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWTabBarController>(window->rootViewController()));
    auto welcome = std::dynamic_pointer_cast<MWNewSplash40View>(viewWithTag(kMWNewSplash40ViewTag));
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->totalPageCount(), 5u); // a new user
    // The age-confirmation view lies directly beneath the welcome pages.
    const auto& subviews = window->subviews();
    auto at = std::find(subviews.begin(), subviews.end(), welcome);
    ASSERT_NE(at, subviews.begin());
    EXPECT_TRUE(std::dynamic_pointer_cast<MWAgeConfirmView>(*(at - 1)));

    // No splash timer: nothing is removed or finished later.
    advance(6);
    EXPECT_EQ(count(engine->launchLog(), "removeSplash"), 0u);

    // Done on the last page fades the pages out (a second tap meanwhile does nothing); the age view stays.
    auto scroll = welcome->scrollView();
    scroll->setContentOffset({scroll->contentSize().width - 320, 0});
    EXPECT_EQ(welcome->pageControlView()->currentPage(), 4u);
    ASSERT_TRUE(welcome->doneButton());
    ASSERT_TRUE(ui::TestDriver::tap(welcome->doneButton()));
    EXPECT_FALSE(welcome->canExit());
    welcome->onClickButton();
    advance(0.5);
    EXPECT_FALSE(viewWithTag(kMWNewSplash40ViewTag));
    EXPECT_TRUE(viewWithTag(kMWAgeConfirmViewTag));
}

TEST_F(ShellTest, SystemVolumeIsReadAtLaunchAndFollowsEveryVolumeChange) {
    media::SystemVolume::destroyInstance();
    media::SystemVolume::shared()->setVolume(0.375f);
    auto engine = launchLater();
    EXPECT_FLOAT_EQ(engine->systemVolume(), 0.375f);
    media::SystemVolume::shared()->hardwareVolumeChanged(0.625f);
    EXPECT_FLOAT_EQ(engine->systemVolume(), 0.625f);
    MWPlayerVolumemanager::setVolume(0.125f);
    EXPECT_FLOAT_EQ(engine->systemVolume(), 0.125f);
    media::SystemVolume::destroyInstance();
}

TEST_F(ShellTest, WelcomePagesForAStoredAgeAreTwoWithDotsCentred) {
    storeAge();
    auto view = MWNewSplash40View::create();
    EXPECT_EQ(view->totalPageCount(), 2u);
    const auto& dots = view->pageControlView()->imageViews();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0]->frame().origin.x, 142);
    EXPECT_EQ(dots[1]->frame().origin.x, 160);
    EXPECT_EQ(dots[0]->imageName(), "welcome_page_count_1_selected");
}

TEST_F(ShellTest, BuiltInSplashIsRemovedOneSecondAfterItWasAddedWithAShortFade) {
    bool finished = false;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kSplashDisplayFinishedNotification, [&](const core::Notification&) { finished = true; });
    auto engine = launchLater();
    auto splash = std::dynamic_pointer_cast<MWSplashView>(viewWithTag(kMWSplashViewTag));
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->bIsDefaultSplash());
    // The work under the splash ran at once, and the splash stays in front of the tab bar.
    EXPECT_EQ(count(engine->launchLog(), "initUIControllers"), 1u);
    EXPECT_EQ(ui::Application::shared().keyWindow()->subviews().back(), splash);

    advance(0.95);
    EXPECT_EQ(count(engine->launchLog(), "removeSplash"), 0u);
    advance(0.1); // 1 s: the fade starts
    EXPECT_EQ(count(engine->launchLog(), "removeSplash"), 1u);
    EXPECT_FALSE(engine->splashShowFinished());
    advance(0.35); // 0.3 s fade
    EXPECT_TRUE(engine->splashShowFinished());
    EXPECT_TRUE(finished);
    EXPECT_FALSE(viewWithTag(kMWSplashViewTag));
}

TEST_F(ShellTest, DownloadedSplashDissolvesThenHoldsForItsShowTime) {
    MWUserDefaults::setNewVersionWelcomeFlag(true);
    storeAge();
    scheduleSplash(kNoon, 4);
    auto engine = launch();
    auto splash = std::dynamic_pointer_cast<MWSplashView>(viewWithTag(kMWSplashViewTag));
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->bIsDefaultSplash());
    EXPECT_EQ(splash->showTime(), 4u);
    // Reported to the statistics servant as a shown splash.
    auto reports = MWRozAdazServantHelper::pendingReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().type, 1000);
    EXPECT_EQ(reports.front().uID, 7);

    // The work under the splash waits for the 0.5 s dissolve.
    EXPECT_EQ(count(engine->launchLog(), "initData"), 0u);
    advance(0.6);
    EXPECT_EQ(count(engine->launchLog(), "initData"), 1u);
    advance(3.3); // 3.9 s after it was added
    EXPECT_EQ(count(engine->launchLog(), "removeSplash"), 0u);
    advance(0.2); // 4 s: the 1 s fade begins
    EXPECT_EQ(count(engine->launchLog(), "removeSplash"), 1u);
    advance(1.1);
    EXPECT_TRUE(engine->splashShowFinished());
}

// A return on a new day shows the day's splash: no launch picture over it, the downloaded picture at once.
// Its hold is its display time less one second (none for a display time of 1), then a 1 s fade that also
// grows the picture to 1.5; it is reported like the launch's. A display time of 3 holds 2 s.
TEST_F(ShellTest, DailySplashOfADownloadedPictureHoldsItsShowTimeLessOneThenFadesGrowing) {
    auto engine = launchLater();
    advance(1.5); // the built-in launch splash goes
    ASSERT_TRUE(engine->splashShowFinished());
    auto& app = ui::Application::shared();
    auto shownSplashes = [] {
        auto reports = MWRozAdazServantHelper::pendingReports();
        return std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.type == 1000; });
    };
    for (int showTimes : {1, 3}) {
        SCOPED_TRACE(showTimes);
        app.enterBackground();
        clock_.advance(24 * 3600);
        scheduleSplash(core::Clock::current(), showTimes);
        const auto reportedBefore = shownSplashes();
        app.enterForeground();
        auto splash = std::dynamic_pointer_cast<MWSplashView>(viewWithTag(kMWSplashViewTag));
        ASSERT_TRUE(splash);
        EXPECT_FALSE(splash->bIsDefaultSplash());
        EXPECT_FALSE(splash->guoduImageView()) << "no launch picture on a return";
        EXPECT_EQ(shownSplashes(), reportedBefore + 1);
        app.becomeActive();
        const double hold = showTimes - 1;
        advance(hold + 0.5); // half way through the fade
        auto picture = splash->imageView();
        EXPECT_NEAR(picture->presentationAlpha(), 0.5, 0.2);
        const double grown = picture->presentationTransform().a;
        EXPECT_GT(grown, 1.05);
        EXPECT_LT(grown, 1.45);
        EXPECT_FALSE(engine->splashShowFinished());
        advance(0.6);
        EXPECT_TRUE(engine->splashShowFinished());
        EXPECT_FALSE(viewWithTag(kMWSplashViewTag));
    }
}

TEST_F(ShellTest, CorruptSplashRecordOrMissingPictureFallsBackToBuiltInSplash) {
    MWUserDefaults::setNewVersionWelcomeFlag(true);
    storeAge();
    core::files::createFolders(MWSplashManager::splashFolder());
    // A schedule whose picture is missing, then one that is not a property list at all.
    core::Json schedule = {{"9", {{"start_time", kNoon - 10}, {"end_time", kNoon + 10}, {"show_times", 5}}}};
    ASSERT_TRUE(core::PropertyList::write(MWSplashManager::plistPath(), schedule));
    EXPECT_TRUE(MWSplashView(true).bIsDefaultSplash());
    ASSERT_TRUE(core::files::writeAtomically(MWSplashManager::picturePath("9"), "not a picture"));
    EXPECT_TRUE(MWSplashView(true).bIsDefaultSplash());
    // Keys that are not ids, each with a picture that decodes: passed over, not read as an id.
    for (const char* key : {"abc", "7x", "0"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(ui::Renderer::writePng(*std::make_shared<ui::View>(ui::Rect(0, 0, 32, 48)),
                                           MWSplashManager::picturePath(key)));
        core::Json damaged = {
            {key, {{"start_time", kNoon - 10}, {"end_time", kNoon + 10}, {"show_times", 5}}}};
        ASSERT_TRUE(core::PropertyList::write(MWSplashManager::plistPath(), damaged));
        EXPECT_TRUE(MWSplashView(true).bIsDefaultSplash());
    }
    ASSERT_TRUE(core::files::writeAtomically(MWSplashManager::plistPath(), "\x01garbage{"));
    auto engine = launch();
    auto splash = std::dynamic_pointer_cast<MWSplashView>(viewWithTag(kMWSplashViewTag));
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->bIsDefaultSplash());
    advance(1.5);
    EXPECT_TRUE(engine->splashShowFinished());
}

TEST_F(ShellTest, LaterLaunchWithoutAgePutsAgeViewBeneathSplashBeforeTheFade) {
    MWUserDefaults::setNewVersionWelcomeFlag(true);
    auto engine = launch();
    EXPECT_FALSE(viewWithTag(kMWAgeConfirmViewTag));
    advance(1.05);
    auto window = ui::Application::shared().keyWindow();
    auto splash = viewWithTag(kMWSplashViewTag);
    ASSERT_TRUE(splash);
    auto age = viewWithTag(kMWAgeConfirmViewTag);
    ASSERT_TRUE(age);
    const auto& subviews = window->subviews();
    auto at = std::find(subviews.begin(), subviews.end(), splash);
    ASSERT_NE(at, subviews.begin());
    EXPECT_EQ(*(at - 1), age);
    advance(0.5); // the fade reveals it
    EXPECT_FALSE(viewWithTag(kMWSplashViewTag));
    EXPECT_TRUE(viewWithTag(kMWAgeConfirmViewTag));
}

TEST_F(ShellTest, DeviceRegistrationIsAskedUnderTheSplashUntilAnIdIsStored) {
    launchLater();
    EXPECT_EQ(MWRozAdazServantHelper::registrationRequests(), 1);
    TearDown();
    SetUp();
    MWUserDefaults::setInteger(42, "gwretstat");
    launchLater();
    EXPECT_EQ(MWRozAdazServantHelper::registrationRequests(), 0);
}

// ---- The local library at launch ----

namespace {

std::vector<std::string> folderNames() {
    std::vector<std::string> names;
    auto all = CDFolder::executeFetchRequest(CDFolder::defaultFetchRequest());
    if (all) {
        for (const auto& f : all.value()) {
            names.push_back(f->name().value_or("?"));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Launches against the local content server, which records the stored-story freshness requests and
// answers them: story 1 is known (fresh address, album 30), every other id is unknown.
class LibraryLaunchTest : public ShellServerTest<LibraryLaunchTest> {
protected:
    void SetUp() override {
        ShellServerTest::SetUp();
        {
            std::lock_guard lock(askedMutex_);
            asked_.clear();
        }
        server_->protocol().handleWup("story", "compatibility", [this](const UniPacket& packet) {
            auto request = packet.getObjectAttr<SCompatibilityReq>("req");
            auto answer = std::make_shared<SCompatibilityResp>();
            std::vector<uint32_t> unknown;
            if (request) {
                std::lock_guard lock(askedMutex_);
                asked_.push_back(request->vecStoryID);
                for (uint32_t id : request->vecStoryID) {
                    if (id != 1) {
                        unknown.push_back(id);
                        continue;
                    }
                    answer->vecStorys.push_back(compatibility_testing::freshRecord(1, 30));
                }
            }
            answer->vecNotFount = unknown;
            return content_server::WupReply{0, "resp", answer};
        });
    }
    void TearDown() override {
        // A launch over stored stories hands them to the shared player; it outlives the case otherwise.
        MWStoryPlayerAction::sharedPlayer()->stop();
        ShellTest::TearDown(); // the replies arrive first
        server_->protocol().reset();
        MWStoryPlayerAction::clearPlayer();
        MWPlayerHelper::resetForTesting();
    }

    // Stores stories of unknown age plan in the downloaded-audio folder, as an earlier run left them; the
    // installed build is already migrated.
    static void storeStoriesOfUnknownAge(const std::vector<int64_t>& ids) {
        MWIPhoneStartEngine::registerStores();
        MWIPhoneStartEngine::createLibraryFolders();
        for (int64_t id : ids) {
            auto s = std::make_shared<MWAStory>();
            s->setStoryID(id);
            s->setHstory("old");
            MWLocalStoryHandler::addStoryToLocal(s);
        }
        MWUserDefaults::setInternalVersion(MWUtilityClass::getInternalBundleVersion());
        MWUserDefaults::setInternalVersionNum(MWUtilityClass::getBundleVersion());
    }

    std::vector<std::vector<uint32_t>> asked() {
        std::lock_guard lock(askedMutex_);
        return asked_;
    }

    // A launch, then the main loop until the story database is marked up to date (bounded).
    bool launchUntilMarked() {
        launchLater();
        return core::RunLoop::main()->runUntil([] { return MWUserDefaults::isDBUpdateToLastest(); },
                                               std::chrono::seconds(20));
    }

    std::mutex askedMutex_;
    std::vector<std::vector<uint32_t>> asked_;
};

} // namespace

TEST_F(LibraryLaunchTest, LaunchMakesTheSixBuiltInFoldersOnce) {
    std::vector<std::string> builtIn = {"正在下载", "最近收听", "我喜欢的故事",
                                        "本地音频", "本地视频", "最近收看"};
    std::sort(builtIn.begin(), builtIn.end());
    launch(); // the welcome path
    EXPECT_EQ(folderNames(), builtIn);
    EXPECT_EQ(MWLocalStoryHandler::innerTypeList().size(), 6u);

    // The next start of the same installation (the store is opened again from its file) adds none.
    TearDown();
    SetUp();
    launchLater(); // the splash path
    EXPECT_EQ(folderNames(), builtIn);
}

TEST_F(LibraryLaunchTest, FreshnessCheckRunsWhileNotMarkedThenMarks) {
    storeStoriesOfUnknownAge({1, 2});
    MWUserDefaults::setIsUpdateToLastest(false);
    ASSERT_TRUE(launchUntilMarked());
    auto requests = asked();
    ASSERT_EQ(requests.size(), 1u);
    auto sent = requests[0];
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<uint32_t>{1, 2}));
    // The mark came after the stored records were brought up to date.
    EXPECT_TRUE(MWLocalStoryHandler::needUpdataStorysID_4_3().empty());
    for (const auto& s : MWLocalStoryHandler::readStorysFromLocal()) {
        EXPECT_EQ(s->ageID(), 99u);
        EXPECT_EQ(s->hstory(), std::optional<std::string>(s->storyID() == 1 ? "http://cdn/h1.mp3" : "old"));
    }

    // Marked: the next start asks nothing.
    TearDown();
    SetUp();
    MWIPhoneStartEngine::registerStores();
    ASSERT_TRUE(launchUntilMarked());
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(count(MWIPhoneStartEngine::sharedInstance()->launchLog(), "freshnessCheck"), 0u);

    // A story of unknown age stored meanwhile (fetched by its id alone) leaves the library due again: the
    // next start asks for it and only it.
    TearDown();
    SetUp();
    storeStoriesOfUnknownAge({3});
    ASSERT_TRUE(launchUntilMarked());
    requests = asked();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (std::vector<uint32_t>{3}));
}

TEST_F(LibraryLaunchTest, FreshnessCheckWithNothingToAskOnlyMarks) {
    MWUserDefaults::setIsUpdateToLastest(false);
    auto engine = launchLater();
    EXPECT_TRUE(MWUserDefaults::isDBUpdateToLastest());
    EXPECT_EQ(count(engine->launchLog(), "freshnessCheck"), 0u);
    EXPECT_TRUE(asked().empty());
}

TEST_F(LibraryLaunchTest, FailedFreshnessCheckLeavesTheMarkForTheNextStart) {
    struct Listener : MWBaseActionDelegate {
        void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error&) override { ++errors; }
        int errors = 0;
    };
    storeStoriesOfUnknownAge({1});
    MWUserDefaults::setIsUpdateToLastest(false);
    server_->protocol().handleWup("story", "compatibility", [](const UniPacket&) {
        return content_server::WupReply{5, "resp", nullptr};
    });
    auto listener = std::make_shared<Listener>();
    MWCompatibilityAction::instance()->setActionDelegate(listener); // the answer may come during the launch
    auto engine = launchLater();
    EXPECT_EQ(count(engine->launchLog(), "freshnessCheck"), 1u);
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return listener->errors > 0; }, std::chrono::seconds(20)));
    MWCompatibilityAction::instance()->setActionDelegate({});
    EXPECT_FALSE(MWUserDefaults::isDBUpdateToLastest());
    EXPECT_EQ(MWLocalStoryHandler::needUpdataStorysID_4_3(), (std::vector<int64_t>{1}));
}
