#pragma once
// MWVersionUpdateManager: makes the data of an earlier build fit this one, once per change of the internal
// build number (Info.plist "Internal Bundle version"). Runs from the start-up's data initialisation, after
// the built-in library folders exist and before the download engine is made.
//
// It resets the request timers and the forced-update state, converts the local story lists of old builds,
// renames stored audio files to the current naming, removes caches and leftovers, and records the build.
// Which steps run depends on the previous run's build number (none, 0, on a fresh installation: every step).
//
// Names that come from old lists (server titles and ids) become file names only when they are a single
// path component (no separator, no "..", no control character): others are left where they are. A move
// never replaces an existing file. When a step that would lose stories fails (the converted list cannot
// be written), the old list is kept and the build is not recorded, so the next start runs the migration
// again; every step can run twice without harm.
//
// Stories of the old lists go into the local library's built-in folders through MWLocalStoryHandler (in
// the main thread's context; the folders must exist, the start-up makes them first). A story that does not
// reach its folder leaves the migration incomplete, so it runs again; the old lists are never deleted.
// Store clean-ups run as blocks on the serial work queue.
//
// Thread contract: main thread. Queued blocks run on MWSingleOperationQueue after the call returns.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"

class MWAStory;

class MWVersionUpdateManager {
public:
    MWVersionUpdateManager() = delete;

    // Runs the migration when the build changed. Answers whether the new build was recorded (false when
    // nothing had to run, or when a step failed and the migration will run again).
    static bool handleWhenVersionUpdate();

    // Steps (class methods of their own so that each can be tested).
    static void setSortFieldValue();
    static void copyLocalStoryImageFromCacheToDocumentFolder();
    static void renameLocalStory();
    static void versionUpdateRemoveCacheFolder();
    static void updateSaveFlowNum();
    static bool removeCacheFolder();
    static void removeDownloading();
    static void renameLocalStory_4_3();
    // Converts "localStoryList.plist" (protocol "2.0" entries only) into "localStoryListNew.plist"; the old
    // file is deleted only after the new one was written. False when the new list could not be written.
    static bool convertOldestLocalStoryList();
    // Adds every entry of the old list ("localStoryListNew" or "downLoadList") to the downloaded-audio or
    // the downloading folder. False when a story could not be found in its folder afterwards.
    static bool addOldListToLibrary(const std::string& listName, bool toDownload);

    // An entry of "localStoryListNew.plist" or "downLoadList.plist" as a story value.
    static std::shared_ptr<MWAStory> storyFromOldEntry(const core::Json& entry);
};
