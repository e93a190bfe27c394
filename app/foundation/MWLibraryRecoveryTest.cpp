// The local library after its store file was damaged or lost: rebuilt from what the home holds (stories
// downloaded, recordings), the user told once the first screen is up; a store that cannot be opened is told
// too; the log is copied into the file when the app leaves, so that losing it loses nothing. A store that
// opens cleanly after its log was lost, cut or garbled by a kill gets back exactly what it lacks, and the
// user is told how much came back, at the next launch if this one ended first.
#include "app/foundation/MWLibraryRecovery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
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

// Rows of a table in a copy of the file with its log, as SQLite reads them at the next opening (or the
// answer of a query that counts, in place of a table name).
int64_t rowsWithLog(const std::string& path, const std::string& table) {
    testing_support::TempDir copy;
    fs::copy_file(path, copy / "copy.sqlite");
    if (fs::exists(path + "-wal")) fs::copy_file(path + "-wal", copy / "copy.sqlite-wal");
    sqlite3* db = nullptr;
    int64_t rows = -1;
    if (sqlite3_open((copy / "copy.sqlite").string().c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = table.starts_with("SELECT") ? table : "SELECT count(*) FROM " + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// The stories in the downloaded audio and videos folders.
const std::string kDownloadedStories =
    "SELECT count(*) FROM Z_CDFolder_storys JOIN ZCDFolder ON ZCDFolder.Z_PK = Z_SRC WHERE innerType IN (" +
    std::to_string(CDFolder::kInnerLocal) + ", " + std::to_string(CDFolder::kInnerLocalVideo) + ")";

// What the user is told after stories and recordings came back, written out here.
std::string addedBackNotice(int64_t stories, int64_t records) {
    std::string what;
    if (stories > 0) what = std::to_string(stories) + "个故事";
    if (stories > 0 && records > 0) what += "和";
    if (records > 0) what += std::to_string(records) + "段录音";
    return "本地资料库缺少部分内容，已从本地文件找回" + what;
}

std::vector<std::string> alertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : ui::Application::shared().visibleAlerts())
        out.push_back(alert->message());
    return out;
}

// The notices kept for the next launch, as the preferences file on disk holds them (what a kill keeps).
core::Json noticesOnDisk() {
    auto defaults = core::PropertyList::read(core::UserDefaults::standard()->path());
    if (!defaults || !defaults->is_object() || !defaults->contains(GWStore::kPendingNoticesKey))
        return core::Json::array();
    return (*defaults)[GWStore::kPendingNoticesKey];
}

void execOnFile(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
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
        // The launch opens the library before anything is downloaded or recorded.
        onWorkQueue([] {
            MWLocalStoryHandler::createDownloadFolder();
            MWLocalStoryHandler::createLocalFolder();
            MWLocalStoryHandler::createLocalVideoFolder();
        });
        writeFile(MWUtilityClass::fileWithPath("301_0.mp3"), id3v23Title("小熊过河") + infoFrame(40));
        writeFile(MWUtilityClass::fileWithPath("302_1.mp3"), std::string(600, '\x33'));
        writeFile(MWUtilityClass::fileWithPath("303.mp4"), std::string(600, '\x44'));
        writeFile(MWUtilityClass::fileWithPath("304_0.mp3"), id3v23Title("小兔子乖乖") + infoFrame(40));
        const std::string mp3 = std::string(kRecording) + "20140501120000.mp3";
        writeFile(MWUtilityClass::fileWithPath("recorders/" + mp3), infoFrame(115));
        onWorkQueue([mp3] {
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
        MWLibraryRecovery::forgetStoredStory(304); // an older version wrote none
        closeLibrary();
    }

    static void closeLibrary() {
        GWStore::closeOpenStores();
        core::RunLoop::main()->runUntilIdle();
        GWStore::resetRegistry();
    }

    static std::string recordingFile(const std::string& mp3) {
        return MWUtilityClass::fileWithPath("recorders/" + mp3);
    }

    // A recording saved as the confirm screen saves it: its record, then its MP3.
    static void saveRecording(const std::string& display, const std::string& mp3, core::TimePoint made) {
        auto record = CDRecord::createNewObject();
        ASSERT_TRUE(record->setDisplay_name(display));
        ASSERT_TRUE(record->setAudio_fileName(mp3));
        record->setAudio_path(recordingFile(mp3));
        record->setCreate_ts(made);
        record->setHasConvertMp3(true);
        ASSERT_TRUE(CDRecord::saveCurrentContext());
        writeFile(recordingFile(mp3), infoFrame(115));
    }

    // Eight stories (six audio, two videos) and two recordings, the last two stories and the second
    // recording saved after the log was last copied into the file, as a process killed then leaves them.
    // Answers the file and the log as the kill left them (the store is then closed cleanly).
    struct Killed {
        std::string file, log;
    };
    Killed makeLibraryKilledAfterLastCheckpoint() {
        GWStore::resetRegistry();
        GWStore::init();
        // The launch opens the library before anything is downloaded or recorded.
        onWorkQueue([] {
            MWLocalStoryHandler::createDownloadFolder();
            MWLocalStoryHandler::createLocalFolder();
            MWLocalStoryHandler::createLocalVideoFolder();
        });
        for (int64_t id = 401; id <= 408; ++id) {
            if (id == 404 || id == 408)
                writeFile(MWUtilityClass::fileWithPath(std::to_string(id) + ".mp4"),
                          std::string(600, '\x44'));
            else if (id % 2) // enciphered (story() gives odd ids encrypt 1)
                writeFile(MWUtilityClass::fileWithPath(std::to_string(id) + "_1.mp3"),
                          std::string(600, '\x33'));
            else
                writeFile(MWUtilityClass::fileWithPath(std::to_string(id) + "_0.mp3"),
                          id3v23Title("故事" + std::to_string(id)) + infoFrame(40));
        }
        onWorkQueue([] {
            MWLocalStoryHandler::moveStorysFromDownloadToLocal({story(401, "故事401"), story(402, "故事402"),
                                                                story(403, "故事403"),
                                                                story(404, "故事404", true)});
            MWLocalStoryHandler::addStoryToLocal(story(405, "故事405"));
            MWLocalStoryHandler::addStoryToLocal(story(406, "故事406"));
            saveRecording("小熊的歌", "小熊的歌20140501120000.mp3", kNoon);
            // Queued: the downloads finish after the checkpoint.
            MWLocalStoryHandler::addStorysToDownload({story(407, "故事407"), story(408, "故事408", true)});
        });
        GWStore::checkpointOpenStores();
        onWorkQueue([] {
            MWLocalStoryHandler::moveStorysFromDownloadToLocal(
                {story(407, "故事407"), story(408, "故事408", true)});
            saveRecording("月亮船", "月亮船20140502120000.mp3", kNoon + 86400);
        });
        EXPECT_EQ(rowsInFileAlone(libraryPath(), "ZCDRecord"), 1); // the rest waits in the log
        Killed killed;
        killed.file = *core::files::readAll(libraryPath());
        killed.log = *core::files::readAll(libraryPath() + "-wal");
        closeLibrary();
        return killed;
    }

    static std::set<int64_t> idsOf(const MWLocalStoryHandler::Stories& stories) {
        std::set<int64_t> ids;
        for (const auto& s : stories)
            ids.insert(s->storyID());
        return ids;
    }

    // The library holds every story and recording of makeLibraryKilledAfterLastCheckpoint() once.
    static void expectWholeLibrary() {
        auto audio = MWLocalStoryHandler::readStorysFromLocal();
        auto video = MWLocalStoryHandler::readStorysFromLocalVideo();
        EXPECT_EQ(audio.size(), 6u);
        EXPECT_EQ(idsOf(audio), (std::set<int64_t>{401, 402, 403, 405, 406, 407}));
        EXPECT_EQ(video.size(), 2u);
        EXPECT_EQ(idsOf(video), (std::set<int64_t>{404, 408}));
        EXPECT_EQ(namesOf(audio)[407], "故事407"); // from its record beside the file
        EXPECT_EQ(rowsWithLog(libraryPath(), "ZCDStory"), 8);
        EXPECT_EQ(rowsWithLog(libraryPath(), kDownloadedStories), 8);
        EXPECT_TRUE(MWLocalStoryHandler::readStorysFromDownload().empty());
        auto records = CDRecord::getOrderedByCreateTime();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(recordingNames(), (std::set<std::string>{"小熊的歌", "月亮船"}));
        for (const auto& record : records)
            EXPECT_TRUE(record->localExist());
        EXPECT_EQ(rowsWithLog(libraryPath(), "ZCDRecord"), 2);
    }

    // The launch's first screen comes up: the notices waiting for it show. Answers the alerts' messages and
    // dismisses them.
    static std::vector<std::string> becomeActiveAndReadAlerts() {
        core::RunLoop::main()->runUntilIdle();
        ui::Application::shared().becomeActive();
        core::RunLoop::main()->runUntilIdle();
        auto messages = alertMessages();
        const auto alerts = ui::Application::shared().visibleAlerts(); // a copy: dismissing changes it
        for (const auto& alert : alerts)
            alert->dismissWithClickedButtonIndex(0, false);
        ui::Application::shared().resignActive();
        return messages;
    }
};

// A kill leaves the last commits in the store's log; with the log removed, garbled or cut, SQLite opens the
// file cleanly without them. The opening adds back exactly the stories and recordings whose files the home
// holds and no entry names (none twice), moves the stories whose finished downloads lost their move into the
// library, logs it and tells the user how many came back; the next opening adds nothing and tells nothing.
TEST_F(LibraryRecoveryTest, AnOpeningThatLostTheLogsLastCommitsAddsBackWhatItLacksOnce) {
    struct Case {
        const char* name;
        std::string (*damage)(const std::string& log);
    };
    const Case cases[] = {
        {"log whole", [](const std::string& log) { return log; }},
        {"log removed", [](const std::string&) { return std::string(); }},
        {"log cut in half", [](const std::string& log) { return log.substr(0, log.size() / 2); }},
        {"log garbled from its middle",
         [](const std::string& log) {
             return log.substr(0, log.size() / 2) + std::string(log.size() - log.size() / 2, '\x5a');
         }},
        {"log header garbled",
         [](const std::string& log) { return std::string(32, '\x5a') + log.substr(32); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir caseHome;
        core::AppHomeScope scope(caseHome.str());
        const Killed killed = makeLibraryKilledAfterLastCheckpoint();
        ASSERT_TRUE(core::files::writeAtomically(libraryPath(), killed.file));
        core::files::remove(libraryPath() + "-shm");
        core::files::remove(libraryPath() + "-wal");
        if (const std::string log = c.damage(killed.log); !log.empty())
            ASSERT_TRUE(core::files::writeAtomically(libraryPath() + "-wal", log));
        // What SQLite will read of it, counted on a copy.
        const int64_t missingStories = 8 - rowsWithLog(libraryPath(), kDownloadedStories);
        const int64_t missingRecords = 2 - rowsWithLog(libraryPath(), "ZCDRecord");
        if (std::string(c.name) == "log whole") EXPECT_EQ(missingStories + missingRecords, 0);
        if (std::string(c.name) == "log removed") {
            EXPECT_EQ(missingStories, 2);
            EXPECT_EQ(missingRecords, 1);
        }

        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening);
            GWStore::init();
            expectWholeLibrary();
            const auto told = becomeActiveAndReadAlerts();
            if (opening == 0 && missingStories + missingRecords > 0) {
                EXPECT_EQ(told, std::vector<std::string>{addedBackNotice(missingStories, missingRecords)});
            } else {
                EXPECT_TRUE(told.empty()) << told.front();
            }
            EXPECT_EQ(noticesOnDisk(), core::Json::array());
            closeLibrary();
        }
    }
}

// The brief's figures, said as the user reads them.
TEST_F(LibraryRecoveryTest, TheNoticeSaysHowManyStoriesAndRecordingsCameBack) {
    EXPECT_EQ(MWLibraryRecovery::addedBackMessage({2, 1}),
              "本地资料库缺少部分内容，已从本地文件找回2个故事和1段录音");
    EXPECT_EQ(MWLibraryRecovery::addedBackMessage({3, 0}), "本地资料库缺少部分内容，已从本地文件找回3个故事");
    EXPECT_EQ(MWLibraryRecovery::addedBackMessage({0, 1}), "本地资料库缺少部分内容，已从本地文件找回1段录音");
    EXPECT_EQ(MWLibraryRecovery::addedBackMessage({0, 0}), "");
}

// Records written by this and older versions name their file in several ways: a path relative to Documents,
// an absolute path under an earlier home, no path, a path where the file name belongs, or a file name that
// an older rename left behind (the file renamed to the new display name with its stamp, which is how
// localExist() finds it). Each is the record of its file: no opening gives that file a second record or
// tells the user anything.
TEST_F(LibraryRecoveryTest, RecordsStoredInAnyOfTheirFormsGetNoSecondRecord) {
    makeLibraryInAFreshRegistry();
    GWStore::init();
    struct Stored {
        const char* display;
        const char* file; // in the recordings folder
        core::TimePoint made;
    };
    const Stored stored[] = {
        {"月亮船", "月亮船20140502120000.mp3", kNoon + 86400},
        {"小白兔", "小白兔20140503120000.mp3", kNoon + 2 * 86400},
        {"新名字", "新名字20140504120000.mp3", kNoon + 3 * 86400},
        {"大灰狼", "大灰狼20140505120000.mp3", kNoon + 4 * 86400},
    };
    onWorkQueue([&] {
        for (const auto& r : stored)
            saveRecording(r.display, r.file, r.made);
    });
    closeLibrary();
    execOnFile(
        libraryPath(),
        "UPDATE ZCDRecord SET audio_path = '/var/mobile/Applications/OLD/Documents/daduZudod/recorders/"
        "月亮船20140502120000.mp3' WHERE display_name = '月亮船';"
        "UPDATE ZCDRecord SET audio_path = NULL, audio_fileName = 'daduZudod/recorders/"
        "小白兔20140503120000.mp3' WHERE display_name = '小白兔';"
        "UPDATE ZCDRecord SET audio_fileName = '旧名字20140504120000.mp3', audio_path = "
        "'daduZudod/recorders/旧名字20140504120000.mp3' WHERE display_name = '新名字';"
        "UPDATE ZCDRecord SET audio_path = NULL WHERE display_name = '大灰狼';");
    ASSERT_EQ(rowsInFileAlone(libraryPath(), "ZCDRecord"), 5);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        GWStore::init();
        auto records = CDRecord::getOrderedByCreateTime();
        EXPECT_EQ(records.size(), 5u);
        EXPECT_EQ(recordingNames(),
                  (std::set<std::string>{kRecording, "月亮船", "小白兔", "新名字", "大灰狼"}));
        for (const auto& record : records)
            EXPECT_TRUE(record->localExist()) << record->display_name().value_or("");
        EXPECT_TRUE(becomeActiveAndReadAlerts().empty());
        closeLibrary();
        EXPECT_EQ(rowsInFileAlone(libraryPath(), "ZCDRecord"), 5);
    }
    // The renamed one now names the file it has.
    GWStore::init();
    for (const auto& record : CDRecord::getOrderedByCreateTime()) {
        if (record->display_name() != "新名字") continue;
        EXPECT_EQ(record->audio_fileName(), "新名字20140504120000.mp3");
        EXPECT_EQ(record->audio_path(), recordingFile("新名字20140504120000.mp3"));
    }
}

// A launch that rebuilt its library or added back what it lacked and ended before its first screen came up
// (killed) leaves the notice to the next launch, which shows it once; the launch after shows nothing.
TEST_F(LibraryRecoveryTest, ANoticeALaunchDidNotLiveToShowIsShownByTheNextLaunch) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& path);
        std::string notice;
    };
    const Case cases[] = {
        {"store emptied", [](const std::string& p) { fs::resize_file(p, 0); }, GWStore::kStoreRebuiltMessage},
        {"log lost",
         [](const std::string& p) {
             // The recording's row gone, as a lost log takes it.
             execOnFile(p, "DELETE FROM ZCDRecord");
         },
         "本地资料库缺少部分内容，已从本地文件找回1段录音"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir caseHome;
        core::AppHomeScope scope(caseHome.str());
        makeLibraryInAFreshRegistry();
        c.damage(libraryPath());
        GWStore::init();
        EXPECT_EQ(MWLocalStoryHandler::readStorysFromLocal().size(), 3u); // the store opened
        // Kept on disk before the first screen: what a kill now keeps.
        EXPECT_EQ(noticesOnDisk(), core::Json::array({c.notice}));
        // The kill: the notice waiting for the first screen is gone with the process.
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        core::UserDefaults::resetStandard();

        GWStore::init();
        EXPECT_EQ(MWLocalStoryHandler::readStorysFromLocal().size(), 3u);
        EXPECT_EQ(becomeActiveAndReadAlerts(), std::vector<std::string>{c.notice});
        EXPECT_EQ(noticesOnDisk(), core::Json::array());
        closeLibrary();

        GWStore::init();
        EXPECT_EQ(CDRecord::getOrderedByCreateTime().size(), 1u);
        EXPECT_TRUE(becomeActiveAndReadAlerts().empty());
        closeLibrary();
    }
}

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
// A recording's file name carries the moment it was saved with the date formatter's week-based year, so a
// file saved in the last days of December may carry the next year. The record it gets back is made when it
// was saved, not a year later; a stamp that fits a December date of two years running is read in the year
// nearer the file's modification time.
TEST_F(LibraryRecoveryTest, ARecordingComesBackMadeAtTheMomentItsStampNames) {
    auto at = [](int year, int month, int day) {
        core::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = day;
        c.hour = 12;
        return core::dateFromComponents(c);
    };
    struct Case {
        const char* stamp;
        std::optional<double> modified;
        std::optional<double> savedAt;
    };
    const Case cases[] = {
        {"20140501120000", std::nullopt, at(2014, 5, 1)},
        {"20201226120000", std::nullopt, at(2020, 12, 26)}, // the Saturday before 1 January 2021's week
        {"20211227120000", std::nullopt, at(2020, 12, 27)}, // that week's Sunday
        {"20211231120000", std::nullopt, at(2020, 12, 31)},
        {"20210101120000", std::nullopt, at(2021, 1, 1)},
        {"20251230120000", at(2025, 1, 1), at(2024, 12, 30)},
        // 30 December 2021 lies in 2022's first week, 30 December 2022 in 2022's last.
        {"20221230120000", at(2022, 1, 3), at(2021, 12, 30)},
        {"20221230120000", at(2023, 1, 3), at(2022, 12, 30)},
        {"20221230120000", std::nullopt, at(2022, 12, 30)},
        {"20141301120000", std::nullopt, std::nullopt}, // no month 13
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(MWLibraryRecovery::recordingSavedAt(c.stamp, c.modified), c.savedAt);
    }

    // Through an opening that finds the file without its record.
    GWStore::resetRegistry();
    GWStore::init();
    onWorkQueue([] { MWLocalStoryHandler::createLocalFolder(); });
    writeFile(recordingFile("小熊20211230120000.mp3"), infoFrame(115));
    closeLibrary();
    GWStore::init();
    auto records = CDRecord::getOrderedByCreateTime();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->display_name(), "小熊");
    EXPECT_EQ(records[0]->create_ts(), at(2020, 12, 30));
    closeLibrary();
}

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

// The stories' records live in one log, a line a story: the last line of a story holds, a forgotten story
// has none, a failed append or a line cut short by a kill loses no other record (the next append starts on
// a line of its own), and a story an earlier build recorded in a file of its own is read until it is
// forgotten. Read back as a rebuild reads them: for the stories whose files no entry names.
TEST_F(LibraryRecoveryTest, StoryRecordsKeepTheLastLineOfEachStoryThroughFailedAndCutAppends) {
    GWStore::resetRegistry();
    const std::string log = MWLibraryRecovery::storedStoriesLogPath();
    MWLibraryRecovery::noteStoredStories({story(501, "小熊过河").get(), story(502, "月亮船").get()});
    MWLibraryRecovery::noteStoredStory(*story(501, "小熊过河（二）"));
    MWLibraryRecovery::forgetStoredStory(502);
    for (auto call : {core::files::WriteCall::Create, core::files::WriteCall::Write}) {
        core::files::ScopedWriteFault full({.call = call, .pathContains = "storyInfo"});
        MWLibraryRecovery::noteStoredStory(*story(503, "丑小鸭"));
        EXPECT_TRUE(core::files::writeFaultFired());
    }
    MWLibraryRecovery::noteStoredStory(*story(508, "三只小猪"));
    // A kill in the middle of an append.
    std::ofstream(log, std::ios::app | std::ios::binary) << R"(504 {"id":504,"name":"半)";
    MWLibraryRecovery::noteStoredStory(*story(505, "小蝌蚪找妈妈"));
    // A kill just after a "}" inside a text: the cut line ends as a record would, yet is none.
    std::ofstream(log, std::ios::app | std::ios::binary) << R"(508 {"id":508,"name":"小})";
    MWLibraryRecovery::noteStoredStory(*story(509, "司马光"));
    // Records of an earlier build, one file a story.
    writeFile(MWLibraryRecovery::storyInfoPath(506), story(506, "拔萝卜")->toDictionary().dump());
    writeFile(MWLibraryRecovery::storyInfoPath(507), story(507, "龟兔赛跑")->toDictionary().dump());
    MWLibraryRecovery::forgetStoredStory(507);
    EXPECT_FALSE(fs::exists(MWLibraryRecovery::storyInfoPath(507)));

    const std::map<int64_t, std::pair<bool, std::string>> expected = {
        {501, {true, "小熊过河（二）"}},
        {502, {false, ""}},
        {503, {false, ""}},
        {504, {false, ""}},
        {505, {true, "小蝌蚪找妈妈"}},
        {506, {true, "拔萝卜"}},
        {507, {false, ""}},
        {508, {true, "三只小猪"}},
        {509, {true, "司马光"}},
    };
    for (const auto& [id, record] : expected) {
        EXPECT_EQ(MWLibraryRecovery::hasStoredStoryRecord(id), record.first) << id;
        writeFile(MWUtilityClass::fileWithPath(std::to_string(id) + "_0.mp3"), infoFrame(40)); // no title
    }
    GWStore::init();
    auto names = namesOf(MWLocalStoryHandler::readStorysFromLocal());
    for (const auto& [id, record] : expected)
        EXPECT_EQ(names[id], record.second) << id;
    EXPECT_EQ(names.size(), expected.size());
}

// A story noted again and again, or noted and forgotten in turns, does not grow the log without bound: it is
// rewritten with one line a story, the last record of each.
TEST_F(LibraryRecoveryTest, ALogOfRecordsNotedAgainAndAgainKeepsOneLineAStory) {
    for (int i = 1; i <= 300; ++i) {
        MWLibraryRecovery::noteStoredStory(*story(510, "第" + std::to_string(i) + "回"));
        if (i % 2)
            MWLibraryRecovery::noteStoredStory(*story(511, "小猫钓鱼"));
        else
            MWLibraryRecovery::forgetStoredStory(511);
    }
    const std::string bytes = core::files::readAll(MWLibraryRecovery::storedStoriesLogPath()).value_or("");
    std::vector<std::string> lines;
    for (size_t begin = 0, end; (end = bytes.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(bytes.substr(begin, end - begin));
    EXPECT_LE(lines.size(), 70u);
    std::string last510;
    for (const auto& line : lines)
        if (line.starts_with("510 ")) last510 = line;
    EXPECT_NE(last510.find("第300回"), std::string::npos) << last510;
    EXPECT_TRUE(MWLibraryRecovery::hasStoredStoryRecord(510));
    EXPECT_FALSE(MWLibraryRecovery::hasStoredStoryRecord(511));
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
