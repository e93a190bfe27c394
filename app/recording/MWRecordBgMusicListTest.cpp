// The background-music list against the local content server: what musics.plist holds after an answer, the
// files of dropped musics, failures that leave the list alone, and names from the server that must never
// become paths.
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/recording/MWRecordBgMusicAction.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "testing/content-server/RecordingServant.h"

namespace {

using content_server::RecordingServant;

class MWRecordBgMusicListTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        MWRecordBgMusicManager::destroyInstance();
    }
    void TearDown() override {
        MWRecordBgMusicManager::destroyInstance();
        core::RunLoop::main()->clear();
        ServerCallTest::TearDown();
    }

    // Runs one list request to its answer.
    RecordingActionDelegate fetch() { return *startAndWait(std::make_shared<MWRecordBgMusicAction>()); }
    static core::Json plist() {
        return core::PropertyList::read(MWRecordBgMusicManager::musicsPlistPath()).value_or(core::Json());
    }
    static std::string music(const std::string& name) {
        return MWRecordBgMusicManager::bgMusicFolder() + "/" + name;
    }
    static void touch(const std::string& path) {
        core::files::createFolders(path.substr(0, path.rfind('/')));
        ASSERT_TRUE(core::files::writeAtomically(path, "x"));
    }
    static void writeList(const std::vector<MWRecordBgMusicData>& musics) {
        core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
        ASSERT_TRUE(core::PropertyList::write(MWRecordBgMusicManager::musicsPlistPath(),
                                              MWRecordBgMusicAction::plistFromMusics(musics)));
    }
};

TEST_F(MWRecordBgMusicListTest, TheManagerKeepsTheServersMp3MusicsInOrder) {
    auto manager = MWRecordBgMusicManager::shareInstance();
    EXPECT_FALSE(manager->startDownLoadMusic(1)) << "no list yet";
    EXPECT_FALSE(manager->audioURL());

    manager->start();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return !manager->listAction()->service(); },
                                                std::chrono::seconds(10)));
    const auto envelope = protocol().lastReceived(content_server::ServerPaths::kMicroCloudJson);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->envelope.value("cid", 0), 535);
    EXPECT_EQ(envelope->envelope.value("request", core::Json()), core::Json::object());

    const core::Json list = plist();
    ASSERT_EQ(list.size(), 2u) << list.dump() << ": the m4a music is left out";
    EXPECT_EQ(list["1"]["name"], "森林");
    EXPECT_EQ(list["1"]["id"], RecordingServant::kForestID);
    EXPECT_EQ(list["2"]["name"], "小河");
    EXPECT_EQ(list["2"]["audiourl"], server().baseUrl() + "/bgmusic/river.mp3");

    EXPECT_FALSE(manager->startDownLoadMusic(1)) << "not downloaded yet";
    EXPECT_EQ(manager->audioURL(), server().baseUrl() + "/bgmusic/forest.mp3");
    EXPECT_EQ(manager->playMusicPath(), music("森林"));
    touch(music("森林"));
    EXPECT_TRUE(manager->startDownLoadMusic(1));
    EXPECT_FALSE(manager->startDownLoadMusic(3));
    EXPECT_FALSE(manager->audioURL()) << "an unknown number clears the address";
}

TEST_F(MWRecordBgMusicListTest, MusicsNoLongerListedLoseTheirFiles) {
    writeList({{RecordingServant::kForestID, "森林", 0, "http://x/forest.mp3", {}},
               {99, "旧歌", 0, "http://x/old.mp3", {}}});
    for (const char* name : {"森林", "森林.mp3", "旧歌", "旧歌.mp3"})
        touch(music(name));
    auto answer = fetch();
    EXPECT_EQ(answer.datas.size(), 1u);
    EXPECT_TRUE(core::files::exists(music("森林")));
    EXPECT_TRUE(core::files::exists(music("森林.mp3")));
    EXPECT_FALSE(core::files::exists(music("旧歌")));
    EXPECT_FALSE(core::files::exists(music("旧歌.mp3")));

    // An empty list empties the file and every music's files go.
    RecordingServant::shared().setMusics(core::Json::array());
    fetch();
    EXPECT_EQ(plist(), core::Json::object());
    EXPECT_FALSE(core::files::exists(music("森林")));
    EXPECT_FALSE(core::files::exists(music("森林.mp3")));
}

TEST_F(MWRecordBgMusicListTest, AFailureLeavesTheListAndTellsTheLoginCodesApart) {
    writeList({{7, "歌", 0, "http://x/a.mp3", {}}});
    const core::Json before = plist();
    struct Case {
        int64_t serverCode;
        std::string domain;
        int64_t code;
    };
    for (const Case& c : {Case{11, kZazizUvuzoErrorDomain, -30001}, Case{12, kZazizUvuzoErrorDomain, -30001},
                          Case{3, kMWServiceErrorDomain, 2}}) {
        RecordingServant::shared().setFailCode(c.serverCode);
        auto answer = fetch();
        ASSERT_EQ(answer.errors.size(), 1u);
        EXPECT_EQ(answer.errors[0].domain, c.domain) << c.serverCode;
        EXPECT_EQ(answer.errors[0].code, c.code) << c.serverCode;
        EXPECT_EQ(plist(), before);
    }
}

TEST_F(MWRecordBgMusicListTest, ServerNamesNeverBecomePathsOutsideTheMusicFolder) {
    // A file beside the music folder that a name with ".." would reach.
    const std::string outside = MWUtilityClass::fileWithPath("precious");
    touch(outside);
    touch(outside + ".mp3");
    writeList({{5, "../precious", 0, "http://x/a.mp3", {}}});
    RecordingServant::shared().setMusics(core::Json::array({
        {{"id", 6}, {"name", "../precious"}, {"audiourl", "bgmusic/forest.mp3"}},
        {{"id", 7}, {"name", "a/b"}, {"audiourl", "bgmusic/forest.mp3"}},
        {{"id", 8}, {"name", "没有地址"}},
    }));
    fetch();
    EXPECT_TRUE(core::files::exists(outside)) << "the dropped music's name is not followed";
    EXPECT_TRUE(core::files::exists(outside + ".mp3"));
    const core::Json list = plist();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list["3"].contains("audiourl")) << "an entry without an address stays";

    auto manager = MWRecordBgMusicManager::shareInstance();
    touch(music("森林"));
    for (int number : {1, 2}) {
        EXPECT_FALSE(manager->startDownLoadMusic(number)) << number;
        EXPECT_FALSE(manager->audioURL()) << number;
        EXPECT_FALSE(manager->playMusicPath()) << number;
    }
}

} // namespace
