#include "testing/content-server/AlbumServant.h"

#include <algorithm>
#include <atomic>

#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace content_server {

namespace {

bool fromClient(const SComm& comm) {
    return comm.uLC == kStoryClientCode;
}

// A sample story of catalogue.json as the servant sends it; its one audio file serves both qualities.
SStory sampleAlbumStory(const core::Json& s, const std::string& base) {
    SStory story;
    story.uID = s.value("id", 0u);
    story.strName = s.value("name", "");
    story.strAnnouncer = s.value("narrator", "故事妈妈");
    story.uSeconds = s.value("duration", 0u);
    story.uStamp = 1;
    story.sPic = SPFile{};
    story.sPic->strUrl = base + s.value("picture", "");
    // The list shows the sized logo ("story_<id>" is among the library's sized pictures).
    story.sLogo = SPFile{};
    story.sLogo->strUrl = LibraryCatalogue::pictureAddress(base, "story_" + std::to_string(story.uID));
    story.sLogo->uVer = 1;
    story.vecRes.emplace();
    SRFile audio;
    audio.strUrl = base + s.value("audio", "");
    audio.uSize = s.value("size", 0u);
    story.vecRes->push_back(audio);
    if (s.contains("lrc") && s["lrc"].is_string()) { // the lyric file's whole address (LyricFiles)
        story.sLrc = SPFile{};
        story.sLrc->strUrl = base + s["lrc"].get<std::string>();
        story.sLrc->uVer = s.value("lrcVer", 0u);
    }
    return story;
}

const core::Json* sampleAlbum(const core::Json& catalogue, uint32_t id) {
    if (!catalogue.is_object() || !catalogue.contains("albums")) return nullptr;
    for (const auto& a : catalogue["albums"]) {
        if (a.value("id", 0u) == id) return &a;
    }
    return nullptr;
}

} // namespace

WupReply AlbumServant::getAlbum(const UniPacket& packet, const std::string& base,
                                const core::Json& catalogue) {
    auto request = packet.getObjectAttr<SGetAlbumReq>("req");
    if (!request || !fromClient(request->sComm)) return WupReply{1, "resp", nullptr};
    if (const LibraryAlbum* album = LibraryCatalogue::shared().album(request->uID)) {
        return WupReply{0, "resp", std::make_shared<SAlbum>(LibraryCatalogue::wireAlbum(*album, base))};
    }
    if (const core::Json* a = sampleAlbum(catalogue, request->uID)) {
        auto album = std::make_shared<SAlbum>();
        album->uID = request->uID;
        album->strName = a->value("name", "");
        album->uStamp = 1;
        // The number of stories the album opens with, as for the library's albums.
        for (const auto& s : catalogue.value("stories", core::Json::array()))
            album->uStoryCount += s.value("albumId", 0u) == request->uID ? 1 : 0;
        album->sPic = SPFile{};
        album->sPic->strUrl = base + a->value("picture", "");
        album->sLogo = album->sPic;
        return WupReply{0, "resp", album};
    }
    return WupReply{1, "resp", nullptr};
}

WupReply AlbumServant::getAlbumStorys(const UniPacket& packet, const std::string& base,
                                      const core::Json& catalogue) {
    auto request = packet.getObjectAttr<SGetAlbumStorysReq>("req");
    if (!request || !fromClient(request->sComm)) return WupReply{1, "resp", nullptr};
    auto answer = std::make_shared<SGetAlbumStorysResp>();
    answer->uStamp = 1;
    answer->vecStorys.emplace();
    const auto& library = LibraryCatalogue::shared();
    if (library.album(request->uAlbumID)) {
        const auto stories = library.storiesOfAlbum(request->uAlbumID);
        answer->uTotal = static_cast<uint32_t>(stories.size());
        for (const LibraryStory* s :
             LibraryCatalogue::pageAfter(stories, request->sComm.uLastID, request->sComm.uCount)) {
            answer->vecStorys->push_back(LibraryCatalogue::wireStory(*s, base, catalogue));
        }
        return WupReply{0, "resp", answer};
    }
    std::vector<core::Json> stories;
    if (catalogue.is_object()) {
        for (const auto& s : catalogue.value("stories", core::Json::array())) {
            if (s.value("albumId", 0u) == request->uAlbumID) stories.push_back(s);
        }
    }
    std::sort(stories.begin(), stories.end(),
              [](const core::Json& a, const core::Json& b) { return a.value("id", 0u) < b.value("id", 0u); });
    answer->uTotal = static_cast<uint32_t>(stories.size());
    const uint32_t limit = LibraryCatalogue::pageSize(request->sComm.uCount);
    for (const auto& s : stories) {
        if (s.value("id", 0u) <= request->sComm.uLastID) continue;
        if (answer->vecStorys->size() >= limit) break;
        answer->vecStorys->push_back(sampleAlbumStory(s, base));
    }
    return WupReply{0, "resp", answer};
}

WupReply AlbumServant::compatibility(const UniPacket& packet, const std::string& base,
                                     const core::Json& catalogue) {
    auto request = packet.getObjectAttr<SCompatibilityReq>("req");
    if (!request) return WupReply{1, "resp", nullptr};
    auto answer = std::make_shared<SCompatibilityResp>();
    answer->vecNotFount.emplace();
    const auto& library = LibraryCatalogue::shared();
    const auto stories =
        catalogue.is_object() ? catalogue.value("stories", core::Json::array()) : core::Json::array();
    for (uint32_t id : request->vecStoryID) {
        if (const LibraryStory* s = library.story(id)) {
            answer->vecStorys.push_back(library.wireStoryx(*s, base, catalogue));
            continue;
        }
        auto found = std::find_if(stories.begin(), stories.end(),
                                  [id](const core::Json& s) { return s.value("id", 0u) == id; });
        if (found == stories.end()) {
            answer->vecNotFount->push_back(id);
            continue;
        }
        answer->vecStorys.push_back(sampleStoryx(*found, base, catalogue));
    }
    return WupReply{0, "resp", answer};
}

SStoryx AlbumServant::sampleStoryx(const core::Json& s, const std::string& base,
                                   const core::Json& catalogue) {
    SStoryx story;
    story.sStory = sampleAlbumStory(s, base);
    story.uAlbumID = s.value("albumId", 0u);
    if (const core::Json* a = sampleAlbum(catalogue, story.uAlbumID))
        story.strAlbumName = a->value("name", "");
    return story;
}

WupReply AlbumServant::failure(Fault fault, int32_t code) {
    WupReply reply;
    switch (fault) {
    case Fault::ErrorCode:
        reply = WupReply{code == 0 ? 5 : code, "resp", nullptr};
        break;
    case Fault::Garbage:
        reply.transport = WupReply::Transport::Garbage;
        break;
    case Fault::Drop:
        reply.transport = WupReply::Transport::Drop;
        break;
    case Fault::WrongRecord: {
        // A well-formed packet holding a record whose fields do not read as any album reply (a
        // structure where those replies have a number or a text).
        auto other = std::make_shared<SGetCategorysReq>();
        other->uAgeID = 1;
        reply = WupReply{0, "resp", other};
        break;
    }
    }
    return reply;
}

ProtocolDispatch::WupHandler AlbumServant::failing(Fault fault, int32_t code) {
    return [fault, code](const UniPacket&) { return failure(fault, code); };
}

ProtocolDispatch::WupHandler AlbumServant::failingFrom(ContentServer& server, int goodCalls, Fault fault,
                                                       int32_t code) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    ContentServer* host = &server;
    return [calls, host, goodCalls, fault, code](const UniPacket& packet) {
        if (calls->fetch_add(1) >= goodCalls) return failure(fault, code);
        // The sample catalogue is only needed for the sample albums; library albums answer without it.
        return getAlbumStorys(packet, host->baseUrl() + "/", core::Json::object());
    };
}

void AlbumServant::install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue) {
    ContentServer* host = &server;
    dispatch.handleWup("story", "getAlbum", [host, catalogue](const UniPacket& packet) {
        return getAlbum(packet, host->baseUrl() + "/", catalogue);
    });
    dispatch.handleWup("story", "getAlbumStorys", [host, catalogue](const UniPacket& packet) {
        return getAlbumStorys(packet, host->baseUrl() + "/", catalogue);
    });
    dispatch.handleWup("story", "compatibility", [host, catalogue](const UniPacket& packet) {
        return compatibility(packet, host->baseUrl() + "/", catalogue);
    });
}

} // namespace content_server
