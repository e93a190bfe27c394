// content-server --port N --data DIR [--speech-cache DIR] [--jobs N] [--tones]
// Serves the local content server on 127.0.0.1:N (0 = a free port) from DIR, generating sample data into
// an empty DIR. Prints the port on standard output (one line), then serves until SIGINT or SIGTERM.
// The sample stories are read aloud with espeak-ng when it is installed (the first time takes a minute or
// two and shows its progress on standard error; the speech is kept in the speech cache, by default
// $XDG_CACHE_HOME/storyapp-server/speech, for later generations); --tones makes them tones instead. The
// pictures are kept beside it ($XDG_CACHE_HOME/storyapp-server/covers), so that making the data folder
// again takes a moment. The message centre, comment lists and photo walls hold pages of samples
// (CommunitySamples).
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "testing/content-server/ContentServer.h"

// Fontconfig and Pango (the sample pictures' text) keep process-lifetime caches that LeakSanitizer reports
// at exit; they are not ours. (Programs that link the UI layer get the same list from it.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libglib\n";
}

namespace {
constexpr const char* kUsage =
    "usage: content-server --port N --data DIR [--speech-cache DIR] [--jobs N] [--tones]\n";
} // namespace

int main(int argc, char** argv) {
    long port = 0;
    std::string data;
    bool tones = false;
    content_server::SpokenStories::Settings speech;
    std::string covers;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
        speech.cacheDir = std::string(cache) + "/storyapp-server/speech";
        covers = std::string(cache) + "/storyapp-server/covers";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        speech.cacheDir = std::string(home) + "/.cache/storyapp-server/speech";
        covers = std::string(home) + "/.cache/storyapp-server/covers";
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end || port < 0 || port > 65535) {
                std::cerr << "content-server: bad port\n";
                return 2;
            }
        } else if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--speech-cache" && i + 1 < argc) {
            speech.cacheDir = argv[++i];
        } else if (arg == "--jobs" && i + 1 < argc) {
            char* end = nullptr;
            const long jobs = std::strtol(argv[++i], &end, 10);
            if (*end || jobs < 0 || jobs > 256) {
                std::cerr << "content-server: bad job count\n";
                return 2;
            }
            speech.workers = static_cast<unsigned>(jobs);
        } else if (arg == "--tones") {
            tones = true;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (data.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    content_server::ContentServer server;
    content_server::SampleData::Options options;
    options.speechSettings = speech;
    options.coverCache = covers;
    // People use the program: pages of messages and comments, and photo walls (tests keep a few samples).
    options.fullCommunity = true;
    options.speech = !tones && content_server::SpokenStories::available(speech);
    if (!tones && !options.speech) {
        std::cerr << "content-server: " << speech.program
                  << " is not installed (scripts/setup installs it); the sample stories are tones\n";
    }
    server.setSampleOptions(options);
    // Generated before the stop signals are blocked, so that an interrupt ends a long first synthesis.
    if (auto generated = content_server::SampleData::generateIfIncomplete(data, options); !generated) {
        std::cerr << "content-server: " << generated.error().message << "\n";
        return 1;
    }
    // Block the stop signals before the server's threads start, so that only sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto status = server.start(data, static_cast<uint16_t>(port));
    if (!status) {
        std::cerr << "content-server: " << status.error().message << "\n";
        return 1;
    }
    std::cout << server.port() << std::endl;
    std::cerr << "content-server: serving " << data << " on " << server.baseUrl() << "\n";
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
    return 0;
}
