#pragma once
// The content server's contest-page calls (story and micro-cloud JSON commands), answered from the sample
// contests of ContestCatalogue and the business activities at the server's clock:
// - 429 an activity's text and links ({"id"});
// - 430 the same with the activity's record ({"id", "type", "height", "width"});
// - 536 a contest's reference recordings ({"gameid"}): the sample stories for a contest with reference
//   audio, an empty "storys" list for any other.
// Activities are the contests' activity ids (contest id + 900) and the business activities (301, 302); an
// unknown activity answers return code 2, a request without the numbers it needs return code 1.
//
// Thread contract: handlers run on the server's workers; everything is computed per request.
#include <cstdint>

#include "platform/core/Json.h"

namespace content_server {

class ProtocolDispatch;
class ContentServer;

class ContestPageServant {
public:
    static constexpr int32_t kActivityIdOffset = 900;
    static constexpr size_t kReferenceStories = 8;

    // Registers the calls; `catalogue` is the sample catalogue (its stories are the reference recordings).
    static void install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue);
    // The "response" of 429 (or 430 with `whole`) for an activity at `now`; null for an unknown one.
    static core::Json activityDetail(int64_t activityId, bool whole, double now, const std::string& baseUrl);
};

} // namespace content_server
