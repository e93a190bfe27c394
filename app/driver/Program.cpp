#include "app/driver/Program.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/driver/CommandMode.h"
#include "app/driver/Tour.h"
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
#include "platform/ui/Application.h"
#include "platform/ui/SdlWindowHost.h"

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
    config.set("url.qq_oauth_authorize",
               std::string(secure ? "https://" : "http://") + host + "/oauth2.0/authorize");
}

// The desktop front end, set up before the launch so that the first story already plays aloud: the window,
// the speakers (each player falls back to silent clock pacing when no output device opens) and the
// microphone (without one, recording is refused as when the permission is denied).
std::unique_ptr<ui::SdlWindowHost> openDesktop() {
    auto host = ui::SdlWindowHost::open("storyapp");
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
    }
    (*host)->setAudioDeviceAddedHandler([] { media::audioDeviceAdded(); });
    // Closing the window is the phone taking the audio and the app going away: a story or a recording
    // pauses as for a call (a recording is kept, as an interrupted one is), the app goes to the background
    // and then terminates (main's way out saves the rest).
    (*host)->setCloseHandler([] {
        media::AudioSession::sharedInstance()->beginInterruption();
        core::RunLoop::main()->runUntilIdle();
        ui::Application::shared().enterBackground();
        core::RunLoop::main()->runUntilIdle();
    });
    return std::move(*host);
}

} // namespace

int runProgram(const ProgramOptions& options) {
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
    if (options.windowed && !(desktop = openDesktop())) {
        return 1;
    }
    auto delegate = std::make_shared<MWAppDelegate>();
    auto& app = ui::Application::shared();
    app.setDelegate(delegate);
    app.launch();
    CommandMode::layoutAll();

    int rc = 0;
    if (desktop) {
        desktop->run();
    } else if (!crawl.outDir.empty()) {
        rc = runCrawl(crawl);
    } else if (options.tourDir.empty()) {
        CommandMode commands;
        rc = commands.run(std::cin, std::cout);
    } else {
        rc = runTour(options.tourDir, TourOptions{crawl.allowedList, crawl.knownList, crawl.writeKnown});
    }
    app.terminate();
    // The story player's threads end before the process does.
    MWStoryPlayerAction::clearPlayer();
    core::RunLoop::main()->runUntilIdle();
    (void)core::UserDefaults::standard()->synchronize(); // a failure was logged by the save
    // Every shared instance goes, newest first, while the process still stands.
    core::SharedSlots::resetAll();
    return rc;
}
