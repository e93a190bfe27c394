#pragma once
// Named notifications delivered synchronously, on the posting thread, to every matching observer.
//
// Thread contract: add, remove and post from any thread. Observers are called with no lock held; they may
// add or remove observers (themselves included) during delivery: an observer removed before its turn is
// not called. Removing an observer does not wait for a delivery already running on another thread, so an
// observer's callback must capture weak pointers (screens observe on the main thread, where this cannot
// arise).
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Json.h"

namespace core {

// The object of a notification: nothing, a text (for example a badge text) or an app object held by
// shared_ptr. Its identity is the object's address (null for texts and for nothing), used by observers
// that filter on a sender.
class NotificationObject {
public:
    NotificationObject() = default;
    NotificationObject(std::nullptr_t) {}
    NotificationObject(std::string text) : value_(std::move(text)) {}
    NotificationObject(const char* text) : value_(std::string(text ? text : "")) {}
    template <typename T>
    NotificationObject(std::shared_ptr<T> object)
        : value_(object), identity_(static_cast<const void*>(object.get())) {}

    bool empty() const { return !value_.has_value(); }
    const void* identity() const { return identity_; }
    const std::any& value() const { return value_; }

    // The object as the type it was posted with (exactly shared_ptr<T>), else null.
    template <typename T> std::shared_ptr<T> as() const {
        if (auto p = std::any_cast<std::shared_ptr<T>>(&value_)) {
            return *p;
        }
        return nullptr;
    }
    // The text object, else empty.
    std::string text() const {
        if (auto p = std::any_cast<std::string>(&value_)) {
            return *p;
        }
        return {};
    }
    bool isText() const { return std::any_cast<std::string>(&value_) != nullptr; }

private:
    std::any value_;
    const void* identity_ = nullptr;
};

struct Notification {
    std::string name;
    NotificationObject object;
    // User information: plain values as JSON (null when none) ...
    Json userInfo;
    // ... and objects that are not plain values (a struct with shared_ptrs, ...), when the poster has any.
    std::any userObject;

    template <typename T> std::shared_ptr<T> objectAs() const { return object.as<T>(); }
    std::string objectText() const { return object.text(); }
    // The user object as T, else null.
    template <typename T> const T* userObjectAs() const { return std::any_cast<T>(&userObject); }
};

class NotificationCenter;

// Keeps an observer registered while it lives. Move-only; destroying or reset() unregisters.
class ObserverToken {
public:
    ObserverToken() = default;
    ~ObserverToken() { reset(); }
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    void reset();
    bool active() const;

public:
    struct Entry; // internal

private:
    friend class NotificationCenter;
    explicit ObserverToken(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes notifications named `name` (every name when empty) whose object has the identity `object`
    // (any object when null).
    [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler,
                                            const void* object = nullptr);
    template <typename T>
    [[nodiscard]] ObserverToken addObserver(const std::string& name, const std::shared_ptr<T>& object,
                                            Handler handler) {
        return addObserver(name, std::move(handler), static_cast<const void*>(object.get()));
    }

    void post(const Notification& notification);
    void post(const std::string& name, NotificationObject object = {}, Json userInfo = nullptr,
              std::any userObject = {});

    size_t observerCount() const;

    struct Shared; // internal

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace core
