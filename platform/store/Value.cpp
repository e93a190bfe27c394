/*
 * Holds the out-of-line half of Value: conversions that test the held kind before reading the
 * variant, a printable form, and the slower part of equality.
 */
#include "platform/store/Value.h"

#include "platform/core/Numbers.h"

namespace store {

int64_t Value::toInteger(int64_t fallback) const {
    if (isInteger()) return std::get<int64_t>(data_);
    // Clamping comes first because a plain cast of a double outside the int64_t range is undefined
    // behaviour.
    if (isReal()) return core::Numbers::clampFromDouble<int64_t>(std::get<double>(data_));
    return fallback;
}

double Value::toDouble(double fallback) const {
    if (isInteger()) return static_cast<double>(std::get<int64_t>(data_));
    if (isReal()) return std::get<double>(data_);
    return fallback;
}

std::string Value::toString(const std::string& fallback) const {
    if (isString()) return std::get<std::string>(data_);
    return fallback;
}

Bytes Value::toBytes() const {
    if (isBytes()) return std::get<Bytes>(data_);
    // Text converts to its raw characters, one byte each with no terminator: "ab" gives 2 bytes.
    // Other kinds give an empty vector.
    if (isString()) {
        const auto& s = std::get<std::string>(data_);
        return Bytes(s.begin(), s.end());
    }
    return {};
}

core::Json Value::toJson() const {
    if (isJson()) return std::get<core::Json>(data_);
    return nullptr;
}

std::string Value::describe() const {
    // The case numbers are positions in Value::Storage, so reordering its alternatives means
    // renumbering here and in the is...() tests. Reals print with six decimals: 0.5 gives
    // "0.500000".
    switch (data_.index()) {
    case 0:
        return "nil";
    case 1:
        return std::to_string(std::get<int64_t>(data_));
    case 2:
        return std::to_string(std::get<double>(data_));
    case 3: {
        std::string out(1, '"');
        out.append(std::get<std::string>(data_));
        out.push_back('"');
        return out;
    }
    case 4: {
        std::string out = std::to_string(std::get<Bytes>(data_).size());
        out.append(" bytes");
        return out;
    }
    default:
        return std::get<core::Json>(data_).dump();
    }
}

bool Value::equalContent(const Value& other) const {
    if (isNumber() && other.isNumber()) {
        // Two integers skip the conversion to double, which would make 9007199254740993 equal
        // 9007199254740992.
        if (isInteger() && other.isInteger()) return toInteger() == other.toInteger();
        return toDouble() == other.toDouble();
    }
    return data_ == other.data_;
}

} // namespace store
