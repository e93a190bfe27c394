#pragma once
// The content server's discovery lists: newest albums, search with hot words, rank lists by period and
// collections, answered by the story servant from the story library's discovery pool (LibraryCatalogue:
// albums 3001.. of ten stories, stories 20001..). A pool story is the same record in every answer (the
// album's list, the story records, these lists): named and read like the library's, spoken with its lyrics
// when the sample catalogue is, and its album opens through "getAlbum" and "getAlbumStorys".
//
// - "getHistory": kNewestCount newest-album entries (entry ids 1.. in the order sent, four albums a day,
//   newest day first); the page starts after the entry whose id is uLastID.
// - "search": the pool's stories (and the sample catalogue's) whose name or album name holds strKey (ASCII
//   letters compared without case), in id order; every pool album's name holds "故事" or a hot word, so
//   "故事" finds every pool story. The page starts after the story uLastID. An empty key matches nothing.
// - "getHotWords": hotWords().
// - "getRankStorys": the first kRankCount stories of the period eID (1..4; others answer return code 1),
//   most played first, uHitCount set; the page starts after the story uLastID (an id not in the list gives
//   an empty page).
// - "getCollections", "getCollection", "getCollectionStorys": kCollectionCount collections (ids from
//   kFirstCollectionID; kBigCollectionID holds kBigCollectionStoryCount stories, the others 12); pages
//   start after the entry whose id is uLastID. An unknown collection answers return code 1.
// Every list is the same for every home id. Pages hold uCount entries (99 when 0). A request whose header
// is not the client's (uLC 141) answers return code 1.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

struct DiscoverServant {
    static constexpr uint32_t kNewestHomeID = 201;
    static constexpr uint32_t kRankHomeID = 202;
    static constexpr uint32_t kCollectionsHomeID = 203;

    static constexpr uint32_t kFirstStoryID = LibraryCatalogue::kFirstPoolStoryID; // 10 stories an album
    static constexpr uint32_t kStoryCount = LibraryCatalogue::kPoolStoryCount;
    static constexpr uint32_t kFirstAlbumID = LibraryCatalogue::kFirstPoolAlbumID;
    // The pool's one video album (its stories are videos).
    static constexpr uint32_t kVideoAlbumID = LibraryCatalogue::kPoolVideoAlbumID;
    static constexpr uint32_t kNewestCount = 120;
    static constexpr uint32_t kRankCount = 150;
    static constexpr uint32_t kFirstCollectionID = 4001;
    static constexpr uint32_t kCollectionCount = 110;
    static constexpr uint32_t kBigCollectionID = 4001;
    static constexpr uint32_t kBigCollectionStoryCount = 120;
    static constexpr uint32_t kVideoCollectionID = 4010; // every tenth collection is a video collection
    // The stamp of the newest day (2026-12-01 12:00 UTC); day d is kNewestDay - d days.
    static constexpr uint32_t kNewestDay = 1796126400;

    static std::vector<std::string> hotWords();
    // A pool story's name: the title of a sample text (StoryTexts, in turn), with "（二）", "（三）", ...
    // when the texts come round again; empty for an id outside the pool and the library.
    static std::string storyName(uint32_t storyID);

    // Registers the discovery functions of the story servant.
    static void install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue);
    // Makes one function answer return code `ret` until the dispatch is reset.
    static void fail(ProtocolDispatch& dispatch, const std::string& function, int32_t ret = 1);
};

} // namespace content_server
