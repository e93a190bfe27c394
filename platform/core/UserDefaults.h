#pragma once
// The standard user-defaults domain: a flat dictionary of property-list values (see PropertyList.h for the
// JSON form), kept in Library/Preferences/<bundle id>.plist (the id is "app.bundle_id" of the
// configuration).
//
//     auto defaults = core::UserDefaults::standard();
//     defaults->setInteger("launchCount", defaults->integer("launchCount") + 1);   // in memory at once
//     ...                                                 // the file is rewritten once, when the turn ends
//     defaults->synchronize();                            // the shell, at background and terminate
//
// Writes are coalesced: a write changes the domain in memory (every later read sees it) and asks the main
// run loop to save the whole domain at the end of the current turn, so the writes of one turn cost one
// atomic file write (temporary file, flush, rename). The one rule that prevents lost settings: whoever
// ends the process or sends it to the background calls synchronize() first; a crash between turns loses
// nothing that was written in an earlier turn. Destroying a domain, resetStandard() and a change of home
// save what is pending too. A failed save is logged, keeps the changes pending, and is tried again at the
// next save; synchronize() answers it, and kSaveFailedNotification is posted (on the saving thread, user
// information {"diskFull": whether the disk had no room, "pathBlocked": whether the file's path cannot hold
// it (files::isPathBlocked: a folder in its way, a read-only folder), "path": the file}) so that the app
// can tell the user.
//
// A missing, empty or unreadable file opens as an empty domain; an unreadable one is first moved aside so
// that the next save does not destroy it.
//
// Typed reads follow the platform's rules, with numbers read by core::Numbers (saturating): integer()
// reads numbers (truncated; 1e300 is INT64_MAX, NaN is 0), booleans (0/1) and strings holding a leading
// integer; boolean() reads booleans, numbers (non-zero) and the strings "YES"/"true"/"1"; absent or other
// values read as 0, false, 0.0 or nothing.
//
// Thread contract: every member may be called from any thread; one mutex guards the values (never held
// while calling out or writing the file) and another orders the saves, so a later save never lands before
// an earlier one. standard() follows the app home: after AppFolders::setHome() it answers a domain opened
// from the new home.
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
    // Posted after every save that could not write the file.
    static constexpr const char* kSaveFailedNotification = "UserDefaultsSaveFailedNotification";

    explicit UserDefaults(std::string path);
    // Saves what is pending.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    static std::shared_ptr<UserDefaults> standard();
    // The file of the standard domain in the current home (opens nothing).
    static std::string standardPath();
    // Saves and drops the shared domain; the next standard() reads the file again (tests).
    static void resetStandard();

    const std::string& path() const;

    // The stored value, null when absent.
    Json object(const std::string& key) const;
    bool has(const std::string& key) const;
    int64_t integer(const std::string& key) const;
    bool boolean(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    Json dictionaryRepresentation() const;

    // A null value removes the key. Fails, changing nothing, only for a value that has no property-list
    // form (a null inside it); the file is written at the end of the turn (see above).
    Status set(const std::string& key, Json value);
    Status setInteger(const std::string& key, int64_t value) { return set(key, Json(value)); }
    Status setBoolean(const std::string& key, bool value) { return set(key, Json(value)); }
    Status setDouble(const std::string& key, double value) { return set(key, Json(value)); }
    Status setString(const std::string& key, const std::string& value) { return set(key, Json(value)); }
    Status remove(const std::string& key);
    // Like set(), but the change asks for no save of its own: every later read sees it at once, and it
    // reaches the file with the next save (the end-of-turn save of another change, synchronize(), the
    // domain's end). For values that change many times a minute and whose latest changes a kill may lose
    // (counters); a setting the user made goes through set().
    Status setDeferred(const std::string& key, Json value);

    // Writes pending changes to the file now (nothing to do answers success). Any thread.
    Status synchronize();
    // Whether changes are waiting to be saved.
    bool hasPendingChanges() const;

    // Saves pending changes, then reads the file again (when the save fails, memory is kept as it is).
    void reload();

    struct State; // internal

private:
    std::shared_ptr<State> state_;
};

} // namespace core
