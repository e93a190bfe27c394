#pragma once
// MWMHelper: the companion's built-in suits. init() installs, once per process, any of the eight built-in
// suit packages (bundle "zire/z-<id>.zip") whose suit is not stored yet, as one job on the serial work
// queue, then makes suit 2 the current suit; when all eight are stored it changes nothing.
//
// Thread contract: init() from any thread (normally the main thread at launch);
// getAllSuitsSortedByDownloadStamp() in the calling thread's context.
#include <array>
#include <cstdint>
#include <string>

#include "app/companion/CDMSuit.h"

class MWMHelper {
public:
    MWMHelper() = delete;

    static constexpr std::array<int32_t, 8> kBuiltInSuitIDs = {1, 2, 3, 10002, 10003, 10004, 10006, 10007};
    // The suit every install and uninstall falls back to; a background suit.
    static constexpr int32_t kDefaultSuitID = 2;

    static void init();
    // The background suits, highest stamp first.
    static CDMSuit::Objects getAllSuitsSortedByDownloadStamp();
    // The bundle package of a built-in suit.
    static std::string builtInPackagePath(int32_t suitID);
    // The install job itself (what init() queues), for callers already on the work queue's thread.
    static void installMissingBuiltInSuits();
    // Lets init() queue its job again (tests, between cases).
    static void resetOnceGuard();
};

// The two packing aids of the original tools; they do nothing here.
class MWZireZipHelper {
public:
    MWZireZipHelper() = delete;
    static bool DEBUG_zipZireResourceDirectory() { return false; }
    template <typename Block> static void DEBUG_reloadZireResourceDirectoryWithCompleteBlock(Block&&) {}
};
