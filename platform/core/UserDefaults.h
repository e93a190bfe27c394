#pragma once
// The standard user-defaults domain: a flat dictionary of property-list values (see PropertyList.h for the
// JSON form), kept in Library/Preferences/<bundle id>.plist (the id is "app.bundle_id" of the
// configuration). Every write rewrites the file atomically before it returns, so a value is on disk when
// set() returns; a failed write keeps the value in memory, is logged, and is answered as an error.
//
// A missing, empty or unreadable file opens as an empty domain; an unreadable one is first moved aside so
// that the next write does not destroy it.
//
// Typed reads follow the platform's rules: integer() reads numbers (truncated), booleans (0/1) and strings
// holding a leading integer; boolean() reads booleans, numbers (non-zero) and the strings "YES"/"true"/"1";
// absent or other values read as 0, false, 0.0 or nothing.
//
// Thread contract: every member may be called from any thread; one mutex guards the domain and its file
// (it is held across the file write, never while calling out). standard() follows the app home: after
// AppFolders::setHome() it answers a domain opened from the new home.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace core {

class UserDefaults {
public:
    explicit UserDefaults(std::string path);

    static std::shared_ptr<UserDefaults> standard();
    // Drops the shared domain; the next standard() reads the file again (tests).
    static void resetStandard();

    const std::string& path() const { return path_; }

    // The stored value, null when absent.
    Json object(const std::string& key) const;
    bool has(const std::string& key) const;
    int64_t integer(const std::string& key) const;
    bool boolean(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    Json dictionaryRepresentation() const;

    // A null value removes the key.
    Status set(const std::string& key, Json value);
    Status setInteger(const std::string& key, int64_t value) { return set(key, Json(value)); }
    Status setBoolean(const std::string& key, bool value) { return set(key, Json(value)); }
    Status setDouble(const std::string& key, double value) { return set(key, Json(value)); }
    Status setString(const std::string& key, const std::string& value) { return set(key, Json(value)); }
    Status remove(const std::string& key);

    // Reads the file again, dropping what is in memory.
    void reload();

private:
    Status persistLocked();

    const std::string path_;
    mutable std::mutex mutex_;
    Json values_;
};

} // namespace core
