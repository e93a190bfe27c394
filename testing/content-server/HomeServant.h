#pragma once
// The content server's home tab: the home page ("getHomePage" of the story servant) and the banners of
// the check-in answer ("popularize").
//
// Home entries (entries(), in answer order): newest stories (kNewestID, type 1), rank lists (kRanksID,
// type 2), live radio (type 3), collections (kCollectionsID, type 9), courses (CourseCatalogue::kHomeID,
// type 10), the activity zone (type 7), an in-app web page (type 6), a system-browser page (type 5), an
// entry of the retired type 4 and one of an unknown type 42 (both must be skipped by the client), and the
// recommended apps (type 11). The web entries and the radio are switchable (bOnOff). Each entry's picture is
// a sized address "<base>images/home/entry_<id>/0" (the client asks for size "302").
//
// Banners (popularize()): four valid from 1970 to 2100 (a newest-stories link, an album link of the
// library catalogue, an in-app web page, a malformed link) and one that ended in 1970 and must not show.
// Pictures "images/home/banner_<n>.png".
//
// A "getHomePage" request whose header is not the client's (uLC 141) answers return code 1.
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/CoverArt.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

struct HomeServant {
    static constexpr uint32_t kNewestID = 101;
    static constexpr uint32_t kRanksID = 102;
    static constexpr uint32_t kRadioID = 103;
    static constexpr uint32_t kCollectionsID = 104;
    static constexpr int kBannerCount = 5;

    // The entries as {"id", "name", "type", "intro", "url", "onOff", "stamp"}.
    static core::Json entries();
    // The check-in answer's "popularize" array for a server at `base` ("http://127.0.0.1:port/").
    static core::Json popularize(const std::string& base);
    // Draws the entry and banner pictures into `dir`.
    static core::Status generate(const std::string& dir, CoverArt::Batch& covers);
    // Registers "getHomePage" and a check-in answer that carries the banners.
    static void install(ProtocolDispatch& dispatch, ContentServer& server);
};

} // namespace content_server
