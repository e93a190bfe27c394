// A home whose paths cannot hold the app's data (a folder where a file must be, a file where a folder must
// be) is found at launch and at the failing save, and the user is told once a launch, with what to do,
// once the first screen is up.
#include "app/foundation/MWStorageProblemNotice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/CDRecord.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWSaveFailureNotice.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace storage_problem_notice_test {

namespace fs = std::filesystem;

class MWStorageProblemNoticeTest : public MWFoundationTestHome {
protected:
    void SetUp() override { ui::Application::reset(); }
    void TearDown() override {
        core::RunLoop::main()->runUntilIdle();
        while (auto alert = ui::Application::shared().topAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        ui::Application::reset();
        core::UserDefaults::resetStandard();
    }

    static std::vector<std::string> storageAlerts() {
        std::vector<std::string> messages;
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            if (alert->title() == MWStorageProblemNotice::kTitle) messages.push_back(alert->message());
        return messages;
    }
    // A file (or a folder) where the other must be: whatever stood there first goes.
    static void putFile(const std::string& path) {
        std::error_code ec;
        fs::remove_all(path, ec);
        fs::create_directories(fs::path(path).parent_path(), ec);
        ASSERT_TRUE(core::files::writeAtomically(path, "in the way"));
    }
    static void putFolder(const std::string& path) {
        std::error_code ec;
        fs::remove_all(path, ec);
        ASSERT_TRUE(fs::create_directories(path, ec)) << path;
    }
};

TEST_F(MWStorageProblemNoticeTest, TheHomeCheckFindsWhatIsInTheWay) {
    struct Case {
        const char* what;
        std::string relative; // in the home
        bool folder;          // what is put there
    };
    const Case cases[] = {
        {"the preferences file is a folder", "Library/Preferences/com.garrow.mowlo.plist", true},
        {"a store is a folder", "Documents/CDLocalStorys_DB.sqlite", true},
        {"the caches folder is a file", "Library/Caches", false},
        {"the preferences folder is a file", "Library/Preferences", false},
        {"the documents folder is a file", "Documents", false},
        {"the temporary folder is a file", "tmp", false},
        {"the app's own folder is a file", "Documents/daduZudod", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        core::AppHomeScope home(dir.str());
        EXPECT_TRUE(MWStorageProblemNotice::checkHome().empty()) << "a sound home";
        ASSERT_TRUE(core::files::writeAtomically(dir.str() + "/Documents/MWStatModel_DB.sqlite", "a store"));
        const std::string path = dir.str() + "/" + c.relative;
        if (c.folder) {
            putFolder(path);
        } else {
            putFile(path);
        }
        std::vector<std::string> found;
        for (const auto& problem : MWStorageProblemNotice::checkHome())
            found.push_back(problem.path);
        EXPECT_EQ(found, std::vector<std::string>{path});
        core::UserDefaults::resetStandard();
    }
}

// Found before the first screen: told when the application becomes active, once, however many paths are
// in the way or fail later in the same launch.
TEST_F(MWStorageProblemNoticeTest, TheUserIsToldOnceALaunchOnceTheAppIsActive) {
    const std::string prefs = core::UserDefaults::standardPath();
    putFolder(prefs);
    const std::string caches = core::AppFolders::home() + "/Library/Caches";
    putFile(caches);

    MWStorageProblemNotice::start();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(storageAlerts().empty()) << "not before the first screen";

    ui::Application::shared().becomeActive();
    core::RunLoop::main()->runUntilIdle();
    const auto told = storageAlerts();
    ASSERT_EQ(told.size(), 1u);
    // The first found: the caches folder, which the check asks for before it looks at files.
    EXPECT_EQ(told[0], std::string(MWStorageProblemNotice::kMessage) + "\n" + caches);
    EXPECT_NE(told[0].find("重新安装"), std::string::npos);

    // A save that fails on the same path, a folder asked for that cannot be made: logged, not told again.
    while (auto alert = ui::Application::shared().topAlert())
        alert->dismissWithClickedButtonIndex(0, false);
    (void)core::AppFolders::caches();
    MWStorageProblemNotice::report(prefs, "preferences not saved");
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(storageAlerts().empty());
}

// A preferences save whose file is a folder fails every time: the user hears once what to do, not a
// "保存失败" toast with each setting; a save that only failed (an I/O error) keeps its toast.
TEST_F(MWStorageProblemNoticeTest, ABlockedPreferencesSaveIsToldAsAStorageProblem) {
    MWSaveFailureNotice::start();
    ui::Application::shared().becomeActive();
    core::RunLoop::main()->runUntilIdle();
    ASSERT_TRUE(storageAlerts().empty()) << "a sound home";

    const std::string path = dir_.str() + "/elsewhere/prefs.plist";
    putFolder(path);
    core::UserDefaults defaults(path);
    ASSERT_TRUE(defaults.setBoolean("wifiOnly", true));
    EXPECT_FALSE(defaults.synchronize());
    ASSERT_TRUE(defaults.setBoolean("wifiOnly", false));
    EXPECT_FALSE(defaults.synchronize());
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(storageAlerts(), std::vector<std::string>{MWStorageProblemNotice::messageFor(path)});
    EXPECT_TRUE(ui::Application::shared().toastHistory().empty());

    fs::remove_all(path);
    {
        core::files::ScopedWriteFault failing({.error = EIO, .pathContains = dir_.str()});
        ASSERT_TRUE(defaults.setBoolean("wifiOnly", true));
        EXPECT_FALSE(defaults.synchronize());
        core::RunLoop::main()->runUntilIdle();
    }
    EXPECT_EQ(ui::Application::shared().toastHistory(),
              std::vector<std::string>{MWSaveFailureNotice::kSaveFailedText});
}

// A store whose file is a folder cannot open: once the notice runs, the user hears what to do, instead of
// only that the library cannot open; a store file that opens tells nothing.
TEST_F(MWStorageProblemNoticeTest, AStoreThatCannotOpenForAFolderInItsWayIsToldWhatToDo) {
    GWStore::resetRegistry();
    const std::string library = core::AppFolders::documents() + "/CDLocalStorys_DB.sqlite";
    MWStorageProblemNotice::start();
    ui::Application::shared().becomeActive();
    GWStore::init();
    EXPECT_TRUE(CDRecord::findAllWithError()) << "a sound store opens";
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(ui::Application::shared().visibleAlerts().empty());
    GWStore::closeOpenStores();
    core::RunLoop::main()->runUntilIdle();
    GWStore::resetRegistry();

    putFolder(library);
    GWStore::init();
    EXPECT_FALSE(CDRecord::findAllWithError());
    core::RunLoop::main()->runUntilIdle();
    std::vector<std::string> messages;
    for (const auto& alert : ui::Application::shared().visibleAlerts())
        messages.push_back(alert->message());
    EXPECT_EQ(messages, std::vector<std::string>{MWStorageProblemNotice::messageFor(library)});
    GWStore::closeOpenStores();
    core::RunLoop::main()->runUntilIdle();
    GWStore::resetRegistry();
}

} // namespace storage_problem_notice_test
