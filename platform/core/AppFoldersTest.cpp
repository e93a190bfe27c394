#include "platform/core/AppFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Moves the process into `folder` for the scope and back after.
class WorkingFolderScope {
public:
    explicit WorkingFolderScope(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolderScope() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// Sets an environment variable for the scope and restores it after.
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// A home given relative to the working folder (the program's --home) names the same folder after the
// process moves elsewhere: a recording's stored path is read back from another working folder.
TEST(AppFoldersTest, ARelativeHomeIsMadeAbsoluteWhenSet) {
    TempDir dir;
    const fs::path base = fs::canonical(dir.path());
    fs::create_directories(base / "run" / "elsewhere");
    struct Case {
        const char* given;
        fs::path expected;
    };
    const Case cases[] = {
        {"home", base / "run" / "home"},
        {"./home/", base / "run" / "home"},
        {"a/../home", base / "run" / "home"},
        {"../up", base / "up"},
    };
    for (const auto& c : cases) {
        std::string recording;
        {
            WorkingFolderScope inRun(base / "run");
            core::AppHomeScope scope(c.given);
            EXPECT_EQ(core::AppFolders::home(), c.expected.string()) << c.given;
            recording = core::AppFolders::documents() + "/take.mp3";
            ASSERT_TRUE(core::files::writeAtomically(recording, "mp3").ok()) << c.given;
            WorkingFolderScope moved(base / "run" / "elsewhere");
            EXPECT_EQ(core::AppFolders::home(), c.expected.string()) << c.given;
            EXPECT_EQ(core::files::readAll(recording), "mp3") << c.given;
        }
        EXPECT_TRUE(fs::path(recording).is_absolute()) << c.given;
        EXPECT_TRUE(fs::exists(c.expected / "Documents" / "take.mp3")) << c.given;
    }
}

TEST(AppFoldersTest, ARelativeHomeFromTheEnvironmentStaysPut) {
    TempDir dir;
    const fs::path target = fs::canonical(dir.path()) / "envhome";
    // Relative to where the process started (the tests never leave that folder for long).
    const std::string relative = fs::relative(target, fs::current_path()).string();
    ASSERT_FALSE(fs::path(relative).is_absolute());
    EnvironmentScope env("STORYAPP_HOME", relative);
    core::AppHomeScope environmentChoice(""); // no explicit home: the environment decides
    EXPECT_EQ(core::AppFolders::home(), target.string());
    {
        WorkingFolderScope moved(dir.path());
        EXPECT_EQ(core::AppFolders::home(), target.string());
        EXPECT_EQ(core::AppFolders::documents(), (target / "Documents").string());
    }
    EXPECT_TRUE(fs::is_directory(target / "Documents"));
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// The folders are checked in full once per home: a folder removed behind the process's back (by the user,
// by another program, or with the whole home) is made again, private, the next time it is asked for, so that
// the write that follows finds it.
TEST(AppFoldersTest, AFolderRemovedWithinOneHomeIsMadeAgainBeforeAWrite) {
    TempDir dir;
    const fs::path home = fs::path(dir.str()) / "home";
    core::AppHomeScope scope(home.string());
    struct Case {
        const char* name;
        std::string (*folder)();
        fs::path removed; // what goes behind the process's back
    };
    const Case cases[] = {
        {"Documents", core::AppFolders::documents, home / "Documents"},
        {"Caches", core::AppFolders::caches, home / "Library" / "Caches"},
        {"Caches with Library", core::AppFolders::caches, home / "Library"},
        {"Preferences", core::AppFolders::preferences, home / "Library" / "Preferences"},
        {"tmp", core::AppFolders::tmp, home / "tmp"},
        {"Documents with the home", core::AppFolders::documents, home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.folder();
        ASSERT_TRUE(fs::is_directory(folder));
        ASSERT_TRUE(core::files::writeAtomically(folder + "/before", "x").ok());
        fs::remove_all(c.removed);
        ASSERT_FALSE(fs::exists(folder));
        EXPECT_EQ(c.folder(), folder);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_TRUE(core::files::writeAtomically(folder + "/after", "x").ok());
        EXPECT_EQ(core::AppFolders::home(), home.string());
        EXPECT_TRUE(fs::is_directory(home));
    }
}

// A change of home checks its folders again, also when the process comes back to a home it used before:
// a folder an earlier version left open to others is made private.
TEST(AppFoldersTest, AChangeOfHomeChecksItsFoldersAgain) {
    TempDir dir;
    const fs::path first = fs::path(dir.str()) / "first";
    const fs::path second = fs::path(dir.str()) / "second";
    ASSERT_TRUE(core::files::createFolders((second / "Documents").string()));
    ::chmod((second / "Documents").c_str(), 0755);
    {
        core::AppHomeScope scope(first.string());
        EXPECT_EQ(core::AppFolders::documents(), (first / "Documents").string());
        EXPECT_EQ(modeOf(first / "Documents"), 0700u);
    }
    ::chmod((first / "Documents").c_str(), 0755); // while another home is in use
    for (const auto& home : {second, first}) {
        core::AppHomeScope scope(home.string());
        EXPECT_EQ(core::AppFolders::documents(), (home / "Documents").string());
        EXPECT_EQ(modeOf(home / "Documents"), 0700u) << home;
    }
}

// A file where a standard folder must be cannot be cleared by the process: each asking says so to whoever
// listens (the app tells the user), with the folder's path, and still answers the path.
TEST(AppFoldersTest, AFolderThatCannotBeMadeIsAnnounced) {
    testing_support::TempDir dir;
    core::AppHomeScope home(dir.str());
    std::vector<std::string> announced;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        core::AppFolders::kFolderUnusableNotification, [&announced](const core::Notification& n) {
            announced.push_back(n.userInfo.value("path", std::string()));
        });
    const std::string caches = dir.str() + "/Library/Caches";
    EXPECT_EQ(core::AppFolders::caches(), caches);
    EXPECT_TRUE(announced.empty()) << "made, nothing to say";

    fs::remove_all(caches);
    ASSERT_TRUE(core::files::writeAtomically(caches, "in the way"));
    EXPECT_EQ(core::AppFolders::caches(), caches);
    EXPECT_EQ(core::AppFolders::caches(), caches);
    EXPECT_EQ(announced, (std::vector<std::string>{caches, caches}));
}

} // namespace
