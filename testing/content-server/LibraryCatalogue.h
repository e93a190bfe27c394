#pragma once
// The content server's story library: for every catalogue age, its categories, their albums and the albums'
// stories, generated in memory, deterministically and at once (no files per story). Servants answer the
// category, album and story calls from it:
//
//     const LibraryCatalogue& library = LibraryCatalogue::shared();
//     for (const LibraryCategory* c : library.categoriesOfAge(2)) { ... }
//     const LibraryAlbum* album = library.album(LibraryCatalogue::kLargestAlbumID);
//     auto page = LibraryCatalogue::pageAfter(library.storiesOfAlbum(album->id), lastID, 99);
//     SStory wire = LibraryCatalogue::wireStory(*page.front(), server.baseUrl() + "/");
//
// Shape (the same on every run):
// - Ages: the catalogue's ids 1, 2, 3 and 99 (kAgeIDs). An unknown age has no categories.
// - Categories: kCategoriesPerAge per age, ids 2000 + 100 × (age's index in kAgeIDs) + n, n = 1..24
//   (2001..2024, 2101..2124, 2201..2224, 2301..2324). The last category of each age is a video category
//   (type 1); the others are audio (type 0). Each has 3 to 6 albums.
// - Albums: ids 10 × category id + k (k = 0..5), so 20010..23245. Stories per album: 5 to 40, except
//   the first two albums of each age's first category: 300 stories (album 20010 for age 1: kLargestAlbumID,
//   21010, 22010, 23010) and 120 stories (20011, 21011, ...: kHundredAlbumID is age 1's). A video
//   category's albums (type 1) hold video stories.
// - Stories: ids from kFirstStoryID (200000) on, consecutive within an album and across albums in album
//   order; an album's stories are in id order, their order values 0, 1, 2, ...
// - Recommended stories of a category: the first story of each of its albums, at most 6.
// - Every list (categories of an age, albums of a category, stories of an album) is in ascending id order,
//   so a page "after the last id held" is the items whose ids are greater (pageAfter).
// - The discovery pool (what the newest, search, rank and collection answers list, DiscoverServant):
//   kPoolAlbumCount albums from kFirstPoolAlbumID (the last, kPoolVideoAlbumID, of video stories) in no
//   category, of kPoolStoriesPerAlbum stories each, ids from kFirstPoolStoryID, named and read like the
//   library's (text n % texts for the pool's n-th story). album(), story() and storiesOfAlbum() answer
//   them as they answer the library's, so every album and story a discovery list names opens and plays.
//
// Names: categories by topic, albums by topic and place, stories by their text (StoryTexts: the song
// topics take rhymes, the others stories), read by the text's narrator.
// Media: with spoken sample stories in the sample catalogue (SampleData::Options::speech), an audio story
// plays its text's "audio/<spoken id>.mp3" with its lyrics; without them it points at "audio/100N.mp3"
// (N = 1..4, the tone sample stories' MP3s). A video story plays its text's video ("video/story_<spoken
// id>.mp4", StoryVideos) when the sample catalogue's spoken record of its text has one, and one of the test
// clips ("video/clips/pattern-*.mp4", VideoFiles) otherwise. Pictures are served as sized picture addresses:
// a record's picture address is
// "<base>images/lib/<name>/0" (the client replaces the final "0" by its size code); generate() draws one
// cover per album, per topic and per text and links the sizes those addresses need
// ("images/lib/<name>/<size>" for sizes 110, 180, 302, 580, 640).
//
// Thread contract: the catalogue is immutable after construction; shared() is safe from any thread and the
// object lives for the whole run.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/CoverArt.h"

namespace content_server {

struct LibraryStory {
    uint32_t id = 0;
    uint32_t albumID = 0;
    uint32_t order = 0; // position in its album, from 0
    std::string name;
    std::string announcer;
    uint32_t seconds = 0;
    int32_t type = 0; // 1 video, 0 audio
    uint32_t stamp = 0;
    uint32_t sampleID = 0;   // the tone sample story whose MP3 it uses without speech (1001..1004)
    uint32_t textIndex = 0;  // its text in StoryTexts::all() (its name, narrator, picture and speech)
    std::string media;       // relative to the data folder: "audio/1001.mp3" or "video/clips/pattern-b.mp4"
    std::string pictureName; // the sized picture's name: "story_<spoken id of its text>"
};

struct LibraryAlbum {
    uint32_t id = 0;
    uint32_t categoryID = 0;
    uint32_t ageID = 0;
    std::string name;
    std::string intro;
    int32_t type = 0; // 1 video, 0 audio
    uint32_t stamp = 0;
    std::string pictureName; // logo and large picture: "album_<id>"
    uint32_t picVersion = 0;
    uint32_t firstStoryIndex = 0; // index of its first story in stories()
    uint32_t storyCount = 0;
};

struct LibraryCategory {
    uint32_t id = 0;
    uint32_t ageID = 0;
    std::string name;
    int32_t type = 0; // 1 video, 0 audio
    uint32_t stamp = 0;
    std::string pictureName; // "topic_<n>", n the topic's place in the age (shared across ages)
    uint32_t picVersion = 0;
    std::vector<uint32_t> albumIDs;            // ascending
    std::vector<uint32_t> recommendedStoryIDs; // the first story of each album, at most 6
};

class LibraryCatalogue {
public:
    static constexpr std::array<uint32_t, 4> kAgeIDs = {1, 2, 3, 99};
    static constexpr uint32_t kCategoriesPerAge = 24;
    static constexpr uint32_t kFirstStoryID = 200000;
    static constexpr uint32_t kLargestAlbumID = 20010; // age 1, 300 stories
    static constexpr uint32_t kHundredAlbumID = 20011; // age 1, 120 stories
    static constexpr uint32_t kLargestAlbumStories = 300;
    static constexpr uint32_t kHundredAlbumStories = 120;
    static constexpr uint32_t kFirstPoolStoryID = 20001;
    static constexpr uint32_t kPoolStoriesPerAlbum = 10;
    static constexpr uint32_t kPoolAlbumCount = 24;
    static constexpr uint32_t kPoolStoryCount = kPoolAlbumCount * kPoolStoriesPerAlbum;
    static constexpr uint32_t kFirstPoolAlbumID = 3001;
    static constexpr uint32_t kPoolVideoAlbumID = kFirstPoolAlbumID + kPoolAlbumCount - 1;
    static constexpr uint32_t kDefaultPageSize = 99; // what a request with uCount 0 gets
    static constexpr uint32_t kMaxPageSize = 500;    // larger requests are cut to this
    // The picture sizes the client asks for (its picture types 1, 3, 2, 0, 4).
    static constexpr std::array<const char*, 5> kPictureSizes = {"110", "180", "302", "580", "640"};

    // The one catalogue of the process (built on first use, never destroyed).
    static const LibraryCatalogue& shared();
    LibraryCatalogue(); // builds the catalogue (a few milliseconds)

    // Writes the sized picture copies the records' addresses name into the data folder `dir` (from the
    // sample pictures SampleData drew before). `catalogue` gets "library": the counts of the generated
    // library, for a look at catalogue.json.
    static core::Status generate(const std::string& dir, core::Json& catalogue, CoverArt::Batch& covers);

    const std::vector<LibraryCategory>& categories() const { return categories_; }
    const std::vector<LibraryAlbum>& albums() const { return albums_; }
    const std::vector<LibraryStory>& stories() const { return stories_; }
    // The discovery pool, ascending ids (not among albums() and stories()).
    const std::vector<LibraryAlbum>& poolAlbums() const { return poolAlbums_; }
    const std::vector<LibraryStory>& poolStories() const { return poolStories_; }

    // Lookups by id; nothing (nullptr or empty) for an unknown id.
    std::vector<const LibraryCategory*> categoriesOfAge(uint32_t ageID) const;
    const LibraryCategory* category(uint32_t id) const;
    std::vector<const LibraryAlbum*> albumsOfCategory(uint32_t categoryID) const;
    const LibraryAlbum* album(uint32_t id) const;
    std::span<const LibraryStory> storiesOfAlbum(uint32_t albumID) const;
    const LibraryStory* story(uint32_t id) const;
    std::vector<const LibraryStory*> recommendedStories(uint32_t categoryID) const;

    // One page of an id-ordered list: the items whose id is greater than lastID (all when lastID is 0), at
    // most `count` of them (0 means kDefaultPageSize, more than kMaxPageSize means kMaxPageSize).
    template <typename T>
    static std::vector<const T*> pageAfter(std::span<const T> all, uint32_t lastID, uint32_t count) {
        std::vector<const T*> page;
        const uint32_t limit = pageSize(count);
        for (const T& item : all) {
            if (page.size() >= limit) break;
            if (item.id > lastID) page.push_back(&item);
        }
        return page;
    }
    template <typename T>
    static std::vector<const T*> pageAfter(const std::vector<const T*>& all, uint32_t lastID,
                                           uint32_t count) {
        std::vector<const T*> page;
        const uint32_t limit = pageSize(count);
        for (const T* item : all) {
            if (page.size() >= limit) break;
            if (item->id > lastID) page.push_back(item);
        }
        return page;
    }
    static uint32_t pageSize(uint32_t requested);

    // The sized picture address of a picture name: "<base>images/lib/<name>/0". `base` ends in "/".
    static std::string pictureAddress(const std::string& base, const std::string& pictureName);

    // Wire records as the story servant sends them; `base` is the server's address ending in "/".
    // A story's one media file serves both qualities; audioSize is its byte count when the caller knows it
    // (see mediaSize), else 0.
    static SStory wireStory(const LibraryStory& story, const std::string& base, uint32_t audioSize = 0);
    // The story with its album (id, name, order) as the lists of stories across albums carry it.
    SStoryx wireStoryx(const LibraryStory& story, const std::string& base, uint32_t audioSize = 0) const;
    static SAlbum wireAlbum(const LibraryAlbum& album, const std::string& base);
    static SCategory wireCategory(const LibraryCategory& category, const std::string& base);

    // The same, with the story's spoken text when the sample catalogue has it ("spoken", SpokenStories):
    // its MP3, length and lyric address; otherwise the small sample's media with its size and length from
    // the catalogue.
    static SStory wireStory(const LibraryStory& story, const std::string& base,
                            const core::Json& sampleCatalogue);
    SStoryx wireStoryx(const LibraryStory& story, const std::string& base,
                       const core::Json& sampleCatalogue) const;
    // The "spoken" record of the story's text in the sample catalogue, or null (for a video story, also
    // when the record has no "video").
    static const core::Json* spokenRecord(const LibraryStory& story, const core::Json& sampleCatalogue);
    // The "stories" record of the small sample story whose MP3 an audio story without speech plays, or null.
    static const core::Json* sampleRecord(const LibraryStory& story, const core::Json& sampleCatalogue);

    // The byte count of a story's media as the sample catalogue ("catalogue.json") records it for the
    // sample story it reuses; 0 when the catalogue does not have it.
    static uint32_t mediaSize(const LibraryStory& story, const core::Json& sampleCatalogue);

private:
    std::vector<LibraryCategory> categories_; // ascending ids
    std::vector<LibraryAlbum> albums_;        // ascending ids
    std::vector<LibraryStory> stories_;       // ascending ids
    std::vector<LibraryAlbum> poolAlbums_;    // ascending ids
    std::vector<LibraryStory> poolStories_;   // ascending ids

    void buildDiscoveryPool();
};

} // namespace content_server
