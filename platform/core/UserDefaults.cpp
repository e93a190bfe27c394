#include "platform/core/UserDefaults.h"

#include <cstdlib>

#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"

namespace core {

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<UserDefaults> instance;
    uint64_t generation = 0;
};
Shared& shared() {
    static auto* s = new Shared; // never destroyed: used by threads that outlive statics
    return *s;
}

Json load(const std::string& path) {
    auto parsed = PropertyList::readForUpdate(path);
    if (!parsed) return Json::object();
    if (!parsed->is_object()) {
        LOG_WARN("defaults", "preferences file is not a dictionary; starting empty");
        return Json::object();
    }
    return std::move(*parsed);
}

int64_t integerOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
    if (v.is_number_float()) return static_cast<int64_t>(v.get<double>());
    if (v.is_string()) return std::strtoll(v.get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

} // namespace

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)), values_(load(path_)) {}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    uint64_t generation = AppFolders::generation();
    if (!s.instance || s.generation != generation) {
        std::string id = Config::shared().string("app.bundle_id", "storyapp");
        s.instance = std::make_shared<UserDefaults>(AppFolders::preferences() + "/" + id + ".plist");
        s.generation = generation;
    }
    return s.instance;
}

void UserDefaults::resetStandard() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    s.instance.reset();
}

Json UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it != values_.end() ? *it : Json();
}

bool UserDefaults::has(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

int64_t UserDefaults::integer(const std::string& key) const {
    return integerOf(object(key));
}

bool UserDefaults::boolean(const std::string& key) const {
    Json v = object(key);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_float()) return v.get<double>() != 0.0;
    if (v.is_number()) return integerOf(v) != 0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        return s == "YES" || s == "yes" || s == "true" || s == "TRUE" || integerOf(v) != 0;
    }
    return false;
}

double UserDefaults::doubleValue(const std::string& key) const {
    Json v = object(key);
    if (v.is_number_float()) return v.get<double>();
    if (v.is_number() || v.is_boolean()) return static_cast<double>(integerOf(v));
    if (v.is_string()) return std::strtod(v.get_ref<const std::string&>().c_str(), nullptr);
    return 0.0;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    Json v = object(key);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return std::nullopt;
}

Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

Status UserDefaults::set(const std::string& key, Json value) {
    if (value.is_null()) return remove(key);
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    return persistLocked();
}

Status UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return Status::success();
    return persistLocked();
}

void UserDefaults::reload() {
    Json fresh = load(path_);
    std::lock_guard lock(mutex_);
    values_ = std::move(fresh);
}

Status UserDefaults::persistLocked() {
    Status status = PropertyList::write(path_, values_);
    if (!status) LOG_ERROR("defaults", "cannot save preferences: " << status.error().describe());
    return status;
}

} // namespace core
