#pragma once
// The story servant's category calls, answered from the generated library (LibraryCatalogue):
//
// - "getCategorys": every category of the request's age plan (uAgeID), in id order; an unknown age has an
//   empty list (a success). uTotal = the number of categories.
// - "getAlbums": the albums of the category (uCategoryID) after the request's cursor (sComm.uLastID, the id
//   of the last album held), sComm.uCount a page (0: the library's default page size); uTotal = all the
//   category's albums. An unknown category has none.
// - "getCategoryStorys": the category's recommended stories, each with its album.
// A request whose header is not the client's (uLC 141) answers return code 1, and so does a call that
// does not decode.
//
// Failing on purpose (for the program's tour and for tests that cannot replace a handler):
// - the age plan kFailingAgeID and the category kFailingCategoryID answer every call with return code 1;
// - the category kPagedCategoryID has kPagedCategoryAlbums albums served kPagedCategoryPage a page, so a
//   client sees several pages whatever page size it asks for.
//
// Thread contract: the handlers run on the server's workers and read only immutable data.
#include <cstdint>

#include "app/protocol/wire/LibraryStructures.h"
#include "platform/core/Json.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

struct CategoryServant {
    static constexpr uint32_t kFailingAgeID = 98;
    static constexpr uint32_t kFailingCategoryID = 2999;
    static constexpr uint32_t kPagedCategoryID = 2990;
    static constexpr uint32_t kPagedCategoryAlbums = 45;
    static constexpr uint32_t kPagedCategoryPage = 20;

    // Registers "getCategorys", "getAlbums" and "getCategoryStorys" of the servant "story".
    // `catalogue`: the sample catalogue, whose spoken stories the recommended stories play.
    static void install(ProtocolDispatch& dispatch, ContentServer& server,
                        const core::Json& catalogue = core::Json::object());

    // The answers themselves (base: the server's address ending in "/"); nothing for a failing request.
    static std::shared_ptr<SGetCategorysResp> categorys(const SGetCategorysReq& request,
                                                        const std::string& base);
    static std::shared_ptr<SGetAlbumsResp> albums(const SGetAlbumsReq& request, const std::string& base);
    static std::shared_ptr<SGetCategoryStorysResp>
    categoryStorys(const SGetCategoryStorysReq& request, const std::string& base,
                   const core::Json& catalogue = core::Json::object());
};

} // namespace content_server
