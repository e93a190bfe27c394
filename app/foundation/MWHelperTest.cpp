// The local story list's sort orders.
#include <gtest/gtest.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"

namespace {

struct S {
    int64_t id;
    double downloadStamp;
    int64_t orderby;
    int64_t albumid;
    std::string category;
    int64_t playCounts;
};

std::vector<int64_t> sortedIds(const std::vector<S>& input, int64_t index) {
    std::vector<std::shared_ptr<MWAStory>> stories;
    for (const auto& s : input) {
        auto st = std::make_shared<MWAStory>();
        st->setStoryID(s.id);
        st->setDownloadStamp(s.downloadStamp);
        st->setOrderby(s.orderby);
        st->setAlbumid(s.albumid);
        st->setCategoryName(s.category);
        st->setPlayCounts(s.playCounts);
        stories.push_back(st);
    }
    std::vector<int64_t> out;
    for (const auto& st : MWHelper::sortedLocalStories(stories, index))
        out.push_back(st->storyID());
    return out;
}

TEST(MWHelperTest, LocalStoriesSortByTheChosenOrder) {
    const std::vector<S> stories = {{1, 100, 2, 7, "第10集", 5},
                                    {2, 300, 1, 7, "第2集", 9},
                                    {3, 100, 1, 9, "b", 5},
                                    {4, 200, 0, 7, "第2集", 5}};
    struct Case {
        int64_t index;
        std::vector<int64_t> expected;
    };
    for (const Case& c : {Case{0, {2, 4, 3, 1}},    // newest download first, then orderby
                          Case{1, {3, 4, 2, 1}},    // album descending, names as a person sorts them, orderby
                          Case{2, {2, 4, 3, 1}},    // most played, then larger id first
                          Case{5, {1, 2, 3, 4}}}) { // any other index keeps the folder's order
        EXPECT_EQ(sortedIds(stories, c.index), c.expected) << c.index;
    }
    // Downloads within one second: the later one still comes first.
    EXPECT_EQ(sortedIds({{1, 100.25, 0, 0, "", 0}, {2, 100.75, 1, 0, "", 0}}, 0),
              (std::vector<int64_t>{2, 1}));
}

} // namespace
