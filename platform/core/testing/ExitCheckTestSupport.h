#pragma once
// A test check that process-wide state outlives static destruction. Threads that live for the whole
// process (the serial work queue, stream feeders, the telephony thread) may still use that state while
// static objects are destroyed at exit.
//
// expectUsableAtExit(use) runs, in a fresh child process: use(scratch), then exit(0). Before that it
// registers an exit handler that calls use(scratch) again; registered before the state was first made, the
// handler runs after every static destructor, so it sees what a long-lived thread would see at exit. Under
// AddressSanitizer any state destroyed by then is reported and the child exits with an error, failing the
// test. `scratch` is an empty folder of the child's, removed when the handler is done.
//
// Call it from a test body on the main thread (it is a death test: gtest re-runs the test in the child).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace core::testing {

namespace detail {
// Trivially destructible, so that they are still there when the exit handler runs.
inline char gScratch[512];
inline void (*gUse)(const std::string& scratch) = nullptr;

inline void useAtExit() {
    gUse(gScratch);
    std::error_code ec;
    std::filesystem::remove_all(gScratch, ec);
}
} // namespace detail

inline void expectUsableAtExit(void (*use)(const std::string& scratch)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, where nothing is made yet
    EXPECT_EXIT(
        {
            std::snprintf(detail::gScratch, sizeof detail::gScratch, "%s/storyapp-exit-XXXXXX",
                          std::filesystem::temp_directory_path().c_str());
            if (mkdtemp(detail::gScratch) == nullptr) std::_Exit(2);
            detail::gUse = use;
            std::atexit(detail::useAtExit);
            use(detail::gScratch);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace core::testing
