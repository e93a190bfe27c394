#pragma once
// One database file with its model: opens and migrates the file, hands out connections to contexts and
// allocates object keys. One coordinator per file in the process: opening the same path again answers the
// coordinator already open (so keys never collide between two stores on one file).
//
// Opening: the file is created when missing (with no flush while its schema goes in, see Database::create,
// and none until the first write: a store that is only read, as the first screen of a first launch reads
// its caches, costs no flush; the first write through any connection makes it durable first);
// new entities, attributes and relationships of the model are added to an existing file (lightweight
// migration: columns and tables are only ever added). A file that is not a database, is corrupt or whose
// schema cannot be brought to the model is moved aside as
// "<file>.corrupt-<yyyyMMdd-HHmmss>" (with its -wal and -shm companions), logged, and a new store takes its
// place holding every row that could still be read from it (Salvage.h). Other failures (permissions, a full
// disk) leave the file alone and are answered as errors. A model checked on open (Model::checkedOnOpen)
// has every page of its file read first: a file whose pages do not all read counts as corrupt.
//
// What the opening found is kept (report()): a file set aside, what was salvaged from it, and whether the
// file was made new (missing, or there but empty: an empty file where a store was is a store lost).
//
// Thread contract: open() and connect() from any thread; allocateKey() is lock-free.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Error.h"
#include "platform/store/Database.h"
#include "platform/store/Model.h"
#include "platform/store/Salvage.h"

namespace store {

struct OpenReport {
    bool created = false;   // the file was missing or empty and was made new
    bool wasEmpty = false;  // ... and it was there, empty
    std::string movedAside; // where an unusable file was set aside (empty when none was)
    SalvageReport salvage;  // what was read back from it
    // Whether the store may have lost rows it held: a file set aside, or an empty one where a store was.
    bool damaged() const { return !movedAside.empty() || wasEmpty; }
};

class Coordinator {
public:
    static core::Result<std::shared_ptr<Coordinator>> open(const std::string& path,
                                                           std::shared_ptr<Model> model);
    // A file made and never written is made durable as its last coordinator goes (on a connection of its
    // own), so that a later run finds on disk what it opens.
    ~Coordinator();
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    const std::string& path() const { return path_; }
    const Model& model() const { return *model_; }
    // A connection to the file, for one context: the first call takes the one that opened the file (so
    // its WAL stays open rather than being checkpointed, removed and made again), later calls a new one.
    core::Result<std::unique_ptr<Database>> connect();
    // Called on a connection of this file before each write transaction: the first one makes a newly
    // created file durable (Database::finishCreation), and a connection that created the file flushes its
    // commits from then on.
    core::Status prepareToWrite(Database& db);
    // What the opening found (see above).
    const OpenReport& report() const { return report_; }
    // Copies every page the write-ahead log holds into the file and empties the log (on a connection of
    // its own, so from any thread): the file alone then holds every commit so far. Busy readers or
    // writers of other connections make it copy what it can; answered as an error.
    core::Status checkpoint();
    // Whether the file is known to be on disk for good (false from creation until the first write).
    bool durable() const { return durable_.load(std::memory_order_acquire); }
    // A key no row of any entity of this store has or will get from another allocation.
    int64_t allocateKey() { return nextKey_.fetch_add(1); }

    // Quotes an identifier that came from the model (already checked to be plain).
    static std::string quote(const std::string& name) { return "\"" + name + "\""; }

private:
    Coordinator(std::string path, std::shared_ptr<Model> model)
        : path_(std::move(path)), model_(std::move(model)) {}
    core::Status migrate(Database& db);

    std::string path_;
    std::shared_ptr<Model> model_;
    std::atomic<int64_t> nextKey_{1};
    std::atomic<bool> durable_{true};
    OpenReport report_;
    std::mutex durableMutex_;         // one connection makes a new file durable, the others wait for it
    std::mutex spareMutex_;           // guards spare_
    std::unique_ptr<Database> spare_; // the opening connection, until a context takes it
};

// Moves a database file and its companions aside under a timestamped name. Answers the new path of the
// main file (empty when nothing was there to move).
std::string moveDatabaseAside(const std::string& path);

} // namespace store
