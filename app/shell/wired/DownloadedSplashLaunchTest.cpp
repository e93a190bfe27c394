// A launch that shows a downloaded splash, through the real start-up: the picture (made for the screen's
// pixels) fills the screen, and the daily push record, which the launch's activation asks before the
// registration under the splash has run, reads the user's push setting rather than this process's
// registration.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/driver/CommandMode.h"
#include "app/shell/MWSplashManager.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/sdk/Push.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"

namespace {

constexpr uint32_t kFrame = 0xffff8000; // orange, along the picture's edges
constexpr uint32_t kField = 0xff1e3cc8; // blue, inside

bool near(uint32_t pixel, uint32_t expected) {
    for (int shift : {0, 8, 16, 24}) {
        int a = static_cast<int>((pixel >> shift) & 0xff);
        int b = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - b) > 8) return false;
    }
    return true;
}

// A splash picture of 640x960 pixels, as the server delivers it for this screen: a blue field in a 20-pixel
// orange frame, so that each edge of the screen shows whether the whole picture is there. Scheduled from
// ten seconds ago for an hour, shown for 4 s.
void scheduleFullScreenSplash(core::TimePoint now) {
    core::files::createFolders(MWSplashManager::splashFolder());
    auto picture = ui::Image::draw({640, 960}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1.0, 128 / 255.0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 30 / 255.0, 60 / 255.0, 200 / 255.0);
        cairo_rectangle(cr, 20, 20, 600, 920);
        cairo_fill(cr);
    });
    ASSERT_EQ(picture->pixelWidth(), 640);
    ASSERT_EQ(picture->pixelHeight(), 960);
    ASSERT_TRUE(picture->writePng(MWSplashManager::picturePath("7")).ok());
    core::Json schedule = {{"7",
                            {{"start_time", now - 10},
                             {"end_time", now + 3600},
                             {"splash_url", "http://127.0.0.1:1/7.png"},
                             {"show_times", 4}}}};
    ASSERT_TRUE(core::PropertyList::write(MWSplashManager::plistPath(), schedule).ok());
}

std::shared_ptr<MWSplashView> splashView() {
    auto w = ui::Application::shared().keyWindow();
    return std::dynamic_pointer_cast<MWSplashView>(w ? w->viewWithTag(kMWSplashViewTag) : nullptr);
}

} // namespace

using DownloadedSplashLaunchTest = ShellTest;

TEST_F(DownloadedSplashLaunchTest, APictureOfTheScreensPixelsIsThePointSizeOfTheScreenAndFillsIt) {
    scheduleFullScreenSplash(kNoon);
    launchLater();
    auto splash = splashView();
    ASSERT_TRUE(splash);
    ASSERT_FALSE(splash->bIsDefaultSplash());
    auto picture = splash->pictureView()->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size().width, 320);
    EXPECT_EQ(picture->size().height, 480);
    EXPECT_EQ(picture->scale(), 2.0);

    advance(0.6); // the launch picture has dissolved into the downloaded one
    auto screen = ui::Renderer::renderScreen();
    ASSERT_EQ(screen->pixelWidth(), 640);
    ASSERT_EQ(screen->pixelHeight(), 960);
    // The frame at every edge (below the status bar at the top), the field in the middle: the whole
    // picture, pixel for pixel, not its middle quarter doubled.
    struct Probe {
        const char* where;
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {"left edge", 5, 480, kFrame},     {"right edge", 634, 480, kFrame},
        {"bottom edge", 320, 954, kFrame}, {"bottom-left corner", 5, 954, kFrame},
        {"middle", 320, 480, kField},      {"inside the bottom edge", 320, 935, kField},
    };
    for (const auto& p : probes) {
        EXPECT_TRUE(near(screen->pixel(p.x, p.y), p.colour))
            << p.where << ": " << std::hex << screen->pixel(p.x, p.y);
    }
}

// The record on the launch's activation and after the splash (when the registration has run): the user's
// setting decides, kept by the system since an earlier launch.
struct PushRecordCase {
    const char* what;
    int64_t storedStatus;
    unsigned userEnabledTypes;
    int64_t expectedStatus;
    friend void PrintTo(const PushRecordCase& c, std::ostream* os) { *os << c.what; }
};

class DownloadedSplashPushRecordTest : public ShellTest,
                                       public ::testing::WithParamInterface<PushRecordCase> {};

TEST_P(DownloadedSplashPushRecordTest, TheDailyRecordFollowsTheUsersSettingNotTheLaunchsRegistration) {
    const auto& c = GetParam();
    auto defaults = core::UserDefaults::standard();
    ASSERT_TRUE(defaults->setInteger("UDKey_PushReportStatus_Status", c.storedStatus).ok());
    ASSERT_TRUE(defaults->setString("UDKey_PushReportStatus_Date", "2014-04-30").ok()); // yesterday
    sdk::PushService::shared().setEnabledRemoteNotificationTypes(c.userEnabledTypes);
    scheduleFullScreenSplash(kNoon);

    launchLater();
    ASSERT_TRUE(splashView() && !splashView()->bIsDefaultSplash());
    EXPECT_EQ(sdk::PushService::shared().registeredTypes(), 0u) << "registration waits for the dissolve";
    EXPECT_EQ(defaults->integer("UDKey_PushReportStatus_Status"), c.expectedStatus) << c.what;
    EXPECT_EQ(defaults->string("UDKey_PushReportStatus_Date"), "2014-05-01");

    advance(6); // the splash has gone; the registration ran under it
    EXPECT_EQ(sdk::PushService::shared().registeredTypes(), 7u);
    auto& app = ui::Application::shared();
    app.resignActive();
    app.becomeActive();
    EXPECT_EQ(defaults->integer("UDKey_PushReportStatus_Status"), c.expectedStatus) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadedSplashPushRecordTest,
                         ::testing::Values(PushRecordCase{"allowed before, still allowed", 1, 7, 1},
                                           PushRecordCase{"first seen allowed on a new day", 0, 7, 1},
                                           PushRecordCase{"allowed before, alerts alone left on", 1,
                                                          sdk::RemoteNotificationTypeAlert, 1},
                                           PushRecordCase{"allowed before, turned off by the user", 1, 0, 2},
                                           PushRecordCase{"never allowed, off", 0, 0, 0}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The command mode switches the user's setting as the system settings do; the record follows at the next
// activation, and switching back on leaves the record where it is.
TEST_F(DownloadedSplashLaunchTest, TheCommandModeTurnsPushesOffAndTheNextActivationRecordsIt) {
    auto defaults = core::UserDefaults::standard();
    ASSERT_TRUE(defaults->setInteger("UDKey_PushReportStatus_Status", 1).ok());
    sdk::PushService::shared().setEnabledRemoteNotificationTypes(7);
    scheduleFullScreenSplash(kNoon);
    launchLater();
    advance(6);
    ASSERT_EQ(defaults->integer("UDKey_PushReportStatus_Status"), 1);

    std::istringstream in("event pushes maybe\n"
                          "event pushes off\n"
                          "event resign\n"
                          "event active\n"
                          "event pushes on\n"
                          "event resign\n"
                          "event active\n"
                          "quit\n");
    std::ostringstream out;
    EXPECT_EQ(CommandMode().run(in, out), 0);
    EXPECT_NE(out.str().find("failed: pushes: on or off"), std::string::npos) << out.str();
    EXPECT_EQ(sdk::PushService::shared().enabledRemoteNotificationTypes(), 7u);
    EXPECT_EQ(defaults->integer("UDKey_PushReportStatus_Status"), 2) << out.str();
}
