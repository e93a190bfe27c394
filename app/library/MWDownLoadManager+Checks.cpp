// The checks of the download road that keep what it stores sound: a partial file goes with its resume
// record, and lyrics stay within the size the lyric reader accepts.
#include <filesystem>

#include "app/foundation/MWAStory.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/lrc/MWLRCCache.h"
#include "app/player/lrc/MWLRCManager.h"
#include "platform/core/Files.h"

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

bool MWDownLoadManager::copyCachedLyric(const MWAStory& story, const std::string& destination) {
    for (const auto& cached : cachedLyricPaths(story)) {
        if (lyricFileFitsCap(cached) && copyFileIfAbsent(cached, destination)) return true;
    }
    return false;
}
