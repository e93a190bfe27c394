/*
 * Keeps a dictionary in memory and writes it whole to one property-list file, using two counters
 * to tell whether the file lags behind. A change stores the value and raises the version under the
 * mutex; unless a save is already queued, an ordinary change also queues one on the main run loop.
 * The save copies the dictionary, writes the copy with that mutex released, then records the
 * copied version as saved. Queued saves refer to the state weakly, so they do nothing once its
 * domain is gone. The shared standard domain is replaced when the app home changes.
 */
#include "platform/core/UserDefaults.h"

#include <atomic>

#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"

namespace core {

struct UserDefaults::State : std::enable_shared_from_this<State> {
    explicit State(std::string p) : path(std::move(p)) {}

    const std::string path;
    mutable std::mutex mutex; // values, versions, scheduled
    std::mutex saveMutex;     // orders saves; taken before `mutex`, never after
    Json values;
    uint64_t version = 0;      // bumped by every change
    uint64_t savedVersion = 0; // the version the file holds
    bool scheduled = false;

    // Called with `mutex` held after a change; answers whether the caller must schedule a save.
    bool changedLocked() {
        ++version;
        // The queued save copies whatever is in memory when it runs, so further changes before
        // then need no second one.
        if (scheduled) return false;
        scheduled = true;
        return true;
    }

    void scheduleSave() {
        std::weak_ptr<State> weak = weak_from_this();
        RunLoop::main()->runAtEndOfTurn([weak] {
            // The locked pointer keeps the state alive until the save returns, even if the domain
            // is destroyed on another thread meanwhile.
            if (auto self = weak.lock()) (void)self->save();
        });
    }

    // Saves, and tells whoever listens (kSaveFailedNotification) when the file could not be written; the
    // notification goes out with no lock held.
    Status save() {
        Status status = saveInOrder();
        if (!status) {
            NotificationCenter::defaultCenter().post(
                UserDefaults::kSaveFailedNotification, nullptr,
                Json{{"diskFull", files::isDiskFull(status.error())},
                     {"pathBlocked", files::isPathBlocked(status.error())},
                     {"path", path}});
        }
        return status;
    }

    // Holds saveMutex from the copy to the end of the write, so two threads cannot copy versions 5
    // and 6 and then write them in reverse order.
    Status saveInOrder() {
        std::lock_guard order(saveMutex);
        Json snapshot;
        uint64_t snapshotVersion = 0;
        {
            std::lock_guard lock(mutex);
            // Cleared before the early return and before the write, so a change made during the
            // write, or after a failed one, can queue a save again.
            scheduled = false;
            if (version == savedVersion) return Status::success();
            snapshot = values;
            snapshotVersion = version;
        }
        Status status = PropertyList::write(path, snapshot);
        if (!status) {
            LOG_ERROR("defaults", "cannot save preferences: " << status.error().describe());
            return status;
        }
        std::lock_guard lock(mutex);
        // Records the copied version, not the current one: if version 5 was copied and a change
        // made it 6 during the write, the counters differ and that change stays pending.
        savedVersion = snapshotVersion;
        return status;
    }
};

namespace {

// The home (AppFolders::generation()) the standard domain was opened for.
std::atomic<uint64_t> gStandardHome{0};

// The slot is allocated once and never deleted, so it stays usable while static objects are
// destroyed at exit.
SharedSlot<UserDefaults>& standardSlot() {
    static auto* slot = new SharedSlot<UserDefaults>(
        {.make =
             [] {
                 // Noted before the path is worked out: if the home changes in between, the older
                 // number no longer matches and the domain counts as outdated.
                 gStandardHome = AppFolders::generation();
                 return std::make_shared<UserDefaults>(UserDefaults::standardPath());
             },
         // Saved before a new domain reads (the new home may be the same folder) and before it goes.
         .retire = [](const std::shared_ptr<UserDefaults>& old) { (void)old->synchronize(); },
         .current = [](const UserDefaults&) { return gStandardHome == AppFolders::generation(); }});
    return *slot;
}

// Answers an empty object rather than null on failure, because erasing a key from a null Json
// throws.
Json load(const std::string& path) {
    auto parsed = PropertyList::readForUpdate(path);
    if (!parsed) return Json::object();
    if (!parsed->is_object()) {
        LOG_WARN("defaults", "preferences file is not a dictionary; starting empty");
        return Json::object();
    }
    return std::move(*parsed);
}

} // namespace

// No lock is needed, as nothing else can reach the new state yet. Both counters start at 0, so
// loaded values do not count as pending.
UserDefaults::UserDefaults(std::string path) : state_(std::make_shared<State>(std::move(path))) {
    state_->values = load(state_->path);
}

UserDefaults::~UserDefaults() {
    (void)state_->save();
}

std::string UserDefaults::standardPath() {
    return AppFolders::preferences() + "/" + Config::shared().string("app.bundle_id", "storyapp") + ".plist";
}

const std::string& UserDefaults::path() const {
    return state_->path;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    return standardSlot().get();
}

void UserDefaults::resetStandard() {
    standardSlot().reset();
}

// Returns a copy, so the typed readers convert it with the mutex already released.
Json UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->values.find(key);
    return it != state_->values.end() ? *it : Json();
}

bool UserDefaults::has(const std::string& key) const {
    std::lock_guard lock(state_->mutex);
    return state_->values.contains(key);
}

int64_t UserDefaults::integer(const std::string& key) const {
    return Numbers::integerValue(object(key));
}

bool UserDefaults::boolean(const std::string& key) const {
    Json v = object(key);
    if (v.is_boolean()) return v.get<bool>();
    // Compared without truncation: 0.5 reads as true here, though integer() answers 0 for it.
    if (v.is_number_float()) return v.get<double>() != 0.0;
    if (v.is_number()) return Numbers::integerValue(v) != 0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        return s == "YES" || s == "yes" || s == "true" || s == "TRUE" || Numbers::leadingInteger(s) != 0;
    }
    return false;
}

double UserDefaults::doubleValue(const std::string& key) const {
    return Numbers::doubleValue(object(key));
}

// A number is answered as its JSON text, so 7 gives "7"; booleans and containers give nothing.
std::optional<std::string> UserDefaults::string(const std::string& key) const {
    Json v = object(key);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return std::nullopt;
}

Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(state_->mutex);
    return state_->values;
}

Status UserDefaults::set(const std::string& key, Json value) {
    if (value.is_null()) return remove(key);
    if (Status valid = PropertyList::validate(value); !valid) return valid;
    bool schedule = false;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->values.find(key);
        // Json compares 1 and 1.0 as equal, so the types are compared as well; otherwise replacing
        // one by the other would be dropped.
        if (it != state_->values.end() && *it == value && it->type() == value.type())
            return Status::success();
        state_->values[key] = std::move(value);
        schedule = state_->changedLocked();
    }
    if (schedule) state_->scheduleSave();
    return Status::success();
}

// Leaves `scheduled` alone, so a save that is already queued still takes the value along. A null
// value goes to remove(), which may queue a save.
Status UserDefaults::setDeferred(const std::string& key, Json value) {
    if (value.is_null()) return remove(key);
    if (Status valid = PropertyList::validate(value); !valid) return valid;
    std::lock_guard lock(state_->mutex);
    auto it = state_->values.find(key);
    if (it != state_->values.end() && *it == value && it->type() == value.type()) return Status::success();
    state_->values[key] = std::move(value);
    ++state_->version; // pending for the next save, which this change does not ask for
    return Status::success();
}

Status UserDefaults::remove(const std::string& key) {
    bool schedule = false;
    {
        std::lock_guard lock(state_->mutex);
        // Erasing an absent key leaves the version as it was, so it causes no save.
        if (state_->values.erase(key) == 0) return Status::success();
        schedule = state_->changedLocked();
    }
    if (schedule) state_->scheduleSave();
    return Status::success();
}

Status UserDefaults::synchronize() {
    return state_->save();
}

bool UserDefaults::hasPendingChanges() const {
    std::lock_guard lock(state_->mutex);
    return state_->version != state_->savedVersion;
}

void UserDefaults::reload() {
    // Pending changes were acknowledged: they are saved before the file is read back, and kept in memory
    // when they cannot be.
    if (!state_->save()) return;
    Json fresh = load(state_->path);
    std::lock_guard lock(state_->mutex);
    state_->values = std::move(fresh);
    state_->savedVersion = state_->version;
}

} // namespace core
