#pragma once
// Target-action: an action bound to a target that is not retained. The action runs only while the target
// lives; a plain handler (no target) always runs. Main thread only.
#include <functional>
#include <memory>

namespace ui {

template <typename Sender> struct TargetAction {
    std::weak_ptr<void> target;
    const void* targetKey = nullptr; // identity for removal; null for plain handlers
    bool hasTarget = false;
    std::function<void(Sender&)> action;

    // Answers false when the target is gone (the action did not run).
    bool invoke(Sender& sender) const {
        if (hasTarget) {
            auto alive = target.lock();
            if (!alive) {
                return false;
            }
            action(sender);
            return true;
        }
        action(sender);
        return true;
    }

    template <typename T, typename S>
    static TargetAction bind(const std::shared_ptr<T>& t, void (T::*method)(S&)) {
        TargetAction ta;
        ta.target = t;
        ta.targetKey = t.get();
        ta.hasTarget = true;
        std::weak_ptr<T> weak = t;
        ta.action = [weak, method](Sender& s) {
            if (auto p = weak.lock()) {
                ((*p).*method)(static_cast<S&>(s));
            }
        };
        return ta;
    }
    template <typename T> static TargetAction bind(const std::shared_ptr<T>& t, void (T::*method)()) {
        TargetAction ta;
        ta.target = t;
        ta.targetKey = t.get();
        ta.hasTarget = true;
        std::weak_ptr<T> weak = t;
        ta.action = [weak, method](Sender&) {
            if (auto p = weak.lock()) {
                ((*p).*method)();
            }
        };
        return ta;
    }
    // A handler bound to a target's lifetime (a lambda standing for a selector).
    template <typename T>
    static TargetAction bind(const std::shared_ptr<T>& t, std::function<void(Sender&)> fn) {
        TargetAction ta;
        ta.target = t;
        ta.targetKey = t.get();
        ta.hasTarget = true;
        ta.action = std::move(fn);
        return ta;
    }
};

} // namespace ui
