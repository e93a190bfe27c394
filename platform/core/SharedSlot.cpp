/*
 * Keeps one lazily made instance per slot and a process-wide list of slots that can be emptied
 * together. obtain() claims the making under the slot's lock, runs the hooks without it and then
 * publishes the result to waiting callers. drop() likewise takes the instance out under the lock
 * and retires it outside. Each published instance gets a rising stamp, by which resetAll() orders
 * its work.
 */
#include "platform/core/SharedSlot.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace core {

namespace {

constexpr const char* kSharedSlotTag = "shared-slot";
// Rounds of resetAll(): each empties what the destructors of the round before made again.
constexpr int kResetRounds = 8;

struct SlotList {
    std::mutex mutex; // taken before a slot's lock, never after
    std::vector<SharedSlotBase*> slots;
};
SlotList& slotList() {
    static auto* list = new SlotList; // never destroyed: slots join and leave it until the process ends
    return *list;
}

// Incremented before use, so the first stamp is 1 and 0 stays free to mean an empty slot.
std::atomic<uint64_t> gLastStamp{0};

[[noreturn]] void sharedSlotFailed(const char* what) {
    std::fprintf(stderr, "shared slot: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace

SharedSlotBase::SharedSlotBase() {
    auto& list = slotList();
    std::lock_guard lock(list.mutex);
    list.slots.push_back(this);
}

SharedSlotBase::~SharedSlotBase() {
    auto& list = slotList();
    std::lock_guard lock(list.mutex);
    std::erase(list.slots, this);
}

std::shared_ptr<void> SharedSlotBase::obtain(const ErasedMaker* make) {
    std::shared_ptr<void> stale;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (instance_ && currentErased(instance_.get())) return instance_;
            if (maker_ == std::thread::id{}) break;
            if (maker_ == std::this_thread::get_id()) {
                sharedSlotFailed("the making of an instance asked its own slot for the instance");
            }
            // Waking proves nothing by itself: the loop looks again, and if the making failed, one
            // of the waiters finds no maker and takes over.
            made_.wait(lock);
        }
        stale = std::exchange(instance_, nullptr);
        stamp_ = 0;
        maker_ = std::this_thread::get_id();
    }
    // From here the callers that come wait for this thread, which publishes what it made (or nothing, when
    // the maker threw: the next caller then tries again).
    auto endMaking = [this](std::shared_ptr<void> made) {
        {
            std::lock_guard lock(mutex_);
            maker_ = std::thread::id{};
            if (made) {
                instance_ = std::move(made);
                // Stamped when the making ends, not when it begins. If A's maker gets B, B
                // receives 1 and A receives 2, so resetAll() drops A before the B it may use.
                stamp_ = ++gLastStamp;
            }
        }
        made_.notify_all();
    };
    std::shared_ptr<void> made;
    try {
        // Inside the try, so that a retire hook that throws also ends the making.
        if (stale) {
            retireErased(stale);
            stale.reset();
        }
        made = make ? (*make)() : makeErased();
    } catch (...) {
        // Without this maker_ would stay set and the waiting callers would never wake.
        endMaking(nullptr);
        throw;
    }
    if (!made) sharedSlotFailed("the slot has no maker, or its maker made nothing");
    endMaking(made);
    // The caller's own reference, good even if another thread has reset the slot since
    // publication.
    return made;
}

std::shared_ptr<void> SharedSlotBase::peekErased() const {
    std::lock_guard lock(mutex_);
    // Not checked for being current, so this may answer an instance that obtain() would replace.
    return instance_;
}

bool SharedSlotBase::hasInstance() const {
    std::lock_guard lock(mutex_);
    return instance_ != nullptr;
}

uint64_t SharedSlotBase::stamp() const {
    std::lock_guard lock(mutex_);
    return stamp_;
}

void SharedSlotBase::reset() {
    drop(nullptr);
}

void SharedSlotBase::resetIf(const void* expected) {
    // drop() takes null to mean whatever instance is there, so a null expectation must stop here.
    if (expected) drop(expected);
}

void SharedSlotBase::drop(const void* expected) {
    std::shared_ptr<void> gone;
    {
        std::lock_guard lock(mutex_);
        if (!instance_ || (expected && instance_.get() != expected)) return;
        gone = std::exchange(instance_, nullptr);
        stamp_ = 0;
    }
    retireErased(gone);
    // `gone` is released here, outside the lock: its destructor may use this slot again.
}

void SharedSlots::resetAll() {
    for (int round = 0; round < kResetRounds; ++round) {
        std::vector<std::pair<uint64_t, SharedSlotBase*>> live;
        {
            auto& list = slotList();
            std::lock_guard lock(list.mutex);
            for (auto* slot : list.slots) {
                // Takes the slot's lock while the list's is held, the one permitted order.
                if (uint64_t stamp = slot->stamp()) live.emplace_back(stamp, slot);
            }
        }
        if (live.empty()) return;
        std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& entry : live) {
            // Runs without the list's lock, because a hook or destructor may create a slot, which
            // has to join the list. A slot emptied in the meantime is simply skipped by drop().
            entry.second->reset();
        }
    }
    if (size_t left = liveCount()) {
        LOG_WARN(kSharedSlotTag, left << " shared instance(s) made again by destructors while every slot was "
                                         "reset; left in place");
    }
}

size_t SharedSlots::liveCount() {
    auto& list = slotList();
    std::lock_guard lock(list.mutex);
    return static_cast<size_t>(std::count_if(list.slots.begin(), list.slots.end(),
                                             [](const SharedSlotBase* s) { return s->stamp(); }));
}

} // namespace core
