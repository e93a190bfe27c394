// The home and category tab cache: saves queued on the serial work queue, reads on the main thread.
#include "app/protocol/MWTab1AndTab2DBHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/foundation/CDHomeData.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Files.h"

namespace {

// Derives the fields from the id, so two calls with the same id build equal entries and a test can
// compare what it read with a fresh one. Pass onOff as true to make the entry depend on its home
// switch.
std::shared_ptr<MWHomeData> home(int id, bool onOff = false) {
    auto h = std::make_shared<MWHomeData>();
    h->homeID = std::to_string(id);
    h->category = "entry " + std::to_string(id);
    h->type = "2";
    h->url = "self://list/" + std::to_string(id);
    h->picVersion = id;
    h->onOff = onOff;
    return h;
}

// The title is separate from the id so that one category can be saved twice with different titles,
// which shows which save wrote the shared row last.
std::shared_ptr<MWCategoryData> category(int id, const std::string& title) {
    auto c = std::make_shared<MWCategoryData>();
    c->categoryID = id;
    c->title = title;
    c->updateTime = 4000000000u; // above the signed 32-bit range
    c->picVersion = 3;
    return c;
}

// Reduces a result to its ids in list order, so one comparison checks the order, the entries
// present and those left out.
std::vector<std::string> homeIDs(const MWListInfo& info) {
    std::vector<std::string> out;
    for (const auto& v : info.result())
        out.push_back(v.as<MWHomeData>()->homeID);
    return out;
}

std::vector<int32_t> categoryIDs(const MWListInfo& info) {
    std::vector<int32_t> out;
    for (const auto& v : info.result())
        out.push_back(v.as<MWCategoryData>()->categoryID);
    return out;
}

class MWTab1AndTab2DBHelperTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath()); // home of "bookFile.plist"
    }

    // Saves are queued: an empty operation behind them has run once they have.
    static void flushQueue() {
        onWorkQueue([] {});
    }

    // Holds the work queue until release(), so that what is queued meanwhile runs later.
    struct QueueGate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        void release() {
            // The flag changes under the mutex, so the waiting operation cannot test it, miss the
            // notification and then go to sleep.
            std::lock_guard lock(mutex);
            open = true;
            cv.notify_all();
        }
    };
    // Occupies the queue with an operation that blocks on the gate. The test and the operation
    // share ownership of the gate, so it stays alive whichever of them finishes first.
    static std::shared_ptr<QueueGate> holdQueue() {
        auto gate = std::make_shared<QueueGate>();
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [gate] {
                std::unique_lock lock(gate->mutex);
                // The predicate is tested before the first wait, so a release that comes before
                // this operation starts is not lost. The 20 second limit lets the queue move on
                // even if release() is not called.
                gate->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
            },
            nullptr));
        return gate;
    }
};

// Saves five entries and then three others, so leftovers of the first list would show up in the
// ids or in the row count.
TEST_F(MWTab1AndTab2DBHelperTest, TheHomeListIsReplacedWholeAndReadBackInOrder) {
    EXPECT_TRUE(MWTab1AndTab2DBHelper::getHomeDatas()->result().empty());
    EXPECT_EQ(MWTab1AndTab2DBHelper::getHomeDatas()->stamp(), 0u);

    MWTab1AndTab2DBHelper::saveHomeData({home(1), home(2), home(3), home(4), home(5)});
    flushQueue();
    // Moves the clock between the saves so that the stamp checked below can only come from the
    // second one.
    clock_.advance(60);
    MWTab1AndTab2DBHelper::saveHomeData({home(9), home(8, true), home(7, true)});
    flushQueue();

    // The switches are set after the save, which shows that the filter is applied when the list is
    // read and not when it is stored. Entry 9 has onOff false and needs no switch.
    MWUserDefaults::setValue(
        {{"8", {{"ConfigureSwitchStatus", false}}}, {"7", {{"ConfigureSwitchStatus", true}}}},
        "ConfigureSwitchList");
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile({{"9_home", {{"plistBookShowNew", true}}}}, "bookFile"));
    auto info = MWTab1AndTab2DBHelper::getHomeDatas();
    EXPECT_EQ(homeIDs(*info), (std::vector<std::string>{"9", "7"})); // 8 was switched off
    // The clock has not moved since the second save ran, so its pull time is still the current
    // time.
    EXPECT_EQ(info->stamp(), static_cast<uint32_t>(clock_.now()));
    auto first = info->result()[0].as<MWHomeData>();
    EXPECT_TRUE(first->isNew);
    EXPECT_FALSE(info->result()[1].as<MWHomeData>()->isNew);
    // The expected entry needs isNew set by hand, because the read takes that mark from bookFile.
    EXPECT_EQ(*first, [] {
        auto expected = home(9);
        expected->isNew = true;
        return *expected;
    }());
    // Entry 8 is hidden from the list but still stored: the rows are 9, 8 and 7, and the first
    // five are gone.
    EXPECT_EQ(CDHomeData::findAllWithError().value().size(), 3u);

    // New marks are read afresh.
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(core::Json::object(), "bookFile"));
    EXPECT_FALSE(MWTab1AndTab2DBHelper::getHomeDatas()->result()[0].as<MWHomeData>()->isNew);
}

// Category 12 belongs to both ages, at the front of one list and at the end of the other, so a
// position kept in the shared row could not satisfy both.
TEST_F(MWTab1AndTab2DBHelperTest, AgesShareCategoryRowsAndKeepTheirOwnOrder) {
    EXPECT_EQ(MWTab1AndTab2DBHelper::getCategorysByAgeID(3), nullptr); // never saved: nothing, not empty

    MWTab1AndTab2DBHelper::saveCategoryData({category(12, "故事"), category(15, "儿歌")}, 3);
    flushQueue(); // the pull date is taken when the save runs
    clock_.advance(30);
    MWTab1AndTab2DBHelper::saveCategoryData({category(20, "英语"), category(12, "新故事")}, 5);
    flushQueue();

    ASSERT_TRUE(
        MWUtilityClass::writeDataToPlistFile({{"15_cagegory", {{"plistBookShowNew", true}}}}, "bookFile"));
    auto three = MWTab1AndTab2DBHelper::getCategorysByAgeID(3);
    auto five = MWTab1AndTab2DBHelper::getCategorysByAgeID(5);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(categoryIDs(*three), (std::vector<int32_t>{12, 15}));
    EXPECT_EQ(categoryIDs(*five), (std::vector<int32_t>{20, 12}));
    // Each age keeps its own pull date, and the clock moved 30 seconds between the two saves.
    EXPECT_EQ(three->stamp() + 30, five->stamp());
    // Four categories were saved in all, 12 and 15 and then 20 and 12, which makes three distinct
    // ids.
    EXPECT_EQ(CDCategoryData::findAllWithError().value().size(), 3u);    // one row for category 12
    EXPECT_EQ(three->result()[0].as<MWCategoryData>()->title, "新故事"); // the shared row, updated
    EXPECT_EQ(three->result()[0].as<MWCategoryData>()->updateTime, 4000000000u);
    EXPECT_TRUE(three->result()[1].as<MWCategoryData>()->isNew);
    EXPECT_FALSE(three->result()[0].as<MWCategoryData>()->isNew);

    // A new list for an age replaces its order; the rows stay for the other age.
    MWTab1AndTab2DBHelper::saveCategoryData({category(15, "儿歌")}, 3);
    flushQueue();
    // Category 12 has left age 3 but must still be listed under age 5, so replacing a list may
    // only drop links and not delete rows.
    EXPECT_EQ(categoryIDs(*MWTab1AndTab2DBHelper::getCategorysByAgeID(3)), (std::vector<int32_t>{15}));
    EXPECT_EQ(categoryIDs(*MWTab1AndTab2DBHelper::getCategorysByAgeID(5)), (std::vector<int32_t>{20, 12}));
    // Three saves for two ages leave two records, because the third save reuses the record of age
    // 3.
    EXPECT_EQ(CDAgeData::findAllWithError().value().size(), 2u);
}

// Blocks the queue first, so that both saves are certain to run after the caller has changed its
// objects.
TEST_F(MWTab1AndTab2DBHelperTest, SavesStoreTheValuesAsTheyWereWhenQueued) {
    // The caller keeps its values and may change them before the queue gets to the save.
    auto gate = holdQueue();
    auto entry = home(1);
    auto kept = category(12, "故事");
    // The null entry checks that a save skips gaps in the list instead of failing on them.
    MWTab1AndTab2DBHelper::saveHomeData({entry, nullptr});
    MWTab1AndTab2DBHelper::saveCategoryData({kept}, 3);
    entry->category = "changed later";
    entry->homeID = "99";
    kept->title = "changed later";
    gate->release();
    // Must follow release(): the operation added here waits behind the gate and both saves.
    flushQueue();

    auto homes = MWTab1AndTab2DBHelper::getHomeDatas();
    // The old id "1" and not "99" shows that the entry was copied at the call, before the queue
    // reached it.
    EXPECT_EQ(homeIDs(*homes), (std::vector<std::string>{"1"}));
    EXPECT_EQ(homes->result()[0].as<MWHomeData>()->category, "entry 1");
    auto categories = MWTab1AndTab2DBHelper::getCategorysByAgeID(3);
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categoryIDs(*categories), (std::vector<int32_t>{12}));
    EXPECT_EQ(categories->result()[0].as<MWCategoryData>()->title, "故事");
}

} // namespace
