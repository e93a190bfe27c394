#pragma once
// The identity of one stored row: which store (by database file), which entity, which key. Objects cross
// threads only as ObjectIDs; each thread's context turns an id back into its own object. Ids are
// permanent from insertion on (keys are handed out by the store when the object is inserted), so an id
// taken before a save names the same row after it. Plain value; any thread.
#include <cstdint>
#include <functional>
#include <string>

namespace store {

struct ObjectID {
    std::string storeIdentifier; // the store's database path
    std::string entity;
    int64_t key = 0; // 0: no object

    bool valid() const { return key > 0 && !entity.empty(); }
    explicit operator bool() const { return valid(); }
    bool operator==(const ObjectID&) const = default;
    // "x-store://<entity>/p<key>" (the file path is left out: ids may be logged).
    std::string uri() const { return "x-store://" + entity + "/p" + std::to_string(key); }
};

} // namespace store
