#pragma once
// The content server's contest calls (micro-cloud and story JSON commands), answered from ContestCatalogue
// at the server's clock (core::Clock::current(), so a test's manual clock moves the contests):
// - 514 the contest list ({"lastid", "percount"} paging);
// - 515 a contest rank page ({"gameid", "type" 1 overall, 2 hottest, 3 newest, "lastid", "percount"});
// - 538 the baby-show rank classes with their first six children; 539 one class's items ({"id", "lastid",
//   "percount"}, with the class's "ctype");
// - 508 the signed-in caller's entries with the totals (a caller without user and ticket: return code 11);
// - 427 business items of a type ({"type", "height", "width"}).
// - 511 an entry's counters ({"id"}; "state" 1 when the caller praised it in the last 24 hours), 509 a
//   praise (return code 40 for a second praise of the same caller within 24 hours), 510 playbacks
//   ({"itemlist": [{"id", "increment" 1}]}), 525 and 527 reports (an unknown entry: return code 2).
// A request without the numbers it needs answers return code 1. Replies carry "stamp" and "domain".
//
// Thread contract: handlers run on the server's workers; praises and playbacks added by the calls are kept
// for the server's life under one lock, everything else is computed per request.
#include "platform/core/Json.h"

namespace content_server {

class ProtocolDispatch;
class ContentServer;

class ContestServant {
public:
    // Registers the calls; `catalogue` is the sample catalogue (its first story's MP3 is the entries' audio).
    static void install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue);
};

} // namespace content_server
