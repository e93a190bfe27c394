#pragma once
// The one slot behind every shared instance of the app (its "singletons"): made on the first get(), dropped
// by reset(), and listed in one reset list that SharedSlots::resetAll() empties (the test main does so after
// every case).
//
//     namespace {
//     core::SharedSlot<MWAlarm>& alarmSlot() {
//         static auto* slot = new core::SharedSlot<MWAlarm>(); // never destroyed, like every static slot
//         return *slot;
//     }
//     } // namespace
//     std::shared_ptr<MWAlarm> MWAlarm::sharedInstance() { return alarmSlot().get(); }
//     void MWAlarm::destorySharedInstance() { alarmSlot().reset(); }
//
// The rule that prevents the usual bug: keep what get() returned only while you use it; never park it in a
// static or a long-lived member. reset() drops the slot's reference, not the object: a holder keeps a
// working instance, and the next get() makes a new one beside it.
//
// Thread contract: every member may be called from any thread. The instance is made outside the slot's lock
// (the maker may call out and use other slots); a caller of get() that finds another thread making it waits
// for that one, so that racing first calls make exactly one instance. The maker must not ask its own slot
// for the instance (reported, then abort: it would wait for itself). The retire hook and the destructor of a
// dropped instance run outside every lock, on the thread that dropped it; they may use any slot, their own
// included (get() then makes a fresh instance).
//
// Order: resetAll() drops the newest instance first, since an instance made later may use one made earlier
// (from its destructor too), and goes round again while destructors made new ones, a bounded number of
// times.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace core {

// Each hook may be left out (`{.retire = ...}`); the empty initializers keep g++ from warning about them.
template <typename T> struct SharedSlotHooks {
    // Makes the instance; default std::make_shared<T>(). Runs outside the slot's lock, once per instance.
    std::function<std::shared_ptr<T>()> make{};
    // Takes leave of an instance that has left the slot (reset, resetAll, or no longer current), before the
    // slot's reference goes: cancel its work, take it off the screen. Outside the slot's lock; a get() in the
    // meantime already makes the next instance.
    std::function<void(const std::shared_ptr<T>&)> retire{};
    // False when the instance no longer fits the process (it was opened for an earlier home): get() retires
    // it, then makes a new one while other callers wait (so this retire may not use its own slot). Called
    // under the slot's lock: it must be cheap and use no slot.
    std::function<bool(const T&)> current{};
};

// The type-independent part: the lock, the making, the reset list. Use SharedSlot<T>.
class SharedSlotBase {
public:
    SharedSlotBase(const SharedSlotBase&) = delete;
    SharedSlotBase& operator=(const SharedSlotBase&) = delete;

    // Takes the instance out, retires it and lets the slot's reference go; the next get() makes a new one.
    // Nothing when empty. A making in progress on another thread is not waited for: its instance becomes
    // the slot's next one.
    void reset();
    // Whether the slot holds an instance now (it may be gone by the time the answer is read).
    bool hasInstance() const;

protected:
    using ErasedMaker = std::function<std::shared_ptr<void>()>;

    SharedSlotBase();  // joins the reset list
    ~SharedSlotBase(); // leaves it; a slot may not be destroyed while resetAll() runs
    // The instance, made by `make` (or the slot's own maker when null) if the slot has none.
    std::shared_ptr<void> obtain(const ErasedMaker* make);
    std::shared_ptr<void> peekErased() const;
    // Drops the instance only when the slot still holds `expected`.
    void resetIf(const void* expected);

    virtual std::shared_ptr<void> makeErased() = 0;
    virtual void retireErased(const std::shared_ptr<void>& instance) = 0;
    virtual bool currentErased(const void* instance) const = 0;

private:
    friend class SharedSlots;
    uint64_t stamp() const;
    void drop(const void* expected);

    mutable std::mutex mutex_;
    std::condition_variable made_; // a making ended (the maker thread is cleared)
    std::thread::id maker_{};      // the thread making the instance now, if any
    std::shared_ptr<void> instance_;
    uint64_t stamp_ = 0; // when the instance was made (a process-wide count); 0 when empty
};

template <typename T> class SharedSlot final : public SharedSlotBase {
public:
    explicit SharedSlot(SharedSlotHooks<T> hooks = {}) : hooks_(std::move(hooks)) {
        if (!hooks_.make) {
            if constexpr (std::is_default_constructible_v<T>) {
                hooks_.make = [] { return std::make_shared<T>(); };
            }
        }
    }
    // Only slots of a limited life (tests) are ever destroyed: the instance is retired and dropped first.
    ~SharedSlot() { reset(); }

    // The instance, made now if the slot is empty (or holds one that is no longer current).
    std::shared_ptr<T> get() { return std::static_pointer_cast<T>(obtain(nullptr)); }
    // The same, made by `make` instead of the slot's maker when it has to be made now (an instance that
    // needs the caller's arguments).
    template <typename Make> std::shared_ptr<T> get(Make&& make) {
        ErasedMaker erased = [&make]() -> std::shared_ptr<void> { return make(); };
        return std::static_pointer_cast<T>(obtain(&erased));
    }
    // The instance if there is one; never makes one.
    std::shared_ptr<T> peek() const { return std::static_pointer_cast<T>(peekErased()); }
    // reset(), but only while the slot still holds `expected` (a newer instance stays).
    void resetIf(const std::shared_ptr<T>& expected) { SharedSlotBase::resetIf(expected.get()); }

private:
    std::shared_ptr<void> makeErased() override { return hooks_.make ? hooks_.make() : nullptr; }
    void retireErased(const std::shared_ptr<void>& instance) override {
        if (hooks_.retire) hooks_.retire(std::static_pointer_cast<T>(instance));
    }
    bool currentErased(const void* instance) const override {
        return !hooks_.current || hooks_.current(*static_cast<const T*>(instance));
    }

    SharedSlotHooks<T> hooks_;
};

class SharedSlots {
public:
    SharedSlots() = delete;
    // Empties every slot, newest instance first, until none holds one or a bound of rounds is reached
    // (destructors that keep making instances: logged). Any thread; tests call it between cases on the main
    // thread, where the instances' destructors expect to run.
    static void resetAll();
    // How many slots hold an instance now.
    static size_t liveCount();
};

} // namespace core
