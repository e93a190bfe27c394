// The store layer against raw prepared SQLite statements on the same work: 10,000 rows of a story-like
// entity inserted in one save, then fetched back by a predicate. Both run in the same program so their
// figures compare directly; the store layer should reach at least 0.95 of the raw speed (the paired
// figures, "store/raw"). The raw side is set up as a careful user would set it up: WAL and synchronous
// FULL like the store, statements prepared once (the fetch's kept across iterations), one transaction for
// the insert. On a busy machine
// compare with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/store/Store.h"

namespace {

constexpr int kRows = 10000;

struct Row {
    int64_t storyID = 0;
    std::string name, domain, timeLength, speakerName, spic, bpic, hstory, lstory, categoryName;
    int64_t updateTime = 0, picversion = 0, orderby = 0, albumid = 0, encrypt = 0, lrcVer = 0;
    bool isVideo = false;
    int64_t ageBegin = 0, ageEnd = 0, playCounts = 0;
    double downloadStamp = 0;
};

Row makeRow(int i) {
    Row r;
    r.storyID = 100000 + i;
    r.name = "Story number " + std::to_string(i);
    r.domain = "http://content.example";
    r.timeLength = std::to_string(120 + i % 600);
    r.speakerName = "Narrator " + std::to_string(i % 17);
    r.spic = "/pic/s" + std::to_string(i) + ".jpg";
    r.bpic = "/pic/b" + std::to_string(i) + ".jpg";
    r.hstory = "/audio/h" + std::to_string(i) + ".mp3";
    r.lstory = "/audio/l" + std::to_string(i) + ".mp3";
    r.categoryName = "Album " + std::to_string(i % 50);
    r.updateTime = 1400000000 + i;
    r.picversion = i % 3;
    r.orderby = i % 40;
    r.albumid = i % 50;
    r.encrypt = i % 2;
    r.lrcVer = 1;
    r.isVideo = i % 10 == 0;
    r.ageBegin = i % 6;
    r.ageEnd = i % 6 + 3;
    r.playCounts = i % 100;
    r.downloadStamp = 1.5e9 + i;
    return r;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all = [] {
        std::vector<Row> v;
        for (int i = 0; i < kRows; ++i)
            v.push_back(makeRow(i));
        return v;
    }();
    return all;
}

std::shared_ptr<store::Model> storyModel() {
    using store::AttributeType;
    auto m = std::make_shared<store::Model>("Bench");
    m->entity("CDStory")
        .attribute("storyID", AttributeType::Integer64)
        .attribute("name", AttributeType::String)
        .attribute("domain", AttributeType::String)
        .attribute("timeLength", AttributeType::String)
        .attribute("speakerName", AttributeType::String)
        .attribute("spic", AttributeType::String)
        .attribute("bpic", AttributeType::String)
        .attribute("hstory", AttributeType::String)
        .attribute("lstory", AttributeType::String)
        .attribute("categoryName", AttributeType::String)
        .attribute("updateTime", AttributeType::Integer64)
        .attribute("picversion", AttributeType::Integer32)
        .attribute("orderby", AttributeType::Integer32)
        .attribute("albumid", AttributeType::Integer64)
        .attribute("encrypt", AttributeType::Integer16)
        .attribute("lrcVer", AttributeType::Integer32)
        .attribute("isVideo", AttributeType::Boolean)
        .attribute("ageBegin", AttributeType::Integer16)
        .attribute("ageEnd", AttributeType::Integer16)
        .attribute("playCounts", AttributeType::Integer32)
        .attribute("downloadStamp", AttributeType::Double);
    return m;
}

class TempFile {
public:
    explicit TempFile(const std::string& tag) {
        path_ = (std::filesystem::temp_directory_path() /
                 ("storebench-" + tag + "-" + std::to_string(getpid()) + ".sqlite"))
                    .string();
        remove();
    }
    ~TempFile() { remove(); }
    const std::string& path() const { return path_; }
    void remove() {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path_ + suffix);
    }

private:
    std::string path_;
};

// A store on a new file, written once (one row saved and deleted), so that it starts where the raw side's
// file starts after its CREATE TABLE: the table empty, the new file made durable (the store does that at
// its first write) and the connection's log flushed once (SQLite flushes the folder with a new log's first
// flush). Neither is then timed on one side only.
std::shared_ptr<store::Store> openWritten(const std::string& path) {
    auto s = store::Store::create(path, storyModel());
    auto ctx = s->mainContext();
    auto first = ctx->insertNewObject("CDStory");
    if (!ctx->save()) std::abort();
    ctx->deleteObject(first);
    if (!ctx->save()) std::abort();
    ctx->reset();
    return s;
}

void storeInsert(store::Context& ctx) {
    for (const auto& r : rows()) {
        auto o = ctx.insertNewObject("CDStory");
        o->setValue("storyID", r.storyID);
        o->setValue("name", r.name);
        o->setValue("domain", r.domain);
        o->setValue("timeLength", r.timeLength);
        o->setValue("speakerName", r.speakerName);
        o->setValue("spic", r.spic);
        o->setValue("bpic", r.bpic);
        o->setValue("hstory", r.hstory);
        o->setValue("lstory", r.lstory);
        o->setValue("categoryName", r.categoryName);
        o->setValue("updateTime", r.updateTime);
        o->setValue("picversion", r.picversion);
        o->setValue("orderby", r.orderby);
        o->setValue("albumid", r.albumid);
        o->setValue("encrypt", r.encrypt);
        o->setValue("lrcVer", r.lrcVer);
        o->setValue("isVideo", r.isVideo);
        o->setValue("ageBegin", r.ageBegin);
        o->setValue("ageEnd", r.ageEnd);
        o->setValue("playCounts", r.playCounts);
        o->setValue("downloadStamp", r.downloadStamp);
    }
    if (!ctx.save()) std::abort();
}

store::FetchRequest fetchRequest() {
    store::FetchRequest r("CDStory");
    r.predicate = store::Key("isVideo") == false && store::Key("storyID") >= int64_t(0);
    return r;
}

// The rows the predicate selects, read as objects into `out` (which the caller frees, as the raw side's
// caller frees its rows: neither side times the freeing). Answers how many.
size_t storeFetch(store::Context& ctx, int64_t& checksum,
                  std::vector<std::shared_ptr<store::ManagedObject>>& out) {
    auto result = ctx.execute(fetchRequest());
    if (!result.ok()) std::abort();
    out = std::move(result.value());
    for (const auto& o : out)
        checksum += o->integer("storyID");
    return out.size();
}

void BM_StoreInsert10k(benchmark::State& state) {
    rows();
    for (auto _ : state) {
        state.PauseTiming();
        TempFile file("store-insert");
        {
            auto store = openWritten(file.path());
            auto ctx = store->mainContext();
            state.ResumeTiming();
            storeInsert(*ctx);
            state.PauseTiming();
            store->reset();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StoreFetch10k(benchmark::State& state) {
    TempFile file("store-fetch");
    auto store = store::Store::create(file.path(), storyModel());
    auto ctx = store->mainContext();
    storeInsert(*ctx);
    ctx->reset();
    size_t found = 0;
    int64_t checksum = 0;
    std::vector<std::shared_ptr<store::ManagedObject>> objects;
    for (auto _ : state) {
        found = storeFetch(*ctx, checksum, objects);
        state.PauseTiming();
        objects.clear();
        ctx->reset(); // the next fetch starts from an empty context, as a fresh one would
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["rows"] = double(found);
    state.SetItemsProcessed(state.iterations() * int64_t(found));
    store->reset();
}

sqlite3* rawOpen(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        "CREATE TABLE IF NOT EXISTS story (pk INTEGER PRIMARY KEY, storyID INTEGER, name TEXT, domain TEXT,"
        " timeLength TEXT, speakerName TEXT, spic TEXT, bpic TEXT, hstory TEXT, lstory TEXT,"
        " categoryName TEXT, updateTime INTEGER, picversion INTEGER, orderby INTEGER, albumid INTEGER,"
        " encrypt INTEGER, lrcVer INTEGER, isVideo INTEGER, ageBegin INTEGER, ageEnd INTEGER,"
        " playCounts INTEGER, downloadStamp REAL)",
        nullptr, nullptr, nullptr);
    return db;
}

void rawInsert(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO story VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st,
                       nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    int64_t pk = 1;
    for (const auto& r : rows()) {
        int i = 1;
        auto text = [&](const std::string& s) {
            sqlite3_bind_text(st, i++, s.data(), int(s.size()), SQLITE_TRANSIENT);
        };
        auto integer = [&](int64_t v) { sqlite3_bind_int64(st, i++, v); };
        integer(pk++);
        integer(r.storyID);
        for (const auto* s : {&r.name, &r.domain, &r.timeLength, &r.speakerName, &r.spic, &r.bpic, &r.hstory,
                              &r.lstory, &r.categoryName})
            text(*s);
        for (int64_t v : {r.updateTime, r.picversion, r.orderby, r.albumid, r.encrypt, r.lrcVer,
                          int64_t(r.isVideo), r.ageBegin, r.ageEnd, r.playCounts})
            integer(v);
        sqlite3_bind_double(st, i++, r.downloadStamp);
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
}

void BM_RawInsert10k(benchmark::State& state) {
    rows();
    for (auto _ : state) {
        state.PauseTiming();
        TempFile file("raw-insert");
        sqlite3* db = rawOpen(file.path());
        state.ResumeTiming();
        rawInsert(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The rows the predicate selects through the prepared statement, read into rows as the store reads them
// into objects: every column, texts copied, into `out` (which the caller frees, as the store's context frees
// its objects at its reset). Answers how many.
size_t rawFetch(sqlite3_stmt* st, int64_t& checksum, std::vector<Row>& out) {
    out.clear();
    sqlite3_bind_int64(st, 1, 0);
    sqlite3_bind_int64(st, 2, 0);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        int c = 1;
        auto text = [&] {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            int n = sqlite3_column_bytes(st, c++);
            return t ? std::string(t, size_t(n)) : std::string();
        };
        auto integer = [&] { return sqlite3_column_int64(st, c++); };
        r.storyID = integer();
        for (auto* s : {&r.name, &r.domain, &r.timeLength, &r.speakerName, &r.spic, &r.bpic, &r.hstory,
                        &r.lstory, &r.categoryName})
            *s = text();
        for (auto* v : {&r.updateTime, &r.picversion, &r.orderby, &r.albumid, &r.encrypt, &r.lrcVer})
            *v = integer();
        r.isVideo = integer() != 0;
        for (auto* v : {&r.ageBegin, &r.ageEnd, &r.playCounts})
            *v = integer();
        r.downloadStamp = sqlite3_column_double(st, c++);
        out.push_back(std::move(r));
    }
    sqlite3_reset(st);
    for (const auto& r : out)
        checksum += r.storyID;
    return out.size();
}

void BM_RawFetch10k(benchmark::State& state) {
    TempFile file("raw-fetch");
    sqlite3* db = rawOpen(file.path());
    rawInsert(db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM story WHERE isVideo = ? AND storyID >= ? ORDER BY pk", -1, &st,
                       nullptr);
    size_t found = 0;
    int64_t checksum = 0;
    std::vector<Row> out;
    for (auto _ : state)
        found = rawFetch(st, checksum, out);
    benchmark::DoNotOptimize(checksum);
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["rows"] = double(found);
    state.SetItemsProcessed(state.iterations() * int64_t(found));
}

// Both inserts in every iteration, taking turns to go first, so that a busy machine slows both alike:
// "store/raw" is the store's share of the raw speed.
void BM_InsertPaired10k(benchmark::State& state) {
    rows(); // the shared rows are made before either side's first timing
    auto timed = [](const std::function<void()>& prepare, const std::function<void()>& work,
                    const std::function<void()>& finish) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        finish();
        return seconds;
    };
    // Both time one transaction of 10,000 rows with its own flushes, from an empty table whose file has
    // been written once (see openWritten).
    auto store = [&] {
        TempFile file("paired-store");
        std::shared_ptr<store::Store> s;
        std::shared_ptr<store::Context> ctx;
        return timed([&] { s = openWritten(file.path()), ctx = s->mainContext(); },
                     [&] { storeInsert(*ctx); }, [&] { ctx.reset(), s->reset(), s.reset(); });
    };
    auto raw = [&] {
        TempFile file("paired-raw");
        sqlite3* db = nullptr;
        return timed([&] { db = rawOpen(file.path()); }, [&] { rawInsert(db); }, [&] { sqlite3_close(db); });
    };
    bench_support::timeInTurns(state, "store", store, "raw", raw, kRows / 1000.0, {}, "krows");
}

// Both fetches in every iteration, taking turns: the store from an empty context (as a screen's fresh fetch
// would), the raw side through its statement prepared once (as a careful caller keeps it), on the same rows
// in files with the same journal and sync settings (WAL, synchronous FULL). Each side frees what it read
// after its timing. Goal: the store at least 0.95 of the raw speed ("store/raw" >= 0.95), as for the
// insert.
void BM_FetchPaired9k(benchmark::State& state) {
    TempFile storeFile("paired-fetch-store");
    auto fetchStore = store::Store::create(storeFile.path(), storyModel());
    auto ctx = fetchStore->mainContext();
    storeInsert(*ctx);
    ctx->reset();
    TempFile rawFile("paired-fetch-raw");
    sqlite3* db = rawOpen(rawFile.path());
    rawInsert(db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM story WHERE isVideo = ? AND storyID >= ? ORDER BY pk", -1, &st,
                       nullptr);
    int64_t checksum = 0;
    auto timed = [](const std::function<size_t()>& work, const std::function<void()>& finish) {
        const auto start = std::chrono::steady_clock::now();
        if (work() != 9000) std::abort();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        finish();
        return seconds;
    };
    std::vector<std::shared_ptr<store::ManagedObject>> objects;
    auto ours = [&] {
        return timed([&] { return storeFetch(*ctx, checksum, objects); },
                     [&] { objects.clear(), ctx->reset(); });
    };
    std::vector<Row> rawRows;
    auto theirs = [&] {
        return timed([&] { return rawFetch(st, checksum, rawRows); },
                     [&] { std::vector<Row>().swap(rawRows); });
    };
    bench_support::timeInTurns(state, "store", ours, "raw", theirs, 9.0, {}, "krows");
    benchmark::DoNotOptimize(checksum);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ctx.reset();
    fetchStore->reset();
}

BENCHMARK(BM_InsertPaired10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchPaired9k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreInsert10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreFetch10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFetch10k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
