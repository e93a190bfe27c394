#pragma once
// A managed object context: one thread's view of one store, with its own database connection. It keeps
// one object per row (identity), the pending inserts, changes and deletions, and writes them in one
// transaction on save().
//
// Thread contract: a context is used only by the thread that owns it (the store hands each thread its own,
// see Store): the thread that made it, or the first thread to use it after detachFromThread(). Debug
// builds assert this in every public method below. Its objects are used only on that thread; other
// threads go through ObjectIDs. The context may be destroyed on any thread once nobody uses it.
//
// Failure contract: fetches and saves answer errors as values. A failed save rolls back and leaves every
// pending change in place (a later save may retry). A context whose store could not be opened answers an
// error to every fetch and save and still works in memory.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/ThreadChecker.h"
#include "platform/store/Coordinator.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectRegistry.h"
#include "platform/store/Predicate.h"

namespace store {

// What one save changed, handed to other contexts so they can merge it.
struct ChangeSet {
    std::string storeIdentifier;
    std::vector<ObjectID> inserted, updated, deleted;
    bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

class Context : public std::enable_shared_from_this<Context> {
public:
    using DidSaveHandler = std::function<void(const ChangeSet&)>;
    using DidMergeHandler = std::function<void(const ChangeSet&)>;

    // `coordinator` may be null (the store failed to open); `openError` then says why.
    static std::shared_ptr<Context> create(std::shared_ptr<Coordinator> coordinator,
                                           std::shared_ptr<Model> model, std::string storeIdentifier,
                                           core::Error openError = {});
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Saves between beginFlushBatch() and the matching endFlushBatch() are written at once (fetches and
    // other connections see them) but flushed to disk together as the batch ends: one flush where each
    // save would flush on its own, and a new file is made durable then too. A power loss inside the batch
    // may take its saves; a killed process loses nothing. Batches nest; endFlushBatch() answers whether the
    // flush succeeded, and flushes nothing when the batch wrote nothing.
    // No checkpoint runs inside a commit of a batch (its commits are not flushed, and a checkpoint would
    // copy pages into the main file unflushed): a save that finds the log longer than SQLite's automatic
    // checkpoint allows (kAutoCheckpointPages) checkpoints first, flushed, and the batch's end does.
    void beginFlushBatch();
    core::Status endFlushBatch();
    static constexpr int kAutoCheckpointPages = 1000; // SQLite's default

    const Model& model() const { return *model_; }
    const std::string& storeIdentifier() const { return storeIdentifier_; }
    bool hasDatabase() const { return db_ != nullptr; }

    // A new object of the entity, with its attributes' default values. nullptr for an unknown entity.
    std::shared_ptr<ManagedObject> insertNewObject(const std::string& entityName);
    template <typename T> std::shared_ptr<T> insertNewObject(const std::string& entityName) {
        return std::dynamic_pointer_cast<T>(insertNewObject(entityName));
    }
    const EntityDescription* entityForName(const std::string& name) const {
        return model_->entityNamed(name);
    }

    // Writes new rows of one entity straight to the file in one transaction, without making objects and
    // without touching this context's pending changes: for bulk writers that do not use the rows afterwards
    // (fetches read them like any other rows). `attributes` names stored attributes; `values` holds one
    // value per named attribute for each row, row after row. Values are brought to their attribute's type
    // as setValue does; attributes not named take their default values; each row gets its key as an
    // inserted object would. All or nothing: after an error no row is written. The did-save handler hears
    // of the rows as inserted objects.
    core::Status insertRows(const std::string& entityName, const std::vector<std::string>& attributes,
                            const std::vector<Value>& values);

    core::Result<std::vector<std::shared_ptr<ManagedObject>>> execute(const FetchRequest& request);
    core::Result<size_t> count(const FetchRequest& request);
    // Loads the to-many `relationship` of each of the objects (of one entity, this context's) that has not
    // loaded it yet, with a few statements for all of them instead of one each. What they hold afterwards
    // is what a first use would have loaded; objects of another entity or context are skipped.
    void loadRelationship(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                          const std::string& relationship);

    // The registered object of that id, or a fault for it (which may turn out missing). nullptr for an
    // invalid id or one of another store.
    std::shared_ptr<ManagedObject> objectWithID(const ObjectID& id);
    // The object, loaded; an error when the row does not exist (or is deleted in this context).
    core::Result<std::shared_ptr<ManagedObject>> existingObjectWithID(const ObjectID& id);

    // Marks the object deleted and applies its relationships' delete rules (nullify, cascade; deny is
    // checked on save). Objects of another context are ignored.
    void deleteObject(const std::shared_ptr<ManagedObject>& object);

    bool hasChanges() const { return !pending_.empty(); }
    // Writes every pending change in one transaction. Then the did-save handler gets the change set.
    core::Status save();
    // Forgets every object and pending change; objects handed out before are detached.
    void reset();
    // Whether another connection to the file (another context of this store or of another, another
    // process) has committed since the previous call on this context; the first call answers true, and so
    // does a context without a database or a failed query. Its own saves do not count. A caller that keeps
    // objects across saves drops them (reset) when this answers true, since a row they show may have
    // changed or gone. One query that reads no table.
    bool changedElsewhere();
    // Brings other contexts' saved changes into this one: deleted rows disappear, changed rows reload
    // (values changed here and not saved win), to-many relationships reload on next use.
    void mergeChanges(const ChangeSet& changes);

    // `wantsInserted` (optional) is asked at each save whether the handler needs the ids of the inserted
    // rows; without it they are always listed. A bulk insert lists one id per row, so a store whose main
    // context has no use for them skips building them (and a save of inserts only then reports nothing).
    void setDidSaveHandler(DidSaveHandler handler, std::function<bool()> wantsInserted = {}) {
        didSave_ = std::move(handler);
        wantsInserted_ = std::move(wantsInserted);
    }
    void setDidMergeHandler(DidMergeHandler handler) {
        didMerge_ = std::move(handler);
        listensForMerges_ = bool(didMerge_);
    }
    // Whether a did-merge handler is set; any thread.
    bool listensForMerges() const { return listensForMerges_.load(std::memory_order_relaxed); }

    size_t registeredCount() const;
    // Binds the context to the next thread that uses it (one made on a thread for another's use).
    void detachFromThread() { thread_.detach(); }

private:
    friend class ManagedObject;
    Context() = default;

    // A new object of the row `key`; `fromRow`: its stored values are about to be filled from a row.
    std::shared_ptr<ManagedObject> makeObject(const EntityDescription& e, int64_t key, bool fromRow = false);
    std::shared_ptr<ManagedObject> objectForKey(const EntityDescription& e, int64_t key);
    std::shared_ptr<ManagedObject> registered(int64_t key) const;
    void noteChanged(ManagedObject& object);
    std::string selectColumns(const EntityDescription& e) const;
    void fillFromRow(ManagedObject& object, const Statement& row, bool keepChanged);
    bool loadObject(ManagedObject& object);
    std::vector<int64_t> loadRelation(ManagedObject& object, const RelationshipDescription& r);
    // Whether the to-many holds `key`, with this context's unsaved changes; loads nothing.
    bool relationContains(ManagedObject& object, const RelationshipDescription& r, int64_t key);
    bool storedRelationContains(ManagedObject& object, const RelationshipDescription& r, int64_t key);
    core::Error noDatabase() const;

    // Relationship changes with inverse upkeep.
    void setToOne(ManagedObject& a, const RelationshipDescription& r,
                  const std::shared_ptr<ManagedObject>& b);
    void addToMany(ManagedObject& a, const RelationshipDescription& r,
                   const std::shared_ptr<ManagedObject>& b);
    void removeToMany(ManagedObject& a, const RelationshipDescription& r,
                      const std::shared_ptr<ManagedObject>& b);
    void primitiveAdd(ManagedObject& a, const RelationshipDescription& r, int64_t key);
    void primitiveRemove(ManagedObject& a, const RelationshipDescription& r, int64_t key);
    void primitiveSetOne(ManagedObject& a, const RelationshipDescription& r, int64_t key);

    // Before each write transaction: the coordinator's first-write durability, or, inside a flush batch,
    // commits without flushes.
    core::Status prepareWrite();
    core::Status writeChanges(const std::vector<std::shared_ptr<ManagedObject>>& objects);
    static bool changedColumns(const ManagedObject& object, std::vector<uint64_t>& columns);
    // The UPDATE of the given columns (changedColumns) of a row of `e`, prepared once and kept; nullptr
    // when it cannot be prepared.
    std::shared_ptr<Statement> updateStatement(const EntityDescription& e,
                                               const std::vector<uint64_t>& columns);
    // Hands a save's change set to the did-save handler (when one is set and the set is not empty).
    void reportSaved(const ChangeSet& changes);

    std::shared_ptr<Coordinator> coordinator_;
    std::shared_ptr<Model> model_;
    std::string storeIdentifier_;
    std::shared_ptr<const std::string> sharedIdentifier_; // shared by this context's objects
    core::Error openError_;
    std::unique_ptr<Database> db_;
    // UPDATE statements by entity and set of columns (declared after db_, so they go before it).
    struct LastUpdate {
        std::vector<uint64_t> columns;
        std::shared_ptr<Statement> statement;
    };
    std::unordered_map<std::string, std::shared_ptr<Statement>> updateStatements_;
    std::unordered_map<const EntityDescription*, LastUpdate> lastUpdate_;
    std::optional<int64_t> dataVersion_; // PRAGMA data_version at the last changedElsewhere()
    int flushBatch_ = 0;                 // open flush batches
    bool batchWrote_ = false;            // the open batch has written (and turned flushes off)
    int batchLogPages_ = 0;              // the log's length after the batch's last commit
    ObjectRegistry registry_;
    // Objects with unsaved changes, each once (ManagedObject::listed_ says whether it is here), in the
    // order they changed first. A list, not a map: a bulk insert then costs no table entry per object.
    std::vector<std::shared_ptr<ManagedObject>> pending_;
    DidSaveHandler didSave_;
    std::function<bool()> wantsInserted_;
    DidMergeHandler didMerge_;
    std::atomic<bool> listensForMerges_{false};
    core::ThreadChecker thread_;
};

} // namespace store
