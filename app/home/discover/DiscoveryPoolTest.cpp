// The discovery lists against the content server's story library: every album they name opens with its
// stories and every story they list is the same story when its record is asked for by id (the `play`
// path) or its album is opened.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/catalogue/MWAlbumActions.h"
#include "app/home/discover/DiscoverTestSupport.h"
#include "app/home/discover/MWGetCollectionAction.h"
#include "app/home/discover/MWGetSearchAction.h"
#include "app/home/discover/MWNewRankAction.h"
#include "app/home/discover/MWNewestStoriesAction.h"
#include "app/protocol/MWCompatibilityAction.h"

namespace discover_test {
namespace {

class DiscoveryPoolTest : public DiscoverServerTest {
protected:
    // What a list says of a story, keyed by id.
    struct Seen {
        std::string name;
        std::string length;
        int64_t album = 0;
    };
    void note(const Stories& stories, const char* list) {
        for (const auto& s : stories) {
            ASSERT_TRUE(s);
            Seen seen{s->name().value_or(""), s->timeLength().value_or(""), s->albumid().value_or(0)};
            auto [at, added] = seenStories.emplace(s->storyID(), seen);
            if (!added) {
                EXPECT_EQ(at->second.name, seen.name) << list << " story " << s->storyID();
                EXPECT_EQ(at->second.length, seen.length) << list << " story " << s->storyID();
            }
            if (seen.album != 0) albums.insert(seen.album);
        }
    }

    std::map<int64_t, Seen> seenStories;
    std::set<int64_t> albums;
};

TEST_F(DiscoveryPoolTest, EveryAlbumAndStoryTheListsNameOpensAndIsTheSameStoryEverywhere) {
    for (int32_t period = 1; period <= 4; ++period) {
        run(std::make_shared<MWNewRankAction>(DiscoverServant::kRankHomeID, 0, period));
        note(storiesOf(lastList()), "rank");
    }
    run(std::make_shared<MWGetSearchAction>(0, "故事"));
    note(storiesOf(lastList()), "search");
    run(std::make_shared<MWGetCollectionStorysAction>(DiscoverServant::kBigCollectionID, 0, 0, false));
    note(storiesOf(lastList()), "collection");
    run(std::make_shared<MWNewestStoriesAction>(DiscoverServant::kNewestHomeID, 0, 0));
    ASSERT_TRUE(lastList());
    for (const auto& group : lastList()->result())
        for (const auto& book : *group.as<MWNewestStoriesAction::DayGroup>())
            albums.insert(std::stoll(book->bookID()));
    ASSERT_GE(albums.size(), 20u);
    ASSERT_GE(seenStories.size(), 200u);

    // Every story answers by id, as the list showed it.
    std::vector<int64_t> ids;
    for (const auto& [id, seen] : seenStories)
        ids.push_back(id);
    run(std::make_shared<MWCompatibilityAction>(ids));
    ASSERT_EQ(delegate->datas.size(), delegate->answers());
    auto report = delegate->datas.back().as<MWCompatibilityReport>();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->unfound.empty())
        << report->unfound.size() << " unknown, first " << report->unfound[0];
    for (const auto& s : report->found) {
        const Seen& seen = seenStories.at(s->storyID());
        EXPECT_EQ(s->name().value_or(""), seen.name) << s->storyID();
        EXPECT_EQ(s->timeLength().value_or(""), seen.length) << s->storyID();
        EXPECT_EQ(s->albumid().value_or(0), seen.album) << s->storyID();
    }

    // Every album opens with its stories, and the stories the lists showed are among them as shown.
    for (int64_t album : albums) {
        SCOPED_TRACE("album " + std::to_string(album));
        run(std::make_shared<MWOneAlbumStoryAction>(static_cast<uint32_t>(album), 0, "", 99,
                                                    album == DiscoverServant::kVideoAlbumID));
        ASSERT_TRUE(delegate->errors.empty());
        const auto stories = storiesOf(lastList());
        ASSERT_FALSE(stories.empty());
        EXPECT_EQ(lastList()->countInNet(), static_cast<int32_t>(stories.size()));
        for (const auto& s : stories) {
            auto seen = seenStories.find(s->storyID());
            if (seen == seenStories.end()) continue;
            EXPECT_EQ(s->name().value_or(""), seen->second.name) << s->storyID();
            EXPECT_EQ(s->timeLength().value_or(""), seen->second.length) << s->storyID();
        }
    }
}

} // namespace
} // namespace discover_test
