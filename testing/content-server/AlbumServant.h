#pragma once
// The story servant's album functions on the content server, answered from the generated library
// (LibraryCatalogue) and, for the sample albums of catalogue.json (101, 102), from the sample catalogue:
//
// - "getAlbum" (SGetAlbumReq under "req"): the album's SAlbum under "resp"; an unknown album answers
//   return code 1.
// - "getAlbumStorys" (SGetAlbumStorysReq): the album's stories in id order after sComm.uLastID, at most
//   sComm.uCount (99 when 0, at most 500), with uTotal = the album's story count; an unknown album answers
//   an empty page with uTotal 0.
// - "compatibility": the records of the ids asked, library stories included, with their album; the ids
//   neither knows are listed as not found.
// Every request whose header is not the client's (sComm.uLC 141) answers return code 1.
//
// Failing a call: tests replace a function's answer with failing() (a return code, bytes that are no
// packet, a dropped connection, or a reply of the wrong record), or with failingFrom() which answers
// normally for the first pages and then fails:
//
//     server.protocol().handleWup("story", "getAlbumStorys",
//                                 AlbumServant::failingFrom(server, 2, AlbumServant::Fault::ErrorCode));
//     ...
//     server.protocol().reset(); // back to the normal answers
//
// Thread contract: handlers run on the server's worker threads; everything here is safe from any thread.
#include <cstdint>
#include <memory>

#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Json.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

class ContentServer;

struct AlbumServant {
    enum class Fault {
        ErrorCode,   // a decoded reply with a non-zero return code
        Garbage,     // HTTP 200 with bytes that are no packet
        Drop,        // the connection drops before any reply
        WrongRecord, // return code 0 with a record of another type under "resp"
    };

    // Registers the album functions on the dispatch (replacing the sample answers of the same names).
    static void install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue);

    // The normal answers, for handlers that wrap them.
    static WupReply getAlbum(const UniPacket& packet, const std::string& base, const core::Json& catalogue);
    static WupReply getAlbumStorys(const UniPacket& packet, const std::string& base,
                                   const core::Json& catalogue);
    static WupReply compatibility(const UniPacket& packet, const std::string& base,
                                  const core::Json& catalogue);

    // A story of the sample catalogue (its "stories" record `story`) with its album, as every answer that
    // lists it sends it.
    static SStoryx sampleStoryx(const core::Json& story, const std::string& base,
                                const core::Json& catalogue);

    // A reply that fails in the given way.
    static WupReply failure(Fault fault, int32_t code = 5);
    static ProtocolDispatch::WupHandler failing(Fault fault, int32_t code = 5);
    // "getAlbumStorys" answering normally for the first `goodCalls` calls, then failing every call.
    static ProtocolDispatch::WupHandler failingFrom(ContentServer& server, int goodCalls, Fault fault,
                                                    int32_t code = 5);
};

} // namespace content_server
