// The checks of the download road that keep what it stores sound: a partial file goes with its resume
// record, and lyrics stay within the size the lyric reader accepts; and where the caches keep what the
// road copies instead of fetching (lyrics, pictures).
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager+Files.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/lrc/MWLRCCache.h"
#include "app/player/lrc/MWLRCManager.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Files.h"
#include "platform/net/ImageCache.h"

void MWDownLoadManager::removePartialFile(const std::string& partialPath) {
    std::error_code ec;
    std::filesystem::remove(partialPath, ec);
    std::filesystem::remove(net::HttpRequest::resumeValidatorPath(partialPath), ec);
}

void MWDownLoadManager::limitLyricRequest(net::HttpRequest& request) {
    request.setMaxDownloadBytes(MWLRCManager::kMaxLyricBytes);
}

bool MWDownLoadManager::lyricFileFitsCap(const std::string& path) {
    auto size = core::files::fileSize(path);
    return size && *size <= MWLRCManager::kMaxLyricBytes;
}

std::vector<std::string> MWDownLoadManager::cachedLyricPaths(const MWAStory& story) {
    // The lyric cache's own name first; "<id>_V<version>.lrc" is an older name, still read.
    return {MWLRCCache::cachePath(story), MWLRCCache::cacheFolder() + "/" + story.storyIDText() + "_V" +
                                              std::to_string(story.lrcVer().value_or(0)) + ".lrc"};
}

std::vector<std::string> MWDownLoadManager::cachedPicturePaths(const MWAStory& story, int type,
                                                               const std::string& address) {
    const std::string folder =
        mw_download_files::cachesFolder() + "/ImageCache/"; // as getImageCacheFolderPath()
    const std::string suffix = MWUtilityClass::getPicSuffix(
        type, static_cast<int>(std::clamp<int64_t>(story.picversion().value_or(0), 0, INT32_MAX)));
    std::vector<std::string> paths{folder + story.storyIDText() + suffix};
    auto add = [&](const std::string& name) {
        if (name.empty()) return;
        const std::string path = folder + name;
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    };
    if (net::ImageCache::isNetworkURL(address)) {
        add(MWMowloImageRequest::diskNameFor(address, suffix));
        add(net::ImageCache::keyForURL(address));
    }
    return paths;
}

bool MWDownLoadManager::copyCachedPicture(const MWAStory& story, int type, const std::string& address,
                                          const std::string& destination) {
    return copyFirstCachedPicture(cachedPicturePaths(story, type, address), destination);
}

bool MWDownLoadManager::copyFirstCachedPicture(const std::vector<std::string>& paths,
                                               const std::string& destination) {
    for (const auto& cached : paths) {
        if (core::files::isRegularFile(cached) && copyFileIfAbsent(cached, destination)) return true;
    }
    return false;
}

bool MWDownLoadManager::copyCachedLyric(const MWAStory& story, const std::string& destination) {
    for (const auto& cached : cachedLyricPaths(story)) {
        if (lyricFileFitsCap(cached) && copyFileIfAbsent(cached, destination)) return true;
    }
    return false;
}
