/*
 * Sets and reads process-wide state (folders, settings, keychain, time zone, free-space source)
 * inside the callback given to expectUsableAtExit(), so that this state exists before the process
 * exits.
 */
#include <gtest/gtest.h>

#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/testing/ExitCheckTestSupport.h"

namespace {

TEST(ProcessExitTest, ProcessWideStateOutlivesStaticDestruction) {
    core::testing::expectUsableAtExit([](const std::string& scratch) {
        // Long enough that the strings holding it live on the heap, where a use after destruction shows.
        std::string home = scratch + "/a-home-folder-with-a-long-name";
        core::AppFolders::setHome(home);
        (void)core::AppFolders::preferences();
        (void)core::Config::shared().string("app.name");
        (void)core::UserDefaults::standard()->string("exit.test.key");
        (void)core::Keychain::shared();
        core::TimeZone::setDefault(core::TimeZone::named("America/Argentina/Buenos_Aires"));
        (void)core::TimeZone::defaultZone();
        // home is captured by copy because the source can be called after this callback has
        // returned. Its answer is the length of that string, so a call has to read the captured
        // copy.
        core::files::setFreeSpaceSource(
            [home](const std::string&) { return std::optional<uint64_t>(home.size()); });
        (void)core::files::freeSpace(home);
    });
}

} // namespace
