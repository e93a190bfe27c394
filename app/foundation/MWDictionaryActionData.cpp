#include "app/foundation/MWDictionaryActionData.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/Numbers.h"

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
    // Out-of-range values saturate and NaN is 0.
    return core::Numbers::clampTo<int64_t>(*v).value_or(0);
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

std::optional<std::string> MWDictionaryActionData::numberTextForKey(const core::Json& dict,
                                                                    const std::string& key) {
    const core::Json* value = numberForKey(dict, key);
    if (!value) {
        return std::nullopt;
    }
    if (value->is_number_float()) {
        double d = value->get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<int64_t>(d));
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", d);
        return std::string(text);
    }
    return std::to_string(integerForKey(dict, key));
}
