// What the download road stores is sound: a resumed story file is continued only while the server still has
// the version its beginning came from (also across a relaunch), and lyrics stay within the lyric reader's
// cap.
#include <gtest/gtest.h>

#include "app/library/DownloadTestSupport.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/lrc/MWLRCManager.h"
#include "platform/net/HttpRequest.h"

namespace download_test {
namespace {

using Engine = MWDownLoadManager;
using content_server::FileFault;

class DownloadValidatedResumeTest : public DownloadTest {};

// The first attempt is cut; before the second, the file may change on the server to another of the same
// length, and the app may be launched again. The story's file is never the old beginning with the new rest.
TEST_F(DownloadValidatedResumeTest, AResumeNeverStitchesTwoVersionsOfAFile) {
    const std::string first = patternBytes(200000, 61);
    const std::string second = patternBytes(200000, 62);
    struct Case {
        const char* name;
        bool changed;      // the server's file changed between the attempts (same length)
        bool relaunch;     // the app was launched again between the attempts
        bool validators;   // the server sends "ETag" and "Last-Modified"
        const char* range; // what the second attempt asks for ("": it starts over)
    };
    const Case cases[] = {
        {"unchanged: continued", false, false, true, "bytes=70000-"},
        {"changed: the server's 200 starts it over", true, false, true, "bytes=70000-"},
        {"unchanged across a relaunch: the record survives", false, true, true, "bytes=70000-"},
        {"changed across a relaunch: starts over", true, true, true, "bytes=70000-"},
        {"no validator: starts over rather than stitch", true, false, false, ""},
    };
    int64_t id = 7800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto story = serveStory(id, first, false);
        FileFault cut;
        cut.mode = FileFault::Mode::CutAfter;
        cut.bytes = 70000;
        cut.withoutValidators = !c.validators;
        server().setFileFault(audioPath(id), cut);
        auto engine = Engine::sharedInstance();
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntil([&] { return story->state() == Engine::kStateFailed; }));
        ASSERT_EQ(fs::file_size(partialPath(id)), 70000u);

        if (c.relaunch) {
            Engine::destorySharedInstance();
            ASSERT_TRUE(drainWorkQueue());
            engine = Engine::sharedInstance();
        }
        FileFault later;
        if (c.changed) later.body = second;
        later.withoutValidators = !c.validators;
        later.times = -1;
        server().setFileFault(audioPath(id), later);
        engine->addNewDownLoadTask(story); // a resume on the downloading screen
        ASSERT_TRUE(waitUntilLocal(id));
        EXPECT_TRUE(readFile(finishedPath(id)) == (c.changed ? second : first))
            << "the stored story is one version of the file, whole";
        auto log = server().filesRequested(audioPath(id));
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log.back(), c.range);
        EXPECT_FALSE(exists(partialPath(id)));
        EXPECT_FALSE(exists(net::HttpRequest::resumeValidatorPath(partialPath(id)))) << "no record is left";
        server().clearFileFaults();
    }
}

// A lyric larger than the lyric reader accepts is neither downloaded nor copied from the lyric cache; the
// story downloads without it. One at the cap is stored.
TEST_F(DownloadValidatedResumeTest, ALyricOverTheReadersCapIsNotStored) {
    const size_t cap = MWLRCManager::kMaxLyricBytes;
    const std::string small = "[00:00.00]a small lyric";
    struct Case {
        const char* name;
        size_t served; // bytes of the server's lyric (0: `small`)
        size_t cached; // bytes of a copy in the lyric cache (0: none)
        size_t stored; // bytes of the story's lyric file afterwards (0: none)
    };
    const Case cases[] = {
        {"over the cap: not written", cap + 1, 0, 0},
        {"far over the cap: not written", 8 * cap, 0, 0},
        {"at the cap: stored", cap, 0, cap},
        {"a cached copy over the cap is passed over and the server's fetched", 0, cap + 1, small.size()},
    };
    int64_t id = 7850;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const std::string name = std::to_string(id);
        auto story = serveStory(id, patternBytes(50000, static_cast<uint32_t>(id)));
        writeFile((server().dataDir() / "dl" / (name + ".lrc")).string(),
                  c.served ? std::string(c.served, 'l') : small);
        if (c.cached) {
            writeFile(core::AppFolders::caches() + "/lrcTempDic/" + name + "_V0.lrc",
                      std::string(c.cached, 'c'));
        }
        auto engine = Engine::sharedInstance();
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntilLocal(id)) << "the story downloads whatever its lyric";
        const std::string lyric = MWUtilityClass::fileWithPath(name + ".lrc");
        if (c.stored == 0) {
            EXPECT_FALSE(exists(lyric));
        } else {
            ASSERT_TRUE(exists(lyric));
            EXPECT_EQ(fs::file_size(lyric), c.stored);
        }
        EXPECT_FALSE(exists(lyric + ".download")) << "nothing of a refused lyric is left";
    }
}

} // namespace
} // namespace download_test
