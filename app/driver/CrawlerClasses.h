#pragma once
// The app's view-controller classes, for the crawler's list of screens never reached. The build generates
// the definition from the headers of app/ (testing/screen-audit/controller-classes.py, run by
// cmake/Crawl.cmake whenever a header changes): every class that derives, directly or not, from
// ui::ViewController, with the base it derives through and the header that declares it. The program
// carries the list; it needs no source tree when it runs.
#include <vector>

struct CrawlerControllerClass {
    const char* name;   // "MWConfigViewController"
    const char* base;   // "MWSettingTableViewController" ("ViewController" for ui::ViewController)
    const char* header; // "app/settings/MWConfigViewController.h"
};

// Sorted by name. Never empty in a build of the app.
const std::vector<CrawlerControllerClass>& crawlerControllerClasses();
