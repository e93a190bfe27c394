#pragma once
// A stored value: what one attribute of a managed object holds. Null means "no value" (the platform's nil).
// Booleans are kept as integers, dates as core::TimePoint (seconds since 1970), binary data as bytes and
// transformable values as JSON. Plain value type; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"

namespace store {

using Bytes = std::vector<uint8_t>;

// A date for Value's constructor (a bare double is a floating-point number).
struct Date {
    core::TimePoint time = 0;
};

class Value {
public:
    using Storage = std::variant<std::monostate, int64_t, double, std::string, Bytes, core::Json>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : data_(int64_t(v ? 1 : 0)) {}
    Value(int v) : data_(int64_t(v)) {}
    Value(unsigned v) : data_(int64_t(v)) {}
    Value(long v) : data_(int64_t(v)) {}
    Value(unsigned long v) : data_(int64_t(v)) {}
    Value(long long v) : data_(int64_t(v)) {}
    Value(unsigned long long v) : data_(int64_t(v)) {}
    Value(double v) : data_(v) {}
    Value(float v) : data_(double(v)) {}
    Value(Date d) : data_(d.time) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(Bytes v) : data_(std::move(v)) {}
    Value(core::Json v) : data_(std::move(v)) {}
    template <typename T> Value(const std::optional<T>& v) {
        if (v) *this = Value(*v);
    }

    bool isNull() const { return data_.index() == 0; }
    bool isInteger() const { return data_.index() == 1; }
    bool isReal() const { return data_.index() == 2; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return data_.index() == 3; }
    bool isBytes() const { return data_.index() == 4; }
    bool isJson() const { return data_.index() == 5; }

    // Conversions answer the fallback when the value is null or of another kind (numbers convert between
    // integer and real; a real converts to an integer by truncation).
    int64_t toInteger(int64_t fallback = 0) const;
    double toDouble(double fallback = 0) const;
    bool toBool(bool fallback = false) const { return isNumber() ? toDouble() != 0 : fallback; }
    std::string toString(const std::string& fallback = {}) const;
    Bytes toBytes() const;
    core::Json toJson() const;

    const Storage& storage() const { return data_; }
    // The integer held, or null (for hot paths that convert in place).
    const int64_t* integerIf() const { return std::get_if<int64_t>(&data_); }
    // In-place assignment for the hot path of reading rows (no temporary Value; a string slot reuses its
    // buffer).
    void assignInteger(int64_t v) { data_.emplace<int64_t>(v); }
    void assignReal(double v) { data_.emplace<double>(v); }
    void assignText(const char* text, size_t size) {
        if (auto* s = std::get_if<std::string>(&data_))
            s->assign(text, size);
        else // made first and moved in: emplacing from the characters would build a whole variant and move it
            data_.emplace<std::string>(std::string(text, size));
    }
    void assignNull() { data_.emplace<std::monostate>(); }
    // A readable form for logs and test messages.
    std::string describe() const;

    // Equal kinds compare by content; an integer and a real compare numerically.
    bool operator==(const Value& other) const {
        // Setters compare every value they are given with the one held: integers, and kinds that differ,
        // are answered here without a visit of the variant.
        const size_t mine = data_.index(), theirs = other.data_.index();
        if (mine == 1 && theirs == 1)
            return *std::get_if<int64_t>(&data_) == *std::get_if<int64_t>(&other.data_);
        if (mine != theirs && !(isNumber() && other.isNumber())) return false;
        return equalContent(other);
    }

private:
    bool equalContent(const Value& other) const;

    Storage data_;
};

} // namespace store
