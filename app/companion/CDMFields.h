/*
 * Generates the getter and setter pairs of the entity classes, so that an attribute is declared by
 * one macro line. Each macro turns its argument into both the method names and the text key under
 * which the value is stored. The class using a macro must supply the calls it expands to, such as
 * integer, boolean, real, string, json and setValue. Id lists take an extra step through intList
 * and jsonList, which convert between a vector and a JSON array.
 */
#pragma once
// Accessors of the companion entities' attributes: name() reads (a missing value reads as 0, empty or
// the empty list, as the stored data has it), set_name(v) writes. Used on the thread of the object's
// context, like the object itself.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace cdmfields {

// The integers of a stored id list; elements that are not integers are skipped.
inline std::vector<int32_t> intList(const core::Json& list) {
    // A value that is not an array, such as that of an unset attribute, ends as an empty list.
    // Narrowing to 32 bits loses nothing for lists written by jsonList, which takes 32-bit ids.
    std::vector<int32_t> out;
    if (!list.is_array()) return out;
    for (const auto& v : list)
        if (v.is_number_integer()) out.push_back(static_cast<int32_t>(v.get<int64_t>()));
    return out;
}

// Starts from an explicit array, so an empty vector is stored as an empty array rather than a
// null. The ids 3 and 7 become [3,7], and intList gives them back in the same order, duplicates
// included.
inline core::Json jsonList(const std::vector<int32_t>& ids) {
    core::Json out = core::Json::array();
    for (int32_t id : ids)
        out.push_back(id);
    return out;
}

} // namespace cdmfields

// CDM_INT32(event_id) yields event_id(), which reads the key "event_id", and set_event_id(v),
// which writes it. Renaming the argument therefore changes the stored key too, and has to go
// together with the predicates that spell the key out. The getter narrows the store's wider
// integer.
#define CDM_INT32(name)                                                                                      \
    int32_t name() {                                                                                         \
        return static_cast<int32_t>(integer(#name));                                                         \
    }                                                                                                        \
    void set_##name(int32_t v) {                                                                             \
        setValue(#name, v);                                                                                  \
    }
// For values that may pass the 32-bit range, such as stamps and sizes; nothing is narrowed on
// either side.
#define CDM_INT64(name)                                                                                      \
    int64_t name() {                                                                                         \
        return integer(#name);                                                                               \
    }                                                                                                        \
    void set_##name(int64_t v) {                                                                             \
        setValue(#name, v);                                                                                  \
    }
// Predicates elsewhere test such an attribute against 1, as with local_flag, so they depend on
// true being stored in a form that equals 1.
#define CDM_BOOL(name)                                                                                       \
    bool name() {                                                                                            \
        return boolean(#name);                                                                               \
    }                                                                                                        \
    void set_##name(bool v) {                                                                                \
        setValue(#name, v);                                                                                  \
    }
#define CDM_DOUBLE(name)                                                                                     \
    double name() {                                                                                          \
        return real(#name);                                                                                  \
    }                                                                                                        \
    void set_##name(double v) {                                                                              \
        setValue(#name, v);                                                                                  \
    }
// The getter returns its own string, so changing the result does not change the row.
#define CDM_STRING(name)                                                                                     \
    std::string name() {                                                                                     \
        return string(#name);                                                                                \
    }                                                                                                        \
    void set_##name(const std::string& v) {                                                                  \
        setValue(#name, v);                                                                                  \
    }
// The getter builds a new vector on each call. To change a stored list, read it, edit the copy and
// pass it to the setter; editing the copy alone has no effect on the row.
#define CDM_IDLIST(name)                                                                                     \
    std::vector<int32_t> name() {                                                                            \
        return cdmfields::intList(json(#name));                                                              \
    }                                                                                                        \
    void set_##name(const std::vector<int32_t>& v) {                                                         \
        setValue(#name, cdmfields::jsonList(v));                                                             \
    }
