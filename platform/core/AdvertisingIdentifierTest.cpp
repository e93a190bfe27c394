// The advertising identifier: made once per app home and kept across runs, reset by deleting its file, a
// damaged file replaced, a full disk never costing the run its identifier nor the file its last version.
#include "platform/core/AdvertisingIdentifier.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using core::AdvertisingIdentifier;
namespace files = core::files;

std::string kept() {
    return files::readAll(AdvertisingIdentifier::path()).value_or("<none>");
}

TEST(AdvertisingIdentifierTest, MadeOnceKeptAcrossRunsAndNewAfterTheFileIsDeleted) {
    testing_support::TempDir home;
    std::string first;
    {
        core::AppHomeScope scope(home.str());
        first = AdvertisingIdentifier::advertisingIdentifier();
        EXPECT_TRUE(AdvertisingIdentifier::isWellFormed(first)) << first;
        EXPECT_EQ(first[14], '4') << "a random (version 4) identifier";
        EXPECT_EQ(first, [&] {
            std::string upper = first;
            for (auto& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return upper;
        }());
        EXPECT_EQ(AdvertisingIdentifier::path(), core::AppFolders::library() + "/advertisingIdentifier");
        EXPECT_EQ(kept(), first + "\n");
        EXPECT_EQ(AdvertisingIdentifier::advertisingIdentifier(), first);
    }
    {
        testing_support::TempDir otherHome;
        core::AppHomeScope scope(otherHome.str());
        EXPECT_NE(AdvertisingIdentifier::advertisingIdentifier(), first) << "another install, another id";
    }
    core::AppHomeScope nextRun(home.str());
    EXPECT_EQ(AdvertisingIdentifier::advertisingIdentifier(), first) << "the next run of the same install";

    ASSERT_TRUE(files::remove(AdvertisingIdentifier::path())); // the user resets it
    const std::string second = AdvertisingIdentifier::advertisingIdentifier();
    EXPECT_NE(second, first);
    EXPECT_TRUE(AdvertisingIdentifier::isWellFormed(second));
    EXPECT_EQ(kept(), second + "\n");
    EXPECT_EQ(files::list(core::AppFolders::library()), std::vector<std::string>{"advertisingIdentifier"})
        << "no temporary file is left beside it";
}

TEST(AdvertisingIdentifierTest, AKeptFileIsReadAsAnIdentifierOrReplaced) {
    struct Case {
        const char* what;
        std::string file;
        std::string answered; // empty: a new identifier
    };
    const Case cases[] = {
        {"as written", "6F9619FF-8B86-4D01-B42D-00CF4FC964FF\n", "6F9619FF-8B86-4D01-B42D-00CF4FC964FF"},
        {"lower case, no line end", "6f9619ff-8b86-4d01-b42d-00cf4fc964ff",
         "6F9619FF-8B86-4D01-B42D-00CF4FC964FF"},
        {"empty", "", ""},
        {"cut short", "6F9619FF-8B86-4D01-B42D", ""},
        {"not hexadecimal", "6F9619FF-8B86-4D01-B42D-00CF4FC964FG\n", ""},
        {"dashes misplaced", "6F9619FF8-B86-4D01-B42D-00CF4FC964FF\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir home;
        core::AppHomeScope scope(home.str());
        ASSERT_TRUE(files::writeAtomically(AdvertisingIdentifier::path(), c.file));
        const std::string answered = AdvertisingIdentifier::advertisingIdentifier();
        EXPECT_TRUE(AdvertisingIdentifier::isWellFormed(answered)) << answered;
        if (!c.answered.empty()) {
            EXPECT_EQ(answered, c.answered);
            EXPECT_EQ(kept(), c.file) << "a good file is left as it is";
        } else {
            EXPECT_EQ(kept(), answered + "\n") << "replaced by the new identifier";
        }
        EXPECT_EQ(AdvertisingIdentifier::advertisingIdentifier(), answered);
    }
}

TEST(AdvertisingIdentifierTest, AFullDiskKeepsTheRunsIdentifierAndTheFileAsItWas) {
    for (const bool damagedFileBefore : {false, true}) {
        SCOPED_TRACE(damagedFileBefore ? "a damaged file before" : "no file before");
        testing_support::TempDir home;
        core::AppHomeScope scope(home.str());
        if (damagedFileBefore) ASSERT_TRUE(files::writeAtomically(AdvertisingIdentifier::path(), "x"));
        const std::string before = kept();
        std::string answered;
        {
            files::ScopedWriteFault full({.pathContains = home.str()});
            answered = AdvertisingIdentifier::advertisingIdentifier();
            EXPECT_TRUE(files::writeFaultFired());
            EXPECT_TRUE(AdvertisingIdentifier::isWellFormed(answered));
            EXPECT_EQ(AdvertisingIdentifier::advertisingIdentifier(), answered) << "the same for the run";
            EXPECT_EQ(kept(), before) << "whatever was at the path stays as it was";
            EXPECT_EQ(files::list(core::AppFolders::library()).size(), damagedFileBefore ? 1u : 0u)
                << "no temporary file is left";
        }
        EXPECT_EQ(AdvertisingIdentifier::advertisingIdentifier(), answered);
        EXPECT_EQ(kept(), answered + "\n") << "kept once there is room again";
    }
}

TEST(AdvertisingIdentifierTest, ThreadsAskingAtOnceGetOneIdentifier) {
    testing_support::TempDir home;
    core::AppHomeScope scope(home.str());
    constexpr int kThreads = 4;
    std::vector<std::string> answers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&answers, i] { answers[i] = AdvertisingIdentifier::advertisingIdentifier(); });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<std::string>(answers.begin(), answers.end()).size(), 1u);
    EXPECT_EQ(kept(), answers[0] + "\n");
}

} // namespace
