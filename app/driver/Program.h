#pragma once
// The program's run once its arguments are read (app/main.cpp reads them): points the app at a server,
// launches it and hands it to one of the four drivers, then ends it as the phone would and saves.
//
//     ProgramOptions options;
//     options.tourDir = "tour";
//     return runProgram(options);   // the tour's exit status
//
// The drivers: the command mode on standard input (the default, CommandMode.h), the tour (tourDir,
// Tour.h), the crawl (crawl.outDir, Crawler.h) and the desktop window (windowed). Main thread, once.
#include <string>

#include "app/driver/Crawler.h"

struct ProgramOptions {
    std::string home;    // the app's home folder; empty: STORYAPP_HOME or the default
    std::string server;  // a content server's address; the app's hosts are pointed at it
    std::string tourDir; // the tour's pictures and dumps
    bool windowed = false;
    // The crawl (outDir set) and the audit lists, which the tour reads too.
    CrawlOptions crawl;
};

// The exit status: the driver's (0 for the command mode, see the tour and the crawl), 1 when the desktop
// window cannot open.
int runProgram(const ProgramOptions& options);
