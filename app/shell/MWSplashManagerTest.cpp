// The splash picture store: the schedule follows each check-in (pictures fetched only when new or changed,
// withdrawn ones deleted at once, a new display time alone not stored), and the choice of the picture to
// show now (inclusive window, display time 0 → 4 and above 10 → 10).
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>

#include "app/protocol/transport/TransportTestSupport.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWSplashManager.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Renderer.h"

namespace {

class SplashManagerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        MWSplashManager::destorySharedInstance();
        auto path = (homeDir_.path() / "picture.png").string();
        auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 32, 48));
        view->setBackgroundColor(ui::Color::rgb(200, 60, 60));
        ASSERT_TRUE(ui::Renderer::writePng(*view, path).ok());
        picture = core::files::readAll(path).value_or("");
        ASSERT_FALSE(picture.empty());
        for (const char* name : {"a", "b"}) {
            auto count = fetches[name] = std::make_shared<std::atomic<int>>(0);
            server().handle("GET", std::string("/splash/") + name + ".png",
                            [count, bytes = picture](const httplib::Request&, httplib::Response& res) {
                                ++*count;
                                res.set_content(bytes, "image/png");
                            });
        }
    }
    void TearDown() override {
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [] { return net::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(10)));
        core::RunLoop::main()->runUntilIdle();
        MWSplashManager::destorySharedInstance();
        MWCheckinManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    double now() { return clock_.clock().now(); }

    core::Json entry(int id, const char* picture, double start, double end, const core::Json& showTimes) {
        core::Json e = {{"id", id},
                        {"start_time", start},
                        {"end_time", end},
                        {"splash_url", server().baseUrl() + "/splash/" + picture + ".png"}};
        if (!showTimes.is_null()) e["show_times"] = showTimes;
        return e;
    }

    // A check-in's splash list handed to the store through the holder, as the engine does; then every
    // download it started has ended.
    void checkin(const core::Json& entries) {
        MWCheckinManager::shareInstance()->splashs = entries;
        auto manager = MWSplashManager::sharedInstance();
        manager->checkSplashInfos();
        ASSERT_TRUE(core::RunLoop::main()->runUntil(
            [&] {
                return manager->queue()->operationCount() == 0 &&
                       net::HttpClient::shared().activeCount() == 0;
            },
            std::chrono::seconds(10)));
        core::RunLoop::main()->runUntilIdle();
    }

    int fetched(const char* name) { return fetches[name]->load(); }
    static bool hasPicture(const char* id) {
        return core::files::isRegularFile(MWSplashManager::picturePath(id));
    }
    static core::Json schedule() {
        return core::PropertyList::read(MWSplashManager::plistPath()).value_or(nullptr);
    }

    std::string picture;
    std::map<std::string, std::shared_ptr<std::atomic<int>>> fetches;
};

TEST_F(SplashManagerTest, ScheduleFollowsEachCheckinAndPicturesAreFetchedOnlyWhenNewOrChanged) {
    const double start = now() - 10;
    const double end = now() + 3600;
    checkin(core::Json::array({entry(7, "a", start, end, 6), entry(8, "b", start, end, 3)}));
    EXPECT_EQ(fetched("a"), 1);
    EXPECT_EQ(fetched("b"), 1);
    EXPECT_TRUE(hasPicture("7"));
    EXPECT_TRUE(hasPicture("8"));
    ASSERT_TRUE(schedule().contains("7"));
    EXPECT_EQ(schedule()["7"]["show_times"], 6);
    EXPECT_EQ(schedule()["8"]["splash_url"], server().baseUrl() + "/splash/b.png");

    // A new display time alone neither fetches nor is stored.
    checkin(core::Json::array({entry(7, "a", start, end, 9), entry(8, "b", start, end, 3)}));
    EXPECT_EQ(fetched("a"), 1);
    EXPECT_EQ(fetched("b"), 1);
    EXPECT_EQ(schedule()["7"]["show_times"], 6);

    // A changed window fetches again; the entry the check-in no longer lists loses its picture at once and
    // the schedule is replaced, not merged.
    checkin(core::Json::array({entry(7, "a", start, end + 1, 9)}));
    EXPECT_EQ(fetched("a"), 2);
    EXPECT_EQ(fetched("b"), 1);
    EXPECT_FALSE(hasPicture("8"));
    EXPECT_FALSE(schedule().contains("8"));
    EXPECT_EQ(schedule()["7"]["show_times"], 9);

    // A picture gone from the disk is fetched again.
    core::files::remove(MWSplashManager::picturePath("7"));
    checkin(core::Json::array({entry(7, "a", start, end + 1, 9)}));
    EXPECT_EQ(fetched("a"), 3);
    EXPECT_TRUE(hasPicture("7"));

    // An empty list deletes every picture and empties the schedule.
    checkin(core::Json::array());
    EXPECT_FALSE(hasPicture("7"));
    EXPECT_EQ(schedule(), core::Json::object());
}

// The server makes its pictures for the screen's pixels and names them without "@2x": a 640x960 picture
// fetched and chosen is the 320x480-point screen at scale 2.
TEST_F(SplashManagerTest, AFetchedPictureIsChosenAtTheScreensScale) {
    auto full = ui::Image::draw({640, 960}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
        cairo_paint(cr);
    });
    auto png = full->pngData();
    server().handle(
        "GET", "/splash/full.png",
        [bytes = std::string(png.begin(), png.end())](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes, "image/png");
        });
    core::Json e = entry(9, "full", now() - 10, now() + 3600, 4);
    checkin(core::Json::array({e}));
    ASSERT_TRUE(hasPicture("9"));
    auto chosen = MWSplashManager::sharedInstance()->getSplashImage();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->pixelWidth(), 640);
    EXPECT_EQ(chosen->size().width, 320);
    EXPECT_EQ(chosen->size().height, 480);
    EXPECT_EQ(chosen->scale(), 2.0);
}

TEST_F(SplashManagerTest, ChoiceTakesAnEntryWhoseWindowHoldsNowInclusivelyWithItsDisplayTimeBounded) {
    struct Case {
        const char* what;
        double startOffset;
        double endOffset;
        core::Json showTimes;
        bool chosen;
        uint32_t showTime;
    };
    const Case cases[] = {
        {"the window begins now", 0, 60, 5, true, 5},     {"the window ends now", -60, 0, 5, true, 5},
        {"the window has not begun", 1, 60, 5, false, 0}, {"the window has ended", -60, -1, 5, false, 0},
        {"display time 0", -60, 60, 0, true, 4},          {"no display time", -60, 60, nullptr, true, 4},
        {"display time 10", -60, 60, 10, true, 10},       {"display time 11", -60, 60, 11, true, 10},
        {"display time 15", -60, 60, 15, true, 10},
    };
    core::files::createFolders(MWSplashManager::splashFolder());
    ASSERT_TRUE(core::files::writeAtomically(MWSplashManager::picturePath("5"), picture).ok());
    for (const Case& c : cases) {
        core::Json stored = {{"start_time", now() + c.startOffset},
                             {"end_time", now() + c.endOffset},
                             {"splash_url", "http://127.0.0.1:1/5.png"}};
        if (!c.showTimes.is_null()) stored["show_times"] = c.showTimes;
        ASSERT_TRUE(core::PropertyList::write(MWSplashManager::plistPath(), core::Json{{"5", stored}}).ok());
        MWSplashManager::destorySharedInstance();
        auto manager = MWSplashManager::sharedInstance();
        EXPECT_EQ(manager->getSplashImage() != nullptr, c.chosen) << c.what;
        EXPECT_EQ(manager->showTime(), c.showTime) << c.what;
        EXPECT_EQ(manager->splashID(), c.chosen ? 5u : 0u) << c.what;
    }

    // Without a winner the last choice's display time and id stay.
    auto manager = MWSplashManager::sharedInstance();
    ASSERT_TRUE(manager->getSplashImage());
    core::files::remove(MWSplashManager::picturePath("5"));
    EXPECT_FALSE(manager->getSplashImage());
    EXPECT_EQ(manager->showTime(), 10u);
    EXPECT_EQ(manager->splashID(), 5u);
}

} // namespace
