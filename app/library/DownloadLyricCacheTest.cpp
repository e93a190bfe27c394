// The download road takes a story's lyric from the lyric cache when the player has already fetched it: the
// cached file is copied into the story folder and no lyric request goes out.
#include <gtest/gtest.h>

#include "app/library/DownloadTestSupport.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/lrc/MWLRCCache.h"
#include "app/player/lrc/MWLRCManager.h"

namespace download_test {
namespace {

using Engine = MWDownLoadManager;

class DownloadLyricCacheTest : public DownloadTest {};

TEST_F(DownloadLyricCacheTest, ACachedLyricIsCopiedAndNotFetchedAgain) {
    const std::string served = "[00:00.00]the server's lyric";
    const std::string cached = "[00:00.00]the cached lyric";
    struct Case {
        const char* name;
        const char* cacheName; // the file in the lyric cache, "" for none ({id} replaced)
        size_t cachedBytes;    // 0: `cached`
        bool fetched;          // whether the lyric is requested from the server
    };
    const Case cases[] = {
        {"the lyric cache's own name", "{id}.lrc", 0, false},
        {"the older versioned name", "{id}_V3.lrc", 0, false},
        {"nothing cached", "", 0, true},
        {"a cached copy over the reader's cap", "{id}.lrc", MWLRCManager::kMaxLyricBytes + 1, true},
    };
    int64_t id = 7950;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const std::string name = std::to_string(id);
        auto story = serveStory(id, patternBytes(40000, static_cast<uint32_t>(id)));
        story->setLrcVer(3);
        writeFile((server().dataDir() / "dl" / (name + ".lrc")).string(), served);
        std::string cacheName = c.cacheName;
        if (!cacheName.empty()) {
            cacheName.replace(cacheName.find("{id}"), 4, name);
            writeFile(MWLRCCache::cacheFolder() + "/" + cacheName,
                      c.cachedBytes ? std::string(c.cachedBytes, 'c') : cached);
        }
        if (c.cacheName == std::string("{id}.lrc")) {
            // The name the player's lyric cache writes for this story.
            ASSERT_EQ(MWLRCCache::cachePath(*story), MWLRCCache::cacheFolder() + "/" + cacheName);
        }
        Engine::sharedInstance()->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntilLocal(id));
        const std::string lyricPath = "/dl/" + name + ".lrc";
        EXPECT_EQ(server().filesRequested(lyricPath).size(), c.fetched ? 1u : 0u);
        EXPECT_EQ(readFile(MWUtilityClass::fileWithPath(name + ".lrc")), c.fetched ? served : cached);
        EXPECT_FALSE(exists(MWUtilityClass::fileWithPath(name + ".lrc.tmp")));
    }
}

} // namespace
} // namespace download_test
