// storyapp: the story-listening application, headless on Linux.
//
//   storyapp [--home DIR] [--server URL] [--tour DIR | --window | --crawl DIR [--budget N] [--seed S]]
//            [--audit-lists ALLOWED KNOWN] [--write-known FILE]          (the lists: --tour and --crawl)
//
// Without --tour it reads commands from standard input, one a line, and answers on standard output (see
// `help`). With --tour DIR it launches, passes the splash or the welcome pages, visits the four tabs,
// writes a PNG of each step into DIR, prints a line per step and exits 0 (1 when a step failed). With
// --window it shows the phone screen in a desktop window (mouse as the finger, the keyboard for text),
// plays through the speakers and records from the microphone, until the window is closed. With --crawl DIR
// it launches on a manual clock, reaches every screen it can by taps alone, audits each, and writes the
// report into DIR (app/shell/command/Crawler.h); it exits 1 when judged with the lists and something is
// unexpected, 2 when the lists or the report cannot be read or written.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/player/MWStoryPlayerAction.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/command/CommandMode.h"
#include "app/shell/command/Crawler.h"
#include "app/shell/command/Tour.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Random.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SdlAudio.h"
#include "platform/media/SdlAudioSink.h"
#include "platform/media/SdlCaptureSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlWindowHost.h"

namespace {

// A whole decimal number in [least, limit]: no sign, no spaces, nothing after it.
bool parseCount(const char* text, uint64_t least, uint64_t limit, uint64_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text && out >= least && out <= limit;
}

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

int main(int argc, char** argv) {
    std::string server;
    std::string tourDir;
    bool windowed = false;
    CrawlOptions crawl;
    uint64_t number = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc) {
            core::AppFolders::setHome(argv[++i]);
        } else if (arg == "--server" && i + 1 < argc) {
            server = argv[++i];
        } else if (arg == "--tour" && i + 1 < argc) {
            tourDir = argv[++i];
        } else if (arg == "--window") {
            windowed = true;
        } else if (arg == "--crawl" && i + 1 < argc) {
            crawl.outDir = argv[++i];
        } else if (arg == "--budget" && i + 1 < argc && parseCount(argv[i + 1], 1, 1000000, number)) {
            crawl.budget = static_cast<int>(number);
            ++i;
        } else if (arg == "--seed" && i + 1 < argc && parseCount(argv[i + 1], 0, UINT64_MAX, number)) {
            crawl.seed = number;
            ++i;
        } else if (arg == "--audit-lists" && i + 2 < argc) {
            crawl.allowedList = argv[++i];
            crawl.knownList = argv[++i];
        } else if (arg == "--write-known" && i + 1 < argc) {
            crawl.writeKnown = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: storyapp [--home DIR] [--server URL] [--tour DIR | --window | --crawl DIR "
                         "[--budget N] [--seed S]] [--audit-lists ALLOWED KNOWN] [--write-known FILE]\n");
            return 2;
        }
    }
    core::RunLoop::bindMainToCurrentThread();
    if (!tourDir.empty()) {
        // The tour's screens are the same every run (random picks such as the search page's tags included),
        // so that its audit judges the same pictures each time.
        core::Random::setShared(std::make_shared<core::SeededRandom>(1));
    }
    if (!server.empty()) {
        pointAtServer(server);
    }
    // The crawl runs on a manual clock from its first moment: installed before anything is scheduled.
    std::unique_ptr<CrawlEnvironment> crawlEnvironment;
    if (!crawl.outDir.empty()) {
        crawlEnvironment = std::make_unique<CrawlEnvironment>(crawl.seed);
    }
    std::printf("storyapp %s, home %s\n", core::Config::shared().string("app.version", "unknown").c_str(),
                core::AppFolders::home().c_str());

    std::unique_ptr<ui::SdlWindowHost> desktop;
    if (windowed && !(desktop = openDesktop())) {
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
    } else if (tourDir.empty()) {
        CommandMode commands;
        rc = commands.run(std::cin, std::cout);
    } else {
        rc = runTour(tourDir, TourOptions{crawl.allowedList, crawl.knownList, crawl.writeKnown});
    }
    app.terminate();
    // The story player's threads end before the process does.
    MWStoryPlayerAction::clearPlayer();
    core::RunLoop::main()->runUntilIdle();
    (void)core::UserDefaults::standard()->synchronize(); // a failure was logged by the save
    return rc;
}
