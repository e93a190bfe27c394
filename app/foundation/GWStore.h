#pragma once
// The registry of the app's stores: which store holds which entity class, each store's model and
// database file ("<model file>_DB.sqlite" in Documents), one context per thread per store, and the merge
// of other threads' saves into the main context (store::Store does the per-thread contexts and the
// merge: a save off the main thread returns only once the main context has merged it).
//
// Models are declared in C++ (GWStoreModels.cpp), one builder per model file name; a store loads its
// model on first use. Entity classes are named by their entity name (the class's own name).
//
// Thread contract: every method may be called from any thread. The class tables are guarded by one
// re-entrant class lock; each store guards its own lazy creation. Contexts and their objects are used only
// on the thread that asked for them; objects cross threads as store::ObjectID.
//
// Failure contract: a database that cannot be opened is moved aside (never deleted) and an empty one takes
// its place, holding every row that still read; if even that fails, the store's contexts work in memory and
// answer errors. Save errors are returned (and logged), not swallowed. For a store with a recovery handler
// (the local library: what the user downloaded and recorded) the library's file is read whole when it
// opens, so damage anywhere is found then; a damaged or lost file is rebuilt by the handler from what the
// home still holds, and the user is told (an alert once the first screen is up), as when the file cannot be
// opened at all.
//
// Lifecycle: init() observes the application's moves. Going to the background copies every open store's
// write-ahead log into its file; terminating does so after the work queued before it, then closes every
// store (their connections, so SQLite removes the logs). A lost or damaged log then loses nothing.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/Context.h"
#include "platform/store/Store.h"

class GWStore : public std::enable_shared_from_this<GWStore> {
public:
    // Declares the entities of one model file.
    using ModelBuilder = std::function<void(store::Model&)>;

    // Registers the 23 entity classes of the app with their stores (opens nothing). Called once at launch.
    static void init();
    // The store registered under `name`, or a new one on `modelFile` (a known name keeps its first store).
    static std::shared_ptr<GWStore> registerStoreWithName(const std::string& name,
                                                          const std::string& modelFile);
    static std::shared_ptr<GWStore> storeForName(const std::string& name);
    // Binds an entity class (by name) to a store; a later binding replaces an earlier one.
    static void bindObjectClass(const std::string& className, const std::shared_ptr<GWStore>& store);
    // The bound store, or sharedStore() for an unbound class.
    static std::shared_ptr<GWStore> storeForObject(const std::string& className);
    // A store on the model "MWStatistics", made on first call (its calling thread's context opens at once);
    // a core::SharedSlot, dropped by destory().
    static std::shared_ptr<GWStore> sharedStore();
    static void destory();
    static void saveAllStore() {}
    // Saves the context if it has changes; off the main thread then resets it, saved or not (objects
    // fetched there before must be fetched again). A null context does nothing. `keepObjects`: a save that
    // succeeds leaves the objects in place (for a caller that keeps them across saves and drops them itself
    // when another context saved, Context::changedElsewhere); a failed one still resets.
    static core::Status saveContext(const std::shared_ptr<store::Context>& context, bool keepObjects = false);
    // What the user is told (a toast, on the main thread, once while it shows) when a save fails because
    // the disk has no room; the changes wait in the context for the next save.
    static constexpr const char* kDiskFullMessage = "哎呀，设备空间已满啦，删除一些内容后继续下载吧!";
    // Whether a store error means the disk (or the store's file) has no room.
    static bool isDiskFullError(const core::Error& error);
    // What the user is told (an alert, once the first screen is up) when the library's file was damaged or
    // lost and was rebuilt, and when it cannot be opened at all (what is saved meanwhile is lost at exit); a
    // file or folder in a store's way is MWStorageProblemNotice's to tell, with what to do, once it runs.
    // A notice of what was rebuilt or added back is kept in the user defaults (kPendingNoticesKey) from
    // before the store is changed until its alert shows, so that a launch killed before then leaves it to
    // the next launch, which shows it once its first screen is up.
    static constexpr const char* kStoreRebuiltMessage = "本地资料库已损坏，已从本地文件重建";
    static constexpr const char* kStoreUnavailableMessage =
        "本地资料库无法打开，新下载的故事和录音暂时不能保存";
    static constexpr const char* kStoreNoticeTitle = "提示";
    static constexpr const char* kPendingNoticesKey = "GWStorePendingNotices";

    // Brings back what a damaged store of the model lost, from what the home still holds. Called on the
    // thread that opened the store, right after each opening (the store is usable then), with what the
    // opening found: when report.damaged() the store's log is copied into its file after it and the user is
    // told (kStoreRebuiltMessage); an opening without damage lets it mend what SQLite's checks cannot see
    // and add back what a lost log took, and the user is told what it answers (nothing when empty). Setting
    // one also makes the store's file read whole when it opens (store::Model::setCheckedOnOpen).
    using RecoveryHandler = std::function<std::string(const store::OpenReport&)>;
    static void setRecoveryHandler(const std::string& modelFile, RecoveryHandler handler);
    // Copies every open store's write-ahead log into its file. Any thread.
    static void checkpointOpenStores();
    // Saves the calling thread's context of each open store, checkpointOpenStores(), then closes each (it
    // opens again on next use). Any thread; the main contexts go on the main loop's next turn.
    static void closeOpenStores();

    // Model declarations by model file name. The built-in ones are registered by init(); tests may add more.
    static void registerModel(const std::string& modelFile, ModelBuilder builder);
    // Registers the models of the floors above this one whose stores must open with their tables from the
    // first launch on (the companion character's, the contest cache), with registerModel. Their entity
    // classes live up there: the root sets this at launch (installFoundationHooks in app/shell/wiring),
    // before any store is used; it runs once, when the first store builds its model after a reset (so
    // after init(), whenever that ran). Unset, those stores open without their entities.
    static std::function<void()>& subsystemModels();
    // Empties the tables and the model declarations and drops the shared store, closing every store's
    // database (tests, between cases).
    static void resetRegistry();

    explicit GWStore(std::string modelFileName);
    const std::string& modelFileName() const { return modelFileName_; }

    // The calling thread's context (the main context on the main thread).
    std::shared_ptr<store::Context> managedObjectContext();
    std::shared_ptr<store::Context> mainManagedObjectContext();
    std::shared_ptr<store::Model> managedObjectModel();
    // The opened store (file, coordinator and per-thread contexts). Never null.
    std::shared_ptr<store::Store> persistentStoreCoordinator();
    static std::string applicationDocumentsDirectory();
    std::string databasePath() const;

    core::Status saveContext();
    // Saves, then forgets the main context, the model and the store; they are made again on next use.
    void resetPersistentStore();
    std::shared_ptr<store::ManagedObject> objectWithID(const store::ObjectID& objectID);
    void deleteObject(const std::shared_ptr<store::ManagedObject>& object);
    std::shared_ptr<store::ManagedObject> insertNewObjectForEntityForName(const std::string& entityName);
    void deleteObjectByID(const store::ObjectID& objectID);
    const store::EntityDescription* entityForName(const std::string& entityName);
    core::Result<std::vector<std::shared_ptr<store::ManagedObject>>>
    executeFetchRequest(const store::FetchRequest& request);
    void didReceiveMemoryWarning() {}

private:
    static void registerBuiltInModels();
    static void observeApplication();
    // After the store opened (or failed to): the recovery handler and the user's notice.
    void storeOpened(const std::shared_ptr<store::Store>& opened, const core::Status& status);
    // The open store, if any (never opens one).
    std::shared_ptr<store::Store> openStore();

    const std::string modelFileName_;
    std::mutex mutex_; // guards the lazily made model and store
    std::shared_ptr<store::Model> model_;
    std::shared_ptr<store::Store> store_;
    uint64_t homeGeneration_ = 0; // the app home the store was opened in
};
