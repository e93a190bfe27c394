#include "platform/core/Thread.h"

#include <atomic>

namespace core {

namespace detail {
// Set during static initialisation, which runs on the process's first thread.
std::atomic<std::thread::id> gMainThreadId{std::this_thread::get_id()};
} // namespace detail

bool isMainThread() {
    return std::this_thread::get_id() == detail::gMainThreadId.load();
}

std::thread::id mainThreadId() {
    return detail::gMainThreadId.load();
}

} // namespace core

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>

#include "platform/core/ThreadChecker.h"

namespace core {

void threadCheckFailed(const char* function, const char* rule) {
    std::fprintf(stderr, "thread check failed: %s called off %s\n", function, rule);
    std::fflush(stderr);
    std::abort();
}

} // namespace core
#endif
