// The command mode's contest commands against the local content server.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWMatchRankDataManager.h"
#include "app/driver/CommandServerTestSupport.h"

namespace {

class ContestScreensTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        GWStore::init();
        BGVCacheHelper::forgetMemoryCopy();
        MWMatchRankDataManager::destroyInstance();
    }
    void TearDown() override {
        MWMatchRankDataManager::destroyInstance();
        BGVCacheHelper::forgetMemoryCopy();
        CommandServerTest::TearDown();
    }
    static bool has(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

TEST_F(ContestScreensTest, ListRanksAndMine) {
    auto lines = run("contest list\ncontest ranks 101\ncontest ranks 101 total\ncontest mine\n");
    EXPECT_TRUE(has(lines, "contest 101 running \"春天的故事会\"")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has(lines, "contest 102 ended \"冬日童话朗读赛\""));
    EXPECT_TRUE(has(lines, "contest 103 upcoming \"夏日儿歌大赛\""));
    EXPECT_TRUE(has(lines, "3 contests"));
    EXPECT_TRUE(has(lines, "51 of 60 entries")); // the hottest page (51 a page)
    // Signed out: the user's entries are refused.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("failed: contest mine: com.garrow.ZazizUvuzoErrorDomain -30002", 0), 0u)
        << lines.back();
    // The hottest page is kept in the rank memory cache.
    auto page = MWMatchRankDataManager::sharedInstance()->getInfoWithMatchID(101, 3);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isNeedRequest);
}

// Playbacks and praise of an entry: counters merged with the page's memory, a praise counted from the
// entry's own count, a second praise refused with its toast.
TEST_F(ContestScreensTest, PlayAndPraiseAnEntry) {
    auto lines = run("contest list\ncontest ranks 101\ncontest praise 101006\ncontest play 101005\n"
                     "contest play 101005\ncontest praise 101005\ncontest praise 101005\n");
    const auto all = ::testing::PrintToString(lines);
    EXPECT_TRUE(has(lines, "entry 101006 listens 0 praise 106 shares 0 comments 0 praised")) << all;
    EXPECT_TRUE(has(lines, "entry 101005 listens 125 praise 128 shares 1 comments 0")) << all;
    EXPECT_TRUE(has(lines, "entry 101005 listens 126 praise 128 shares 1 comments 0")) << all;
    EXPECT_TRUE(has(lines, "entry 101005 listens 126 praise 129 shares 1 comments 0 praised")) << all;
    EXPECT_TRUE(has(lines, "已赞过,24小时内无法重复点赞")) << all;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("failed: contest praise: 已赞过,24小时内无法重复点赞 (", 0), 0u)
        << "the refused praise fails: " << lines.back();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ok"), 6) << "every other command answered ok";
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "entry 101005 listens 126 praise 129 shares 1 comments 0 praised"),
              2)
        << "the refused second praise keeps the count";
}

// A praise the server refuses (no such entry) praises nothing: the command fails with the page's toast.
TEST_F(ContestScreensTest, PraiseOfNoSuchEntryFails) {
    auto lines = run("contest list\ncontest praise 1\n");
    const auto all = ::testing::PrintToString(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("failed: contest praise: 网络错误，请重试 (", 0), 0u) << all;
    EXPECT_TRUE(has(lines, "entry 1 listens 0 praise 0 shares 0 comments 0")) << all;
}

TEST_F(ContestScreensTest, BadArgumentsFail) {
    for (const char* command : {"contest", "contest ranks", "contest ranks x", "contest ranks 101 best",
                                "contest ranks 99999999999", "contest list now", "contest play",
                                "contest praise x", "contest play 0"}) {
        auto lines = run(std::string(command) + "\n");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("failed: ", 0), 0u) << command << ": " << lines.back();
    }
}

} // namespace
