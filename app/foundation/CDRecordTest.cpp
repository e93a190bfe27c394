// The recordings entity: upload progress from real files, local and server presence, names used in paths,
// and the queries, over a real store in a fresh app home.
#include "app/foundation/CDRecord.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/foundation/MWMCCommon.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"

namespace {

namespace fs = std::filesystem;

// Each test inherits its app home, clock and work-queue helper from MWStoreTestHome. Paths are
// worked out from the current home, so a test that changes the home must ask for its paths again.
class CDRecordTest : public MWStoreTestHome {
protected:
    // Puts a real file of exactly the given size into the recordings folder and returns its full
    // path. The folder is created first because the write needs it. A failed write marks the test
    // as failed but still returns the path.
    static std::string file(const std::string& name, size_t bytes) {
        const std::string path = MWUtilityClass::fileWithPath("recorders/" + name);
        core::files::createFolders(MWUtilityClass::fileWithPath("recorders"));
        EXPECT_TRUE(core::files::writeAtomically(path, std::string(bytes, 'x')));
        return path;
    }
};

TEST_F(CDRecordTest, UploadProgressCountsThePictureBeforeTheAudio) {
    struct Case {
        const char* what;
        size_t audioBytes, picBytes;
        int64_t picOffset, audioOffset;
        int picDone, audioDone;
        float expected;
    };
    // Progress is the bytes sent over the bytes of both files, scaled by 0.98, so even two stored
    // files stop at 0.98. The picture goes first: with 400 of its bytes done and 300 of the
    // audio's 600 sent, the answer is 700 / 1000 * 0.98 = 0.686. Until the picture is marked done,
    // the audio offset adds nothing.
    const Case cases[] = {
        {"no files", 0, 0, 50, 50, 0, 0, 0.0f},
        {"picture under way", 600, 400, 200, 0, 0, 0, 200.0f / 1000 * 0.98f},
        {"picture under way, audio offset ignored", 600, 400, 200, 300, 0, 0, 200.0f / 1000 * 0.98f},
        {"audio under way", 600, 400, 400, 300, 1, 0, 700.0f / 1000 * 0.98f},
        {"both stored, offsets ignored", 600, 400, 9999, 9999, 1, 1, 0.98f},
        {"audio only file", 1000, 0, 0, 500, 1, 0, 500.0f / 1000 * 0.98f},
    };
    for (const auto& c : cases) {
        auto record = CDRecord::createNewObject();
        // A size of 0 leaves the path unset, which is how a case says that the record has no such
        // file.
        if (c.audioBytes) record->setAudio_path(file("a.mp3", c.audioBytes));
        if (c.picBytes) record->setPic_path(file("p.png", c.picBytes));
        record->setUpload_pic_offset(c.picOffset);
        record->setUpload_audio_offset(c.audioOffset);
        record->setUpload_pic_uploadState(c.picDone);
        record->setUpload_audio_uploadState(c.audioDone);
        EXPECT_NEAR(record->getProgress(), c.expected, 1e-6) << c.what;
        record->deleteSelf();
        // The next case uses the same two names, so neither file may outlast its own case.
        core::files::remove(MWUtilityClass::fileWithPath("recorders/a.mp3"));
        core::files::remove(MWUtilityClass::fileWithPath("recorders/p.png"));
    }
}

TEST_F(CDRecordTest, LocalPresenceFollowsTheDisplayNameAndTheFileNamesStamp) {
    auto record = CDRecord::createNewObject();
    EXPECT_FALSE(record->localExist()); // no names
    ASSERT_TRUE(record->setDisplay_name("小熊"));
    // The name ends in a 14-digit stamp and ".mp3", 18 characters in all. The file looked for is
    // the display name followed by that tail.
    ASSERT_TRUE(record->setAudio_fileName("小熊20140501120000.mp3"));
    EXPECT_FALSE(record->localExist());
    file("小熊20140501120000.mp3", 10);
    EXPECT_TRUE(record->localExist());

    // Only the display name changes; the stamp still comes from the unchanged audio file name, so
    // the file now expected is 大熊20140501120000.mp3.
    ASSERT_TRUE(record->setDisplay_name("大熊")); // renamed: local only under the new name
    EXPECT_FALSE(record->localExist());
    file("大熊20140501120000.mp3", 10);
    EXPECT_TRUE(record->localExist());

    // At 9 characters the name cannot hold the 18-character tail, so no path can be formed from it
    // and the answer is false.
    ASSERT_TRUE(record->setAudio_fileName("short.mp3")); // shorter than a stamp and ".mp3"
    EXPECT_FALSE(record->localExist());
}

TEST_F(CDRecordTest, AHomeMovedToAnotherPathKeepsItsRecordingsFiles) {
    std::string audio, picture;
    onWorkQueue([&] {
        // The record first, then its files, as the app saves a recording.
        auto record = CDRecord::createNewObject();
        audio = file("小熊20140501120000.mp3", 100);
        picture = file("小熊.jpg", 20);
        ASSERT_TRUE(record->setDisplay_name("小熊"));
        record->setAudio_path(audio);
        record->setPic_path(picture);
        record->setIcon_path("/somewhere/else/icon.png"); // outside the home: kept as it is
        ASSERT_TRUE(CDRecord::saveCurrentContext());
    });
    // Closing saves what is pending and copies each store's log into its database file, so the
    // folder copy below takes the saved record along.
    GWStore::closeOpenStores();
    core::RunLoop::main()->runUntilIdle();
    // This also clears the mark that init() has run; otherwise the later init() would return at
    // once and register nothing.
    GWStore::resetRegistry();

    // The home is restored under another path; the old one is gone.
    testing_support::TempDir moved;
    fs::copy(dir_.path(), moved.path(), fs::copy_options::recursive);
    // With the old files gone, a path that still pointed into the first home would give the wrong
    // size below.
    fs::remove_all(dir_.path() / "Documents");
    // The new home must be in force before the first query, because a store works out its database
    // path from the Documents folder when it opens.
    core::AppHomeScope scope(moved.str());
    GWStore::init();
    auto records = CDRecord::getOrderedByCreateTime();
    ASSERT_EQ(records.size(), 1u);
    auto& record = *records[0];
    EXPECT_EQ(record.audio_path(), MWUtilityClass::fileWithPath("recorders/小熊20140501120000.mp3"));
    EXPECT_EQ(MWMCCommon::fileSizeWithFilePath(record.audio_path().value_or("")), 100u);
    EXPECT_EQ(MWMCCommon::fileSizeWithFilePath(record.pic_path().value_or("")), 20u);
    EXPECT_EQ(record.icon_path(), "/somewhere/else/icon.png");
}

TEST_F(CDRecordTest, PathsStoredAbsoluteByEarlierVersionsStillFindTheirFiles) {
    const std::string documents = core::AppFolders::documents();
    const std::string here = file("a20140501120000.mp3", 10);
    struct Case {
        const char* name;
        std::string stored;
        std::string answered;
    };
    const Case cases[] = {
        {"under this home", here, here},
        {"under an earlier home", "/old/home/Documents/daduZudod/recorders/a20140501120000.mp3", here},
        {"an earlier layout with a recordings folder", "/var/mobile/x/recorders/b.mp3",
         MWUtilityClass::fileWithPath("recorders/b.mp3")},
        {"relative, as this version stores it", "daduZudod/recorders/a20140501120000.mp3", here},
        {"outside Documents and there", dir_.str(), dir_.str()},
    };
    auto record = CDRecord::createNewObject();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the raw value goes round setAudio_path, which would turn a path under this home
        // into a relative one before the getter could be tested.
        record->setValue("audio_path", c.stored);
        EXPECT_EQ(record->audio_path(), c.answered);
    }
    // Written again, a path under this home is stored relative to its Documents folder.
    record->setAudio_path(here);
    // string() shows the text as stored, while audio_path() would answer with the full path again.
    EXPECT_EQ(record->string("audio_path"), "daduZudod/recorders/a20140501120000.mp3");
}

TEST_F(CDRecordTest, NamesThatWouldLeaveTheRecordingsFolderAreRefused) {
    auto record = CDRecord::createNewObject();
    ASSERT_TRUE(record->setDisplay_name("ok"));
    ASSERT_TRUE(record->setAudio_fileName("ok20140501120000.mp3"));
    for (const char* bad : {"../x", "a/b", "..", "", "line\nbreak"}) {
        EXPECT_FALSE(record->setDisplay_name(bad)) << bad;
        EXPECT_FALSE(record->setAudio_fileName(bad)) << bad;
        EXPECT_FALSE(record->setPcm_fileName(bad)) << bad;
        EXPECT_FALSE(record->setPic_fileName(bad)) << bad;
    }
    // A refused name must leave the earlier value in place, not clear it.
    EXPECT_EQ(record->display_name(), std::optional<std::string>("ok"));
    EXPECT_EQ(record->audio_fileName(), std::optional<std::string>("ok20140501120000.mp3"));

    // A name stored by an older version is checked before it becomes a path.
    file("evil20140501120000.mp3", 1);
    // Joined to the recordings folder, this name leads back to the file just written. The file
    // does exist, so only the check of the name can make localExist() false.
    record->setValue("display_name", "../recorders/evil");
    EXPECT_FALSE(record->localExist());
}

TEST_F(CDRecordTest, ServerPresenceAndTheQueries) {
    const core::TimePoint t0 = clock_.now();
    // Seven records, r0 to r6, one for each upload state and one second apart, so a name tells
    // both the state and the place in time.
    for (int state = 0; state <= 6; ++state) {
        auto r = CDRecord::createNewObject();
        ASSERT_TRUE(r->setDisplay_name("r" + std::to_string(state)));
        r->setUploadState(state);
        r->setCreate_ts(t0 + state + 0.25);
    }
    auto shared = CDRecord::findAllWithError().value().front();
    EXPECT_FALSE(shared->serverExist());
    shared->setAudio_hasShared(0); // any value counts
    EXPECT_TRUE(shared->serverExist());
    // Cleared so that the audio address alone has to prove the server presence.
    shared->setAudio_hasShared(std::nullopt);
    shared->setAudioUrl(std::string("http://host/a.mp3"));
    EXPECT_TRUE(shared->serverExist());
    shared->setUpload_GWService_ID(std::string("srv-9"));
    ASSERT_TRUE(CDRecord::saveCurrentContext());

    EXPECT_EQ(CDRecord::count(), 7u);
    std::vector<int64_t> states;
    for (const auto& r : CDRecord::getWantToUploadRecord())
        states.push_back(r->uploadState().value_or(-1));
    // The query's order is not under test, so the states are sorted before comparing.
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<int64_t>{1, 2, 3, 4}));
    auto ordered = CDRecord::getOrderedByCreateTime();
    ASSERT_EQ(ordered.size(), 7u);
    // Newest first: r6 was created last, at t0 + 6.25.
    EXPECT_EQ(ordered.front()->display_name(), std::optional<std::string>("r6"));
    EXPECT_TRUE(CDRecord::hasRecord("r3"));
    // The whole name has to match; "r" is only the start of the stored names.
    EXPECT_FALSE(CDRecord::hasRecord("r"));

    // Same whole second, or the server id; an empty id matches no record that has none.
    EXPECT_EQ(CDRecord::getSameRecordByDate(t0 + 2.9, "")->display_name(), std::optional<std::string>("r2"));
    // No record lies near t0 + 100, so only the server id can find this one.
    EXPECT_EQ(CDRecord::getSameRecordByDate(t0 + 100, "srv-9"), shared);
    EXPECT_EQ(CDRecord::getSameRecordByDate(t0 + 100, ""), nullptr);

    // A record crosses to the work queue by its id.
    const store::ObjectID id = shared->objectID();
    // Filled on the work queue and read here afterwards, so onWorkQueue() has to finish the block
    // before it returns.
    std::optional<std::string> seen;
    onWorkQueue([&] {
        if (auto mine = CDRecord::getCurrentThreadRecordWithID(id)) seen = mine->upload_GWService_ID();
    });
    EXPECT_EQ(seen, std::optional<std::string>("srv-9"));
    shared->deleteSelf();
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    EXPECT_EQ(CDRecord::getCurrentThreadRecordWithID(id), nullptr);
}

} // namespace
