#pragma once
// Generic-password items (the keychain stand-in): each item has a service, a "generic" attribute (the
// identifier callers look items up by), an account and secret data. All items live in one file,
// Library/Keychain/items.sealed, sealed as a whole with libsodium's secretbox under a key kept in
// Library/Keychain/items.key (created with mode 0600 in a 0700 folder); nothing of an item, secret or
// attribute, is in the clear on disk. Every change rewrites the sealed file atomically before it returns,
// flushed; the change that makes a new keychain (its key and first items) is flushed just after, on a
// thread of its own.
//
// A sealed file that cannot be opened (damaged, or sealed under another key) is moved aside and the
// keychain starts empty; the key file is never replaced while a sealed file exists for it.
//
// Never log item data or accounts.
//
// Thread contract: every member may be called from any thread; one mutex guards the items and the files.
// shared() follows the app home (AppFolders::generation()).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace core {

struct KeychainItem {
    std::string service;
    std::string generic;
    std::string account;
    std::string data;
    // A label shown for the item; not an attribute queries match.
    std::string label{};

    bool operator==(const KeychainItem&) const = default;
};

// Attributes to match; an unset one matches anything.
struct KeychainQuery {
    std::optional<std::string> service;
    std::optional<std::string> generic;
    std::optional<std::string> account;

    static KeychainQuery byService(std::string s) { return {std::move(s), std::nullopt, std::nullopt}; }
    static KeychainQuery byGeneric(std::string g) { return {std::nullopt, std::move(g), std::nullopt}; }
    static KeychainQuery all() { return {std::nullopt, std::nullopt, std::nullopt}; }
};

class Keychain {
public:
    static constexpr const char* kDomain = "core.keychain";
    enum Code : int64_t { kDuplicateItem = 1, kItemNotFound = 2, kIoError = 3, kSealError = 4 };

    // Items under the folder (created when missing).
    explicit Keychain(std::string folder);

    static std::shared_ptr<Keychain> shared();
    static void resetShared();

    const std::string& folder() const { return folder_; }
    std::string itemsPath() const { return folder_ + "/items.sealed"; }
    std::string keyPath() const { return folder_ + "/items.key"; }

    // Fails with kDuplicateItem when an item with the same service, generic and account exists.
    Status add(const KeychainItem& item);
    // The first item that matches.
    std::optional<KeychainItem> find(const KeychainQuery& query) const;
    // Replaces the attributes and data of the first match; kItemNotFound when none matches.
    Status update(const KeychainQuery& query, const KeychainItem& item);
    // Updates the first match, or adds the item when nothing matches.
    Status set(const KeychainQuery& query, const KeychainItem& item);
    // Removes every match; kItemNotFound when none matched.
    Status remove(const KeychainQuery& query);

    // Reads the files again (tests).
    void reload();

private:
    Status loadLocked();
    Status saveLocked(const std::vector<KeychainItem>& items);
    // The key; with `create`, made when missing (`made` then says so).
    std::optional<std::string> keyLocked(bool create, bool* made = nullptr);

    const std::string folder_;
    mutable std::mutex mutex_;
    std::vector<KeychainItem> items_;
};

} // namespace core
