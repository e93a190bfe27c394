#include "testing/content-server/DiscoverServant.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/StoryTexts.h"

namespace content_server {

namespace {

constexpr uint32_t kStoriesPerAlbum = 10;
constexpr uint32_t kDefaultPage = 99;
constexpr uint32_t kDay = 86400;

// What the pool's stories play: the sample catalogue's MP3 files, in turn.
struct AudioSource {
    std::string audio;
    uint32_t size = 0;
    uint32_t seconds = 0;
};

struct Pool {
    ContentServer* server = nullptr; // bound before the first request, so its address is read per request
    std::string base() const { return server->baseUrl() + "/"; } // "http://host:port/"
    std::vector<AudioSource> audio;
    core::Json catalogueStories = core::Json::array();
};

uint32_t pageSize(const SComm& comm) {
    return comm.uCount == 0 ? kDefaultPage : std::min<uint32_t>(comm.uCount, kDefaultPage);
}

// The page of `ids` after `lastID` (from the top when 0; empty when lastID is not in the list).
std::vector<uint32_t> pageAfter(const std::vector<uint32_t>& ids, uint32_t lastID, uint32_t size) {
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

uint32_t albumOf(uint32_t storyID) {
    return DiscoverServant::kFirstAlbumID + (storyID - DiscoverServant::kFirstStoryID) / kStoriesPerAlbum;
}

// The pool's albums, in id order (the last one is the video album). Every name holds "故事" or a hot word,
// so that a search for either finds stories.
constexpr const char* kPoolAlbums[] = {
    "伊索寓言故事", "格林童话故事", "成语故事",     "弟子规小故事", "唐诗里的故事", "胎教故事",
    "儿歌里的故事", "小燕子的故事", "数鸭子故事会", "拔萝卜故事会", "睡前晚安故事", "动物王国故事",
    "森林里的故事", "海底世界故事", "四季童话故事", "节日里的故事", "聪明小故事",   "勇敢者的故事",
    "好习惯故事",   "星空下的故事", "月亮船故事",   "外婆讲故事",   "新编童话故事", "动画故事",
};
static_assert(std::size(kPoolAlbums) == DiscoverServant::kStoryCount / kStoriesPerAlbum);

std::string albumName(uint32_t albumID) {
    const uint32_t n = albumID - DiscoverServant::kFirstAlbumID;
    return n < std::size(kPoolAlbums) ? kPoolAlbums[n] : "故事专辑";
}

// Who reads a pool story: the narrator of its text.
std::string poolNarrator(uint32_t storyID) {
    const auto texts = StoryTexts::all();
    return texts[(storyID - DiscoverServant::kFirstStoryID) % texts.size()].narrator;
}

// The sample catalogue's album name of a catalogue story.
std::string catalogueAlbumName(const core::Json& catalogue, uint32_t albumID) {
    for (const auto& a : catalogue.value("albums", core::Json::array()))
        if (a.value("id", 0u) == albumID) return a.value("name", "");
    return "";
}

// Sized picture addresses (the client puts its size code in place of the final "0"), of the pictures the
// story library has copies of.
std::string picture(const Pool& pool, uint32_t n) {
    static const char* const kNames[] = {"album_101",  "album_102",  "story_1001",
                                         "story_1002", "story_1003", "story_1004"};
    return LibraryCatalogue::pictureAddress(pool.base(), kNames[n % std::size(kNames)]);
}

SPFile file(std::string url, uint32_t version) {
    SPFile f;
    f.strUrl = std::move(url);
    f.uVer = version;
    return f;
}

SStoryx poolStory(const Pool& pool, uint32_t id) {
    SStoryx x;
    SStory& s = x.sStory;
    s.uID = id;
    s.strName = DiscoverServant::storyName(id);
    s.eType = albumOf(id) == DiscoverServant::kVideoAlbumID ? 1 : 0;
    s.strAnnouncer = poolNarrator(id);
    s.uAgeBegin = 2;
    s.uAgeEnd = 6;
    s.uStamp = 1;
    s.sLogo = file(picture(pool, id), 1);
    s.sPic = file(picture(pool, id), 1);
    if (!pool.audio.empty()) {
        const AudioSource& a = pool.audio[id % pool.audio.size()];
        s.uSeconds = a.seconds;
        SRFile res;
        res.strUrl = pool.base() + a.audio;
        res.uSize = a.size;
        s.vecRes.emplace();
        s.vecRes->push_back(res);
    }
    x.uAlbumID = albumOf(id);
    x.strAlbumName = albumName(x.uAlbumID);
    x.uOrderby = (id - DiscoverServant::kFirstStoryID) % kStoriesPerAlbum + 1;
    return x;
}

SStoryx catalogueStory(const Pool& pool, const core::Json& s) {
    SStoryx x;
    x.sStory.uID = s.value("id", 0u);
    x.sStory.strName = s.value("name", "");
    x.sStory.strAnnouncer = "故事姐姐";
    x.sStory.uSeconds = s.value("duration", 0u);
    x.sStory.uStamp = 1;
    x.sStory.sLogo = file(picture(pool, x.sStory.uID), 1);
    SRFile res;
    res.strUrl = pool.base() + s.value("audio", "");
    res.uSize = s.value("size", 0u);
    x.sStory.vecRes.emplace();
    x.sStory.vecRes->push_back(res);
    x.uAlbumID = s.value("albumId", 0u);
    x.strAlbumName = s.value("albumName", "");
    return x;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A deterministic play count of a pool story in a period.
uint32_t hitCount(uint32_t storyID, int32_t period) {
    uint32_t h = storyID * 2654435761u + static_cast<uint32_t>(period) * 40503u;
    h ^= h >> 15;
    return h % 5000;
}

std::vector<uint32_t> rankedIDs(int32_t period) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < DiscoverServant::kStoryCount; ++i)
        ids.push_back(DiscoverServant::kFirstStoryID + i);
    std::stable_sort(ids.begin(), ids.end(),
                     [period](uint32_t a, uint32_t b) { return hitCount(a, period) > hitCount(b, period); });
    ids.resize(DiscoverServant::kRankCount);
    return ids;
}

SAlbum poolAlbum(const Pool& pool, uint32_t albumID) {
    SAlbum a;
    a.uID = albumID;
    a.strName = albumName(albumID);
    a.eType = albumID == DiscoverServant::kVideoAlbumID ? 1 : 0;
    a.uStoryCount = kStoriesPerAlbum;
    a.uStamp = 1;
    a.sLogo = file(picture(pool, albumID), 1);
    a.sPic = file(picture(pool, albumID + 1), 2);
    a.strIntro = "《" + a.strName + "》：十个好听的故事，陪宝宝快乐成长。";
    return a;
}

SCollection collection(const Pool& pool, uint32_t id) {
    const uint32_t n = id - DiscoverServant::kFirstCollectionID;
    SCollection c;
    c.uID = id;
    static const char* const kThemes[] = {"睡前必听", "宝宝最爱", "编辑推荐", "经典童话", "快乐儿歌",
                                          "动物朋友", "聪明故事", "四季童谣", "勇敢成长", "动画精选"};
    c.strName = std::string(kThemes[n % std::size(kThemes)]) + "·第" + std::to_string(n + 1) + "期";
    c.eType = (n + 1) % 10 == 0 ? 1 : 0;
    c.uStamp = DiscoverServant::kNewestDay + n;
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
    for (uint32_t j = 0; ids.size() < count; ++j) {
        const uint32_t story =
            DiscoverServant::kFirstStoryID + (n * 7 + j * 13) % DiscoverServant::kStoryCount;
        if (std::find(ids.begin(), ids.end(), story) == ids.end()) ids.push_back(story);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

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
    const auto texts = StoryTexts::all();
    const uint32_t n = storyID - kFirstStoryID;
    std::string name = texts[n % texts.size()].title;
    if (n >= texts.size()) name += "·" + std::to_string(n / texts.size() + 1);
    return name;
}

void DiscoverServant::install(ProtocolDispatch& dispatch, ContentServer& server,
                              const core::Json& catalogue) {
    auto pool = std::make_shared<Pool>();
    pool->server = &server;
    for (const auto& s : catalogue.value("stories", core::Json::array())) {
        pool->audio.push_back(
            AudioSource{s.value("audio", ""), s.value("size", 0u), s.value("duration", 0u)});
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
        for (uint32_t entry :
             pageAfter(sequence(1, kNewestCount), request->sComm.uLastID, pageSize(request->sComm))) {
            SHAlbum h;
            h.uID = entry;
            const uint32_t n = entry - 1;
            h.sAlbum = poolAlbum(*pool, kFirstAlbumID + n % (kStoryCount / kStoriesPerAlbum));
            h.uUpdates = 1 + n % 5;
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
        std::stable_sort(matches.begin(), matches.end(),
                         [](const SStoryx& a, const SStoryx& b) { return a.sStory.uID < b.sStory.uID; });
        std::vector<uint32_t> ids;
        for (const auto& m : matches)
            ids.push_back(m.sStory.uID);
        auto answer = std::make_shared<SSearchResp>();
        answer->uTotal = static_cast<uint32_t>(matches.size());
        answer->vecStorys.emplace();
        for (uint32_t id : pageAfter(ids, request->sComm.uLastID, pageSize(request->sComm))) {
            auto found = std::find_if(matches.begin(), matches.end(),
                                      [id](const SStoryx& m) { return m.sStory.uID == id; });
            answer->vecStorys->push_back(*found);
        }
        return WupReply{0, "resp", answer};
    });

    dispatch.handleWup("story", "getHotWords", [](const UniPacket& packet) {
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
        answer->uTotal = static_cast<uint32_t>(ids.size());
        answer->vecStorys.emplace();
        for (uint32_t id : pageAfter(ids, request->sComm.uLastID, pageSize(request->sComm)))
            answer->vecStorys->push_back(poolStory(*pool, id));
        return WupReply{0, "resp", answer};
    });
}

void DiscoverServant::fail(ProtocolDispatch& dispatch, const std::string& function, int32_t ret) {
    dispatch.handleWup("story", function, [ret](const UniPacket&) { return WupReply{ret, "resp", nullptr}; });
}

} // namespace content_server
