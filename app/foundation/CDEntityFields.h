/*
 * Turns an entity attribute into a typed optional and back. A read fetches the value by key, and
 * the string, number and flag readers check its kind before converting; a write hands over either
 * a wrapped value or an empty one. The macros at the end generate getter and setter pairs on top
 * of these helpers, using the getter's own name as the key. That name is therefore part of the
 * stored data: renaming a getter makes it read and write a different attribute.
 */
#pragma once
// Typed reads and writes of entity attributes for the entity classes' accessors: a missing value (or one
// of another kind) reads as nothing, so callers tell "not set" from 0 the way the stored data does.
// Used on the thread of the object's context, like the object itself.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/ManagedObject.h"

namespace cdfields {

// An empty string that was stored comes back as a set optional holding "", so callers that treat
// empty and missing alike must test for both.
inline std::optional<std::string> string(store::ManagedObject& o, const char* key) {
    auto v = o.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

// A stored 0 is returned as a set optional. Callers that use value_or(0), as
// CDRecord::getProgress() does, choose to merge the two cases themselves.
inline std::optional<int64_t> integer(store::ManagedObject& o, const char* key) {
    auto v = o.value(key);
    if (!v.isNumber()) return std::nullopt;
    return v.toInteger();
}

// Whole numbers stored by older builds read as the same number.
inline std::optional<double> real(store::ManagedObject& o, const char* key) {
    auto v = o.value(key);
    if (!v.isNumber()) return std::nullopt;
    return v.toDouble();
}

// The kind test is for a number, so a flag held as text reads as nothing instead of being
// converted.
inline std::optional<bool> boolean(store::ManagedObject& o, const char* key) {
    auto v = o.value(key);
    if (!v.isNumber()) return std::nullopt;
    return v.toBool();
}

// No kind check is made here: the object's own date() decides what counts as a date.
inline std::optional<core::TimePoint> date(store::ManagedObject& o, const char* key) {
    return o.date(key);
}

// An empty optional is written as an empty Value over whatever the key held, so passing nullopt
// clears the attribute and does not mean "leave it alone". T is deduced from the optional, so the
// argument must already be one; a bare value does not compile.
template <typename T> void set(store::ManagedObject& o, const char* key, const std::optional<T>& v) {
    o.setValue(key, v ? store::Value(*v) : store::Value());
}

// Dates need their own writer because the time point has to be wrapped in store::Date; set() would
// pass it to Value bare.
inline void setDate(store::ManagedObject& o, const char* key, const std::optional<core::TimePoint>& v) {
    o.setValue(key, v ? store::Value(store::Date{*v}) : store::Value());
}

} // namespace cdfields

// Accessor pairs for entity classes: name() / setter(optional value).
#define CD_STRING_FIELD(name, setter)                                                                        \
    std::optional<std::string> name() {                                                                      \
        return cdfields::string(*this, #name);                                                               \
    }                                                                                                        \
    void setter(const std::optional<std::string>& v) {                                                       \
        cdfields::set(*this, #name, v);                                                                      \
    }
// For example, CD_INTEGER_FIELD(folderID, setFolderID) reads and writes the key "folderID". The
// setter accepts a plain integer too, since it converts to the optional parameter.
#define CD_INTEGER_FIELD(name, setter)                                                                       \
    std::optional<int64_t> name() {                                                                          \
        return cdfields::integer(*this, #name);                                                              \
    }                                                                                                        \
    void setter(const std::optional<int64_t>& v) {                                                           \
        cdfields::set(*this, #name, v);                                                                      \
    }
// The setter writes a double, so an attribute that held a whole number changes its stored kind on
// the next write.
#define CD_REAL_FIELD(name, setter)                                                                          \
    std::optional<double> name() {                                                                           \
        return cdfields::real(*this, #name);                                                                 \
    }                                                                                                        \
    void setter(const std::optional<double>& v) {                                                            \
        cdfields::set(*this, #name, v);                                                                      \
    }
// The getter has three answers: unset, false and true. Testing the returned optional in a
// condition asks whether the flag is set, not whether it is true, so compare it or use value_or.
#define CD_BOOL_FIELD(name, setter)                                                                          \
    std::optional<bool> name() {                                                                             \
        return cdfields::boolean(*this, #name);                                                              \
    }                                                                                                        \
    void setter(const std::optional<bool>& v) {                                                              \
        cdfields::set(*this, #name, v);                                                                      \
    }
// Writes go through setDate(), not set(), to keep the store::Date wrapping.
#define CD_DATE_FIELD(name, setter)                                                                          \
    std::optional<core::TimePoint> name() {                                                                  \
        return cdfields::date(*this, #name);                                                                 \
    }                                                                                                        \
    void setter(const std::optional<core::TimePoint>& v) {                                                   \
        cdfields::setDate(*this, #name, v);                                                                  \
    }
