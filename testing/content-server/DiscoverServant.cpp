/*
 * Answers the story servant's discovery calls by computing each list from the shared
 * LibraryCatalogue and the sample catalogue. install() fills one Pool and every list handler that
 * needs records shares it, reading it without changing it. A paged handler checks the request,
 * builds its full id list in a fixed order, cuts one page out of it with pageAfter() and turns the
 * ids into wire records. Since the full list is rebuilt the same way on each call, the client's
 * last seen id is enough to continue and no paging state is kept. fail() registers a fixed return
 * code for one function.
 */
#include "testing/content-server/DiscoverServant.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/StoryTexts.h"

namespace content_server {

namespace {

// Used to derive the number of pool albums from kStoryCount, so that the newest list stays within
// them.
constexpr uint32_t kStoriesPerAlbum = LibraryCatalogue::kPoolStoriesPerAlbum;
// Serves both as the page size when the client names none and as the upper limit, so a uCount of
// 500 also gets 99 entries.
constexpr uint32_t kDefaultPage = 99;
constexpr uint32_t kDay = 86400;

// Held by shared_ptr in the handlers' captures, so it lives as long as they do. The server is a
// plain pointer that is not owned and must outlive the handlers.
struct Pool {
    ContentServer* server = nullptr; // bound before the first request, so its address is read per request
    std::string base() const { return server->baseUrl() + "/"; } // "http://host:port/"
    core::Json catalogue;                                        // the sample catalogue (its spoken texts)
    // The sample catalogue's stories with an "albumName" field added by install(), which lets a
    // search match album names without looking up the album on each request.
    core::Json catalogueStories = core::Json::array();
};

uint32_t pageSize(const SComm& comm) {
    return comm.uCount == 0 ? kDefaultPage : std::min<uint32_t>(comm.uCount, kDefaultPage);
}

// The page of `ids` after `lastID` (from the top when 0; empty when lastID is not in the list).
std::vector<uint32_t> pageAfter(const std::vector<uint32_t>& ids, uint32_t lastID, uint32_t size) {
    // Example with ids 1 to 120 and size 99: lastID 0 gives 1 to 99, lastID 99 gives the remaining
    // 100 to 120, and lastID 120 gives an empty page, which ends the paging. Ids must be unique
    // and nonzero, as 0 means the top.
    auto from = ids.begin();
    if (lastID != 0) {
        from = std::find(ids.begin(), ids.end(), lastID);
        if (from == ids.end()) return {};
        ++from;
    }
    std::vector<uint32_t> page;
    for (; from != ids.end() && page.size() < size; ++from)
        page.push_back(*from);
    return page;
}

// The sample catalogue's album name of a catalogue story.
std::string catalogueAlbumName(const core::Json& catalogue, uint32_t albumID) {
    for (const auto& a : catalogue.value("albums", core::Json::array()))
        if (a.value("id", 0u) == albumID) return a.value("name", "");
    return "";
}

std::string albumName(uint32_t albumID) {
    const LibraryAlbum* album = LibraryCatalogue::shared().album(albumID);
    return album ? album->name : "";
}

uint32_t albumOf(uint32_t storyID) {
    const LibraryStory* story = LibraryCatalogue::shared().story(storyID);
    return story ? story->albumID : 0;
}

// Sized picture addresses (the client puts its size code in place of the final "0"): the covers of the
// pool's albums, which the story library draws at every size the client asks for.
std::string picture(const Pool& pool, uint32_t n) {
    // The remainder wraps n round the pool's albums, so callers may pass any index, such as n + 1
    // for the last collection. The album found is dereferenced directly and has to exist.
    const uint32_t album = DiscoverServant::kFirstAlbumID + n % LibraryCatalogue::kPoolAlbumCount;
    return LibraryCatalogue::pictureAddress(pool.base(),
                                            LibraryCatalogue::shared().album(album)->pictureName);
}

SPFile file(std::string url, uint32_t version) {
    SPFile f;
    f.strUrl = std::move(url);
    f.uVer = version;
    return f;
}

// A pool story as every answer sends it (the album's list, the story records, the discovery lists): the
// library's record, spoken when the sample catalogue has its text.
SStoryx poolStory(const Pool& pool, uint32_t id) {
    // The id must be one the library knows, because the record is dereferenced without a null
    // check; callers pass ids generated from the pool's range.
    const auto& library = LibraryCatalogue::shared();
    return library.wireStoryx(*library.story(id), pool.base(), pool.catalogue);
}

// A story of the sample catalogue (albums 101, 102) as the album servant sends it.
SStoryx catalogueStory(const Pool& pool, const core::Json& s) {
    return AlbumServant::sampleStoryx(s, pool.base(), pool.catalogue);
}

// Changes the bytes of A to Z alone. The bytes of multi-byte UTF-8 characters fall outside that
// range, so Chinese text passes through intact and is compared byte for byte.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A deterministic play count of a pool story in a period.
uint32_t hitCount(uint32_t storyID, int32_t period) {
    // Unsigned arithmetic wraps modulo 2^32, which is intended here. The shift then folds high
    // bits into the low ones before the remainder is taken. Story 20001 in period 1 gives
    // 1278950408 after this line, 1278977150 after the fold and a count of 2150; results lie in 0
    // to 4999.
    uint32_t h = storyID * 2654435761u + static_cast<uint32_t>(period) * 40503u;
    h ^= h >> 15;
    return h % 5000;
}

std::vector<uint32_t> rankedIDs(int32_t period) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < DiscoverServant::kStoryCount; ++i)
        ids.push_back(DiscoverServant::kFirstStoryID + i);
    // Two stories can share a count. The stable sort leaves them in id order, so the ranking comes
    // out the same on each request and a page can continue from the last id.
    std::stable_sort(ids.begin(), ids.end(),
                     [period](uint32_t a, uint32_t b) { return hitCount(a, period) > hitCount(b, period); });
    // Cut after sorting, so that the most played stories remain. kRankCount must not exceed
    // kStoryCount, or resize() would append zero ids.
    ids.resize(DiscoverServant::kRankCount);
    return ids;
}

SAlbum poolAlbum(const Pool& pool, uint32_t albumID) {
    return LibraryCatalogue::wireAlbum(*LibraryCatalogue::shared().album(albumID), pool.base());
}

// Derives the whole record from the id's zero-based offset n. Id 4001 has n = 0 and takes the
// first theme with issue number 1; id 4011 has n = 10 and takes the first theme again with issue
// number 11, so names stay distinct. The id must have passed knownCollection(), as a smaller one
// would wrap the subtraction.
SCollection collection(const Pool& pool, uint32_t id) {
    const uint32_t n = id - DiscoverServant::kFirstCollectionID;
    SCollection c;
    c.uID = id;
    static const char* const kThemes[] = {"睡前必听", "宝宝最爱", "编辑推荐", "经典童话", "快乐儿歌",
                                          "动物朋友", "聪明故事", "四季童谣", "勇敢成长", "动画精选"};
    c.strName = std::string(kThemes[n % std::size(kThemes)]) + "·第" + std::to_string(n + 1) + "期";
    // Type 1 falls on n = 9, 19 and so on, which are ids 4010, 4020 up to 4110.
    c.eType = (n + 1) % 10 == 0 ? 1 : 0;
    c.uStamp = DiscoverServant::kNewestDay + n;
    // Must follow the same rule as collectionStoryIDs(), so that the announced count equals the
    // length of the list.
    c.uStoryCount = id == DiscoverServant::kBigCollectionID ? DiscoverServant::kBigCollectionStoryCount : 12;
    c.strIntro = "编辑为你挑选的" + c.strName + "故事合辑。";
    c.sLogo = file(picture(pool, n), 3);
    c.sPic = file(picture(pool, n + 1), 4);
    return c;
}

std::vector<uint32_t> collectionStoryIDs(uint32_t id) {
    const uint32_t n = id - DiscoverServant::kFirstCollectionID;
    const uint32_t count =
        id == DiscoverServant::kBigCollectionID ? DiscoverServant::kBigCollectionStoryCount : 12;
    std::vector<uint32_t> ids;
    // Walks the pool in steps of 13 from a start that moves by 7 per collection: for id 4002 the
    // offsets begin 7, 20, 33. Offsets wrap at kStoryCount and repeats are skipped. The loop ends
    // only when count distinct stories are found, so the step has to reach at least that many
    // offsets.
    for (uint32_t j = 0; ids.size() < count; ++j) {
        const uint32_t story =
            DiscoverServant::kFirstStoryID + (n * 7 + j * 13) % DiscoverServant::kStoryCount;
        if (std::find(ids.begin(), ids.end(), story) == ids.end()) ids.push_back(story);
    }
    // Pages therefore run in ascending id order, not in the order of the walk.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The range is half open: 4001 to 4110 are known, 4111 is not. Checking the lower bound first also
// protects the subtraction in collection() and collectionStoryIDs().
bool knownCollection(uint32_t id) {
    return id >= DiscoverServant::kFirstCollectionID &&
           id < DiscoverServant::kFirstCollectionID + DiscoverServant::kCollectionCount;
}

std::vector<uint32_t> sequence(uint32_t first, uint32_t count) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

// Decodes "req" as the given type and checks its header. Each request type carries its own sComm,
// so the caller supplies an accessor; its lambda spells out the reference return type because a
// plain lambda would return a copy and not convert to this function pointer. A packet that does
// not decode and one with another client code both give nullopt.
template <typename Request>
std::optional<Request> clientRequest(const UniPacket& packet, const SComm& (*comm)(const Request&)) {
    auto request = packet.getObjectAttr<Request>("req");
    if (!request || comm(*request).uLC != kStoryClientCode) return std::nullopt;
    return request;
}

WupReply refused() {
    return WupReply{1, "resp", nullptr};
}

} // namespace

std::vector<std::string> DiscoverServant::hotWords() {
    return {"故事", "儿歌",     "睡前",     "弟子规", "伊索寓言", "唐诗",
            "胎教", "成语故事", "格林童话", "小燕子", "数鸭子",   "拔萝卜"};
}

std::string DiscoverServant::storyName(uint32_t storyID) {
    const LibraryStory* story = LibraryCatalogue::shared().story(storyID);
    return story ? story->name : "";
}

// The catalogue stories are prepared before any handler is registered, so handlers find the Pool
// complete. The server's address is kept and its base URL is read when an answer is built.
void DiscoverServant::install(ProtocolDispatch& dispatch, ContentServer& server,
                              const core::Json& catalogue) {
    auto pool = std::make_shared<Pool>();
    pool->server = &server;
    pool->catalogue = catalogue;
    for (const auto& s : catalogue.value("stories", core::Json::array())) {
        pool->catalogueStories.push_back(s);
        pool->catalogueStories.back()["albumName"] = catalogueAlbumName(catalogue, s.value("albumId", 0u));
    }

    dispatch.handleWup("story", "getHistory", [pool](const UniPacket& packet) {
        auto request = clientRequest<SGetHistoryReq>(
            packet, [](const SGetHistoryReq& r) -> const SComm& { return r.sComm; });
        if (!request) return refused();
        auto answer = std::make_shared<SGetHistorysResp>();
        answer->uStamp = kNewestDay;
        answer->uTotal = kNewestCount;
        answer->vecAlbums.emplace();
        // Entry ids start at 1 because a last id of 0 asks for the first page. Entries page by
        // their own id, not the album's, since albums come round again once n passes the album
        // count.
        for (uint32_t entry :
             pageAfter(sequence(1, kNewestCount), request->sComm.uLastID, pageSize(request->sComm))) {
            SHAlbum h;
            h.uID = entry;
            const uint32_t n = entry - 1;
            h.sAlbum = poolAlbum(*pool, kFirstAlbumID + n % (kStoryCount / kStoriesPerAlbum));
            h.uUpdates = 1 + n % 5;
            // Four entries share a day and each is one second older than the one before. Entry 6
            // has n = 5, so it lies one day and one second before kNewestDay; times fall strictly
            // along the list.
            h.uUpdateTime = kNewestDay - (n / 4) * kDay - n % 4;
            answer->vecAlbums->push_back(h);
        }
        return WupReply{0, "resp", answer};
    });

    dispatch.handleWup("story", "search", [pool](const UniPacket& packet) {
        auto request =
            clientRequest<SSearchReq>(packet, [](const SSearchReq& r) -> const SComm& { return r.sComm; });
        if (!request) return refused();
        const std::string key = lowerAscii(request->strKey);
        std::vector<SStoryx> matches;
        // An empty string is found at position 0 of any text, so without this test an empty key
        // would match each story.
        if (!key.empty()) {
            for (const auto& s : pool->catalogueStories) {
                if (lowerAscii(s.value("name", "")).find(key) != std::string::npos ||
                    lowerAscii(s.value("albumName", "")).find(key) != std::string::npos)
                    matches.push_back(catalogueStory(*pool, s));
            }
            for (uint32_t i = 0; i < kStoryCount; ++i) {
                const uint32_t id = kFirstStoryID + i;
                if (lowerAscii(storyName(id)).find(key) != std::string::npos ||
                    albumName(albumOf(id)).find(key) != std::string::npos)
                    matches.push_back(poolStory(*pool, id));
            }
        }
        // Matches come from two sources, and sorting the joined list gives one id order to page
        // through.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const SStoryx& a, const SStoryx& b) { return a.sStory.uID < b.sStory.uID; });
        std::vector<uint32_t> ids;
        for (const auto& m : matches)
            ids.push_back(m.sStory.uID);
        auto answer = std::make_shared<SSearchResp>();
        // Counts the matches before paging, so the client can tell how many remain beyond this
        // page.
        answer->uTotal = static_cast<uint32_t>(matches.size());
        answer->vecStorys.emplace();
        for (uint32_t id : pageAfter(ids, request->sComm.uLastID, pageSize(request->sComm))) {
            // The ids were taken from matches, so the search succeeds and the result can be
            // dereferenced.
            auto found = std::find_if(matches.begin(), matches.end(),
                                      [id](const SStoryx& m) { return m.sStory.uID == id; });
            answer->vecStorys->push_back(*found);
        }
        return WupReply{0, "resp", answer};
    });

    dispatch.handleWup("story", "getHotWords", [](const UniPacket& packet) {
        // The request here is a bare SComm, not a structure holding one, so the header is checked
        // directly without clientRequest().
        auto comm = packet.getObjectAttr<SComm>("req");
        if (!comm || comm->uLC != kStoryClientCode) return refused();
        auto answer = std::make_shared<SGetHotWordsResp>();
        answer->vecWords = hotWords();
        return WupReply{0, "resp", answer};
    });

    dispatch.handleWup("story", "getRankStorys", [pool](const UniPacket& packet) {
        auto request = clientRequest<SGetRankStorysReq>(
            packet, [](const SGetRankStorysReq& r) -> const SComm& { return r.sComm; });
        if (!request || request->eID < 1 || request->eID > 4) return refused();
        auto answer = std::make_shared<SGetStoryxsResp>();
        answer->uStamp = 1;
        answer->uTotal = kRankCount;
        answer->vecStorys.emplace();
        for (uint32_t id :
             pageAfter(rankedIDs(request->eID), request->sComm.uLastID, pageSize(request->sComm))) {
            SStoryx x = poolStory(*pool, id);
            // Uses the same period as the ranking above, so the counts shown never rise from one
            // story to the next.
            x.uHitCount = hitCount(id, request->eID);
            answer->vecStorys->push_back(x);
        }
        return WupReply{0, "resp", answer};
    });

    dispatch.handleWup("story", "getCollections", [pool](const UniPacket& packet) {
        auto request = clientRequest<SGetCollectionsReq>(
            packet, [](const SGetCollectionsReq& r) -> const SComm& { return r.sComm; });
        if (!request) return refused();
        auto answer = std::make_shared<SGetCollectionsResp>();
        answer->uStamp = kNewestDay;
        answer->uTotal = kCollectionCount;
        answer->vecCollections.emplace();
        for (uint32_t id : pageAfter(sequence(kFirstCollectionID, kCollectionCount), request->sComm.uLastID,
                                     pageSize(request->sComm)))
            answer->vecCollections->push_back(collection(*pool, id));
        return WupReply{0, "resp", answer};
    });

    dispatch.handleWup("story", "getCollection", [pool](const UniPacket& packet) {
        auto request = clientRequest<SGetCollectionReq>(
            packet, [](const SGetCollectionReq& r) -> const SComm& { return r.sComm; });
        // The id is checked before collection() computes its offset. The record equals the one
        // "getCollections" lists for the same id.
        if (!request || !knownCollection(request->uID)) return refused();
        return WupReply{0, "resp", std::make_shared<SCollection>(collection(*pool, request->uID))};
    });

    dispatch.handleWup("story", "getCollectionStorys", [pool](const UniPacket& packet) {
        auto request = clientRequest<SGetStoryxsReq>(
            packet, [](const SGetStoryxsReq& r) -> const SComm& { return r.sComm; });
        if (!request || !knownCollection(request->uID)) return refused();
        const auto ids = collectionStoryIDs(request->uID);
        auto answer = std::make_shared<SGetStoryxsResp>();
        answer->uStamp = 1;
        // The total covers the whole collection while a page holds at most 99, so the big
        // collection of 120 arrives as 99 and then 21 stories.
        answer->uTotal = static_cast<uint32_t>(ids.size());
        answer->vecStorys.emplace();
        for (uint32_t id : pageAfter(ids, request->sComm.uLastID, pageSize(request->sComm)))
            answer->vecStorys->push_back(poolStory(*pool, id));
        return WupReply{0, "resp", answer};
    });
}

void DiscoverServant::fail(ProtocolDispatch& dispatch, const std::string& function, int32_t ret) {
    // The packet is ignored, so a request with a wrong header gets ret as well. The code is
    // captured by value because the handler outlives this call.
    dispatch.handleWup("story", function, [ret](const UniPacket&) { return WupReply{ret, "resp", nullptr}; });
}

} // namespace content_server
