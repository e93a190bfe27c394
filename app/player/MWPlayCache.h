#pragma once
// MWPlayCache: the play cache that lets a story streamed once play again from the device.
//
//     MWPlayCache::LoaderState state{.allowCache = true, .savingPath = story.highIncompleteCachePath(),
//                                    .cacheData = &raw, .fileLength = total, .isFinishLoading = true};
//     MWPlayCache::saveDataToFile(state, false);  // when the fetch ends
//     MWPlayCache::reNameCacheFile(state);        // right after: "cache_1_" -> "cache_0_" once complete
//
// Files live in the play cache folder (MWUtilityClass::getStoryCacheFolderPath()), one per story and
// quality: "cache_0_<id>.mp3" high complete, "cache_1_<id>.mp3" high incomplete (a prefix of the server
// file), "cache_2_<id>.mp3" low complete, "cache_3_<id>.mp3" low incomplete. They hold the bytes exactly as
// the server sent them. "storyCache.plist" in the same folder is an array of the cached entries, oldest
// first: a story id, or "<video id>_save.mp4" for the video player's cache.
//
// The quality digit and the story id are read from the file's own name, never from the folders above it,
// and an id is used only when it is a safe single path component.
//
// Thread contract: any thread. Saving and renaming are serialised by one lock of the class, so two loaders
// finishing together never lose each other's list entry; the lock is released before the notification of a
// completed high-quality file is posted (on the caller's thread).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

class MWPlayCache {
public:
    MWPlayCache() = delete;

    static constexpr const char* kCacheListName = "storyCache.plist";
    // Posted after a high-quality file became complete; user info {"id": story id, "cache_file_path": the
    // complete file's path}.
    static constexpr const char* kHighQualityCacheFinishedNotification =
        "high_quality_audio_file_cache_finished_notification";
    static constexpr size_t kMaxCacheEntries = 50;
    // Free bytes that must remain after a cache file is written (300 MB).
    static constexpr float kMinFreeSpace = 314572800.0f;

    // What the story loader knows about its fetch. cacheData points at the raw bytes received so far (null
    // when there is no buffer); it is only read during the call.
    struct LoaderState {
        bool allowCache = false;
        std::string savingPath;
        const std::string* cacheData = nullptr;
        bool isBrokenDownloads = false; // the current response answered a byte range
        bool isFinishLoading = false;
        int64_t fileLength = 0; // the player's length of the whole server file
    };

    // A cache file's name read: "cache_<quality>_<id>.<ext>". Nothing when the name has another shape,
    // the quality is not a number, or the id is empty or not a safe name.
    struct CacheFileName {
        int quality = 0;
        std::string storyId;
    };
    static std::optional<CacheFileName> parseCacheFileName(const std::string& path);

    // Writes the raw bytes to savingPath when caching is allowed and there is room, making room by evicting
    // the oldest entries (see the .cpp for the rules). partial: the loader is being dropped mid-fetch; then
    // only a ranged response is saved. True when the file was written. Every failure is silent for playback.
    static bool saveDataToFile(const LoaderState& state, bool partial);

    // Writes the bytes to the path atomically and, only when that worked, lists the id once. True when the
    // file was written.
    static bool addCacheStory(const std::string& storyId, std::string_view cacheData,
                              const std::string& filePath);

    // Moves a finished "cache_1_"/"cache_3_" file to its "cache_0_"/"cache_2_" name when the file holds at
    // least fileLength (>= 1) bytes and the load has finished; works whatever allowCache says. Answers the
    // new path, or nothing when no rename happened (a failed rename leaves the file where it was).
    static std::optional<std::string> reNameCacheFile(const LoaderState& state);

    // The list's path, its entries (an empty array when missing or unreadable) and an atomic rewrite.
    static std::string cacheListPath();
    static core::Json readCacheList();
    static bool writeCacheList(const core::Json& list);
};
