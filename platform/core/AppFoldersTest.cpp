#include "platform/core/AppFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Files.h"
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

} // namespace
