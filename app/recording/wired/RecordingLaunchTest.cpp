// The recording engines at launch: the recordings folder is made with the recorder during the data set-up,
// the background-music list is fetched under the splash into musics.plist, and the engine's teardown
// destroys the music manager.
#include <gtest/gtest.h>

#include "app/foundation/CDRecord.h"
#include "app/foundation/GWStore.h"
#include "app/recording/MWRecordBgMusicManager.h"
#include "app/recording/MWStoryRecorder.h"
// The command-mode fixture uses the navigation controller without including it.
#include "platform/ui/NavigationController.h"
// clang-format off
#include "app/driver/CommandServerTestSupport.h"
// clang-format on
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/media/AudioFile.h"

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

// The app ended on the confirm screen leaves a recording that was never saved: the next launch removes its
// raw file and mix, before anything else looks at the folder, and leaves the saved recordings' files (a
// recording whose conversion the end cut short still converts from its raw file).
TEST_F(RecordingLaunchTest, LaunchRemovesRecordingsNeverSavedAndKeepsSavedOnes) {
    GWStore::init();
    const std::string folder = MWStoryRecorder::recordsPath();
    core::files::createFolders(folder);
    media::PcmBuffer pcm;
    pcm.sampleRate = 11025;
    pcm.channels = 2;
    pcm.samples.assign(11025 * 2, 1000); // a second
    for (const char* name : {"20240105101010123", "20240105101010123bg", "20240105090000000"})
        ASSERT_TRUE(media::writeWav(folder + "/" + name, pcm, MWStoryRecorder::kPcmHeaderBytes));
    // The saved one, cut before its MP3 was made.
    auto record = CDRecord::createNewObject();
    ASSERT_TRUE(record->setDisplay_name("小红帽"));
    ASSERT_TRUE(record->setAudio_fileName("小红帽20240105090001.mp3"));
    ASSERT_TRUE(record->setPcm_fileName("20240105090000000"));
    record->setAudio_path(folder + "/小红帽20240105090001.mp3");
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    // An MP3 that came after the library opened (an opening gives an MP3 no record names a record).
    ASSERT_TRUE(core::files::writeAtomically(folder + "/早安20240101080000.mp3", "mp3"));

    launchLater();
    EXPECT_FALSE(core::files::exists(folder + "/20240105101010123")) << "the unsaved recording";
    EXPECT_FALSE(core::files::exists(folder + "/20240105101010123bg")) << "its mix";
    EXPECT_TRUE(core::files::exists(folder + "/早安20240101080000.mp3"));
    auto recorder = MWStoryRecorder::sharedInstance();
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return recorder->conversionsRunning() == 0; },
                                                std::chrono::seconds(60)));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(core::files::exists(folder + "/小红帽20240105090001.mp3")) << "converted from its raw file";
    auto all = CDRecord::findAllWithError();
    ASSERT_TRUE(all);
    ASSERT_EQ(all.value().size(), 1u);
    EXPECT_TRUE(all.value().front()->hasConvertMp3().value_or(false));
    awaitNetworkReplies();
}

} // namespace
