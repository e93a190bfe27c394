#include "app/player/lrc/MWLRCCache.h"

#include "app/foundation/MWAStory.h"
#include "app/player/lrc/MWLRCManager.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"

std::string MWLRCCache::cacheFolder() {
    return core::AppFolders::caches() + "/lrcTempDic";
}

std::string MWLRCCache::cachePath(const MWAStory& story) {
    return cacheFolder() + "/" + story.storyIDText() + ".lrc";
}

std::optional<std::string> MWLRCCache::lrcByURL(const std::string& url) const {
    (void)url;
    if (!story_) return std::nullopt;
    auto bytes = core::files::readAll(cachePath(*story_));
    if (!bytes) return std::nullopt;
    return MWLRCManager::decodeLyricBytes(*bytes);
}

void MWLRCCache::saveLRC(const std::string& bytes, const std::string& url) const {
    (void)url;
    if (!story_) return;
    if (!core::files::createFolders(cacheFolder())) return;
    // A failed write leaves no file (or the previous one) behind and is not reported: the lyrics are
    // fetched again next time.
    (void)core::files::writeAtomically(cachePath(*story_), bytes);
}
