// storyapp: the story-listening application, headless on Linux.
//
//   storyapp [--home DIR] [--server URL] [--tour DIR | --window | --crawl DIR [--budget N] [--seed S]
//            [--phase plain|streaming|downloading]]
//            [--audit-lists ALLOWED KNOWN] [--write-known FILE]          (the lists: --tour and --crawl)
//
// Without --tour it reads commands from standard input, one a line, and answers on standard output (see
// `help`). With --tour DIR it launches, passes the splash or the welcome pages, visits the app's screens,
// writes a PNG of each step into DIR, prints a line per step and exits 0 (1 when a step failed). With
// --window it shows the phone screen in a desktop window (mouse as the finger, the keyboard for text),
// plays through the speakers and records from the microphone, until the window is closed. With --crawl DIR
// it launches on a manual clock, reaches every screen it can by taps alone, audits each, and writes the
// report into DIR (app/driver/Crawler.h); it exits 1 when judged with the lists and something is
// unexpected, 2 when the lists or the report cannot be read or written. --print-commands-markdown prints
// the command list of the README (scripts/readme-commands) and exits.
//
// Only one storyapp runs on a home at a time: a second one exits 3 with a message on standard error. A home
// that cannot be written (read-only, or no folder) exits 4 with a message saying why.
//
// This file only reads the arguments and takes the home's lock (app/foundation/MWHomeLock.h); the run
// itself is the driver's (app/driver/Program.h).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/driver/CommandTable.h"
#include "app/driver/Program.h"
#include "app/foundation/MWHomeLock.h"
#include "platform/core/AppFolders.h"

namespace {

// A whole decimal number in [least, limit]: no sign, no spaces, nothing after it.
bool parseCount(const char* text, uint64_t least, uint64_t limit, uint64_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text && out >= least && out <= limit;
}

} // namespace

constexpr const char* kUsage =
    "usage: storyapp [--home DIR] [--server URL] [--tour DIR | --window | --crawl DIR [--budget N]\n"
    "                [--seed S] [--phase plain|streaming|downloading]] [--audit-lists ALLOWED KNOWN]\n"
    "                [--write-known FILE]\n"
    "Without --tour, --window or --crawl it reads commands from standard input (help lists them).\n";

int main(int argc, char** argv) {
    ProgramOptions options;
    bool printCommands = false;
    uint64_t number = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc) {
            options.home = argv[++i];
        } else if (arg == "--server" && i + 1 < argc) {
            options.server = argv[++i];
        } else if (arg == "--tour" && i + 1 < argc) {
            options.tourDir = argv[++i];
        } else if (arg == "--print-commands-markdown") {
            printCommands = true;
        } else if (arg == "--window") {
            options.windowed = true;
        } else if (arg == "--crawl" && i + 1 < argc) {
            options.crawl.outDir = argv[++i];
        } else if (arg == "--budget" && i + 1 < argc && parseCount(argv[i + 1], 1, 1000000, number)) {
            options.crawl.budget = static_cast<int>(number);
            ++i;
        } else if (arg == "--seed" && i + 1 < argc && parseCount(argv[i + 1], 0, UINT64_MAX, number)) {
            options.crawl.seed = number;
            ++i;
        } else if (arg == "--phase" && i + 1 < argc && crawlPhaseFromName(argv[i + 1])) {
            options.crawl.phase = *crawlPhaseFromName(argv[++i]);
        } else if (arg == "--audit-lists" && i + 2 < argc) {
            options.crawl.allowedList = argv[++i];
            options.crawl.knownList = argv[++i];
        } else if (arg == "--write-known" && i + 1 < argc) {
            options.crawl.writeKnown = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            // Asked for: the usage on standard output, and success.
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (printCommands) {
        std::cout << commandListMarkdown();
        return 0;
    }
    // One program at a time on a home: a second one would overwrite the first one's saves.
    if (!options.home.empty()) {
        core::AppFolders::setHome(options.home);
    }
    auto homeLock = MWHomeLock::acquire(core::AppFolders::home());
    if (!homeLock.ok()) {
        std::fprintf(stderr, "storyapp: %s\n", homeLock.error().message.c_str());
        return homeLock.error().code == MWHomeLock::kHeldByAnother ? 3 : 4;
    }
    return runProgram(options);
}
