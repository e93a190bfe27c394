#include "app/foundation/MWDictionaryActionData.h"

#include <cmath>
#include <limits>

const core::Json* MWDictionaryActionData::valueForKey(const core::Json& dict, const std::string& key,
                                                      Kind kind) {
    if (!dict.is_object()) {
        return nullptr;
    }
    auto it = dict.find(key);
    if (it == dict.end()) {
        return nullptr;
    }
    const core::Json& v = *it;
    switch (kind) {
    case Kind::String:
        return v.is_string() ? &v : nullptr;
    case Kind::Number:
        return v.is_number() || v.is_boolean() ? &v : nullptr;
    case Kind::Dictionary:
        return v.is_object() ? &v : nullptr;
    case Kind::Array:
        return v.is_array() ? &v : nullptr;
    case Kind::Any:
        return v.is_null() ? nullptr : &v;
    }
    return nullptr;
}

std::optional<std::string> MWDictionaryActionData::stringForKey(const core::Json& dict,
                                                                const std::string& key) {
    if (auto v = valueForKey(dict, key, Kind::String)) {
        return v->get<std::string>();
    }
    return std::nullopt;
}

const core::Json* MWDictionaryActionData::numberForKey(const core::Json& dict, const std::string& key) {
    return valueForKey(dict, key, Kind::Number);
}

const core::Json* MWDictionaryActionData::dictionaryForKey(const core::Json& dict, const std::string& key) {
    return valueForKey(dict, key, Kind::Dictionary);
}

const core::Json* MWDictionaryActionData::arrayForKey(const core::Json& dict, const std::string& key) {
    return valueForKey(dict, key, Kind::Array);
}

int64_t MWDictionaryActionData::integerForKey(const core::Json& dict, const std::string& key) {
    const core::Json* v = numberForKey(dict, key);
    if (!v) {
        return 0;
    }
    if (v->is_boolean()) {
        return v->get<bool>() ? 1 : 0;
    }
    if (v->is_number_unsigned()) {
        uint64_t u = v->get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    if (v->is_number_integer()) {
        return v->get<int64_t>();
    }
    double d = v->get<double>();
    // Out-of-range and NaN values would be undefined to convert: clamp them.
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= 9.2e18) {
        return std::numeric_limits<int64_t>::max();
    }
    if (d <= -9.2e18) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(d);
}

double MWDictionaryActionData::doubleForKey(const core::Json& dict, const std::string& key) {
    const core::Json* v = numberForKey(dict, key);
    if (!v) {
        return 0.0;
    }
    if (v->is_boolean()) {
        return v->get<bool>() ? 1.0 : 0.0;
    }
    return v->get<double>();
}
