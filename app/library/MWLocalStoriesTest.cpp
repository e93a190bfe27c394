// The download engine's local-story bookkeeping and disk-space guard, over a real store and real files in
// a fresh app home; free space comes from an injected source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Thread.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace mw_local_stories_test {

using Handler = MWLocalStoryHandler;
using Stories = std::vector<std::shared_ptr<MWAStory>>;

// Sets isVideo explicitly in both cases, so a test story is always clearly audio or video. The ID
// also goes into name and hstory, which keeps stories distinguishable, while the album is the same
// for all.
std::shared_ptr<MWAStory> makeStory(int64_t id, bool video = false) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("story " + std::to_string(id));
    s->setIsVideo(video);
    s->setAlbumid(100);
    s->setHstory("h" + std::to_string(id));
    return s;
}

// A failed ASSERT leaves this helper but not the calling test, which goes on with the failure
// recorded. Such an assertion also requires the function to return void.
void writeFile(const std::string& path, const std::string& bytes = "bytes") {
    ASSERT_TRUE(core::files::writeAtomically(path, bytes).ok()) << path;
}

// Every file a finished story owns in the story folder.
std::vector<std::string> storyFiles(int64_t id, bool video) {
    // For ID 7 an audio story gets five names: 7_storyIcon, 7_storyPlayView, 7.lrc, 7_0.mp3 and
    // 7_1.mp3. A video gets four, with 7.mp4 in place of the two audio variants.
    const std::string i = std::to_string(id);
    std::vector<std::string> names = {i + "_storyIcon", i + "_storyPlayView", i + ".lrc"};
    if (video) {
        names.push_back(i + ".mp4");
    } else {
        names.push_back(i + "_0.mp3");
        names.push_back(i + "_1.mp3");
    }
    // Turns the bare names into full paths in the story folder, in place.
    for (auto& n : names)
        n = MWUtilityClass::fileWithPath(n);
    return names;
}

// Keeps the order of the input, so a comparison with a list of IDs checks order and duplicates as
// well as membership.
std::vector<int64_t> idsOf(const Stories& stories) {
    std::vector<int64_t> out;
    for (const auto& s : stories)
        out.push_back(s->storyID());
    return out;
}

// Gives each test its own home, folders and singletons. The engine and the manager are
// process-wide, so the fixture takes them after the folders exist and destroys them before the
// home goes; injected hooks and open alerts are cleared as well, so that one test can't influence
// the next.
class MWLocalStoriesTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        ui::Application::reset();
        core::files::createFolders(core::AppFolders::preferences());
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        MWUserDefaults::setBool(true, "videoEnable");
        // The three library folders are created on the work queue, where the tests also run their
        // changes to the local library.
        onWorkQueue([] {
            Handler::createDownloadFolder();
            Handler::createLocalFolder();
            Handler::createLocalVideoFolder();
        });
        engine_ = MWDownLoadManager::sharedInstance();
        manager_ = MWMyStoriesManager::sharedInstance();
    }
    void TearDown() override {
        // The free-space source and the screen opener are global and would otherwise reach into
        // the next test.
        core::files::setFreeSpaceSource(nullptr);
        MWDownLoadManager::setCacheCleanScreenOpener(nullptr);
        // The fixture's own references go first; while it held them, the old engine and manager
        // would outlive the destruction calls below.
        engine_.reset();
        manager_.reset();
        MWDownLoadManager::destorySharedInstance();
        MWMyStoriesManager::destroyInstance();
        ui::Application::reset();
        MWStoreTestHome::TearDown();
    }

    // An empty optional plays a device whose free space can't be read.
    static void setFreeSpace(std::optional<uint64_t> bytes) {
        core::files::setFreeSpaceSource([bytes](const std::string&) { return bytes; });
    }

    // A play-cache file of that size (sparse: nothing is written).
    static void setCacheSize(uint64_t bytes) {
        // Uses one fixed file name, so a second call replaces the size instead of adding to it:
        // 60000000 followed by 0 leaves an empty cache file.
        const std::string folder = MWUtilityClass::getStoryCacheFolderPath();
        core::files::createFolders(folder);
        const std::string path = folder + "/cache_0_1.mp3";
        // resize_file needs an existing file, so an empty one is written first and then stretched
        // to the wanted length.
        writeFile(path, "");
        std::filesystem::resize_file(path, bytes);
    }

    // Counts "MWStoryNoMoreLocalNotification" per story and notes whether each came on the main thread.
    struct NoMoreLocalRecorder {
        std::vector<int64_t> storyIDs;
        bool allOnMain = true;
        // The callback captures this, so a recorder must stay where it was built and not be copied
        // or moved. The token is declared last and therefore destroyed first, which ends the
        // observation before the vector goes.
        core::ObserverToken token = core::NotificationCenter::defaultCenter().addObserver(
            MWDownLoadManager::kNoMoreLocalNotification, [this](const core::Notification& n) {
                // Once false it stays false, so a single delivery off the main thread is enough to
                // fail the check.
                allOnMain = allOnMain && core::isMainThread();
                if (auto s = n.userObjectAs<std::shared_ptr<MWAStory>>()) storyIDs.push_back((*s)->storyID());
            });
    };

    std::shared_ptr<MWDownLoadManager> engine_;
    std::shared_ptr<MWMyStoriesManager> manager_;
};

// Takes an audio story and then a video through the same round trip and checks after each half
// that story flag, folder list, files, counters and badges agree.
TEST_F(MWLocalStoriesTest, MakingLocalThenDeletingKeepsFolderFilesCountersAndIdListInStep) {
    struct Case {
        const char* name;
        bool video;
    };
    int64_t id = 500;
    for (const Case c : {Case{"audio", false}, Case{"video", true}}) {
        SCOPED_TRACE(c.name);
        auto story = makeStory(++id, c.video);
        const auto files = storyFiles(id, c.video);
        for (const auto& f : files)
            writeFile(f);
        // Counters are compared with their values before the addition, so the test doesn't depend
        // on where they start.
        const int32_t audioBefore = manager_->audioCount(), videoBefore = manager_->videoCount();

        onWorkQueue([&] { engine_->addStoryToLocal(story); });
        EXPECT_TRUE(story->bIsInLocal());
        // Expects exactly this one ID. That works for the video pass too, as the audio pass has
        // removed its story by then.
        EXPECT_EQ(idsOf(c.video ? Handler::readStorysFromLocalVideo() : Handler::readStorysFromLocal()),
                  std::vector<int64_t>{id});
        EXPECT_TRUE(engine_->isInMyStoryList(story));
        EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalBadgeCounts(), c.video ? 0 : 1);
        EXPECT_EQ(MWMyStoryBadgeHelper::returnLocalVideoBadgeCounts(), c.video ? 1 : 0);
        EXPECT_EQ(manager_->audioCount(), audioBefore + (c.video ? 0 : 1));
        EXPECT_EQ(manager_->videoCount(), videoBefore + (c.video ? 1 : 0));

        // Created after the addition, so it records what the deletion posts and nothing earlier.
        NoMoreLocalRecorder recorder;
        onWorkQueue([&] { engine_->removeStoryFromLocal(story); });
        EXPECT_FALSE(story->bIsInLocal());
        EXPECT_FALSE(Handler::hasStoryInLocal(id));
        EXPECT_FALSE(engine_->isInMyStoryList(story));
        for (const auto& f : files)
            EXPECT_FALSE(core::files::exists(f)) << f; // both audio variants too
        EXPECT_EQ(manager_->audioCount(), audioBefore);
        EXPECT_EQ(manager_->videoCount(), videoBefore);
        // Posted once, and on the main thread although the deletion ran on the work queue.
        EXPECT_EQ(recorder.storyIDs, std::vector<int64_t>{id});
        EXPECT_TRUE(recorder.allOnMain);
        // The video pass expects an audio badge of 0, so both badges are cleared here whatever the
        // deletion left in them.
        MWMyStoryBadgeHelper::recordLocalBadgeCounts(0);
        MWMyStoryBadgeHelper::recordLocalVideoBadgeCounts(0);
    }
}

TEST_F(MWLocalStoriesTest, DeletingAStoryWithMissingFilesIsNoError) {
    auto story = makeStory(42);
    onWorkQueue([&] { engine_->addStoryToLocal(story); });
    // Written after the story became local, so the deletion meets one existing file and several
    // missing ones.
    writeFile(MWUtilityClass::fileWithPath("42_1.mp3")); // only the enciphered variant, no pictures
    NoMoreLocalRecorder recorder;
    onWorkQueue([&] { engine_->removeStoryFromLocal(story); });
    EXPECT_FALSE(core::files::exists(MWUtilityClass::fileWithPath("42_1.mp3")));
    EXPECT_FALSE(Handler::hasStoryInLocal(42));
    // Missing files must not swallow the notification either: it still comes exactly once.
    EXPECT_EQ(recorder.storyIDs, std::vector<int64_t>{42});
}

// The local stories screen's batch delete: every story goes with its files, the ids leave the list, and
// the downloading badge (unrelated to local stories) is left as it was.
TEST_F(MWLocalStoriesTest, BatchDeleteRemovesEveryStoryAndLeavesTheDownloadingBadge) {
    // Three audio stories and one video; story 4 below is added with them but left out of the
    // deletion, to show that nothing beyond the given array is touched.
    Stories stories = {makeStory(1), makeStory(2), makeStory(3), makeStory(9, true)};
    for (const auto& s : stories)
        for (const auto& f : storyFiles(s->storyID(), s->isVideoItem()))
            writeFile(f);
    auto kept = makeStory(4);
    onWorkQueue([&] {
        for (const auto& s : stories)
            engine_->addStoryToLocal(s);
        engine_->addStoryToLocal(kept);
    });
    // Set to values other than zero, so that a deletion which reset or lowered the downloading
    // badges would show up at the end.
    MWMyStoryBadgeHelper::recordDownloadingCounts(4);
    MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(1);
    // Read after the additions, so story 4 is included; deleting 1, 2 and 3 must lower it by
    // three, and the video 9 must not count.
    const int32_t audioBefore = manager_->audioCount();

    NoMoreLocalRecorder recorder;
    // Audio first, a video among them: the video must leave its own folder too, never keeping a folder
    // entry whose file is gone.
    onWorkQueue([&] { engine_->removeStoryArrayFromLocal(stories); });

    EXPECT_EQ(idsOf(Handler::readStorysFromLocal()), std::vector<int64_t>{4});
    EXPECT_TRUE(Handler::readStorysFromLocalVideo().empty());
    for (const auto& s : stories) {
        EXPECT_FALSE(engine_->isInMyStoryList(s)) << s->storyID();
        EXPECT_FALSE(s->bIsInLocal());
        for (const auto& f : storyFiles(s->storyID(), s->isVideoItem()))
            EXPECT_FALSE(core::files::exists(f)) << f;
    }
    EXPECT_TRUE(engine_->isInMyStoryList(kept));
    // One notification for each deleted story, in the order of the array.
    EXPECT_EQ(recorder.storyIDs, (std::vector<int64_t>{1, 2, 3, 9}));
    EXPECT_TRUE(recorder.allOnMain);
    EXPECT_EQ(manager_->audioCount(), audioBefore - 3);
    EXPECT_EQ(MWUserDefaults::downloadingBadgeCounts(), 4);
    EXPECT_EQ(MWUserDefaults::downloadingVideoBadgeCounts(), 1);
}

TEST_F(MWLocalStoriesTest, GuardRefusesBelowTheFloorWithThePartsAlerts) {
    struct Case {
        const char* name;
        std::optional<uint64_t> freeBytes;
        uint64_t cacheBytes;
        bool refused;
        const char* title;
    };
    // The two possible titles: the first offers to clean the cache, the second just reports a full
    // device.
    const char* clean = "存储空间不足";
    const char* full = "哎呀，设备空间已满啦，删除一些内容后继续下载吧!";
    // The floor of 300 MB is 300 * 1024 * 1024 = 314572800 bytes, and 50 MB of cache is 52428800.
    // So 300000000 free is refused while exactly 314572800 passes. When refused, a cache of
    // 52428800 or more gets the cleaning alert and 40000000 gets the full-device one.
    const Case cases[] = {
        {"low space, big cache", 300000000, 60000000, true, clean},
        {"low space, cache exactly 50 MB", 300000000, 52428800, true, clean},
        {"low space, small cache", 300000000, 40000000, true, full},
        {"free space unknown counts 0", std::nullopt, 0, true, full},
        {"just at the floor", 314572800, 60000000, false, ""},
        {"enough space, big cache", 320000000, 60000000, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the alert of the case before, so that topAlert can only be this case's.
        ui::Application::reset();
        setFreeSpace(c.freeBytes);
        setCacheSize(c.cacheBytes);
        EXPECT_EQ(engine_->showDownloadAlert(), c.refused);
        auto alert = ui::Application::shared().topAlert();
        // An allowed download must show no alert at all, however big the cache is.
        if (!c.refused) {
            EXPECT_FALSE(alert);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        // Compares as std::string, so that the text decides and not the address of the literal.
        if (std::string(c.title) == clean) {
            // The message names 100MB although the floor is 300 MB: the product's text is kept.
            EXPECT_EQ(alert->message(), "您的本地存储空间已不足100MB，为保证下载，去清理一下本地缓存吧~");
            EXPECT_EQ(alert->tag(), MWDownLoadManager::kCleanCacheAlertTag);
            // Asserted before the titles are read, since index 1 exists only with two buttons.
            ASSERT_EQ(alert->numberOfButtons(), 2);
            EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "取消");
            EXPECT_EQ(alert->buttonTitleAtIndex(1), "设置");
        } else {
            EXPECT_EQ(alert->message(), "");
            ASSERT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
        }
    }
}

TEST_F(MWLocalStoriesTest, CleanCacheAlertOpensTheCacheCleanScreenOnlyFromItsSecondButton) {
    int opened = 0;
    MWDownLoadManager::setCacheCleanScreenOpener([&] { ++opened; });
    // 1000 bytes free is below the floor and 60000000 of cache is above 50 MB, so each call in the
    // loop brings up the cleaning alert.
    setFreeSpace(1000);
    setCacheSize(60000000);
    // Button 0 cancels and button 1 opens the screen. Both close the alert, and the count after
    // the loop shows that only one of them called the opener.
    for (int button : {0, 1}) {
        ASSERT_TRUE(engine_->showDownloadAlert());
        auto alert = ui::Application::shared().topAlert();
        ASSERT_TRUE(alert);
        alert->clickButtonAtIndex(button);
        EXPECT_FALSE(ui::Application::shared().topAlert());
    }
    EXPECT_EQ(opened, 1);

    // With the cache down to 0 bytes the same free space leads to the other alert, and opened has
    // to stay at 1.
    setCacheSize(0); // the device-full alert: its button only closes it
    ASSERT_TRUE(engine_->showDownloadAlert());
    ui::Application::shared().topAlert()->clickButtonAtIndex(0);
    EXPECT_EQ(opened, 1);
}

// A full disk stops a download before anything is written: the caller's flow never queues the story.
TEST_F(MWLocalStoriesTest, FullDiskQueuesNothingAndWritesNothing) {
    setFreeSpace(0);
    auto story = makeStory(77);
    // Repeats what a caller does before queueing. showDownloadAlert returns true on the full disk,
    // so the condition stops at its first half and the body is skipped.
    if (!engine_->showDownloadAlert() && !engine_->isInMyStoryList(story)) {
        story->setBIsInLocal(true);
        engine_->addNewDownLoadTask(story);
    }
    // Main loop, work queue and main loop again are drained in turn, because work on either can
    // post to the other. Without this the checks below could pass merely because something was
    // still on its way.
    core::RunLoop::main()->runUntilIdle();
    ASSERT_TRUE(runOnWorkQueueAndWait([] {})); // whatever was queued has run
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(ui::Application::shared().topAlert());
    EXPECT_FALSE(engine_->isInMyStoryList(story));
    EXPECT_TRUE(engine_->downLoadingStorys().empty());
    EXPECT_TRUE(Handler::readStorysFromDownload().empty());
    // Neither a partial nor a finished file may exist, so the refusal has to come before the
    // download touches the disk.
    EXPECT_FALSE(core::files::exists(MWDownLoadManager::partialFilePath(*story)));
    EXPECT_FALSE(core::files::exists(MWDownLoadManager::finishedFilePath(*story)));
}

TEST_F(MWLocalStoriesTest, NoNetworkAlertHasOneButtonThatOnlyClosesIt) {
    engine_->showNoNetWorkAlert();
    auto alert = ui::Application::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "网络读取失败");
    EXPECT_EQ(alert->message(), "当前无网络，请联网后重试。");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    alert->clickButtonAtIndex(0);
    EXPECT_FALSE(ui::Application::shared().topAlert());
}

// The process is killed (SIGKILL) while finished stories are being made local one after the other. Every
// story whose save had returned is in the local library after a restart, and no story is lost on the way.
TEST_F(MWLocalStoriesTest, KilledWhileMakingStoriesLocalLosesNoFinishedStory) {
    // The gap between 12 and 60 gives the kill room to land in the middle: the queue goes on
    // saving while the killer thread wakes up, so more than 12 saves may be confirmed, but not all
    // 60.
    constexpr int kStories = 60;
    constexpr int kKillAfter = 12;
    static constexpr const char* kHomeVariable = "STORYAPP_LOCAL_STORIES_KILL_HOME";
    // The death-test child runs this body again from the start in a fresh process: it takes the parent's
    // home from the environment (not overwritten there), so both work on the same files.
    ::setenv(kHomeVariable, dir_.str().c_str(), 0);
    // In the parent this equals its own dir_. In the child dir_ is a fresh folder while the
    // variable still names the parent's, and the comparison below uses that difference to tell the
    // two apart.
    const std::string home = std::getenv(kHomeVariable);
    const std::string confirmedLog = home + "/confirmed.bin";
    Stories stories;
    // IDs 1001 to 1060, built the same way in both processes, so the child's stories match the
    // records and files the parent prepared.
    for (int i = 1; i <= kStories; ++i)
        stories.push_back(makeStory(1000 + i));

    if (home == dir_.str()) { // the parent: the stories are downloading, their files finished
        onWorkQueue([&] { Handler::addStorysToDownload(stories); });
        for (const auto& s : stories)
            writeFile(MWDownLoadManager::finishedFilePath(*s), "finished story");
    }
    // The parent lets go of its queue and engine before the child starts working on the same
    // files.
    MWSingleOperationQueue::destoryQueue();
    MWDownLoadManager::destorySharedInstance();
    engine_.reset();

    // In this style the child is a newly started process instead of a bare fork, which would carry
    // over the state of threads it doesn't have.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child dies of SIGKILL. Each way for it to end early has its own exit
    // status: 2 for the log not opening, 3 for too little progress, 4 for a failed log write and 5
    // for no kill within 60 seconds.
    EXPECT_EXIT(
        {
            core::AppHomeScope childHome(home);
            GWStore::resetRegistry();
            GWStore::init();
            const int fd = ::open(confirmedLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd < 0) std::_Exit(2);
            auto engine = MWDownLoadManager::sharedInstance();
            auto confirmed = std::make_shared<std::atomic<int>>(0);
            std::thread killer([confirmed] {
                // Bounded: a queue that stops making progress ends the child with another status.
                for (int spins = 0; spins < 2000000 && confirmed->load() < kKillAfter; ++spins)
                    std::this_thread::yield();
                if (confirmed->load() < kKillAfter) std::_Exit(3);
                ::raise(SIGKILL);
            });
            killer.detach();
            for (const auto& s : stories) {
                // One operation for each story, so the kill can fall between two stories or inside
                // the saving of one.
                MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
                    [engine, s, fd, confirmed] {
                        engine->addStoryToLocal(s);
                        const int64_t id = s->storyID();
                        // The ID is logged only after addStoryToLocal has returned, so each logged
                        // ID stands for a completed save. write hands the bytes to the kernel
                        // without a buffer in the process, so they survive SIGKILL.
                        if (::write(fd, &id, sizeof id) != sizeof id) std::_Exit(4);
                        // Raised after the log write, so when the killer sees 12, at least 12 IDs
                        // are already in the log.
                        ++*confirmed;
                    },
                    {}));
            }
            core::RunLoop::main()->runUntil([] { return false; }, std::chrono::seconds(60));
            std::_Exit(5);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ::unsetenv(kHomeVariable);

    // A new launch over the same files.
    GWStore::resetRegistry();
    GWStore::init();
    std::vector<int64_t> confirmedIDs;
    {
        auto bytes = core::files::readAll(confirmedLog);
        ASSERT_TRUE(bytes);
        // Each record is 8 bytes, so 15 confirmed stories give 120 bytes; a remainder would mean a
        // torn record, and the copy below would misread the log.
        ASSERT_EQ(bytes->size() % sizeof(int64_t), 0u);
        confirmedIDs.resize(bytes->size() / sizeof(int64_t));
        std::memcpy(confirmedIDs.data(), bytes->data(), bytes->size());
    }
    // The lower bound proves that the kill came after real progress; the upper one proves that it
    // interrupted something. Without the second, a run that had finished all its saves would pass
    // and test nothing.
    ASSERT_GE(confirmedIDs.size(), size_t(kKillAfter));
    EXPECT_LT(confirmedIDs.size(), stories.size()) << "the kill came after the last save";
    const auto local = idsOf(Handler::readStorysFromLocal());
    const auto downloading = idsOf(Handler::readStorysFromDownload());
    auto has = [](const std::vector<int64_t>& v, int64_t id) {
        return std::find(v.begin(), v.end(), id) != v.end();
    };
    // The strict half of the promise: a save that had returned must be found in the local list
    // itself.
    for (int64_t id : confirmedIDs)
        EXPECT_TRUE(has(local, id)) << id;
    for (const auto& s : stories) {
        // A story without a confirmed save may be on either side, or on both if the kill fell
        // between the two steps of its move, but never on neither.
        EXPECT_TRUE(has(local, s->storyID()) || has(downloading, s->storyID())) << "lost " << s->storyID();
        // Making a story local must leave its finished file complete, whether or not the kill
        // interrupted it.
        EXPECT_EQ(core::files::readAll(MWDownLoadManager::finishedFilePath(*s)), "finished story");
    }
    // A new engine has no memory of the child's work, so it can know these stories only from what
    // was stored.
    auto engine = MWDownLoadManager::sharedInstance();
    for (int64_t id : confirmedIDs)
        EXPECT_TRUE(engine->isInMyStoryList(id)) << id;
}

} // namespace mw_local_stories_test
