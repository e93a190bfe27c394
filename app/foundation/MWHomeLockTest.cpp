// One program at a time on a home: the second one is refused, with the holder named, until the first lets go.
#include "app/foundation/MWHomeLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/support/TempDirTestSupport.h"

namespace {

TEST(MWHomeLockTest, ASecondProgramOnAHomeIsRefusedUntilTheFirstLetsGo) {
    testing_support::TempDir home, other;
    auto first = MWHomeLock::acquire(home.str());
    ASSERT_TRUE(first.ok()) << first.error().describe();

    // A second open of the lock file is another program as far as the lock goes.
    auto second = MWHomeLock::acquire(home.str());
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().message.find("another storyapp"), std::string::npos);
    EXPECT_NE(second.error().message.find(std::to_string(::getpid())), std::string::npos);
    EXPECT_NE(second.error().message.find(home.str()), std::string::npos);

    EXPECT_TRUE(MWHomeLock::acquire(other.str()).ok()); // another home is free

    first.value().reset();
    EXPECT_TRUE(MWHomeLock::acquire(home.str()).ok());
}

TEST(MWHomeLockTest, AHomeThatDoesNotExistYetIsMadeAndLocked) {
    testing_support::TempDir dir;
    const std::string home = (dir / "new" / "home").string();
    auto lock = MWHomeLock::acquire(home);
    ASSERT_TRUE(lock.ok()) << lock.error().describe();
    EXPECT_FALSE(MWHomeLock::acquire(home).ok());
}

} // namespace
