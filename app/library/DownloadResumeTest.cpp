// The download engine's resumes against the local content server: only what may be continued is continued,
// a launch reads the partial records of the last run, and a resume after a stalled reply asks for the rest
// at once.
#include "app/library/MWDownLoadManagerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/net/HttpRequest.h"
#include "testing/content-server/ContentServer.h"

namespace download_test {
namespace {

using content_server::FileFault;
using Engine = MWDownLoadManager;

// The first attempt is cut part way; what the second attempt meets decides what the engine keeps.
TEST_F(MWDownLoadManagerTest, AResumeContinuesOnlyWhatFits) {
    const std::string audio = patternBytes(200000, 3);
    const std::string longer = patternBytes(230000, 4);
    struct Case {
        std::string name;
        std::optional<FileFault> second; // the second attempt's fault
        bool changeAddress;
        std::string range;    // what the second attempt asks for
        bool finished;        // the story is finished after the second attempt
        std::string expected; // its file when finished
    };
    FileFault ignoreRange;
    ignoreRange.mode = FileFault::Mode::IgnoreRange;
    FileFault errorPage;
    errorPage.mode = FileFault::Mode::ErrorPage;
    FileFault changed;
    changed.body = longer;
    const std::vector<Case> cases = {
        {"continued with a matching range", std::nullopt, false, "bytes=70000-", true, audio},
        {"200 to the range starts over", ignoreRange, false, "bytes=70000-", true, audio},
        {"an error page is never a story", errorPage, false, "bytes=70000-", false, ""},
        // The file changed on the server: "If-Range" names the version the partial file began with, and the
        // server's 200 starts it over.
        {"a changed file starts over", changed, false, "bytes=70000-", true, longer},
        {"a changed address starts over", std::nullopt, true, "", true, audio},
    };
    int64_t id = 7100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto story = serveStory(id, audio);
        if (c.changeAddress) {
            writeFile((server().dataDir() / "dl" / "moved.mp3").string(), audio);
        }
        FileFault cut;
        cut.mode = FileFault::Mode::CutAfter;
        cut.bytes = 70000;
        server().setFileFault(audioPath(id), cut);
        auto engine = Engine::sharedInstance();
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntil([&] { return story->state() == Engine::kStateFailed; }));
        ASSERT_EQ(fs::file_size(partialPath(id)), 70000u);
        EXPECT_FALSE(exists(finishedPath(id)));

        if (c.second) server().setFileFault(audioPath(id), *c.second);
        if (c.changeAddress) {
            story->setHstory(server().baseUrl() + "/dl/moved.mp3");
            story->refresh();
        }
        engine->addNewDownLoadTask(story); // a resume on the downloading screen
        if (c.finished) {
            ASSERT_TRUE(waitUntilLocal(id));
            EXPECT_TRUE(readFile(finishedPath(id)) == c.expected);
        } else {
            ASSERT_TRUE(waitUntil(
                [&] { return story->state() == Engine::kStateFailed && !engine->hasQueuedRequests(id); }));
            EXPECT_FALSE(exists(finishedPath(id)));
            EXPECT_FALSE(exists(finishedPath(id) + ".tmp"));
            EXPECT_TRUE(engine->isInMyStoryList(story));
        }
        auto log = server().filesRequested(c.changeAddress ? "/dl/moved.mp3" : audioPath(id));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.range);
        if (c.name == "an error page is never a story") {
            // The partial file is kept for the next attempt, which then completes it.
            EXPECT_EQ(fs::file_size(partialPath(id)), 70000u);
            engine->addNewDownLoadTask(story);
            ASSERT_TRUE(waitUntilLocal(id));
            EXPECT_TRUE(readFile(finishedPath(id)) == audio);
        }
        server().clearFileFaults();
    }
}

// A launch finds each partial file's record in the log of partial files (whole lines only, a drop forgets
// a record) or, from an earlier build, beside the file; a record of another address starts the file over,
// and so does a file without the validator the HTTP client keeps beside it (nothing vouches for its bytes).
// Once the story is finished nothing of its record is left.
TEST_F(MWDownLoadManagerTest, ALaunchReadsThePartialRecordsOfTheLastRun) {
    const std::string audio = patternBytes(200000, 5);
    const std::string log = core::AppFolders::caches() + "/partialDownloads.log";
    auto line = [](const core::Json& j) { return j.dump() + "\n"; };
    auto record = [&](int64_t id, const std::string& url) {
        return line(core::Json{{"file", std::to_string(id) + ".mp3"}, {"url", url}, {"length", 200000}});
    };
    const std::string elsewhere = "http://127.0.0.1:9/dl/elsewhere.mp3";
    struct Case {
        const char* name;
        std::function<void(int64_t id)> write; // the records the last run left
        std::string range;                     // what the resume asks for
    };
    const std::vector<Case> cases = {
        {"a record of the same address continues the file",
         [&](int64_t id) { writeFile(log, record(id, audioUrl(id))); }, "bytes=70000-"},
        {"a record of another address starts over",
         [&](int64_t id) { writeFile(log, record(id, audioUrl(id)) + record(id, elsewhere)); }, ""},
        {"no validator beside the file starts over",
         [&](int64_t id) {
             writeFile(log, record(id, audioUrl(id)));
             core::files::remove(net::HttpRequest::resumeValidatorPath(partialPath(id)));
         },
         ""},
        {"a dropped record and a cut line say nothing",
         [&](int64_t id) {
             const std::string cut = record(id, elsewhere);
             writeFile(log, record(id, elsewhere) + line(core::Json{{"drop", std::to_string(id) + ".mp3"}}) +
                                cut.substr(0, cut.size() / 2));
         },
         "bytes=70000-"},
        {"an earlier build's record beside the file",
         [&](int64_t id) {
             core::files::remove(log);
             writeFile(partialPath(id) + ".info", core::Json{{"url", elsewhere}, {"length", 200000}}.dump());
         },
         ""},
    };
    int64_t id = 7150;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto story = serveStory(id, audio);
        Engine::destorySharedInstance();
        ASSERT_TRUE(drainWorkQueue());
        writeFile(partialPath(id), audio.substr(0, 70000));
        // What the HTTP client left beside it: the digest the server gave of the whole file.
        writeFile(net::HttpRequest::resumeValidatorPath(partialPath(id)),
                  core::Json{{"md5", core::digest::md5Hex(audio)}}.dump());
        c.write(id);
        auto engine = Engine::sharedInstance(); // a new launch
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntilLocal(id));
        EXPECT_TRUE(readFile(finishedPath(id)) == audio);
        auto requested = server().filesRequested(audioPath(id));
        ASSERT_FALSE(requested.empty());
        EXPECT_EQ(requested.back(), c.range);
        ASSERT_TRUE(drainWorkQueue());
        EXPECT_FALSE(exists(partialPath(id) + ".info"));
        EXPECT_FALSE(exists(net::HttpRequest::resumeValidatorPath(partialPath(id))));
        EXPECT_TRUE(!exists(log) || readFile(log).empty()) << "no record is left";
    }
}

// A reply that stalls part way is paused by the user and resumed: the resumed request asks for the rest
// at once and completes, while the stalled reply still hangs on the server.
TEST_F(MWDownLoadManagerTest, AResumeAfterAStalledReplyAsksForTheRestAtOnce) {
    const std::string audio = patternBytes(120000, 11);
    auto story = serveStory(7501, audio, false);
    FileFault stall;
    stall.mode = FileFault::Mode::Stall;
    stall.bytes = 40000;
    server().setFileFault(audioPath(7501), stall);
    auto engine = Engine::sharedInstance();
    engine->addNewDownLoadTask(story);
    // Progress counts the bytes received: the whole first part has arrived, then the reply stalls.
    ASSERT_TRUE(waitUntil([&] { return story->tempProgress() >= 40000.0f / 120000.0f; }));

    // The downloading screen's pause, then its resume.
    engine->pauseRequestWithStory(story);
    story->setState(Engine::kStatePaused);
    engine->addNewDownLoadTask(story);
    EXPECT_TRUE(waitUntilLocal(7501));
    server().releaseStalls();
    EXPECT_TRUE(readFile(finishedPath(7501)) == audio);
    auto log = server().filesRequested(audioPath(7501));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back(), "bytes=40000-");
}

} // namespace
} // namespace download_test
