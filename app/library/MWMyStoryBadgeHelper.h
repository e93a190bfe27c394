#pragma once
// MWMyStoryBadgeHelper: what is new in the personal library since each of its lists was last opened, and
// the "My" tab's dot in the tab bar.
//
//     MWMyStoryBadgeHelper::addDownloadingBadgeCounts(1);   // a screen queued one story
//     MWMyStoryBadgeHelper::showMineUpdate();               // the tab bar shows the dot
//     ...
//     MWMyStoryBadgeHelper::hideMineUpdate();               // hides it only when nothing is new any more
//
// Four persistent counters live in the settings store ("localBadgeCount", "localVideoBadgeCount",
// "downloadingBadgeCount", "downloadingVideoBadgeCount"); two mark lists live in property-list files of
// Documents ("NEW_MYFAVORITE.plist": story ids, "new_customlists.plist": list names), kept by
// MWMyStoriesManager through readMarkList()/writeMarkList() below.
//
// Saving the counters: a download queue moves them once or twice per story, and a save rewrites the
// whole settings file. So a step up or down (increase, add, decrease) is read at once but written with
// the settings' next save, not with a save of its own; one is asked for when the last counter save is
// kCounterSaveInterval old. The download engine saves them a moment after its queue has run dry
// (saveCounters()), a record (a list opened) saves at once, and the shell saves every setting when the
// app goes to the background and at quit. A kill loses at most the steps made since the last of those.
//
// Thread contract: the counter operations may be called from any thread (the download engine moves them
// from the work queue); each read-modify-write runs under one lock, so increments from two threads are
// never lost. showMineUpdate() and hideMineUpdate() may be called from any thread: the flag is written at
// once by showMineUpdate(), and its notification is always delivered on the main thread (posted there when
// called elsewhere); hideMineUpdate() decides at the end of the main loop's turn, on the main thread. The
// mark-file operations and hasNewsInMine() run on the main thread.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class MWMyStoryBadgeHelper {
public:
    MWMyStoryBadgeHelper() = delete;

    static constexpr const char* kTabBarUpdateFlagKey = "udkey.TABBAR_UPDATE_FLAG";
    static constexpr const char* kShowMineBadgeIconNotification = "MWShowMineBadgeIconNotification";
    static constexpr const char* kHideMineBadgeIconNotification = "MWHideMineBadgeIconNotification";
    static constexpr const char* kNewAddedFavoriteStoryFileName = "NEW_MYFAVORITE.plist";
    static constexpr const char* kNewAddedCustomListsFileName = "new_customlists.plist";

    // ---- Counters (any thread) ----
    static int64_t returnLocalBadgeCounts();
    static int64_t returnLocalVideoBadgeCounts();
    // "downloadingBadgeCount" when "videoEnable" is on; otherwise that minus "downloadingVideoBadgeCount",
    // which may come out negative (callers treat every value below 1 as nothing new).
    static int64_t returnDownloadingBadgeCounts();
    static void recordLocalBadgeCounts(int64_t count);
    static void recordLocalVideoBadgeCounts(int64_t count);
    // Sets "downloadingBadgeCount" only; the video part is left as it is.
    static void recordDownloadingCounts(int64_t count);
    static void increaseLocalBadgeCounts();
    static void increaseLocalVideoBadgeCounts();
    static void addDownloadingBadgeCounts(int64_t n);
    static void addDownloadingVideoBadgeCounts(int64_t n);
    // Lower by one, only while above 0.
    static void decreaseDownloadingBadgeCounts();
    static void decreaseDownloadingVideoBadgeCounts();
    // Seconds after the last counter save from which a step asks for a save again.
    static constexpr double kCounterSaveInterval = 10.0;
    // Writes the counters' unsaved steps (with every other pending setting) now, on the calling thread;
    // nothing when none are pending.
    static void saveCounters();

    // ---- Mark lists (main thread) ----
    static std::string newAddedFavoriteStoryFile(); // Documents/NEW_MYFAVORITE.plist
    static std::string newAddedCustomListsFile();   // Documents/new_customlists.plist
    // When the file reads as an array, writes it back empty; a missing or unreadable file is left as it is.
    static void resetNewAddedFavoriteStories();
    static void resetNewCustomLists();
    // A mark file's array: an empty array when the file does not exist, nothing when it exists but does
    // not read as an array (such a file is left untouched by every operation).
    static std::optional<core::Json> readMarkList(const std::string& path);
    // Writes the array as an XML property list, atomically. False when the write failed.
    static bool writeMarkList(const std::string& path, const core::Json& array);

    // ---- The "My" tab's dot (any thread; notifications on the main thread) ----
    // Sets "udkey.TABBAR_UPDATE_FLAG" to YES, then posts "MWShowMineBadgeIconNotification" (no object).
    static void showMineUpdate();
    // Clears the dot only when no source has news any more (see hasNewsInMine()): sets the flag to NO and
    // posts "MWHideMineBadgeIconNotification". While another source still has news it changes nothing.
    // The decision is taken on the main thread when the current main-loop turn ends (so a caller may write
    // the mark file that it emptied after calling this); a call from another thread is decided there too.
    static void hideMineUpdate();
    // Main thread. Whether any source of the "My" tab has news: a local audio or video counter, or the
    // downloading counter (as returnDownloadingBadgeCounts() reads it), at 1 or more; a mark list that is not
    // empty; an app update announced by the last check-in.
    static bool hasNewsInMine();
};
