// A memory warning leaves the download engine's lists alone: they are the live state of the downloads
// (read from the store only when the engine is made), not a cache that could be rebuilt. It gives back the
// memory kept for the next video's pictures and the contest cache's records kept for its next writes.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/BGVCacheModel.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/library/DownloadTestSupport.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "platform/media/PictureBuffers.h"

namespace download_test {
namespace {

class MemoryWarningTest : public DownloadTest {};

TEST_F(MemoryWarningTest, QueuedDownloadsStayListedAndManageable) {
    auto engine = MWDownLoadManager::sharedInstance();
    engine->setDownloadAllowedSource([] { return false; }); // listed paused, nothing goes to the server
    auto story = serveStory(8601, patternBytes(1000, 6));
    engine->addNewDownLoadTask(story);
    ASSERT_TRUE(drainWorkQueue());
    ASSERT_EQ(engine->downLoadingStorys().size(), 1u);

    struct Release {
        ~Release() { MWIPhoneStartEngine::releaseInstance(); }
    } release;
    MWIPhoneStartEngine::sharedInstance()->didReceiveMemoryWarning();

    auto listed = engine->downLoadingStorys();
    ASSERT_EQ(listed.size(), 1u) << "the downloading screen still shows the story";
    EXPECT_EQ(listed[0]->storyID(), 8601);
    // Delete all still reaches it: nothing is left behind in the store or the id list.
    engine->removeAllDownload(false);
    ASSERT_TRUE(drainWorkQueue());
    EXPECT_FALSE(MWLocalStoryHandler::hasStoryInDownload(8601));
    EXPECT_FALSE(engine->isInMyStoryList(story));
}

TEST_F(MemoryWarningTest, PagesKeptForTheNextVideosPicturesAreGivenBack) {
    std::vector<uint8_t, media::PictureAllocator> held(640 * 360 * 4);
    { std::vector<uint8_t, media::PictureAllocator> freed(640 * 360 * 4); }
    held.back() = 1;
    { std::vector<uint8_t, media::PictureAllocator> freedWholeRegion(1280 * 720 * 4); }
    ASSERT_GT(media::PictureAllocator::keptBytes(), 0u);
    const size_t inUse = media::PictureAllocator::mappedBytes() - media::PictureAllocator::keptBytes();

    struct Release {
        ~Release() { MWIPhoneStartEngine::releaseInstance(); }
    } release;
    MWIPhoneStartEngine::sharedInstance()->didReceiveMemoryWarning();

    EXPECT_EQ(media::PictureAllocator::keptBytes(), 0u);
    EXPECT_EQ(media::PictureAllocator::mappedBytes(), inUse) << "the picture still held keeps its page";
    EXPECT_EQ(held.back(), 1);
}

} // namespace
} // namespace download_test

namespace {

// Over the app's stores with the contest cache's, as the start-up registers it.
class MemoryWarningStoreTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        GWStore::subsystemModels() = [] {
            GWStore::registerModel("VideRadurCacheModel", declareVideRadurCacheModel);
        };
        MWStoreTestHome::SetUp();
    }
    void TearDown() override {
        MWStoreTestHome::TearDown();
        GWStore::subsystemModels() = nullptr;
    }
};

TEST_F(MemoryWarningStoreTest, TheContestCachesKeptRecordsAreGivenBack) {
    auto page = std::make_shared<MWGVData>();
    for (int32_t id : {1, 2, 3}) {
        auto entry = std::make_shared<MWGVMetaData>();
        entry->recordID = id;
        page->itemList.push_back(entry);
    }
    page->stamp = 1;
    page->total = 3;
    BGVCacheHelper::setMatchData(page, 5, 1);
    const auto keptOnTheQueue = [] {
        auto kept = std::make_shared<size_t>(0);
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [kept] { *kept = BGVCacheHelper::keptRecordCount(); }, {}));
        onWorkQueue([] {});
        return *kept;
    };
    ASSERT_EQ(keptOnTheQueue(), 3u);

    struct Release {
        ~Release() { MWIPhoneStartEngine::releaseInstance(); }
    } release;
    MWIPhoneStartEngine::sharedInstance()->didReceiveMemoryWarning();

    EXPECT_EQ(keptOnTheQueue(), 0u);
    auto read = BGVCacheHelper::getMatchDataByID(5, 1);
    ASSERT_TRUE(read) << "the stored page stays";
    EXPECT_EQ(read->itemList.size(), 3u);
}

} // namespace
