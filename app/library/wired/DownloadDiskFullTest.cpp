// Downloads on a full disk, made through the file layer at each call the download road makes for the
// story's file (creating the partial file, writing it, flushing it, moving it into place): the user is told
// with the disk-full alert, the story waits as failed with nothing marked complete, and starting it again
// once there is room finishes it with the whole file.
#include <gtest/gtest.h>

#include "app/library/DownloadTestSupport.h"
#include "app/library/MWDownLoadManager.h"
#include "app/recording/screens/MWRecordController.h"
#include "platform/core/Files.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace download_test {
namespace {

using core::files::WriteCall;
using Engine = MWDownLoadManager;

constexpr const char* kDiskFullTitle = "哎呀，设备空间已满啦，删除一些内容后继续下载吧!";

class DownloadDiskFullTest : public DownloadTest {
protected:
    static int diskFullAlertsShown() {
        int n = 0;
        for (const auto& alert : ui::Application::shared().visibleAlerts())
            n += alert->title() == kDiskFullTitle;
        return n;
    }
    static int diskFullToastsShown() {
        int n = 0;
        for (const auto& toast : ui::Application::shared().visibleToasts())
            n += toast->text() == kDiskFullTitle;
        return n;
    }
    static void dismissAlerts() {
        auto alerts = ui::Application::shared().visibleAlerts();
        for (const auto& alert : alerts)
            alert->dismissWithClickedButtonIndex(0, false);
        auto toasts = ui::Application::shared().visibleToasts();
        for (const auto& toast : toasts)
            toast->dismiss();
    }
};

TEST_F(DownloadDiskFullTest, EveryFailingFileCallIsReportedAndTheStoryFinishesWhenThereIsRoom) {
    struct Case {
        const char* name;
        WriteCall call;
        int nth;
    };
    const Case cases[] = {
        {"the partial file cannot be created", WriteCall::Create, 1},
        {"the first write", WriteCall::Write, 1},
        {"a write part-way", WriteCall::Write, 4},
        {"the flush at the end", WriteCall::Sync, 1},
        {"the move into the library", WriteCall::Rename, 1},
    };
    const std::string audio = patternBytes(300000, 44);
    int64_t id = 7400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto story = serveStory(id, audio);
        auto engine = Engine::sharedInstance();
        bool fired = false;
        {
            core::files::ScopedWriteFault full(
                {.call = c.call, .nth = c.nth, .pathContains = "/" + std::to_string(id)});
            engine->addNewDownLoadTask(story);
            ASSERT_TRUE(waitUntil(
                [&] { return story->state() == Engine::kStateFailed && !engine->hasQueuedRequests(id); }));
            ASSERT_TRUE(drainWorkQueue());
            fired = core::files::writeFaultFired();
        }
        ASSERT_TRUE(fired) << "the download never made that call through the file layer";
        EXPECT_EQ(diskFullAlertsShown(), 1) << "told once, not once per request";
        EXPECT_FALSE(exists(finishedPath(id))) << "nothing partial is marked complete";
        EXPECT_FALSE(MWLocalStoryHandler::hasStoryInLocal(id));
        EXPECT_TRUE(engine->isInMyStoryList(story)) << "the story waits in the list";
        dismissAlerts();

        // Room again: starting it from the downloading list finishes it, whole.
        engine->addNewDownLoadTask(story);
        ASSERT_TRUE(waitUntilLocal(id));
        EXPECT_TRUE(readFile(finishedPath(id)) == audio);
        EXPECT_EQ(story->state(), Engine::kStateFinished);
        EXPECT_FALSE(exists(partialPath(id)));
        EXPECT_EQ(diskFullAlertsShown(), 0);
    }
}

// A recording stopped by the full disk says so in its own alert; the downloads' general alert never covers
// it, whichever came first, and is not shown at all while the recording's is up.
TEST_F(DownloadDiskFullTest, TheRecordingsOwnDiskFullAlertIsNotCoveredByTheDownloads) {
    struct Case {
        const char* name;
        bool recordingFirst;
        int generalShown; // the downloads' alerts visible at the end
    };
    const Case cases[] = {
        {"the recording's alert, then a download fails", true, 0},
        {"a download fails, then the recording's alert", false, 1},
    };
    int64_t id = 7420;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto recording = std::make_shared<ui::AlertView>(MWRecordController::kDiskFullTitle,
                                                         MWRecordController::kDiskFullMessage,
                                                         std::weak_ptr<ui::AlertViewDelegate>(), "知道了");
        recording->setTag(MWRecordController::kDiskFullAlertTag);
        if (c.recordingFirst) recording->show();
        auto story = serveStory(id, patternBytes(100000, 46));
        auto engine = Engine::sharedInstance();
        {
            core::files::ScopedWriteFault full(
                {.call = WriteCall::Create, .pathContains = "/" + std::to_string(id)});
            engine->addNewDownLoadTask(story);
            ASSERT_TRUE(waitUntil(
                [&] { return story->state() == Engine::kStateFailed && !engine->hasQueuedRequests(id); }));
        }
        if (!c.recordingFirst) recording->show();
        const auto& alerts = ui::Application::shared().visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back(), recording) << "the recording's alert is on top";
        EXPECT_NE(recording->message(), "") << "its words are its own, not the downloads'";
        EXPECT_EQ(diskFullAlertsShown(), c.generalShown);
        dismissAlerts();
    }
}

} // namespace
} // namespace download_test

namespace download_test {
namespace {

// The store's files are full for a whole download (the story file itself has room): the user is told,
// and after a relaunch with room again the story is either in the library with its whole file or waits in
// the downloading list and finishes; it is never lost and never listed twice.
TEST_F(DownloadDiskFullTest, AStoreThatCannotSaveDuringADownloadLosesNothingAtTheNextLaunch) {
    for (WriteCall call : {WriteCall::Write, WriteCall::Sync}) {
        SCOPED_TRACE(int(call));
        const int64_t id = call == WriteCall::Write ? 7501 : 7502;
        const std::string audio = patternBytes(120000, 45);
        auto story = serveStory(id, audio);
        {
            core::files::ScopedWriteFault full({.call = call, .pathContains = "_DB.sqlite"});
            auto engine = Engine::sharedInstance();
            engine->addNewDownLoadTask(story);
            ASSERT_TRUE(waitUntil([&] {
                return (story->state() == Engine::kStateFinished || story->state() == Engine::kStateFailed) &&
                       !engine->hasQueuedRequests(id);
            }));
            ASSERT_TRUE(drainWorkQueue());
            ASSERT_TRUE(core::files::writeFaultFired());
            // A write that finds no room fails as SQLITE_FULL, which the user hears of; a failed sync is an
            // I/O error of unknown cause, logged only.
            if (call == WriteCall::Write) EXPECT_EQ(diskFullToastsShown(), 1) << "the user is told, once";
        }
        dismissAlerts();

        MWDownLoadManager::destorySharedInstance();
        MWSingleOperationQueue::destoryQueue();
        GWStore::resetRegistry();
        GWStore::init();
        auto engine = Engine::sharedInstance();
        const bool local = MWLocalStoryHandler::hasStoryInLocal(id);
        size_t listed = 0;
        for (const auto& s : engine->downLoadingStorys())
            listed += s->storyID() == id;
        EXPECT_EQ(local ? 1u : listed, 1u) << "local: " << local << ", listed " << listed << " times";
        EXPECT_TRUE(engine->isInMyStoryList(id));
        if (!local) {
            engine->startAll();
            ASSERT_TRUE(waitUntilLocal(id));
        }
        EXPECT_TRUE(readFile(finishedPath(id)) == audio);
        EXPECT_TRUE(engine->downLoadingStorys().empty());
        MWDownLoadManager::destorySharedInstance();
    }
}

} // namespace
} // namespace download_test
