#include "testing/content-server/CategoryServant.h"

#include <algorithm>

#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

bool clientHeader(const SComm& comm) {
    return comm.uLC == kStoryClientCode;
}

// The paged category: every album of the first age, in id order.
LibraryCategory pagedCategory(const LibraryCatalogue& library) {
    LibraryCategory paged;
    paged.id = CategoryServant::kPagedCategoryID;
    paged.ageID = LibraryCatalogue::kAgeIDs.front();
    paged.name = "全部专辑";
    paged.type = 0;
    paged.stamp = 1;
    const auto ofAge = library.categoriesOfAge(paged.ageID);
    if (!ofAge.empty()) {
        paged.pictureName = ofAge.front()->pictureName;
        paged.picVersion = ofAge.front()->picVersion;
    }
    for (const LibraryCategory* c : ofAge) {
        for (uint32_t id : c->albumIDs) {
            if (paged.albumIDs.size() < CategoryServant::kPagedCategoryAlbums) paged.albumIDs.push_back(id);
        }
        for (uint32_t id : c->recommendedStoryIDs) {
            if (paged.recommendedStoryIDs.size() < 6) paged.recommendedStoryIDs.push_back(id);
        }
    }
    std::sort(paged.albumIDs.begin(), paged.albumIDs.end());
    return paged;
}

const LibraryCategory& paged() {
    static const auto* category = new LibraryCategory(pagedCategory(LibraryCatalogue::shared()));
    return *category;
}

} // namespace

std::shared_ptr<SGetCategorysResp> CategoryServant::categorys(const SGetCategorysReq& request,
                                                              const std::string& base) {
    if (!clientHeader(request.sComm) || request.uAgeID == kFailingAgeID) {
        return nullptr;
    }
    const LibraryCatalogue& library = LibraryCatalogue::shared();
    auto answer = std::make_shared<SGetCategorysResp>();
    answer->uStamp = 1;
    answer->vecCategorys.emplace();
    const auto ofAge = library.categoriesOfAge(request.uAgeID);
    for (const LibraryCategory* c : ofAge) {
        answer->vecCategorys->push_back(LibraryCatalogue::wireCategory(*c, base));
    }
    if (!ofAge.empty()) {
        answer->vecCategorys->push_back(LibraryCatalogue::wireCategory(paged(), base));
    }
    answer->uTotal = static_cast<uint32_t>(answer->vecCategorys->size());
    return answer;
}

std::shared_ptr<SGetAlbumsResp> CategoryServant::albums(const SGetAlbumsReq& request,
                                                        const std::string& base) {
    if (!clientHeader(request.sComm) || request.uCategoryID == kFailingCategoryID ||
        request.sComm.uAgeplanID == kFailingAgeID) {
        return nullptr;
    }
    const LibraryCatalogue& library = LibraryCatalogue::shared();
    std::vector<const LibraryAlbum*> all;
    uint32_t count = request.sComm.uCount;
    if (request.uCategoryID == kPagedCategoryID) {
        for (uint32_t id : paged().albumIDs) {
            if (const LibraryAlbum* a = library.album(id)) all.push_back(a);
        }
        count = kPagedCategoryPage;
    } else {
        all = library.albumsOfCategory(request.uCategoryID);
    }
    auto answer = std::make_shared<SGetAlbumsResp>();
    answer->uStamp = 1;
    answer->uTotal = static_cast<uint32_t>(all.size());
    answer->vecAlbums.emplace();
    for (const LibraryAlbum* a : LibraryCatalogue::pageAfter(all, request.sComm.uLastID, count)) {
        answer->vecAlbums->push_back(LibraryCatalogue::wireAlbum(*a, base));
    }
    return answer;
}

std::shared_ptr<SGetCategoryStorysResp> CategoryServant::categoryStorys(const SGetCategoryStorysReq& request,
                                                                        const std::string& base,
                                                                        const core::Json& catalogue) {
    if (!clientHeader(request.sComm) || request.uCategoryID == kFailingCategoryID ||
        request.sComm.uAgeplanID == kFailingAgeID) {
        return nullptr;
    }
    const LibraryCatalogue& library = LibraryCatalogue::shared();
    auto answer = std::make_shared<SGetCategoryStorysResp>();
    answer->uStamp = 1;
    answer->vecStorys.emplace();
    std::vector<const LibraryStory*> stories;
    if (request.uCategoryID == kPagedCategoryID) {
        for (uint32_t id : paged().recommendedStoryIDs) {
            if (const LibraryStory* s = library.story(id)) stories.push_back(s);
        }
    } else {
        stories = library.recommendedStories(request.uCategoryID);
    }
    for (const LibraryStory* s : stories) {
        answer->vecStorys->push_back(library.wireStoryx(*s, base, catalogue));
    }
    return answer;
}

void CategoryServant::install(ProtocolDispatch& dispatch, ContentServer& server,
                              const core::Json& catalogue) {
    ContentServer* s = &server;
    dispatch.handleWup("story", "getCategorys", [s](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetCategorysReq>("req");
        auto answer = request ? categorys(*request, s->baseUrl() + "/") : nullptr;
        return answer ? WupReply{0, "resp", answer} : WupReply{1, "resp", nullptr};
    });
    dispatch.handleWup("story", "getAlbums", [s](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetAlbumsReq>("req");
        auto answer = request ? albums(*request, s->baseUrl() + "/") : nullptr;
        return answer ? WupReply{0, "resp", answer} : WupReply{1, "resp", nullptr};
    });
    dispatch.handleWup("story", "getCategoryStorys", [s, catalogue](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetCategoryStorysReq>("req");
        auto answer = request ? categoryStorys(*request, s->baseUrl() + "/", catalogue) : nullptr;
        return answer ? WupReply{0, "resp", answer} : WupReply{1, "resp", nullptr};
    });
}

} // namespace content_server
