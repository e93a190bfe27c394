// One program at a time on a home: the second one is refused, with the holder named, until the first lets go.
#include "app/foundation/MWHomeLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/support/TempDirTestSupport.h"

namespace {

TEST(MWHomeLockTest, ASecondProgramOnAHomeIsRefusedUntilTheFirstLetsGo) {
    testing_support::TempDir home, other;
    auto first = MWHomeLock::acquire(home.str());
    ASSERT_TRUE(first.ok()) << first.error().describe();

    // A second open of the lock file is another program as far as the lock goes.
    auto second = MWHomeLock::acquire(home.str());
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().code, MWHomeLock::kHeldByAnother);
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

// A home the program cannot write is not "another program holds it": it is told as what it is, with why,
// so that main exits with a status of its own. As root a mode-0555 folder is still writable, so the
// read-only cases are the ones this user cannot write (sysfs refuses new files even to root).
TEST(MWHomeLockTest, AHomeThatCannotBeWrittenIsToldAsSuchNotAsHeld) {
    testing_support::TempDir dir;
    const std::string readOnly = (dir / "read-only").string();
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    const std::string aFile = (dir / "a-file").string();
    {
        FILE* f = std::fopen(aFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    struct Case {
        const char* what;
        std::string home;
        std::string why; // a part of the message
    };
    std::vector<Case> cases = {
        {"a file in the home's place", aFile, "Not a directory"},
        {"a folder below a file", aFile + "/home", "Not a directory"},
    };
    // A folder counts as read-only here when a file cannot be made in it.
    for (const char* candidate : {readOnly.c_str(), "/sys/fs"}) {
        const std::string probe = std::string(candidate) + "/storyapp-probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        } else if (::access(candidate, F_OK) == 0) {
            cases.push_back({"a read-only folder", candidate, ""});
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what + std::string(": ") + c.home);
        auto lock = MWHomeLock::acquire(c.home);
        ASSERT_FALSE(lock.ok());
        EXPECT_EQ(lock.error().code, MWHomeLock::kNotWritable);
        EXPECT_EQ(lock.error().message.find("another storyapp"), std::string::npos) << lock.error().message;
        EXPECT_NE(lock.error().message.find("the home " + c.home + " cannot be written"), std::string::npos)
            << lock.error().message;
        EXPECT_NE(lock.error().message.find(c.why), std::string::npos) << lock.error().message;
    }
    EXPECT_GE(cases.size(), 3u) << "no read-only folder to try";
    ::chmod(readOnly.c_str(), 0700);
}

} // namespace
