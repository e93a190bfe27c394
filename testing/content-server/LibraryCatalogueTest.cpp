/*
 * Checks the generated library against its own rules: the tree of ages, categories, albums and
 * stories, the id ranges, the media paths, the paging and the records made for the wire. The tests
 * read one shared catalogue through a const reference, so they do not depend on each other or on
 * their order. ASSERT is used where a wrong value would make the following lines index or
 * dereference something that is not there.
 */
#include "testing/content-server/LibraryCatalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace content_server {
namespace {

const LibraryCatalogue& library() {
    return LibraryCatalogue::shared();
}

TEST(LibraryCatalogueTest, EveryAgeHasDozensOfCategoriesWithAlbumsOfFiveToThreeHundredStories) {
    for (uint32_t age : LibraryCatalogue::kAgeIDs) {
        SCOPED_TRACE(age);
        const auto categories = library().categoriesOfAge(age);
        // This has to stop the test on a wrong count, because back() on an empty list is
        // undefined.
        ASSERT_EQ(categories.size(), LibraryCatalogue::kCategoriesPerAge);
        EXPECT_EQ(categories.back()->type, 1) << "the last category of an age is a video category";
        for (const LibraryCategory* c : categories) {
            EXPECT_GE(c->albumIDs.size(), 3u);
            EXPECT_FALSE(c->recommendedStoryIDs.empty());
            for (const LibraryAlbum* a : library().albumsOfCategory(c->id)) {
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(a->categoryID, c->id);
                EXPECT_EQ(a->ageID, age);
                EXPECT_EQ(a->type, c->type);
                EXPECT_GE(a->storyCount, 5u);
                EXPECT_LE(a->storyCount, 300u);
                EXPECT_EQ(library().storiesOfAlbum(a->id).size(), a->storyCount);
            }
        }
    }
    EXPECT_TRUE(library().categoriesOfAge(4).empty());
    EXPECT_EQ(library().storiesOfAlbum(LibraryCatalogue::kLargestAlbumID).size(), 300u);
    EXPECT_EQ(library().storiesOfAlbum(LibraryCatalogue::kHundredAlbumID).size(), 120u);
}

TEST(LibraryCatalogueTest, IdsAreUniqueAscendingAndClearOfTheSampleRecords) {
    std::set<uint32_t> categoryIDs;
    for (const auto& c : library().categories())
        categoryIDs.insert(c.id);
    // A set drops duplicates, so equal sizes mean that no category id occurs twice.
    EXPECT_EQ(categoryIDs.size(), library().categories().size());
    EXPECT_FALSE(categoryIDs.count(11) || categoryIDs.count(12));

    // Starting at 0 with a strict comparison rejects an id of 0 and a repeated id as well as a
    // wrong order.
    uint32_t previous = 0;
    for (const auto& a : library().albums()) {
        EXPECT_GT(a.id, previous);
        previous = a.id;
        EXPECT_NE(a.id, 101u);
        EXPECT_NE(a.id, 102u);
    }
    // One below the first id, so the check in the loop also pins the first story to exactly
    // kFirstStoryID.
    previous = LibraryCatalogue::kFirstStoryID - 1;
    for (const auto& s : library().stories()) {
        ASSERT_EQ(s.id, previous + 1) << "story ids are consecutive from the first";
        previous = s.id;
        const LibraryStory* found = library().story(s.id);
        // Compares addresses, not contents: the lookup must return the very element held in the
        // catalogue's list.
        ASSERT_EQ(found, &s);
        const auto siblings = library().storiesOfAlbum(s.albumID);
        // A story's order is its zero-based index in its album, so it is checked against the size
        // before it is used as one.
        ASSERT_LT(s.order, siblings.size());
        EXPECT_EQ(siblings[s.order].id, s.id);
    }
    EXPECT_EQ(library().story(1001), nullptr);
    EXPECT_EQ(library().album(7001), nullptr);
}

TEST(LibraryCatalogueTest, MediaReuseTheSampleFiles) {
    for (const auto& s : library().stories()) {
        if (s.type == 0) {
            ASSERT_EQ(s.media, "audio/" + std::to_string(s.sampleID) + ".mp3");
        } else {
            // rfind with start position 0 can match only at the beginning, which makes this a
            // prefix test; the rest of the clip's name is left open.
            ASSERT_EQ(s.media.rfind("video/clips/pattern-", 0), 0u) << s.media;
        }
        ASSERT_GE(s.sampleID, 1001u);
        ASSERT_LE(s.sampleID, 1004u);
    }
}

TEST(LibraryCatalogueTest, PagesFollowTheLastIdHeld) {
    const auto stories = library().storiesOfAlbum(LibraryCatalogue::kLargestAlbumID);
    struct Case {
        uint32_t lastID;
        uint32_t count;
        size_t expectedSize;
        uint32_t expectedFirst;
    };
    // The expected ids rely on the album's 300 stories having consecutive ids, from first to first
    // + 299. After first + 296, the 297th story, three remain, so a request for 99 gets 3 and
    // begins at first + 297.
    const uint32_t first = stories.front().id;
    const Case cases[] = {
        {0, 0, 99, first},                 // first page, default size
        {first + 98, 99, 99, first + 99},  // second page after the 99th story
        {first + 296, 99, 3, first + 297}, // the tail
        {stories.back().id, 99, 0, 0},     // nothing after the last
        {0, 100000, 300, first},           // a huge count is cut, here the whole album
        {first - 5, 10, 10, first},        // an id before the album starts at its start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastID);
        const auto page = LibraryCatalogue::pageAfter(stories, c.lastID, c.count);
        ASSERT_EQ(page.size(), c.expectedSize);
        // An empty page has no front(), so the 0 in that case's expectedFirst is never compared.
        if (!page.empty()) {
            EXPECT_EQ(page.front()->id, c.expectedFirst);
        }
    }
}

TEST(LibraryCatalogueTest, WireRecordsCarrySizedPicturesAndTheMediaAddress) {
    const std::string base = "http://127.0.0.1:1/";
    // Index 4 is the album's fifth story, which is why uOrderby is expected to be 4 below.
    const LibraryStory& story = library().storiesOfAlbum(LibraryCatalogue::kHundredAlbumID)[4];
    const SStoryx wire = library().wireStoryx(story, base, 1234);
    EXPECT_EQ(wire.sStory.uID, story.id);
    EXPECT_EQ(wire.uAlbumID, LibraryCatalogue::kHundredAlbumID);
    EXPECT_EQ(wire.strAlbumName, library().album(LibraryCatalogue::kHundredAlbumID)->name);
    EXPECT_EQ(wire.uOrderby, 4u);
    ASSERT_TRUE(wire.sStory.vecRes && wire.sStory.vecRes->size() == 1);
    EXPECT_EQ((*wire.sStory.vecRes)[0].strUrl, base + story.media);
    EXPECT_EQ((*wire.sStory.vecRes)[0].uSize, 1234u);
    ASSERT_TRUE(wire.sStory.sPic);
    EXPECT_EQ(wire.sStory.sPic->strUrl, base + "images/lib/" + story.pictureName + "/0");

    const SAlbum album =
        LibraryCatalogue::wireAlbum(*library().album(LibraryCatalogue::kLargestAlbumID), base);
    EXPECT_EQ(album.uStoryCount, 300u);
    ASSERT_TRUE(album.sPic && album.sLogo);
    EXPECT_EQ(album.sPic->strUrl.substr(album.sPic->strUrl.size() - 2), "/0");
}

} // namespace
} // namespace content_server
