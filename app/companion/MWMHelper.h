#pragma once
// MWMHelper: the companion's built-in suits. init() installs, once per process, any of the eight built-in
// suit packages (bundle "zire/z-<id>.zip") whose suit is not stored yet, as one job on the serial work
// queue, then makes suit 2 the current suit; when all eight are stored it changes nothing. The launch
// asks for it with initAfterLaunch(), so that unpacking the packages does not compete with the first
// screen; a screen that shows suits asks whenBuiltInSuitsInstalled() and so never finds them missing.
//
// Thread contract: init() from any thread (normally the main thread at launch); initAfterLaunch() and
// whenBuiltInSuitsInstalled() on the main thread; getAllSuitsSortedByDownloadStamp() in the calling
// thread's context.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/companion/CDMSuit.h"

class MWMHelper {
public:
    MWMHelper() = delete;

    static constexpr std::array<int32_t, 8> kBuiltInSuitIDs = {1, 2, 3, 10002, 10003, 10004, 10006, 10007};
    // The suit every install and uninstall falls back to; a background suit.
    static constexpr int32_t kDefaultSuitID = 2;

    static void init();
    // init() on the main loop's next turn, once the launch's turn (the first screen) is done.
    static void initAfterLaunch();
    // Runs `done` on the main thread once this process's install job has finished: at once when it has,
    // otherwise from the job's completion (queuing the job now if it is not queued yet). A job dropped with
    // its queue (tests) never runs `done`.
    static void whenBuiltInSuitsInstalled(std::function<void()> done);
    // Whether this process's install job has finished.
    static bool builtInSuitsInstalled();
    // The background suits, highest stamp first.
    static CDMSuit::Objects getAllSuitsSortedByDownloadStamp();
    // The bundle package of a built-in suit.
    static std::string builtInPackagePath(int32_t suitID);
    // The install job itself (what init() queues), for callers already on the work queue's thread.
    static void installMissingBuiltInSuits();
    // Lets init() queue its job again and forgets who waits for it (tests, between cases).
    static void resetOnceGuard();
};

// Two packing aids for making suit packages by hand; they do nothing in the app, and nothing calls them.
class MWZireZipHelper {
public:
    MWZireZipHelper() = delete;
    static bool DEBUG_zipZireResourceDirectory() { return false; }
    template <typename Block> static void DEBUG_reloadZireResourceDirectoryWithCompleteBlock(Block&&) {}
};
