#pragma once
// Makes a class's thread rule executable at no cost in release builds.
//
//     class Timer {                       // "main thread only"
//         ...
//         void start() { STORYAPP_DCHECK_MAIN_THREAD(); ... }
//     };
//
//     class Context {                      // "the thread that made it"
//         core::ThreadChecker thread_;     // bound to the constructing thread
//         void save() { STORYAPP_DCHECK_CALLED_ON(thread_); ... }
//     };
//
// The one rule that prevents the usual bug: assert at the top of every public method the header names a
// thread for, not in helpers that a locked section calls. A checker may be detached (detach()) when an
// object is built on one thread and handed to the thread that will own it; it then binds to the next caller.
// In debug builds a violation prints the method and aborts; with NDEBUG the checks compile to nothing.
#include <atomic>
#include <thread>

#include "platform/core/Thread.h"

namespace core {

#ifndef NDEBUG

class ThreadChecker {
public:
    ThreadChecker() : owner_(std::this_thread::get_id()) {}
    // True on the bound thread (binding a detached checker to the caller).
    bool calledOnValidThread() const {
        auto self = std::this_thread::get_id();
        std::thread::id none{};
        if (owner_.compare_exchange_strong(none, self)) return true;
        return none == self;
    }
    void detach() { owner_.store(std::thread::id{}); }

private:
    mutable std::atomic<std::thread::id> owner_;
};

[[noreturn]] void threadCheckFailed(const char* function, const char* rule);

#define STORYAPP_DCHECK_CALLED_ON(checker)                                                                   \
    do {                                                                                                     \
        if (!(checker).calledOnValidThread()) ::core::threadCheckFailed(__func__, "its owning thread");      \
    } while (0)
#define STORYAPP_DCHECK_MAIN_THREAD()                                                                        \
    do {                                                                                                     \
        if (!::core::isMainThread()) ::core::threadCheckFailed(__func__, "the main thread");                 \
    } while (0)

#else

class ThreadChecker {
public:
    bool calledOnValidThread() const { return true; }
    void detach() {}
};

#define STORYAPP_DCHECK_CALLED_ON(checker) ((void)0)
#define STORYAPP_DCHECK_MAIN_THREAD() ((void)0)

#endif

} // namespace core
