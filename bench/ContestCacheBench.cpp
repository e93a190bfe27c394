// The contest cache against raw SQLite on the same rows, in the same run: 50 contests with a page of 200
// entries each, written (one page a transaction, then the contest list) and read back into entry objects.
//
//   ContestCache/Paired         both sides' rounds below in every iteration, taking turns to go first
//                               ("cache/raw": the cache's share of the raw speed, the goal's figure)
//   ContestCache/WriteAndRead   BGVCacheHelper: setMatchData x50 and setMatchList through the serial work
//                               queue until every save is merged, then getMatchDataByID x50 and
//                               getMatchList on the main thread
//   ContestCache/Write, /Read   the two halves apart (pages only)
//   RawSqlite/WriteAndRead      the same rows through hand-written SQL with prepared statements (the same
//                               WAL mode as the store, and its group flush: a round's commits unflushed,
//                               a checkpoint between two of them once the WAL is past 1,000 pages,
//                               flushed, then one flush of the WAL and the main file), read back into
//                               MWGVMetaData
//
// Every round writes new counters into every entry (two sets of pages taken in turn), as a refresh from the
// server does, so neither side can skip a write of unchanged rows. The cache's work queue keeps the records
// and pages it wrote from one round to the next, as in the app when the same pages are refreshed (nothing
// else writes the file here; a commit by another connection would make it fetch them again).
//
// The raw side is set up as a careful user would: one connection, every statement prepared once and kept
// across rounds, WAL with synchronous FULL like the store, and the store's group flush.
//
// Goal: the cache runs at least 0.7 of the raw speed in the paired run ("cache/raw" >= 0.7, time ratio
// <= 1.43). Real time counts, since the writes wait for the disk on another thread. Where the rest goes:
// the cache writes each page's entries once more as one value (its reads then need no join), so a round
// puts more pages into the WAL, and the checkpoint copies them, than the raw side's.
//
// The figure moves with how glibc's allocator hands freed memory back: a round frees megabytes, and when the
// heap's top is trimmed the next round touches fresh pages (slow on these machines) in the worker's fetches
// and the reads. Compare versions in turns in one session, and look at page faults (perf record -e
// page-faults) before crediting or blaming a change; GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456
// shows the figure without that effect.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/BGVCacheModel.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/RunLoop.h"

namespace {

constexpr int kContests = 50;
constexpr int kEntries = 200;

std::shared_ptr<MWGVMetaData> makeEntry(int contest, int index, int round) {
    auto e = std::make_shared<MWGVMetaData>();
    e->recordID = contest * 1000 + index;
    e->recordName = "Entry " + std::to_string(e->recordID);
    e->duration = 60 + index;
    e->audioUrl = "http://audio.example/" + std::to_string(e->recordID) + ".mp3";
    e->picUrl = "http://pic.example/" + std::to_string(e->recordID) + "_0";
    e->iconPicUrl = "http://pic.example/" + std::to_string(e->recordID) + "_210";
    e->basepicurl = "http://pic.example/" + std::to_string(e->recordID) + "_";
    e->zoompicurl = e->basepicurl;
    e->author = "Child " + std::to_string(index % 37);
    e->authorID = 5000 + index % 37;
    e->babyAge = 94608000;
    e->babyGender = 1 + index % 2;
    e->perPraiseCount = index * 3 + round;
    e->perPlayCount = index * 11 + round;
    e->creatTime = 1500000000u + static_cast<uint32_t>(index);
    e->gameCount = static_cast<uint32_t>(index);
    e->gamePraise = static_cast<uint32_t>(index / 2);
    e->sharecount = 3;
    e->shareURL = "http://share.example/" + std::to_string(e->recordID);
    e->commentNum = index % 5;
    e->userDistrict = "110105";
    e->userFigure = "http://figure.example/" + std::to_string(e->authorID);
    e->userPhotos = {"http://photo.example/1", "http://photo.example/2"};
    e->onLineDate = 1500000100u;
    e->summary = "An entry of contest " + std::to_string(contest);
    return e;
}

std::vector<std::shared_ptr<MWGVData>> makePages(int round) {
    std::vector<std::shared_ptr<MWGVData>> pages;
    for (int c = 1; c <= kContests; ++c) {
        auto page = std::make_shared<MWGVData>();
        page->stamp = 7;
        page->total = kEntries;
        for (int i = 0; i < kEntries; ++i)
            page->itemList.push_back(makeEntry(c, i, round));
        pages.push_back(page);
    }
    return pages;
}

std::shared_ptr<MWGVData> makeContestList() {
    auto list = std::make_shared<MWGVData>();
    for (int c = 1; c <= kContests; ++c) {
        auto m = std::make_shared<MWMatchData>();
        m->ID = c;
        m->title = "Contest " + std::to_string(c);
        m->desc = "Read a story";
        m->picUrl = "http://pic.example/contest" + std::to_string(c);
        m->beginTime = 1.5e9;
        m->endTime = 1.6e9;
        m->titles = std::vector<std::string>{"Gold", "Silver"};
        m->audioInfoUrl = "http://audio.example/intro.mp3";
        list->matchList.push_back(m);
    }
    return list;
}

// A fresh cache store in the current home, its model declared as the program's launch declares it (the
// hook the launch sets; without it the store opens without the cache's entities and every write fails).
void openCacheStore() {
    GWStore::subsystemModels() = [] {
        GWStore::registerModel("VideRadurCacheModel", declareVideRadurCacheModel);
    };
    GWStore::resetRegistry();
    GWStore::init();
}

bool drainQueue() {
    auto marker = MWSingleOperationQueue::operationWithBlock({}, {});
    MWSingleOperationQueue::addOperation(marker);
    return core::RunLoop::main()->runUntil([&] { return marker->isFinished(); }, std::chrono::seconds(120));
}

class TempHome {
public:
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "storyapp-contest-XXXXXX").string();
        dir_ = mkdtemp(pattern.data()) ? pattern : std::string();
        home_ = std::make_unique<core::AppHomeScope>(dir_);
    }
    ~TempHome() {
        home_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::unique_ptr<core::AppHomeScope> home_;
};

// One round of the cache: the pages and the contest list queued, the queue run until every save is merged,
// then read back on the main thread. Answers the rows read (0 when the queue did not finish).
size_t cacheRound(const std::vector<std::shared_ptr<MWGVData>>& pages,
                  const std::shared_ptr<MWGVData>& list) {
    for (int c = 1; c <= kContests; ++c)
        BGVCacheHelper::setMatchData(pages[static_cast<size_t>(c - 1)], c, 3);
    BGVCacheHelper::setMatchList(list);
    if (!drainQueue()) return 0;
    size_t read = 0;
    for (int c = 1; c <= kContests; ++c) {
        auto page = BGVCacheHelper::getMatchDataByID(c, 3);
        read += page ? page->itemList.size() : 0;
    }
    auto contests = BGVCacheHelper::getMatchList();
    read += contests ? contests->matchList.size() : 0;
    return read;
}

void closeCacheStore() {
    MWSingleOperationQueue::destoryQueue();
    core::RunLoop::main()->clear();
    GWStore::resetRegistry();
}

void ContestCacheWriteAndRead(benchmark::State& state) {
    TempHome home;
    openCacheStore();
    const std::vector<std::shared_ptr<MWGVData>> rounds[] = {makePages(0), makePages(1)};
    const auto list = makeContestList();
    size_t read = 0;
    size_t round = 0;
    for (auto _ : state)
        read += cacheRound(rounds[round++ % 2], list);
    if (read != static_cast<size_t>(state.iterations()) * (kContests * kEntries + kContests))
        state.SkipWithError("rows missing");
    state.SetItemsProcessed(static_cast<int64_t>(read));
    closeCacheStore();
}

// The two halves apart: the queued writes until merged, and the reads of a written cache.
void ContestCacheWrite(benchmark::State& state) {
    TempHome home;
    openCacheStore();
    const std::vector<std::shared_ptr<MWGVData>> rounds[] = {makePages(0), makePages(1)};
    size_t round = 0;
    for (auto _ : state) {
        const auto& pages = rounds[round++ % 2];
        for (int c = 1; c <= kContests; ++c)
            BGVCacheHelper::setMatchData(pages[static_cast<size_t>(c - 1)], c, 3);
        if (!drainQueue()) state.SkipWithError("the work queue did not finish");
    }
    closeCacheStore();
}

void ContestCacheRead(benchmark::State& state) {
    TempHome home;
    openCacheStore();
    const auto pages = makePages(0);
    for (int c = 1; c <= kContests; ++c)
        BGVCacheHelper::setMatchData(pages[static_cast<size_t>(c - 1)], c, 3);
    if (!drainQueue()) state.SkipWithError("the work queue did not finish");
    for (auto _ : state) {
        for (int c = 1; c <= kContests; ++c)
            benchmark::DoNotOptimize(BGVCacheHelper::getMatchDataByID(c, 3));
    }
    closeCacheStore();
}

// ---- Raw SQLite: the same rows, hand-written ----

void exec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void bindText(sqlite3_stmt* st, int i, const std::optional<std::string>& s) {
    if (s) {
        sqlite3_bind_text(st, i, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(st, i);
    }
}

std::optional<std::string> columnText(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                       static_cast<size_t>(sqlite3_column_bytes(st, i)));
}

std::string photosText(const std::vector<std::string>& photos) {
    return core::Json(photos).dump();
}

// The raw side: one connection and its statements, prepared once and kept across rounds as a careful caller
// keeps them.
class RawContestCache {
public:
    explicit RawContestCache(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        exec(db,
             "CREATE TABLE record (recordID INTEGER PRIMARY KEY, recordName TEXT, duration INTEGER, audioUrl "
             "TEXT, picUrl TEXT, iconPicUrl TEXT, basepicurl TEXT, zoompicurl TEXT, author TEXT, authorID "
             "INTEGER, babyAge INTEGER, babyGender INTEGER, perPraiseCount INTEGER, perPlayCount INTEGER, "
             "audioCreateTime INTEGER, gameCount INTEGER, gamePraise INTEGER, shareCount INTEGER, shareURL "
             "TEXT, commentCount INTEGER, userDistrict TEXT, userFigure TEXT, userPhotos TEXT, onLineDate "
             "INTEGER, summary TEXT);"
             "CREATE TABLE rank (rankID INTEGER, rankType INTEGER, sort TEXT, stamp INTEGER, total INTEGER, "
             "PRIMARY KEY (rankID, rankType));"
             "CREATE TABLE rank_record (rankID INTEGER, rankType INTEGER, recordID INTEGER);"
             "CREATE INDEX rank_record_rank ON rank_record (rankID, rankType);"
             "CREATE TABLE match (matchID INTEGER PRIMARY KEY, title TEXT, titles TEXT, desc TEXT, picUrl "
             "TEXT, beginTime REAL, endTime REAL, audioInfoUrl TEXT, sort INTEGER);");
        sqlite3_prepare_v2(
            db, "INSERT OR REPLACE INTO record VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            -1, &putRecord, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO rank VALUES (?,?,?,?,?)", -1, &putRank, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM rank_record WHERE rankID=? AND rankType=?", -1, &dropLinks,
                           nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO rank_record VALUES (?,?,?)", -1, &putLink, nullptr);
        sqlite3_prepare_v2(db, "SELECT stamp, total FROM rank WHERE rankID=? AND rankType=?", -1, &getRank,
                           nullptr);
        sqlite3_prepare_v2(
            db,
            "SELECT r.* FROM rank_record l JOIN record r ON r.recordID = l.recordID WHERE l.rankID=? "
            "AND l.rankType=? ORDER BY l.rowid",
            -1, &getRecords, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO match VALUES (?,?,?,?,?,?,?,?,?)", -1, &putMatch,
                           nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM match ORDER BY sort", -1, &getMatches, nullptr);
    }
    ~RawContestCache() {
        for (auto* st : {putRecord, putRank, dropLinks, putLink, getRecords, getRank, putMatch, getMatches})
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    RawContestCache(const RawContestCache&) = delete;
    RawContestCache& operator=(const RawContestCache&) = delete;

    // One round: the pages and the contest list written, then read back into entry objects. Answers the
    // rows read.
    size_t round(const std::vector<std::shared_ptr<MWGVData>>& pages, const std::shared_ptr<MWGVData>& list) {
        size_t read = 0;
        // One flush for the round's 51 commits, as the cache's work queue flushes a batch of saves: the
        // commits unflushed, no checkpoint inside a commit but one before a transaction once the WAL is
        // past SQLite's 1,000 pages, flushed (an unflushed one could lose earlier commits to a power loss),
        // then the WAL and the main file flushed once (synchronous back to FULL and a passive checkpoint),
        // and the automatic checkpoints back on.
        exec(db, "PRAGMA synchronous=OFF");
        int walPages = 0;
        sqlite3_wal_hook(
            db,
            [](void* pages, sqlite3*, const char*, int n) {
                *static_cast<int*>(pages) = n;
                return SQLITE_OK;
            },
            &walPages);
        auto begin = [&] {
            if (walPages >= 1000) {
                walPages = 0;
                exec(db, "PRAGMA synchronous=FULL");
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                exec(db, "PRAGMA synchronous=OFF");
            }
            exec(db, "BEGIN IMMEDIATE");
        };
        for (int c = 1; c <= kContests; ++c) {
            const auto& page = *pages[static_cast<size_t>(c - 1)];
            begin();
            std::vector<int64_t> ids;
            for (const auto& item : page.itemList) {
                const auto& e = static_cast<const MWGVMetaData&>(*item);
                int i = 1;
                sqlite3_bind_int64(putRecord, i++, e.recordID);
                bindText(putRecord, i++, e.recordName);
                sqlite3_bind_int64(putRecord, i++, e.duration);
                bindText(putRecord, i++, e.audioUrl);
                bindText(putRecord, i++, e.picUrl);
                bindText(putRecord, i++, e.iconPicUrl);
                bindText(putRecord, i++, e.basepicurl);
                bindText(putRecord, i++, e.zoompicurl);
                bindText(putRecord, i++, e.author);
                sqlite3_bind_int64(putRecord, i++, e.authorID);
                sqlite3_bind_int64(putRecord, i++, e.babyAge);
                sqlite3_bind_int64(putRecord, i++, e.babyGender);
                sqlite3_bind_int64(putRecord, i++, e.perPraiseCount);
                sqlite3_bind_int64(putRecord, i++, e.perPlayCount);
                sqlite3_bind_int64(putRecord, i++, e.creatTime);
                sqlite3_bind_int64(putRecord, i++, e.gameCount);
                sqlite3_bind_int64(putRecord, i++, e.gamePraise);
                sqlite3_bind_int64(putRecord, i++, e.sharecount);
                bindText(putRecord, i++, e.shareURL);
                sqlite3_bind_int64(putRecord, i++, e.commentNum);
                bindText(putRecord, i++, e.userDistrict);
                bindText(putRecord, i++, e.userFigure);
                bindText(putRecord, i++, photosText(e.userPhotos));
                sqlite3_bind_int64(putRecord, i++, e.onLineDate);
                bindText(putRecord, i++, e.summary);
                sqlite3_step(putRecord);
                sqlite3_reset(putRecord);
                ids.push_back(e.recordID);
            }
            sqlite3_bind_int(dropLinks, 1, c);
            sqlite3_bind_int(dropLinks, 2, 3);
            sqlite3_step(dropLinks);
            sqlite3_reset(dropLinks);
            for (int64_t id : ids) {
                sqlite3_bind_int(putLink, 1, c);
                sqlite3_bind_int(putLink, 2, 3);
                sqlite3_bind_int64(putLink, 3, id);
                sqlite3_step(putLink);
                sqlite3_reset(putLink);
            }
            sqlite3_bind_int(putRank, 1, c);
            sqlite3_bind_int(putRank, 2, 3);
            bindText(putRank, 3, stringFromIds(ids));
            sqlite3_bind_int64(putRank, 4, page.stamp);
            sqlite3_bind_int64(putRank, 5, page.total);
            sqlite3_step(putRank);
            sqlite3_reset(putRank);
            exec(db, "COMMIT");
        }
        begin();
        int sort = 0;
        for (const auto& m : list->matchList) {
            sqlite3_bind_int(putMatch, 1, m->ID);
            bindText(putMatch, 2, m->title);
            bindText(putMatch, 3, stringFromStringArray(m->titles));
            bindText(putMatch, 4, m->desc);
            bindText(putMatch, 5, m->picUrl);
            sqlite3_bind_double(putMatch, 6, m->beginTime);
            sqlite3_bind_double(putMatch, 7, m->endTime);
            bindText(putMatch, 8, m->audioInfoUrl);
            sqlite3_bind_int(putMatch, 9, sort++);
            sqlite3_step(putMatch);
            sqlite3_reset(putMatch);
        }
        exec(db, "COMMIT");
        exec(db, "PRAGMA synchronous=FULL");
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(db, 1000);

        for (int c = 1; c <= kContests; ++c) {
            auto page = std::make_shared<MWGVData>();
            sqlite3_bind_int(getRank, 1, c);
            sqlite3_bind_int(getRank, 2, 3);
            if (sqlite3_step(getRank) == SQLITE_ROW) {
                page->stamp = static_cast<uint32_t>(sqlite3_column_int64(getRank, 0));
                page->total = static_cast<uint32_t>(sqlite3_column_int64(getRank, 1));
            }
            sqlite3_reset(getRank);
            sqlite3_bind_int(getRecords, 1, c);
            sqlite3_bind_int(getRecords, 2, 3);
            while (sqlite3_step(getRecords) == SQLITE_ROW) {
                auto e = std::make_shared<MWGVMetaData>();
                int i = 0;
                e->recordID = sqlite3_column_int(getRecords, i++);
                e->recordName = columnText(getRecords, i++);
                e->duration = sqlite3_column_int(getRecords, i++);
                e->audioUrl = columnText(getRecords, i++);
                e->picUrl = columnText(getRecords, i++);
                e->iconPicUrl = columnText(getRecords, i++);
                e->basepicurl = columnText(getRecords, i++);
                e->zoompicurl = columnText(getRecords, i++);
                e->author = columnText(getRecords, i++);
                e->authorID = sqlite3_column_int(getRecords, i++);
                e->babyAge = sqlite3_column_int(getRecords, i++);
                e->babyGender = sqlite3_column_int(getRecords, i++);
                e->perPraiseCount = sqlite3_column_int(getRecords, i++);
                e->perPlayCount = sqlite3_column_int(getRecords, i++);
                e->creatTime = static_cast<uint32_t>(sqlite3_column_int64(getRecords, i++));
                e->gameCount = static_cast<uint32_t>(sqlite3_column_int64(getRecords, i++));
                e->gamePraise = static_cast<uint32_t>(sqlite3_column_int64(getRecords, i++));
                e->sharecount = static_cast<uint32_t>(sqlite3_column_int64(getRecords, i++));
                e->shareURL = columnText(getRecords, i++);
                e->commentNum = sqlite3_column_int(getRecords, i++);
                e->userDistrict = columnText(getRecords, i++);
                e->userFigure = columnText(getRecords, i++);
                auto photos = core::Json::parse(columnText(getRecords, i++).value_or("[]"), nullptr, false);
                if (photos.is_array())
                    for (const auto& p : photos)
                        if (p.is_string()) e->userPhotos.push_back(p.get<std::string>());
                e->onLineDate = static_cast<uint32_t>(sqlite3_column_int64(getRecords, i++));
                e->summary = columnText(getRecords, i++);
                page->itemList.push_back(std::move(e));
            }
            sqlite3_reset(getRecords);
            read += page->itemList.size();
        }
        auto contests = std::make_shared<MWGVData>();
        while (sqlite3_step(getMatches) == SQLITE_ROW) {
            auto m = std::make_shared<MWMatchData>();
            m->ID = sqlite3_column_int(getMatches, 0);
            m->title = columnText(getMatches, 1);
            m->titles = stringArrayFromString(columnText(getMatches, 2).value_or(""));
            m->desc = columnText(getMatches, 3);
            m->picUrl = columnText(getMatches, 4);
            m->beginTime = sqlite3_column_double(getMatches, 5);
            m->endTime = sqlite3_column_double(getMatches, 6);
            m->audioInfoUrl = columnText(getMatches, 7);
            contests->matchList.push_back(std::move(m));
        }
        sqlite3_reset(getMatches);
        read += contests->matchList.size();
        return read;
    }

private:
    sqlite3* db = nullptr;
    sqlite3_stmt *putRecord = nullptr, *putRank = nullptr, *dropLinks = nullptr, *putLink = nullptr,
                 *getRecords = nullptr, *getRank = nullptr, *putMatch = nullptr, *getMatches = nullptr;
};

void RawSqliteWriteAndRead(benchmark::State& state) {
    TempHome home;
    RawContestCache raw(home.dir() + "/raw.sqlite");
    const std::vector<std::shared_ptr<MWGVData>> rounds[] = {makePages(0), makePages(1)};
    const auto list = makeContestList();
    size_t read = 0;
    size_t round = 0;
    for (auto _ : state)
        read += raw.round(rounds[round++ % 2], list);
    if (read != static_cast<size_t>(state.iterations()) * (kContests * kEntries + kContests))
        state.SkipWithError("rows missing");
    state.SetItemsProcessed(static_cast<int64_t>(read));
}

// Both sides' rounds in every iteration, taking turns to go first, so that a busy machine slows both alike;
// each side writes the other set of pages than it wrote last. "cache/raw" is the cache's share of the raw
// speed (the goal's figure).
void ContestCachePaired(benchmark::State& state) {
    TempHome home;
    openCacheStore();
    RawContestCache raw(home.dir() + "/raw.sqlite");
    const std::vector<std::shared_ptr<MWGVData>> rounds[] = {makePages(0), makePages(1)};
    const auto list = makeContestList();
    constexpr size_t kRoundRows = kContests * kEntries + kContests;
    auto timed = [&](const std::function<size_t()>& work) {
        const auto start = std::chrono::steady_clock::now();
        const size_t read = work();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return read == kRoundRows ? seconds : -1.0;
    };
    size_t cacheRounds = 0, rawRounds = 0;
    bench_support::timeInTurns(
        state, "cache", [&] { return timed([&] { return cacheRound(rounds[cacheRounds++ % 2], list); }); },
        "raw", [&] { return timed([&] { return raw.round(rounds[rawRounds++ % 2], list); }); },
        kRoundRows / 1000.0, {}, "krows");
    closeCacheStore();
}

} // namespace

BENCHMARK(ContestCachePaired)->Name("ContestCache/Paired")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ContestCacheWriteAndRead)
    ->Name("ContestCache/WriteAndRead")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ContestCacheWrite)->Name("ContestCache/Write")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ContestCacheRead)->Name("ContestCache/Read")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawSqliteWriteAndRead)
    ->Name("RawSqlite/WriteAndRead")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
