// The story protocol's side of the sample data holds together as the app walks it (StoryWalkSuite): from
// the home entries, the age plans' categories and the hot words, every album opens with its stories, every
// story plays for the length its lists announce, every picture is a picture, and an id is the same story in
// every list. The tone sample data here; SpokenSampleDataTest walks the spoken one.
#include <gtest/gtest.h>

#include "testing/content-server/CourseCatalogue.h"
#include "testing/content-server/DiscoverServant.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/StoryWalkTestSupport.h"

namespace content_server {
namespace {

class StorySampleDataWalkTest : public StoryWalkSuite {
protected:
    static void SetUpTestSuite() {
        startServer(SampleData::Options());
        prepareVideos();
    }
};

TEST_F(StorySampleDataWalkTest, EveryStoryListLeadsToAlbumsStoriesAudioAndPicturesThatAreThere) {
    walkEverything();
    // Every kind of list was reached, not just the first ones.
    for (int32_t type : {1, 2, 3, 9, 10})
        EXPECT_TRUE(homeTypes().count(type)) << "no home entry of type " << type;
    EXPECT_GT(albumsOpened(), LibraryCatalogue::shared().albums().size());
    EXPECT_GT(storiesSeen(), LibraryCatalogue::shared().stories().size());
    for (uint32_t id : {1001u, 1002u, 1003u, 1004u, DiscoverServant::kFirstStoryID})
        EXPECT_TRUE(sawStory(id)) << "story " << id << " is listed nowhere";
}

// The rows of the walk that broke before their mends, each shown on its own: a sample album opens with the
// number of stories it holds, and a video story and a video course last what their clip lasts and play a
// clip, never the broken or the truncated file.
TEST_F(StorySampleDataWalkTest, SampleAlbumsAndVideoStoriesAreWhatTheirListsSay) {
    walkAlbum(101, "sample");
    walkAlbum(102, "sample");
    const auto& library = LibraryCatalogue::shared();
    walkAlbum(DiscoverServant::kVideoAlbumID, "pool");
    for (const auto& c : library.categories()) {
        if (c.type == 1) {
            walkAlbum(c.albumIDs.front(), "video category " + std::to_string(c.id));
            break;
        }
    }
    walkCourses(CourseCatalogue::kHomeID, "courses");
    EXPECT_GE(albumsOpened(), 4u);
    // Tone data keeps the test clips, and the walk's looks know them for what they are (the spoken walk
    // counts on those looks to tell a story video from a clip).
    ASSERT_FALSE(videos().empty());
    for (const auto& [url, seen] : videos()) {
        EXPECT_TRUE(seen.testPattern) << url << ": the clips show the colour bars";
        EXPECT_GT(seen.toneShare, 0.8) << url << ": the clips sound one tone";
    }
}

// The business items' pictures fit where the app lays them: an activity's (type 3) is a wide banner, a
// recommended application's (type 2) a square icon beside its name (it was the wide banner, squeezed).
TEST_F(StorySampleDataWalkTest, ARecommendedAppHasASquareIconAndAnActivityAWideBanner) {
    auto sizeOf = [&](const std::string& url) -> std::pair<uint32_t, uint32_t> {
        auto res = client().Get(servedPath(url));
        if (!res || res->status != 200 || res->body.size() < 24 || res->body.rfind("\x89PNG", 0) != 0)
            return {0, 0};
        auto be32 = [&](size_t i) {
            uint32_t v = 0;
            for (size_t k = 0; k < 4; ++k)
                v = (v << 8) | static_cast<unsigned char>(res->body[i + k]);
            return v;
        };
        return {be32(16), be32(20)}; // the IHDR chunk's width and height
    };
    for (int type : {2, 3}) {
        const core::Json reply = command(427, {{"type", type}});
        ASSERT_EQ(reply.value("ret", -1), 0);
        const auto items = reply["response"].value("itemlist", core::Json::array());
        ASSERT_FALSE(items.empty()) << "no business items of type " << type;
        for (const auto& item : items) {
            const auto [w, h] = sizeOf(item.value("img", ""));
            SCOPED_TRACE(item.value("title", ""));
            ASSERT_GT(w, 0u) << "no picture at " << item.value("img", "");
            if (type == 2)
                EXPECT_EQ(w, h) << "an application's icon is square";
            else
                EXPECT_GT(w, 2 * h) << "an activity's picture is a banner";
        }
    }
}

} // namespace
} // namespace content_server
