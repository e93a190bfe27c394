// The recording engines at launch: the recordings folder is made with the recorder during the data set-up,
// the background-music list is fetched under the splash into musics.plist, and the engine's teardown
// destroys the music manager.
#include <gtest/gtest.h>

#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
// The command-mode fixture uses the navigation controller without including it.
#include "platform/ui/NavigationController.h"
// clang-format off
#include "app/driver/CommandServerTestSupport.h"
// clang-format on
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"

namespace {

class RecordingLaunchTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        MWStoryRecorder::destroyInstanceForTesting();
        MWRecordBgMusicManager::destroyInstance();
    }
};

TEST_F(RecordingLaunchTest, LaunchMakesTheRecordingsFolderAndFetchesTheMusicList) {
    ASSERT_FALSE(core::files::isDirectory(MWStoryRecorder::recordsPath()));
    launchLater();
    EXPECT_TRUE(core::files::isDirectory(MWStoryRecorder::recordsPath()));
    ASSERT_TRUE(MWRecordBgMusicManager::instanceIfExists()) << "started under the splash";
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] { return core::files::exists(MWRecordBgMusicManager::musicsPlistPath()); },
        std::chrono::seconds(10)));
    const auto list = core::PropertyList::read(MWRecordBgMusicManager::musicsPlistPath());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);

    awaitNetworkReplies();
    delegate_.reset();
    MWIPhoneStartEngine::releaseInstance();
    EXPECT_FALSE(MWRecordBgMusicManager::instanceIfExists()) << "the engine's teardown destroys it";
}

} // namespace
