#pragma once
// Typed reads from dictionaries decoded from JSON answers, and the deep mutable copy of property lists.
// A read answers "nothing" when the receiver is not an object, the key is missing, or the value is of
// another kind: callers never see a wrong-typed value. Booleans count as numbers (1 and 0), as the
// platform's JSON reader gives them. Stateless; any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class MWDictionaryActionData {
public:
    MWDictionaryActionData() = delete;

    enum class Kind { String, Number, Dictionary, Array, Any };

    // The value when it is of the kind; nullptr otherwise.
    static const core::Json* valueForKey(const core::Json& dict, const std::string& key, Kind kind);
    static std::optional<std::string> stringForKey(const core::Json& dict, const std::string& key);
    static const core::Json* numberForKey(const core::Json& dict, const std::string& key);
    static const core::Json* dictionaryForKey(const core::Json& dict, const std::string& key);
    static const core::Json* arrayForKey(const core::Json& dict, const std::string& key);
    // The number's value (fractions truncated towards zero); 0 when missing or not a number (a numeric
    // string also gives 0).
    static int64_t integerForKey(const core::Json& dict, const std::string& key);
    static double doubleForKey(const core::Json& dict, const std::string& key);
    // A number as the platform prints it with "%@": whole values without a fraction, others with up to 15
    // significant digits; nothing when the member is absent or not a number.
    static std::optional<std::string> numberTextForKey(const core::Json& dict, const std::string& key);

    // A deep copy whose containers can be changed without touching the source (Json copies are deep).
    static core::Json mutableCopyCompletely(const core::Json& value) { return value; }
};
