#include "app/driver/Program.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/community/browser/MWOutsideLink.h"
#include "app/driver/CommandMode.h"
#include "app/driver/Tour.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWAppDelegate.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Random.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SdlAudio.h"
#include "platform/media/SdlAudioSink.h"
#include "platform/media/SdlCaptureSource.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

void pointAtServer(const std::string& url) {
    std::string host = url;
    for (const char* scheme : {"http://", "https://"}) {
        if (host.rfind(scheme, 0) == 0) {
            host = host.substr(std::string(scheme).size());
        }
    }
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    auto& config = core::Config::shared();
    for (const char* key : {"host.story", "host.wup", "host.json", "host.legacy_json", "host.stat"}) {
        config.set(key, host);
    }
    // The sign-in page is the server's too, spoken as the address was given (the local server: plain HTTP).
    const bool secure = url.rfind("https://", 0) == 0;
    const std::string base = std::string(secure ? "https://" : "http://") + host;
    config.set("url.qq_oauth_authorize", base + "/oauth2.0/authorize");
    // So are the Weibo services (their sign-ins and posts), which a share from any panel reaches.
    for (const char* key : {"weibo.sina.api", "weibo.tencent.oauth", "weibo.tencent.api"}) {
        config.set(key, base);
    }
    // The settings' web links open the server's pages instead of sites a desktop may not reach.
    config.set("url.website", base + "/web/site");
    config.set("url.weibo.tencent", base + "/web/weibo/tencent");
    config.set("url.weibo.sina", base + "/web/weibo/sina");
    config.set("url.feedback_faq", base + "/web/faq");
}

// The desktop front end, set up before the launch so that the first story already plays aloud: the window,
// the speakers (each player falls back to silent clock pacing when no output device opens) and the
// microphone (without one, recording is refused as when the permission is denied).
// The window's size is remembered in the app's preferences from one run to the next.
constexpr const char* kWindowWidthKey = "desktopWindowWidth";
constexpr const char* kWindowHeightKey = "desktopWindowHeight";

std::unique_ptr<ui::SdlWindowHost> openDesktop() {
    auto defaults = core::UserDefaults::standard();
    std::optional<ui::Size> remembered;
    if (const double w = defaults->doubleValue(kWindowWidthKey), h = defaults->doubleValue(kWindowHeightKey);
        w > 0 && h > 0) {
        remembered = ui::Size{w, h};
    }
    auto host = ui::SdlWindowHost::open("storyapp", remembered);
    if (!host.ok()) {
        std::fprintf(stderr, "storyapp: %s\n", host.error().message.c_str());
        return nullptr;
    }
    // SDL's audio starts here, on the main thread beside its video, not later on a player's thread.
    (void)media::startSdlAudio();
    media::SdlAudioSink::installAsDefaultOutput();
    if (media::SdlCaptureSource::captureAvailable()) {
        media::AudioRecorder::setDefaultInputSource(std::make_shared<media::SdlCaptureSource>());
    } else {
        media::AudioSession::sharedInstance()->setRecordPermission(media::RecordPermission::Denied);
        media::AudioSession::sharedInstance()->setInputDeviceAvailable(false);
    }
    (*host)->setAudioDeviceAddedHandler([] { media::audioDeviceAdded(); });
    // Mail, store and update addresses leave the app through the desktop's opener.
    MWOutsideLink::installDesktopOpener();
    // Closing the window is the phone taking the audio and the app going away: a story or a recording
    // pauses as for a call (a recording is kept, as an interrupted one is), the app goes to the background
    // and then terminates (main's way out saves the rest).
    (*host)->setCloseHandler([window = host->get()] {
        const ui::Size size = window->windowSize();
        auto defaults = core::UserDefaults::standard();
        (void)defaults->setDouble(kWindowWidthKey, size.width);
        (void)defaults->setDouble(kWindowHeightKey, size.height);
        media::AudioSession::sharedInstance()->beginInterruption();
        core::RunLoop::main()->runUntilIdle();
        ui::Application::shared().enterBackground();
        core::RunLoop::main()->runUntilIdle();
    });
    return std::move(*host);
}

// The window the tour and the crawl drive (--window beside --tour or --crawl): their taps, strokes and
// typing go through it as mouse and keyboard events (TestDriver::setWindowHost). No person sits at it, so
// it opens on SDL's offscreen video driver when the desktop has no display (CI), and it brings neither the
// speakers nor the microphone: the drivers' clocks pace the sound as in their runs without a window.
std::unique_ptr<ui::SdlWindowHost> openDrivenWindow() {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto host = ui::SdlWindowHost::open("storyapp");
    if (!host.ok()) {
        std::fprintf(stderr, "storyapp: %s\n", host.error().message.c_str());
        return nullptr;
    }
    return std::move(*host);
}

// A request to end the command mode from outside (SIGTERM, SIGINT: a service manager stopping it, ^C) takes
// the way out of the end of the input. The two signals are held back in every thread of the process (the
// threads made later inherit the mask) and taken by one watcher thread, which ends the input: standard
// input becomes /dev/null, so the next read finds its end, and a read already waiting is broken off by a
// wake-up signal to the main thread. The command being run finishes first. A second request ends the
// program at once.
void wakeUpMainThread(int) {}

void endInputOnTermination() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &ending, nullptr) != 0) {
        return;
    }
    struct sigaction wake {};
    wake.sa_handler = wakeUpMainThread; // without SA_RESTART: a waiting read returns EINTR
    sigemptyset(&wake.sa_mask);
    sigaction(SIGUSR2, &wake, nullptr);
    std::thread([ending, mainThread = pthread_self()] {
        int signal = 0;
        if (sigwait(&ending, &signal) != 0) {
            return;
        }
        if (int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC); null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::close(null);
        }
        pthread_kill(mainThread, SIGUSR2);
        // Asked twice, the program ends at once, as the signal's default would end it.
        if (sigwait(&ending, &signal) == 0) {
            std::_Exit(128 + signal);
        }
    }).detach();
}

// How long the serial queue may take at exit to finish the store and file work it holds.
constexpr std::chrono::seconds kQueueDrainLimit{10};

// The one way out, whichever way the run ended (quit, the end of the input, the window closed, the tour or
// the crawl done). In order: the app is told it terminates (statistics end, settings saved); the story
// player stops with its threads; the serial queue finishes the work it holds, its completions served here
// (bounded), and takes no more; the network thread stops; the preferences are written; only then do the
// screens, the window and every shared instance go, newest first, while no other thread of ours runs.
// Statics that threads reach are never destroyed, so a thread left behind past the bound finds them whole.
void shutDown(std::shared_ptr<MWAppDelegate> delegate) {
    auto mainLoop = core::RunLoop::main();
    ui::Application::shared().terminate();
    MWStoryPlayerAction::clearPlayer();
    mainLoop->runUntilIdle();
    (void)MWSingleOperationQueue::shutdown(kQueueDrainLimit);
    net::HttpClient::shared().shutdown();
    mainLoop->runUntilIdle();
    (void)core::UserDefaults::standard()->synchronize(); // a failure was logged by the save
    core::SharedSlots::resetAll();
    delegate.reset(); // the window and the start-up engine's last hold
    // What the teardown posted has no one left to serve it.
    mainLoop->clear();
}

} // namespace

int runProgram(const ProgramOptions& options) {
    ui::Font::startLoadingFonts(); // beside the launch's other work, on Pango's thread
    // libcurl is loaded once the first screen is laid out: its loading holds the dynamic loader's lock,
    // which the launch's threads would wait for at their first thread-locals.
    net::HttpClient::holdLibraryLoading();
    // Before any thread starts, so that every thread holds the ending signals back.
    const bool commandMode = !options.windowed && options.crawl.outDir.empty() && options.tourDir.empty();
    if (commandMode) {
        endInputOnTermination();
    }
    if (!options.home.empty()) {
        core::AppFolders::setHome(options.home);
    }
    const CrawlOptions& crawl = options.crawl;
    core::RunLoop::bindMainToCurrentThread();
    if (!options.tourDir.empty()) {
        // The tour's screens are the same every run (random picks such as the search page's tags included),
        // so that its audit judges the same pictures each time.
        core::Random::setShared(std::make_shared<core::SeededRandom>(1));
    }
    if (!options.server.empty()) {
        pointAtServer(options.server);
    }
    // The crawl runs on a manual clock from its first moment: installed before anything is scheduled.
    std::unique_ptr<CrawlEnvironment> crawlEnvironment;
    if (!crawl.outDir.empty()) {
        crawlEnvironment = std::make_unique<CrawlEnvironment>(crawl.seed);
    }
    std::printf("storyapp %s, home %s\n", core::Config::shared().string("app.version", "unknown").c_str(),
                core::AppFolders::home().c_str());

    std::unique_ptr<ui::SdlWindowHost> desktop;
    const bool driven = !crawl.outDir.empty() || !options.tourDir.empty();
    if (options.windowed && !(desktop = driven ? openDrivenWindow() : openDesktop())) {
        return 1;
    }
    auto delegate = std::make_shared<MWAppDelegate>();
    auto& app = ui::Application::shared();
    app.setDelegate(delegate);
    app.launch();
    CommandMode::layoutAll();
    net::HttpClient::releaseLibraryLoading();

    int rc = 0;
    if (desktop && driven) ui::TestDriver::setWindowHost(desktop.get());
    if (desktop && !driven) {
        desktop->run();
    } else if (!crawl.outDir.empty()) {
        CrawlOptions crawlOptions = crawl;
        crawlOptions.window = desktop != nullptr;
        rc = runCrawl(crawlOptions);
    } else if (options.tourDir.empty()) {
        CommandMode commands;
        rc = commands.run(std::cin, std::cout);
    } else {
        rc = runTour(options.tourDir, TourOptions{crawl.allowedList, crawl.knownList, crawl.writeKnown});
    }
    ui::TestDriver::setWindowHost(nullptr);
    shutDown(std::move(delegate));
    return rc;
}
