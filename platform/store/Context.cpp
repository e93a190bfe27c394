// store::Context: making and registering objects, looking them up by id, reset and merging another
// context's saves. Fetching, relationship changes and saving are in Context+Fetching.cpp,
// Context+Relationships.cpp and Context+Saving.cpp.
#include "platform/store/Context.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Log.h"
#include "platform/store/Context+Sql.h"

namespace store {

using context_sql::q;

namespace {

// The code existingObjectWithID() puts in its error, whether the id is unusable, the row is gone
// or the object is deleted here.
constexpr int64_t kNoObjectError = 133000;

} // namespace

// Never answers null: when there is no coordinator or connecting fails, the context works in
// memory and openError_ keeps the reason for later fetches and saves.
std::shared_ptr<Context> Context::create(std::shared_ptr<Coordinator> coordinator,
                                         std::shared_ptr<Model> model, std::string storeIdentifier,
                                         core::Error openError) {
    std::shared_ptr<Context> c(new Context());
    c->model_ = std::move(model);
    c->storeIdentifier_ = std::move(storeIdentifier);
    // Built from the member, since the argument was moved from one line above.
    c->sharedIdentifier_ = std::make_shared<const std::string>(c->storeIdentifier_);
    c->openError_ = std::move(openError);
    if (coordinator) {
        auto db = coordinator->connect();
        if (db) {
            c->db_ = std::move(db.value());
            // Kept only once a connection exists, so a context with db_ set also has a
            // coordinator; insertRows() checks db_ alone before it asks for keys.
            c->coordinator_ = std::move(coordinator);
        } else {
            c->openError_ = db.error();
            LOG_ERROR("store", "cannot connect to " << c->storeIdentifier_ << ": " << db.error().describe());
        }
    }
    (void)c->model_->finalize();
    return c;
}

Context::~Context() = default;

core::Error Context::noDatabase() const {
    core::Error e = openError_;
    if (e.domain.empty()) e = core::Error{"store", 1, "the store is not open"};
    return e;
}

// The registry holds weak references, and an entry can outlast its object, so only entries whose
// object is still alive count.
size_t Context::registeredCount() const {
    size_t n = 0;
    registry_.forEach([&](int64_t, const ObjectRegistry::Ref& w) {
        if (!w.expired()) ++n;
    });
    return n;
}

// Builds the object without registering it; the caller must put it in registry_, or a later lookup
// of the key would make a second object for the same row.
std::shared_ptr<ManagedObject> Context::makeObject(const EntityDescription& e, int64_t key, bool fromRow) {
    std::shared_ptr<ManagedObject> obj = e.factory ? e.factory() : std::make_shared<ManagedObject>();
    obj->entity_ = &e;
    obj->model_ = model_;
    obj->context_ = weak_from_this();
    obj->storeIdentifier_ = sharedIdentifier_;
    obj->key_ = key;
    if (fromRow) {
        // Stored attributes are about to be read from the row: only transient ones take their defaults.
        obj->values_.resize(e.attributes.size());
        for (const auto& a : e.attributes)
            if (a.transient) obj->values_[size_t(a.index)] = a.defaultValue;
    } else {
        obj->values_.resize(e.attributes.size());
        for (const auto& a : e.attributes)
            if (!a.defaultValue.isNull()) obj->values_[size_t(a.index)] = a.defaultValue;
    }
    obj->relations_.resize(e.relationships.size());
    return obj;
}

// Answers nullptr both for a key never registered and for one whose object has since been freed.
std::shared_ptr<ManagedObject> Context::registered(int64_t key) const {
    const auto* ref = registry_.find(key);
    return ref ? ref->lock() : nullptr;
}

std::shared_ptr<ManagedObject> Context::objectForKey(const EntityDescription& e, int64_t key) {
    // A registered object of another entity under this key can only be a fault made from a wrong id (keys
    // are unique across the store's entities); the row's real entity replaces it.
    if (auto obj = registered(key); obj && obj->entity_ == &e) return obj;
    auto obj = makeObject(e, key);
    // Overwrites an expired entry as well. The registry does not keep the object alive: the
    // caller's pointer does, or pending_ once it changes.
    registry_[key] = obj;
    return obj;
}

// The flag keeps each object in pending_ once without a search, and the list's strong reference
// keeps unsaved changes alive after callers let go of the object.
void Context::noteChanged(ManagedObject& object) {
    if (object.listed_) return;
    object.listed_ = true;
    pending_.push_back(object.shared_from_this());
}

std::shared_ptr<ManagedObject> Context::insertNewObject(const std::string& entityName) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    const EntityDescription* e = model_->entityNamed(entityName);
    if (!e) {
        LOG_ERROR("store", "no entity " << entityName << " in model " << model_->name());
        return nullptr;
    }
    // One counter for all contexts without a coordinator, atomic because they may run on different
    // threads. The first key is 1, the next 2.
    static std::atomic<int64_t> offlineKeys{1};
    int64_t key = coordinator_ ? coordinator_->allocateKey() : offlineKeys.fetch_add(1);
    auto obj = makeObject(*e, key);
    obj->fault_ = false;
    obj->inserted_ = true;
    // A new row has no stored links, so its empty relations already are the whole content.
    for (auto& r : obj->relations_)
        r.loaded = true;
    registry_[key] = obj;
    obj->listed_ = true;
    pending_.push_back(obj);
    return obj;
}

// Does not check that the row exists: an unregistered key gets a new object, and only loading it
// shows whether the row is there.
std::shared_ptr<ManagedObject> Context::objectWithID(const ObjectID& id) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (!id.valid() || id.storeIdentifier != storeIdentifier_) return nullptr;
    const EntityDescription* e = model_->entityNamed(id.entity);
    if (!e) return nullptr;
    auto obj = objectForKey(*e, id.key);
    if (obj->entity_ != e) return nullptr; // the key belongs to another entity's row
    return obj;
}

core::Result<std::shared_ptr<ManagedObject>> Context::existingObjectWithID(const ObjectID& id) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    auto obj = objectWithID(id);
    // Must come before the test of missing_, which is only known once the row has been looked for.
    if (obj) obj->fireFault();
    if (!obj || obj->missing_ || obj->deleted_)
        return core::Error{"store", kNoObjectError, "no object " + id.uri()};
    return obj;
}

void Context::reset() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    registry_.forEach([](int64_t, const ObjectRegistry::Ref& w) {
        if (auto o = w.lock()) o->context_.reset();
    });
    registry_.clear();
    // Callers may still hold these objects, so their flags must agree with the emptied list.
    for (auto& o : pending_)
        o->listed_ = false;
    pending_.clear();
}

bool Context::changedElsewhere() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    std::optional<int64_t> version;
    if (db_) {
        // The value changes when another connection commits (read in a read transaction of its own, so
        // it is current); it does not for this connection's commits.
        if (auto st = db_->prepare("PRAGMA data_version")) {
            if (st->step() == SQLITE_ROW) version = st->columnInteger(0);
            // Ends the statement's read; left on its row, it would hold the read transaction open.
            st->reset();
        }
    }
    // With readings 5, 5, 7 the answers are true (nothing to compare with), false, true. A failed
    // reading answers true and is stored as empty, so the call after it answers true too.
    const bool changed = !version || !dataVersion_ || *version != *dataVersion_;
    dataVersion_ = version;
    return changed;
}

// Deletions go first, so an updated id whose object was just dropped is no longer found. Inserted
// ids change nothing here and only reach the handler.
void Context::mergeChanges(const ChangeSet& changes) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (changes.storeIdentifier != storeIdentifier_) return;
    bool unlisted = false;
    for (const auto& id : changes.deleted) {
        auto obj = registered(id.key);
        if (!obj) continue;
        if (obj->listed_) {
            obj->listed_ = false; // taken out of the list below, in one pass
            unlisted = true;
        }
        registry_.erase(id.key);
        // Holders of the object now see a missing row instead of a fault that would try to load,
        // and its unsaved changes are dropped with it.
        obj->missing_ = true;
        obj->fault_ = false;
        obj->context_.reset();
    }
    if (unlisted) std::erase_if(pending_, [](const auto& o) { return !o->listed_; });
    for (const auto& id : changes.updated) {
        auto obj = registered(id.key);
        // A fault holds no stale values: it reads the current row when first used.
        if (!obj || obj->fault_ || !db_) continue;
        const EntityDescription& e = *obj->entity_;
        auto st = db_->prepare("SELECT " + selectColumns(e) + " FROM " + q(e.tableName()) +
                               " t0 WHERE t0.Z_PK = ?");
        if (!st) continue;
        st->bindAll({id.key});
        if (st->step() == SQLITE_ROW) {
            fillFromRow(*obj, *st, true);
        } else {
            obj->missing_ = true;
        }
        st->reset();
        for (const auto& r : e.relationships) {
            auto& rel = obj->relations_[size_t(r.index)];
            // A to-many changed here keeps its keys and its added and removed links, which the
            // next save still has to write.
            if (r.toMany && !rel.changed) {
                rel.loaded = false;
                rel.keys.clear();
                rel.clearChanges();
            }
        }
    }
    if (didMerge_) {
        // Called through a copy, so a handler that replaces itself with setDidMergeHandler() does
        // not destroy the function being run.
        auto handler = didMerge_;
        handler(changes);
    }
}

} // namespace store
