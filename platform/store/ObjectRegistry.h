#pragma once
// The objects a context has handed out, by row key: one weak reference per row, so that a row is one object
// per context for as long as someone holds it.
//
// An open-addressing table (linear probing, backward-shift removal): registering a row costs no allocation
// of its own, and a bulk insert or a large fetch fills one flat array. References whose object is gone are
// dropped whenever the table grows, so a long-lived context does not keep every object it ever made.
// Used on the context's thread only.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace store {

class ManagedObject;

class ObjectRegistry {
public:
    using Ref = std::weak_ptr<ManagedObject>;

    // The reference registered under `key`, or null.
    Ref* find(int64_t key) {
        if (key == kEmpty) return hasEmptyKey_ ? &emptyKeyRef_ : nullptr;
        if (slots_.empty()) return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return &s.ref;
            if (s.key == kEmpty) return nullptr;
        }
    }
    const Ref* find(int64_t key) const { return const_cast<ObjectRegistry*>(this)->find(key); }

    // The reference under `key`, registered empty when missing.
    Ref& operator[](int64_t key) {
        if (key == kEmpty) {
            if (!hasEmptyKey_) ++size_;
            hasEmptyKey_ = true;
            return emptyKeyRef_;
        }
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) return s.ref;
            if (s.key == kEmpty) {
                s.key = key;
                ++size_;
                return s.ref;
            }
        }
    }

    void erase(int64_t key) {
        if (key == kEmpty) {
            if (hasEmptyKey_) --size_;
            hasEmptyKey_ = false;
            emptyKeyRef_.reset();
            return;
        }
        if (slots_.empty()) return;
        size_t i = home(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == kEmpty) return;
            i = (i + 1) & mask_;
        }
        // Move later members of the probe run back into the hole, so lookups never meet a gap early.
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            Slot& s = slots_[j];
            if (s.key == kEmpty) break;
            const size_t h = home(s.key);
            // s may fill the hole at i when its home is not inside the cyclic range (i, j].
            const bool homeBetween = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (homeBetween) continue;
            slots_[i].key = s.key;
            slots_[i].ref = std::move(s.ref);
            i = j;
        }
        slots_[i].key = kEmpty;
        slots_[i].ref.reset();
        --size_;
    }

    void clear() {
        slots_.clear();
        mask_ = 0;
        size_ = 0;
        hasEmptyKey_ = false;
        emptyKeyRef_.reset();
    }

    // Entries registered (some may hold an object that is gone).
    size_t size() const { return size_; }

    template <typename F> void forEach(F&& visit) const {
        for (const auto& s : slots_)
            if (s.key != kEmpty) visit(s.key, s.ref);
        if (hasEmptyKey_) visit(kEmpty, emptyKeyRef_);
    }

private:
    // No row key is this small; the one that is (a damaged file may hold anything) is kept aside.
    static constexpr int64_t kEmpty = std::numeric_limits<int64_t>::min();

    struct Slot {
        int64_t key = kEmpty;
        Ref ref;
    };

    size_t home(int64_t key) const {
        // Keys mostly come in runs; the multiplication spreads a run over the table.
        return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        size_t live = hasEmptyKey_ ? 1 : 0;
        for (const auto& s : old)
            if (s.key != kEmpty && !s.ref.expired()) ++live;
        size_t capacity = 64;
        while (capacity < (live + 1) * 4)
            capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --shift_;
        size_ = hasEmptyKey_ ? 1 : 0;
        for (auto& s : old) {
            if (s.key == kEmpty || s.ref.expired()) continue;
            size_t i = home(s.key);
            while (slots_[i].key != kEmpty)
                i = (i + 1) & mask_;
            slots_[i].key = s.key;
            slots_[i].ref = std::move(s.ref);
            ++size_;
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 64;
    size_t size_ = 0;
    bool hasEmptyKey_ = false;
    Ref emptyKeyRef_;
};

} // namespace store
