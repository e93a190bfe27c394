// The local library after its store file was damaged or lost: rebuilt from what the home holds (stories
// downloaded, recordings), the user told once the first screen is up; a store that cannot be opened is told
// too; the log is copied into the file when the app leaves, so that losing it loses nothing.
#include "app/foundation/MWLibraryRecovery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/foundation/CDRecord.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace fs = std::filesystem;

namespace {

std::string id3v23Title(const std::string& title, unsigned char encoding = 0) {
    std::string body = std::string(1, char(encoding)) + title;
    std::string frame = "TIT2";
    for (int shift : {24, 16, 8, 0})
        frame += char((body.size() >> shift) & 0xff);
    frame += std::string(2, '\0') + body;
    std::string tag = "ID3";
    tag += char(3);
    tag += char(0);
    tag += char(0);
    for (int shift : {21, 14, 7, 0})
        tag += char((frame.size() >> shift) & 0x7f);
    return tag + frame;
}

// One MPEG-1 layer III mono frame at 128 kbit/s, 44.1 kHz, carrying an Info tag that counts `frames`.
std::string infoFrame(uint32_t frames) {
    std::string f = "\xff\xfb\x90\xc4";
    f += std::string(17, '\0');
    f += "Info";
    f += std::string("\0\0\0\x01", 4);
    for (int shift : {24, 16, 8, 0})
        f += char((frames >> shift) & 0xff);
    f += std::string(417 - f.size(), '\0');
    return f;
}

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::shared_ptr<MWAStory> story(int64_t id, const std::string& name, bool video = false) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName(name);
    s->setSpeakerName("讲述人" + std::to_string(id));
    s->setEncrypt(id % 2);
    s->setIsVideo(video);
    return s;
}

std::map<int64_t, std::string> namesOf(const MWLocalStoryHandler::Stories& stories) {
    std::map<int64_t, std::string> out;
    for (const auto& s : stories)
        out[s->storyID()] = s->name().value_or("");
    return out;
}

std::set<std::string> recordingNames() {
    std::set<std::string> out;
    for (const auto& record : CDRecord::getOrderedByCreateTime())
        out.insert(record->display_name().value_or(""));
    return out;
}

bool alertShown(const std::string& message) {
    const auto& alerts = ui::Application::shared().visibleAlerts();
    return std::any_of(alerts.begin(), alerts.end(), [&](const auto& a) { return a->message() == message; });
}

// Rows of a table in the file alone, as a copy without its log reads it.
int64_t rowsInFileAlone(const std::string& path, const std::string& table) {
    testing_support::TempDir copy;
    fs::copy_file(path, copy / "copy.sqlite");
    sqlite3* db = nullptr;
    int64_t rows = -1;
    if (sqlite3_open((copy / "copy.sqlite").string().c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

class LibraryRecoveryTest : public MWStoreTestHome {
protected:
    static std::string libraryPath() { return core::AppFolders::documents() + "/CDLocalStorys_DB.sqlite"; }
    static constexpr const char* kRecording = "小熊的歌";

    // makeLibrary() in the case's own home, the registry started afresh there.
    void makeLibraryInAFreshRegistry() {
        GWStore::resetRegistry();
        GWStore::init();
        makeLibrary();
    }

    // What the app holds after three downloads (an audio story, an enciphered one, a video), a story
    // downloaded by an older version (no record beside its file) and one recording, its store closed.
    void makeLibrary() {
        writeFile(MWUtilityClass::fileWithPath("301_0.mp3"), id3v23Title("小熊过河") + infoFrame(40));
        writeFile(MWUtilityClass::fileWithPath("302_1.mp3"), std::string(600, '\x33'));
        writeFile(MWUtilityClass::fileWithPath("303.mp4"), std::string(600, '\x44'));
        writeFile(MWUtilityClass::fileWithPath("304_0.mp3"), id3v23Title("小兔子乖乖") + infoFrame(40));
        const std::string mp3 = std::string(kRecording) + "20140501120000.mp3";
        writeFile(MWUtilityClass::fileWithPath("recorders/" + mp3), infoFrame(115));
        onWorkQueue([mp3] {
            MWLocalStoryHandler::createDownloadFolder();
            MWLocalStoryHandler::createLocalFolder();
            MWLocalStoryHandler::createLocalVideoFolder();
            MWLocalStoryHandler::moveStorysFromDownloadToLocal(
                {story(301, "小熊过河"), story(302, "月亮船"), story(303, "动画片", true)});
            MWLocalStoryHandler::addStoryToLocal(story(304, "小兔子乖乖"));
            auto record = CDRecord::createNewObject();
            ASSERT_TRUE(record->setDisplay_name(kRecording));
            ASSERT_TRUE(record->setAudio_fileName(mp3));
            record->setAudio_path(MWUtilityClass::fileWithPath("recorders/" + mp3));
            record->setCreate_ts(kNoon);
            record->setHasConvertMp3(true);
            ASSERT_TRUE(CDRecord::saveCurrentContext());
        });
        core::files::remove(MWLibraryRecovery::storyInfoPath(304)); // an older version wrote none
        GWStore::closeOpenStores();
        core::RunLoop::main()->runUntilIdle();
        GWStore::resetRegistry();
    }
};

TEST_F(LibraryRecoveryTest, ADamagedOrLostLibraryIsRebuiltFromTheHomesFilesAndTheUserIsTold) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& path);
        bool told;
        bool nothingReads = false; // everything comes from the files
    };
    const Case cases[] = {
        {"whole (its log lost after a clean close)", [](const std::string& p) { fs::remove(p + "-wal"); },
         false},
        {"emptied", [](const std::string& p) { fs::resize_file(p, 0); }, true, true},
        {"cut to its header", [](const std::string& p) { fs::resize_file(p, 100); }, true, true},
        {"cut in the middle", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }, true},
        {"a page of noise",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(std::streamoff((fs::file_size(p) / 4096 / 2) * 4096));
             f << std::string(4096, '\x5a');
         },
         true},
        {"not a database", [](const std::string& p) { std::ofstream(p) << "not a database"; }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir caseHome;
        core::AppHomeScope scope(caseHome.str());
        makeLibraryInAFreshRegistry();
        c.damage(libraryPath());
        GWStore::init();
        MWUserDefaults::setIsUpdateToLastest(true);

        auto local = namesOf(MWLocalStoryHandler::readStorysFromLocal());
        EXPECT_EQ(local.size(), 3u);
        EXPECT_EQ(local[301], "小熊过河");   // from the record beside the file
        EXPECT_EQ(local[302], "月亮船");     // enciphered: its tag does not read, its record does
        EXPECT_EQ(local[304], "小兔子乖乖"); // no record: the MP3's title
        EXPECT_EQ(namesOf(MWLocalStoryHandler::readStorysFromLocalVideo()),
                  (std::map<int64_t, std::string>{{303, "动画片"}}));
        EXPECT_EQ(recordingNames(), std::set<std::string>{kRecording});
        auto records = CDRecord::getOrderedByCreateTime();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0]->localExist());
        EXPECT_EQ(records[0]->create_ts(), kNoon);
        if (c.nothingReads) {
            // The story without a record asks the launch's refresh for its addresses.
            EXPECT_FALSE(MWUserDefaults::isDBUpdateToLastest());
            EXPECT_EQ(records[0]->audio_duration(), 3); // 115 frames of 1152 samples at 44.1 kHz
        }

        // Told once the first screen is up, not before.
        core::RunLoop::main()->runUntilIdle();
        EXPECT_FALSE(alertShown(GWStore::kStoreRebuiltMessage));
        ui::Application::shared().becomeActive();
        core::RunLoop::main()->runUntilIdle();
        EXPECT_EQ(alertShown(GWStore::kStoreRebuiltMessage), c.told);
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        ui::Application::shared().resignActive();
        GWStore::resetRegistry();
    }
}

// A flipped bit in a text of the store (which SQLite's checks cannot see) while the recording's file is
// whole: the next opening gives the record its display name, file name and path again from the file's name,
// and no second record is made.
TEST_F(LibraryRecoveryTest, ARecordingWhoseNameOrPathCameBackDamagedIsMendedFromItsFile) {
    const std::string mp3 = std::string(kRecording) + "20140501120000.mp3";
    struct Case {
        const char* column;
        std::string value;
    };
    const Case cases[] = {
        {"audio_path", "daduZudod/recorders/小熊的欧20140501120000.mp3"},
        {"audio_fileName", "小熊的歌20140501120001.mp3"},
        {"display_name", "小熊的欧"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        testing_support::TempDir caseHome;
        core::AppHomeScope scope(caseHome.str());
        makeLibraryInAFreshRegistry();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(libraryPath().c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("UPDATE ZCDRecord SET ") + c.column + " = ?";
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, c.value.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
        GWStore::init();

        auto records = CDRecord::getOrderedByCreateTime();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->display_name(), kRecording);
        EXPECT_EQ(records[0]->audio_fileName(), mp3);
        EXPECT_EQ(records[0]->audio_path(), MWUtilityClass::fileWithPath("recorders/" + mp3));
        EXPECT_TRUE(records[0]->localExist());
        EXPECT_EQ(records[0]->create_ts(), kNoon);
        GWStore::resetRegistry();
    }
}

// A store cut inside its last page can come back holding a row of nothing (key 0, every column empty) or a
// record that names no file: neither is a recording. Reading the recordings skips them, and the next opening
// removes them from the store, so they do not come back at the launch after.
TEST_F(LibraryRecoveryTest, ARecordRowWithoutAFileIsNoRecordingAndIsRemoved) {
    const std::string mp3 = std::string(kRecording) + "20140501120000.mp3";
    makeLibraryInAFreshRegistry();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(libraryPath().c_str(), &db), SQLITE_OK);
    for (const char* sql : {"INSERT INTO ZCDRecord (Z_PK) VALUES (0)",
                            "INSERT INTO ZCDRecord (Z_PK, display_name) VALUES (7, '')"})
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    ASSERT_EQ(rowsInFileAlone(libraryPath(), "ZCDRecord"), 3);

    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        GWStore::init();
        auto records = CDRecord::getOrderedByCreateTime();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->audio_fileName(), mp3);
        EXPECT_EQ(CDRecord::count(), 1u);
        EXPECT_EQ(CDRecord::findAllWithError().value().size(), 1u);
        GWStore::closeOpenStores();
        core::RunLoop::main()->runUntilIdle();
        GWStore::resetRegistry();
        EXPECT_EQ(rowsInFileAlone(libraryPath(), "ZCDRecord"), 1);
    }
}

TEST_F(LibraryRecoveryTest, ALibraryThatCannotBeOpenedIsToldToTheUser) {
    GWStore::resetRegistry();
    fs::create_directories(libraryPath()); // a folder where the file belongs
    GWStore::init();
    ui::Application::shared().becomeActive();
    MWLocalStoryHandler::createLocalFolder();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(alertShown(GWStore::kStoreUnavailableMessage));
    for (const auto& alert : ui::Application::shared().visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    ui::Application::shared().resignActive();
}

TEST_F(LibraryRecoveryTest, LeavingTheAppLeavesEveryCommitInTheFileAlone) {
    onWorkQueue([] {
        MWLocalStoryHandler::createLocalFolder();
        MWLocalStoryHandler::addStorysToLocal({story(1, "a"), story(2, "b")});
    });
    ASSERT_GT(fs::file_size(libraryPath() + "-wal"), 0u);
    ui::Application::shared().enterBackground();
    onWorkQueue([] {}); // after what the move queued
    EXPECT_EQ(rowsInFileAlone(libraryPath(), "ZCDStory"), 2);

    ui::Application::shared().enterForeground();
    onWorkQueue([] { MWLocalStoryHandler::addStorysToLocal({story(3, "c")}); });
    ui::Application::shared().terminate();
    onWorkQueue([] {});
    EXPECT_EQ(rowsInFileAlone(libraryPath(), "ZCDStory"), 3);
    // The stores were closed; the library opens again when asked.
    EXPECT_EQ(MWLocalStoryHandler::readStorysFromLocal().size(), 3u);
}

// A story's record is replaced whole or not at all: a write that fails at any step (no room for the new
// file, its bytes, its move over the old one) leaves the old record readable and no temporary file behind.
TEST_F(LibraryRecoveryTest, AStoryRecordThatCannotBeReplacedLeavesTheOldOneWhole) {
    const std::string path = MWLibraryRecovery::storyInfoPath(305);
    const std::string folder = fs::path(path).parent_path().string();
    auto nameInRecord = [&] {
        auto bytes = core::files::readAll(path);
        auto entry = core::Json::parse(bytes.value_or(""), nullptr, false);
        return entry.is_object() ? MWAStory::initWithDictionary(entry)->name().value_or("") : "(unreadable)";
    };
    MWLibraryRecovery::noteStoredStory(*story(305, "小熊过河"));
    ASSERT_EQ(nameInRecord(), "小熊过河");
    for (auto call :
         {core::files::WriteCall::Create, core::files::WriteCall::Write, core::files::WriteCall::Rename}) {
        SCOPED_TRACE(static_cast<int>(call));
        {
            core::files::ScopedWriteFault full({.call = call, .pathContains = "storyInfo"});
            MWLibraryRecovery::noteStoredStory(*story(305, "月亮船"));
            EXPECT_TRUE(core::files::writeFaultFired());
        }
        EXPECT_EQ(nameInRecord(), "小熊过河");
        EXPECT_EQ(core::files::list(folder), std::vector<std::string>{"305.json"});
    }
    MWLibraryRecovery::noteStoredStory(*story(305, "月亮船"));
    EXPECT_EQ(nameInRecord(), "月亮船");
    EXPECT_EQ(core::files::list(folder), std::vector<std::string>{"305.json"});
}

TEST(MWLibraryRecoveryFilesTest, TitlesOfID3TagsInTheirEncodings) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> title;
    };
    std::string utf16 = "\xff\xfe";
    for (char16_t unit : u"小熊")
        if (unit) utf16 += std::string{char(unit & 0xff), char(unit >> 8)};
    const Case cases[] = {
        {"Latin-1 as the tag says", id3v23Title("Caf\xe9"), "Café"},
        {"UTF-8 bytes in a Latin-1 frame", id3v23Title("小熊过河"), "小熊过河"},
        {"UTF-8", id3v23Title("小熊", 3), "小熊"},
        {"UTF-16 with its mark", id3v23Title(utf16, 1), "小熊"},
        {"no tag", infoFrame(10), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "a.mp3").string();
        writeFile(path, c.bytes + infoFrame(10));
        EXPECT_EQ(MWLibraryRecovery::id3Title(path), c.title);
    }
}

} // namespace
