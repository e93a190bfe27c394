#include "platform/core/Keychain.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/Base64.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"

namespace core {

namespace {

constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr char kMagic[] = "SKC1"; // file format tag, 4 bytes

// The home (AppFolders::generation()) the shared keychain was opened for.
std::atomic<uint64_t> gKeychainHome{0};

SharedSlot<Keychain>& keychainSlot() {
    static auto* slot = new SharedSlot<Keychain>(
        {.make =
             [] {
                 gKeychainHome = AppFolders::generation();
                 return std::make_shared<Keychain>(AppFolders::library() + "/Keychain");
             },
         .current = [](const Keychain&) { return gKeychainHome == AppFolders::generation(); }});
    return *slot;
}

bool matches(const KeychainItem& item, const KeychainQuery& q) {
    return (!q.service || *q.service == item.service) && (!q.generic || *q.generic == item.generic) &&
           (!q.account || *q.account == item.account);
}

bool sameIdentity(const KeychainItem& a, const KeychainItem& b) {
    return a.service == b.service && a.generic == b.generic && a.account == b.account;
}

Error error(Keychain::Code code, const std::string& message) {
    return Error{Keychain::kDomain, code, message};
}

} // namespace

Keychain::Keychain(std::string folder) : folder_(std::move(folder)) {
    if (sodium_init() < 0) LOG_ERROR("keychain", "libsodium cannot start");
    std::lock_guard lock(mutex_);
    (void)loadLocked();
}

std::shared_ptr<Keychain> Keychain::shared() {
    return keychainSlot().get();
}

void Keychain::resetShared() {
    keychainSlot().reset();
}

namespace {

// Writes a file under a temporary name and renames it into place, without flushing (see saveLocked).
Status writeUnflushed(const std::string& path, std::string_view bytes) {
    std::string pattern = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return error(Keychain::kIoError, "cannot create a temporary file for the items");
    bool ok = files::writeAll(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = files::rename(pattern, path).ok();
    if (!ok) {
        ::unlink(pattern.c_str());
        return error(Keychain::kIoError, "cannot write the items");
    }
    return Status::success();
}

// Flushes the files (and folders) on a thread of its own; what cannot be opened any more is skipped.
void flushInBackground(std::vector<std::string> paths) {
    std::thread([paths = std::move(paths)] {
        for (const auto& path : paths) {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            ::fsync(fd);
            ::close(fd);
        }
    }).detach();
}

} // namespace

std::optional<std::string> Keychain::keyLocked(bool create, bool* made) {
    if (auto existing = files::readAll(keyPath())) {
        if (existing->size() == kKeySize) return existing;
        LOG_ERROR("keychain", "key file has the wrong size");
        return std::nullopt;
    }
    if (!create) return std::nullopt;
    if (!files::createFolders(folder_)) return std::nullopt;
    ::chmod(folder_.c_str(), 0700);
    std::string key(kKeySize, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // Written under a temporary name with mode 0600 from the start, then linked into place: a key file is
    // either complete or absent, and never readable by others, not even for a moment.
    std::string temp = keyPath() + ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        LOG_ERROR("keychain", "cannot create the key file: " << std::strerror(errno));
        return std::nullopt;
    }
    // Not flushed here: the save that made the key flushes it with the first items (saveLocked).
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    // link() fails when another key appeared meanwhile, so an existing key is never replaced.
    ok = ok && ::link(temp.c_str(), keyPath().c_str()) == 0;
    if (ok && made) *made = true;
    ::unlink(temp.c_str());
    sodium_memzero(key.data(), key.size());
    // Whether ours or a concurrent creator's, the key on disk is the one to use.
    (void)ok;
    return files::readAll(keyPath());
}

Status Keychain::loadLocked() {
    items_.clear();
    auto sealed = files::readAll(itemsPath());
    if (!sealed) return Status::success();
    auto key = keyLocked(false);
    bool opened = false;
    if (key && sealed->size() >= 4 + kNonceSize + crypto_secretbox_MACBYTES &&
        sealed->compare(0, 4, kMagic, 4) == 0) {
        const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->data() + 4);
        const auto* box = reinterpret_cast<const unsigned char*>(sealed->data() + 4 + kNonceSize);
        size_t boxSize = sealed->size() - 4 - kNonceSize;
        std::string plain(boxSize - crypto_secretbox_MACBYTES, '\0');
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxSize, nonce,
                                       reinterpret_cast<const unsigned char*>(key->data())) == 0) {
            Json parsed = Json::parse(plain, nullptr, false);
            if (parsed.is_array()) {
                for (const auto& j : parsed) {
                    if (!j.is_object()) continue;
                    KeychainItem item;
                    item.service = j.value("service", "");
                    item.generic = j.value("generic", "");
                    item.account = j.value("account", "");
                    item.data = base64::decode(j.value("data", "")).value_or("");
                    item.label = j.value("label", "");
                    items_.push_back(std::move(item));
                }
                opened = true;
            }
            sodium_memzero(plain.data(), plain.size());
        }
        sodium_memzero(key->data(), key->size());
    }
    if (!opened) {
        LOG_ERROR("keychain", "cannot open the sealed items; keeping them aside and starting empty");
        files::moveAside(itemsPath());
        return error(kSealError, "sealed items cannot be opened");
    }
    return Status::success();
}

Status Keychain::saveLocked(const std::vector<KeychainItem>& items) {
    bool madeKey = false;
    auto key = keyLocked(true, &madeKey);
    if (!key) return error(kIoError, "no key");
    Json list = Json::array();
    for (const auto& item : items) {
        Json entry{{"service", item.service},
                   {"generic", item.generic},
                   {"account", item.account},
                   {"data", base64::encode(item.data)}};
        if (!item.label.empty()) entry["label"] = item.label;
        list.push_back(std::move(entry));
    }
    std::string plain = list.dump();
    std::string out(4 + kNonceSize + crypto_secretbox_MACBYTES + plain.size(), '\0');
    std::memcpy(out.data(), kMagic, 4);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + 4);
    randombytes_buf(nonce, kNonceSize);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(out.data() + 4 + kNonceSize),
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(key->data(), key->size());
    if (madeKey) {
        // A new keychain (a first launch makes one for the device id): its key and first items are in
        // place when this returns, so a killed process keeps them, and are flushed (key, items, folder) on
        // a thread of their own rather than while the caller waits for three flushes. Every later change
        // is flushed before it returns.
        Status written = writeUnflushed(itemsPath(), out);
        if (!written) return written;
        ::chmod(itemsPath().c_str(), 0600);
        flushInBackground({keyPath(), itemsPath(), folder_});
        return Status::success();
    }
    Status written = files::writeAtomically(itemsPath(), out);
    if (!written) return error(kIoError, written.error().message);
    ::chmod(itemsPath().c_str(), 0600);
    return Status::success();
}

Status Keychain::add(const KeychainItem& item) {
    std::lock_guard lock(mutex_);
    for (const auto& existing : items_) {
        if (sameIdentity(existing, item)) return error(kDuplicateItem, "duplicate item");
    }
    auto next = items_;
    next.push_back(item);
    Status status = saveLocked(next);
    if (status) items_ = std::move(next);
    return status;
}

std::optional<KeychainItem> Keychain::find(const KeychainQuery& query) const {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_) {
        if (matches(item, query)) return item;
    }
    return std::nullopt;
}

Status Keychain::update(const KeychainQuery& query, const KeychainItem& item) {
    std::lock_guard lock(mutex_);
    auto next = items_;
    for (auto& existing : next) {
        if (matches(existing, query)) {
            existing = item;
            Status status = saveLocked(next);
            if (status) items_ = std::move(next);
            return status;
        }
    }
    return error(kItemNotFound, "no such item");
}

Status Keychain::set(const KeychainQuery& query, const KeychainItem& item) {
    Status updated = update(query, item);
    if (updated || updated.error().code != kItemNotFound) return updated;
    return add(item);
}

Status Keychain::remove(const KeychainQuery& query) {
    std::lock_guard lock(mutex_);
    std::vector<KeychainItem> next;
    for (const auto& existing : items_) {
        if (!matches(existing, query)) next.push_back(existing);
    }
    if (next.size() == items_.size()) return error(kItemNotFound, "no such item");
    Status status = saveLocked(next);
    if (status) items_ = std::move(next);
    return status;
}

void Keychain::reload() {
    std::lock_guard lock(mutex_);
    (void)loadLocked();
}

} // namespace core
