/*
 * Carries success or failure as a return value that the compiler warns about when it is dropped.
 * Result keeps its value or error in a variant, and Status keeps just an optional error, where
 * none means success. Callers ask ok() first and then read the side that is there.
 */
#pragma once
// Expected failures travel as values: core::Error, or core::Result<T> holding a value or an error.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace core {

struct Error {
    std::string domain;
    int64_t code = 0;
    std::string message;

    bool operator==(const Error&) const = default;
    std::string describe() const { return domain + " " + std::to_string(code) + ": " + message; }
};

template <typename T> class [[nodiscard]] Result {
public:
    // Both constructors are implicit, so a function can return a plain value or an Error directly.
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // On a failed Result this throws std::bad_variant_access, as error() does on a successful one.
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(data_); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> data_;
};

// A result without a value: success, or an error.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}
    static Status success() { return Status(); }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Call only when ok() is false: dereferencing an empty optional is undefined.
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

} // namespace core
