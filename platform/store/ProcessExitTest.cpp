/*
 * Runs a localized comparison and the opening of a new store inside an exit-time check, which
 * expects both to work while the process ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/testing/ExitCheckTestSupport.h"
#include "platform/store/Collation.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"

namespace store {
namespace {

TEST(ProcessExitTest, CollatorAndOpenStoresOutliveStaticDestruction) {
    core::testing::expectUsableAtExit([](const std::string& scratch) {
        // Digit runs compare as numbers, so 2 sorts before 10; plain character order would put
        // "10" first.
        EXPECT_LT(localizedStandardCompare("story 2", "story 10"), 0);
        auto store = Store::create(scratch + "/exit.sqlite", testing::makeLibraryModel());
        (void)store->open();
    });
}

} // namespace
} // namespace store
