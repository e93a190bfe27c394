#include "app/player/MWPlayCache.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"

namespace {

// Serialises every read-modify-write of the list and the cache files done here. Never destroyed, so a
// loader thread finishing at exit never meets a dead mutex.
std::mutex& playCacheLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Free bytes of the documents volume in single precision, as the limits are compared; nothing when the
// volume cannot be read (unknown is not the same as full, and must not empty the cache).
std::optional<float> playCacheFreeSpace() {
    auto bytes = core::files::freeSpace(core::AppFolders::documents());
    if (!bytes) return std::nullopt;
    return static_cast<float>(*bytes);
}

// Whether any file of a list entry is still on disk. An entry that cannot name a file inside the cache
// folders (not a string, not a safe name) has none.
bool playCacheEntryHasFiles(const core::Json& entry) {
    if (!entry.is_string()) return false;
    const std::string name = entry.get<std::string>();
    if (!core::files::isSafeName(name)) return false;
    if (name.size() > 9 && name.compare(name.size() - 9, 9, "_save.mp4") == 0) {
        return core::files::exists(MWUtilityClass::getVideoCacheFolderPath() + "/" + name);
    }
    for (int quality = 0; quality <= 3; ++quality) {
        const std::string file = "cache_" + std::to_string(quality) + "_" + name + ".mp3";
        if (core::files::exists(MWUtilityClass::fileWithCacheFolderPath(file))) return true;
    }
    return false;
}

// Deletes the files of list[index]. True when the entry should leave the list: its files were deleted, or
// they were already gone (a vanished entry can never be deleted, and keeping it would block eviction for
// good).
bool playCacheEvict(const core::Json& list, size_t index) {
    const core::Json& entry = list[index];
    if (entry.is_string() && MWUtilityClass::removecacheStory(entry.get<std::string>())) return true;
    return !playCacheEntryHasFiles(entry);
}

bool playCacheListContains(const core::Json& list, const std::string& storyId) {
    return std::any_of(list.begin(), list.end(),
                       [&](const core::Json& entry) { return entry.is_string() && entry == storyId; });
}

// Writes the file and lists the id once; the caller holds the lock.
bool playCacheAddLocked(const std::string& storyId, std::string_view cacheData, const std::string& filePath) {
    core::Json list = MWPlayCache::readCacheList();
    std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    if (!parent.empty()) core::files::createFolders(parent.string());
    if (!core::files::writeAtomically(filePath, cacheData)) return false;
    if (!playCacheListContains(list, storyId)) {
        list.push_back(storyId);
        MWPlayCache::writeCacheList(list);
    }
    return true;
}

} // namespace

std::optional<MWPlayCache::CacheFileName> MWPlayCache::parseCacheFileName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('_', start);
        parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    const std::string& digits = parts[1];
    CacheFileName result;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result.quality);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    result.storyId = parts[2].substr(0, parts[2].find('.'));
    if (!core::files::isSafeName(result.storyId)) return std::nullopt;
    return result;
}

std::string MWPlayCache::cacheListPath() {
    return MWUtilityClass::fileWithCacheFolderPath(kCacheListName);
}

core::Json MWPlayCache::readCacheList() {
    auto list = core::PropertyList::readForUpdate(cacheListPath());
    if (!list || !list->is_array()) return core::Json::array();
    return *list;
}

bool MWPlayCache::writeCacheList(const core::Json& list) {
    core::files::createFolders(MWUtilityClass::getStoryCacheFolderPath());
    auto status = core::PropertyList::write(cacheListPath(), list);
    if (!status) LOG_WARN("cache", "could not write the play cache list");
    return static_cast<bool>(status);
}

bool MWPlayCache::saveDataToFile(const LoaderState& state, bool partial) {
    if (!state.allowCache || state.savingPath.empty() || state.cacheData == nullptr) return false;
    if (partial && !state.isBrokenDownloads) return false;
    auto parsed = parseCacheFileName(state.savingPath);
    if (!parsed) return false;
    const std::string& storyId = parsed->storyId;
    const float size = static_cast<float>(state.cacheData->size());

    std::lock_guard guard(playCacheLock());
    core::Json list = readCacheList();

    // Make room: evict the oldest entries until the new file leaves enough free space, trying each entry
    // once; an entry whose files cannot be deleted stays listed.
    // Without a reading of the free space, neither evict (unknown is not full) nor risk filling the disk.
    std::optional<float> freeSpace;
    bool removedAny = false;
    size_t index = 0;
    for (size_t attempt = 0; attempt < kMaxCacheEntries; ++attempt) {
        freeSpace = playCacheFreeSpace();
        if (!freeSpace) break;
        if (*freeSpace - size > kMinFreeSpace) break;
        if (index >= list.size()) break;
        if (playCacheEvict(list, index)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
            removedAny = true;
        } else {
            ++index;
        }
    }
    if (removedAny) writeCacheList(list);
    freeSpace = playCacheFreeSpace();
    if (!freeSpace || *freeSpace - size < kMinFreeSpace) return false;

    list = readCacheList();
    if (!playCacheListContains(list, storyId) && list.size() >= kMaxCacheEntries) {
        if (!playCacheEvict(list, 0)) return false;
        list.erase(list.begin());
        writeCacheList(list);
    }
    return playCacheAddLocked(storyId, *state.cacheData, state.savingPath);
}

bool MWPlayCache::addCacheStory(const std::string& storyId, std::string_view cacheData,
                                const std::string& filePath) {
    std::lock_guard guard(playCacheLock());
    return playCacheAddLocked(storyId, cacheData, filePath);
}

std::optional<std::string> MWPlayCache::reNameCacheFile(const LoaderState& state) {
    if (state.savingPath.empty() || !core::files::exists(state.savingPath)) return std::nullopt;
    auto parsed = parseCacheFileName(state.savingPath);
    if (!parsed || (parsed->quality != 1 && parsed->quality != 3)) return std::nullopt;
    if (state.fileLength < 1 || !state.isFinishLoading) return std::nullopt;

    std::string newPath;
    {
        std::lock_guard guard(playCacheLock());
        auto size = core::files::fileSize(state.savingPath);
        if (!size || *size < static_cast<uint64_t>(state.fileLength)) return std::nullopt;
        // Only the file name changes: "cache_1_" -> "cache_0_", "cache_3_" -> "cache_2_".
        std::filesystem::path from(state.savingPath);
        std::string name = from.filename().string();
        const size_t digitsStart = name.find('_') + 1;
        name.replace(digitsStart, name.find('_', digitsStart) - digitsStart,
                     std::to_string(parsed->quality - 1));
        std::filesystem::path to = from.parent_path() / name;
        if (!core::files::rename(from.string(), to.string())) {
            LOG_WARN("cache", "could not mark a play cache file complete");
            return std::nullopt;
        }
        newPath = to.string();
    }
    if (parsed->quality == 1) {
        core::NotificationCenter::defaultCenter().post(
            kHighQualityCacheFinishedNotification, {},
            core::Json{{"id", parsed->storyId}, {"cache_file_path", newPath}});
    }
    return newPath;
}
