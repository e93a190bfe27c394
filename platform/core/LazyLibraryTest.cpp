// A library opened on first use answers the very functions the dynamic loader would have bound; a library or
// function that is not there ends the program with a message naming it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>
#include <vector>

#include "platform/core/LazyLibrary.h"

namespace {

TEST(LazyLibraryTest, ItsFunctionsAreTheLibrarysOwnOpenedOnceWhicheverThreadAsksFirst) {
    core::LazyLibrary zlib("libz.so.1", "zlib");
    std::vector<void*> handles(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < handles.size(); ++i) {
        threads.emplace_back([&, i] { handles[i] = zlib.handle(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    ASSERT_NE(handles[0], nullptr);
    for (void* h : handles) {
        EXPECT_EQ(h, handles[0]);
    }
    // The forwarder's target is the function this program already calls (the library is loaded once).
    const auto version = core::forwardTo<&zlibVersion>(zlib, "zlibVersion");
    EXPECT_EQ(version, &zlibVersion);
    EXPECT_STREQ(version(), zlibVersion());
}

TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProgramSayingWhich) {
    EXPECT_DEATH(core::LazyLibrary("libstoryapp-no-such-library.so.7", "the widget library").handle(),
                 "cannot load the widget library: .*libstoryapp-no-such-library");
    core::LazyLibrary zlib("libz.so.1", "zlib");
    EXPECT_DEATH(zlib.symbol("storyappNoSuchFunction"), "cannot load zlib: .*storyappNoSuchFunction");
}

} // namespace
