#include "app/foundation/GWStore.h"

#include <algorithm>
#include <map>
#include <optional>

#include "app/foundation/MWLibraryRecovery.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStorageProblemNotice.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/Thread.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace {

// Saves run on the work queue too: the toast is shown on the main thread, not again while one shows.
void reportDiskFull() {
    core::RunLoop::main()->post([] {
        for (const auto& toast : ui::Application::shared().visibleToasts()) {
            if (toast->text() == GWStore::kDiskFullMessage) return;
        }
        ui::Toast::show(GWStore::kDiskFullMessage);
    });
}

struct Registry {
    std::recursive_mutex mutex; // the class lock: re-entrant, storeForObject() may make the shared store
    std::map<std::string, std::shared_ptr<GWStore>> stores;
    std::map<std::string, std::shared_ptr<GWStore>> bindings;
    std::map<std::string, std::vector<GWStore::ModelBuilder>> models;
    std::map<std::string, GWStore::RecoveryHandler> recoveries; // by model file
    bool initialized = false;                                   // init() ran since the last reset
    bool subsystemModelsAdded = false;                          // subsystemModels() ran since the last reset
    // The application's moves (main thread only, like the notices below).
    core::ObserverToken background, terminate, active;
    std::vector<std::string> pendingNotices; // waiting for the first screen
};

// Never destroyed: the serial work queue's thread may still reach the registry while the process exits.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// The store on the model "MWStatistics"; its maker's thread gets its context at once.
core::SharedSlot<GWStore>& sharedStoreSlot() {
    static auto* slot = new core::SharedSlot<GWStore>({.make = [] {
        auto made = std::make_shared<GWStore>("MWStatistics");
        made->managedObjectContext();
        return made;
    }});
    return *slot;
}

struct Row {
    const char* className;
    const char* storeName;
    const char* modelFile;
};

// Entity class, store name, model file: every entity of the app and where it lives.
constexpr Row kRegistrations[] = {
    {"CDMSuit", "ZireModel", "ZireModel"},
    {"CDMEvent", "ZireModel", "ZireModel"},
    {"CDMObject", "ZireModel", "ZireModel"},
    {"CDMItem", "ZireModel", "ZireModel"},
    {"BGVCDRecord", "VideRadurCacheModel", "VideRadurCacheModel"},
    {"BGVCDRank", "VideRadurCacheModel", "VideRadurCacheModel"},
    {"BGVCDRankList", "VideRadurCacheModel", "VideRadurCacheModel"},
    {"BGVCDMatch", "VideRadurCacheModel", "VideRadurCacheModel"},
    {"BGVCDMatchList", "VideRadurCacheModel", "VideRadurCacheModel"},
    {"BGVCDRankInfo", "VideRadurCacheModel", "VideRadurCacheModel"},
    {"MWHomeBannerData", "MWBannerModel", "MWBannerModel"},
    {"MWRecommModel", "MWStatModel", "MWStatModel"},
    {"MWStatStoryPlayedCount", "MWStatModel", "MWStatModel"},
    {"CDAgeData", "MWHomeAndCategoryDB", "MWHomeAndCategoryDB"},
    {"CDCategoryData", "MWHomeAndCategoryDB", "MWHomeAndCategoryDB"},
    {"CDHomeData", "MWHomeAndCategoryDB", "MWHomeAndCategoryDB"},
    {"CDMMActionData", "MWZiruDaziModel", "MWZiruDaziModel"},
    {"CDMMStamp", "MWZiruDaziModel", "MWZiruDaziModel"},
    {"CDPhoto", "MWPhotoWallModel", "MWPhotoWallModel"},
    {"CDFolder", "CDLocalStorys", "CDLocalStorys"},
    {"CDRecord", "CDLocalStorys", "CDLocalStorys"},
    {"CDStory", "CDLocalStorys", "CDLocalStorys"},
    {"MWStatisticsRecord", "statistics", "MWStatistics"},
};

// The notices kept until shown (kPendingNoticesKey), in the order they came. Any thread; a change is written
// to disk at once, so that a kill right after keeps it.
std::vector<std::string> storeNoticesKept() {
    std::vector<std::string> notices;
    const core::Json kept = core::UserDefaults::standard()->object(GWStore::kPendingNoticesKey);
    if (!kept.is_array()) return notices;
    for (const auto& entry : kept)
        if (entry.is_string() && !entry.get<std::string>().empty())
            notices.push_back(entry.get<std::string>());
    return notices;
}

void changeStoreNoticesKept(const std::function<void(std::vector<std::string>&)>& change) {
    static auto* mutex = new std::mutex; // orders the read-modify-writes; never destroyed
    auto defaults = core::UserDefaults::standard();
    core::Status status;
    {
        std::lock_guard lock(*mutex);
        auto notices = storeNoticesKept();
        const auto before = notices;
        change(notices);
        if (notices == before) return;
        status = notices.empty() ? defaults->remove(GWStore::kPendingNoticesKey)
                                 : defaults->set(GWStore::kPendingNoticesKey, core::Json(notices));
    }
    // Outside the lock: a failed save posts a notification on this thread.
    if (status) status = defaults->synchronize();
    if (!status)
        LOG_WARN("GWStore",
                 "the library's notice was not kept for the next launch: " << status.error().message);
}

void keepStoreNotice(const std::string& message) {
    changeStoreNoticesKept([&](std::vector<std::string>& notices) {
        if (std::find(notices.begin(), notices.end(), message) == notices.end()) notices.push_back(message);
    });
}

void forgetStoreNotice(const std::string& message) {
    changeStoreNoticesKept([&](std::vector<std::string>& notices) { std::erase(notices, message); });
}

void showNotice(const std::string& message) {
    bool showing = false;
    for (const auto& alert : ui::Application::shared().visibleAlerts())
        showing = showing || alert->message() == message;
    if (!showing) {
        auto alert = std::make_shared<ui::AlertView>(GWStore::kStoreNoticeTitle, message,
                                                     std::weak_ptr<ui::AlertViewDelegate>{}, "确定");
        alert->show();
    }
    forgetStoreNotice(message);
}

// Tells the user once the application is active (its first screen up); the store may open on any thread,
// during the launch too.
void deliverStoreNotice(const std::string& message) {
    core::RunLoop::main()->post([message] {
        if (ui::Application::shared().applicationState() == ui::ApplicationState::Active) {
            showNotice(message);
            return;
        }
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (std::find(r.pendingNotices.begin(), r.pendingNotices.end(), message) == r.pendingNotices.end())
            r.pendingNotices.push_back(message);
    });
}

// A notice that is `kept` stays in the user defaults until its alert shows.
void announce(const std::string& message, bool kept) {
    if (kept) keepStoreNotice(message);
    deliverStoreNotice(message);
}

void queueOnWorkQueue(std::function<void()> block) {
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(std::move(block), {}));
}

} // namespace

void GWStore::observeApplication() {
    auto& center = core::NotificationCenter::defaultCenter();
    auto& r = registry();
    // After the saves queued before the move.
    r.background =
        center.addObserver(ui::kApplicationDidEnterBackgroundNotification,
                           [](const core::Notification&) { queueOnWorkQueue(checkpointOpenStores); });
    r.terminate = center.addObserver(ui::kApplicationWillTerminateNotification,
                                     [](const core::Notification&) { queueOnWorkQueue(closeOpenStores); });
    r.active = center.addObserver(ui::kApplicationDidBecomeActiveNotification, [](const core::Notification&) {
        std::vector<std::string> notices;
        {
            auto& reg = registry();
            std::lock_guard lock(reg.mutex);
            notices.swap(reg.pendingNotices);
        }
        for (const auto& message : notices)
            showNotice(message);
    });
}

void GWStore::init() {
    // A second call would declare every entity twice; registration happens once per reset. The class lock
    // (re-entrant) is held throughout so a concurrent caller waits for the registrations instead of
    // finding a half-filled table.
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.initialized) return;
    r.initialized = true;
    registerBuiltInModels();
    for (const auto& row : kRegistrations) {
        auto store = registerStoreWithName(row.storeName, row.modelFile);
        bindObjectClass(row.className, store);
    }
    setRecoveryHandler("CDLocalStorys", [](const store::OpenReport& report) -> std::string {
        if (report.damaged()) {
            MWLibraryRecovery::rebuild();
            return {};
        }
        return MWLibraryRecovery::addedBackMessage(MWLibraryRecovery::addMissing());
    });
    observeApplication();
    // What an earlier launch rebuilt or added back, if it ended before telling the user.
    for (const auto& message : storeNoticesKept())
        deliverStoreNotice(message);
}

void GWStore::setRecoveryHandler(const std::string& modelFile, RecoveryHandler handler) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.recoveries[modelFile] = std::move(handler);
}

namespace {

// Every registered store and the shared one (never destroyed while a caller holds them).
std::vector<std::shared_ptr<GWStore>> everyStore() {
    std::vector<std::shared_ptr<GWStore>> stores;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& [name, s] : r.stores)
            stores.push_back(s);
    }
    if (auto shared = sharedStoreSlot().peek()) stores.push_back(shared);
    return stores;
}

} // namespace

void GWStore::checkpointOpenStores() {
    for (const auto& s : everyStore()) {
        auto open = s->openStore();
        if (!open) continue;
        auto status = open->checkpoint();
        if (!status)
            LOG_WARN("GWStore", "the log of " << s->modelFileName() << " was not copied into its file: "
                                              << status.error().describe());
    }
}

void GWStore::closeOpenStores() {
    const auto stores = everyStore();
    // What this thread has pending goes first, so that the checkpoint takes it along.
    for (const auto& s : stores)
        if (auto open = s->openStore()) (void)saveContext(open->context());
    checkpointOpenStores();
    for (const auto& s : stores)
        if (s->openStore()) s->resetPersistentStore();
}

std::shared_ptr<store::Store> GWStore::openStore() {
    std::lock_guard lock(mutex_);
    return store_;
}

void GWStore::storeOpened(const std::shared_ptr<store::Store>& opened, const core::Status& status) {
    // A folder or a read-only folder in the file's way is told once, with what to do, for every store.
    if (!status && MWStorageProblemNotice::reportIfBlocked(databasePath())) return;
    RecoveryHandler recover;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.recoveries.find(modelFileName_);
        if (it != r.recoveries.end()) recover = it->second;
    }
    if (!recover) return;
    if (!status) {
        // Not kept: the next launch finds out again whether the file opens.
        announce(kStoreUnavailableMessage, false);
        return;
    }
    const store::OpenReport report = opened->openReport();
    if (!report.damaged()) {
        // Kept once what it tells of is saved.
        if (const std::string notice = recover(report); !notice.empty()) announce(notice, true);
        return;
    }
    LOG_WARN("GWStore",
             "store " << modelFileName_ << " was damaged or lost ("
                      << (report.movedAside.empty() ? "an empty file" : "set aside: " + report.movedAside)
                      << ", " << report.salvage.rows << " rows read back); rebuilding it");
    // Kept before the rebuild changes anything: a launch killed during it or before the first screen leaves
    // the notice to the next one.
    keepStoreNotice(kStoreRebuiltMessage);
    (void)recover(report);
    (void)opened->checkpoint();
    deliverStoreNotice(kStoreRebuiltMessage);
}

std::shared_ptr<GWStore> GWStore::registerStoreWithName(const std::string& name,
                                                        const std::string& modelFile) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.stores[name];
    if (!slot) slot = std::make_shared<GWStore>(modelFile);
    return slot;
}

std::shared_ptr<GWStore> GWStore::storeForName(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.stores.find(name);
    return it == r.stores.end() ? nullptr : it->second;
}

void GWStore::bindObjectClass(const std::string& className, const std::shared_ptr<GWStore>& store) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.bindings[className] = store;
}

std::shared_ptr<GWStore> GWStore::storeForObject(const std::string& className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.bindings.find(className);
    if (it != r.bindings.end() && it->second) return it->second;
    return sharedStore();
}

std::shared_ptr<GWStore> GWStore::sharedStore() {
    return sharedStoreSlot().get();
}

void GWStore::destory() {
    sharedStoreSlot().reset();
}

void GWStore::registerModel(const std::string& modelFile, ModelBuilder builder) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.models[modelFile].push_back(std::move(builder));
}

void GWStore::resetRegistry() {
    auto& r = registry();
    std::vector<std::shared_ptr<GWStore>> dropped;
    {
        std::lock_guard lock(r.mutex);
        for (auto& [name, s] : r.stores)
            dropped.push_back(s);
        r.stores.clear();
        r.bindings.clear();
        r.models.clear();
        r.recoveries.clear();
        r.pendingNotices.clear();
        r.background.reset();
        r.terminate.reset();
        r.active.reset();
        r.initialized = false;
        r.subsystemModelsAdded = false;
    }
    if (auto shared = sharedStoreSlot().peek()) {
        dropped.push_back(shared);
        sharedStoreSlot().resetIf(shared);
    }
    for (auto& s : dropped)
        s->resetPersistentStore();
}

bool GWStore::isDiskFullError(const core::Error& error) {
    constexpr int64_t kSqliteFull = 13; // SQLITE_FULL, the primary code under any extended one
    return error.domain == "store.sqlite" && (error.code & 0xff) == kSqliteFull;
}

core::Status GWStore::saveContext(const std::shared_ptr<store::Context>& context, bool keepObjects) {
    if (!context) return {};
    core::Status status;
    if (context->hasChanges()) {
        status = context->save();
        if (!status) {
            LOG_ERROR("GWStore", "save failed: " << status.error().describe());
            if (isDiskFullError(status.error())) reportDiskFull();
        }
    }
    if (!core::isMainThread() && !(keepObjects && status)) context->reset();
    return status;
}

GWStore::GWStore(std::string modelFileName) : modelFileName_(std::move(modelFileName)) {}

std::string GWStore::applicationDocumentsDirectory() {
    return core::AppFolders::documents();
}

std::string GWStore::databasePath() const {
    return applicationDocumentsDirectory() + "/" + modelFileName_ + "_DB.sqlite";
}

std::shared_ptr<store::Model> GWStore::managedObjectModel() {
    {
        std::lock_guard lock(mutex_);
        if (model_) return model_;
    }
    // The declarations are read under the class lock, never while holding this store's lock.
    std::vector<ModelBuilder> builders;
    bool checked = false;
    {
        auto& r = registry();
        std::lock_guard classLock(r.mutex);
        // The floors above add their models before the first store builds its own: the root sets the hook
        // at launch, after init() may already have run, but before any store is used.
        if (!r.subsystemModelsAdded) {
            r.subsystemModelsAdded = true;
            if (const auto& above = subsystemModels()) above();
        }
        auto it = r.models.find(modelFileName_);
        if (it != r.models.end()) builders = it->second;
        checked = r.recoveries.count(modelFileName_) > 0;
    }
    auto model = std::make_shared<store::Model>(modelFileName_);
    for (const auto& build : builders)
        build(*model);
    model->setCheckedOnOpen(checked);
    std::lock_guard lock(mutex_);
    if (!model_) model_ = model;
    return model_;
}

std::shared_ptr<store::Store> GWStore::persistentStoreCoordinator() {
    auto model = managedObjectModel();
    std::shared_ptr<store::Store> stale, answer;
    std::optional<core::Status> opened;
    {
        std::lock_guard lock(mutex_);
        // A new app home (a test, a new user folder) means another Documents folder: open the file there.
        if (store_ && homeGeneration_ != core::AppFolders::generation()) stale = std::move(store_);
        if (!store_) {
            homeGeneration_ = core::AppFolders::generation();
            store_ = store::Store::create(databasePath(), model);
            opened = store_->open();
            if (!*opened)
                LOG_ERROR("GWStore",
                          "store " << modelFileName_ << " has no database: " << opened->error().describe());
        }
        answer = store_;
    }
    if (stale) stale->reset();
    // Outside the lock: the recovery uses the store it follows.
    if (opened) storeOpened(answer, *opened);
    return answer;
}

std::shared_ptr<store::Context> GWStore::managedObjectContext() {
    return persistentStoreCoordinator()->context();
}

std::shared_ptr<store::Context> GWStore::mainManagedObjectContext() {
    return persistentStoreCoordinator()->mainContext();
}

core::Status GWStore::saveContext() {
    return saveContext(managedObjectContext());
}

void GWStore::resetPersistentStore() {
    std::shared_ptr<store::Store> old;
    {
        std::lock_guard lock(mutex_);
        old = store_;
    }
    if (old) {
        (void)saveContext(old->context());
        old->reset();
    }
    std::lock_guard lock(mutex_);
    store_.reset();
    model_.reset();
}

std::shared_ptr<store::ManagedObject> GWStore::objectWithID(const store::ObjectID& objectID) {
    if (!objectID.valid()) return nullptr;
    return managedObjectContext()->objectWithID(objectID);
}

void GWStore::deleteObject(const std::shared_ptr<store::ManagedObject>& object) {
    managedObjectContext()->deleteObject(object);
}

std::shared_ptr<store::ManagedObject>
GWStore::insertNewObjectForEntityForName(const std::string& entityName) {
    return managedObjectContext()->insertNewObject(entityName);
}

void GWStore::deleteObjectByID(const store::ObjectID& objectID) {
    auto context = managedObjectContext();
    if (auto object = context->objectWithID(objectID)) context->deleteObject(object);
}

const store::EntityDescription* GWStore::entityForName(const std::string& entityName) {
    return managedObjectContext()->entityForName(entityName);
}

core::Result<std::vector<std::shared_ptr<store::ManagedObject>>>
GWStore::executeFetchRequest(const store::FetchRequest& request) {
    return managedObjectContext()->execute(request);
}
