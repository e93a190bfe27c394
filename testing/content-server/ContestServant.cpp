/*
 * Answers the contest lists, rankings, rank classes, a user's own entries and the calls that
 * praise, play or report an entry. Each handler checks the numbers it needs, builds a
 * ContestCatalogue for the current moment and wraps part of it in a reply. The catalogue itself
 * never changes, so praises and playbacks are kept apart in one EntryCounters object and added to
 * the catalogue's figures when the counters are asked for. The handlers hold a pointer to the
 * server, which must outlive them.
 */
#include "testing/content-server/ContestServant.h"
#include "testing/content-server/UploadServant.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Clock.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

// Code 1, the default, stands for a request that lacks a needed member or has it in the wrong
// type.
core::Json contestFailure(int code = 1) {
    return core::Json{{"ret", code}};
}

// A whole number member of the request, or nothing.
std::optional<int64_t> contestRequestNumber(const core::Json& envelope, const char* key) {
    // Wrong types count as missing: "10" or 10.0 gives nothing, just like an absent key.
    if (!envelope.contains("request") || !envelope["request"].is_object()) return std::nullopt;
    const auto& request = envelope["request"];
    if (!request.contains(key) || !request[key].is_number_integer()) return std::nullopt;
    return request[key].get<int64_t>();
}

core::Json contestReply(const std::string& host, core::Json response) {
    return core::Json{
        {"ret", 0}, {"stamp", ContestCatalogue::kStamp}, {"domain", host}, {"response", std::move(response)}};
}

// What the entry counter calls change: praises and playbacks on top of the catalogue's counters, and who
// praised what when (one praise per user and entry in 24 hours).
struct EntryCounters {
    // In seconds, the unit of the clock values it is compared with.
    static constexpr double kPraiseWindow = 24 * 3600;
    std::mutex lock;
    std::map<int64_t, int64_t> praises;                    // entry → praises added
    std::map<int64_t, int64_t> playbacks;                  // entry → playbacks added
    std::map<std::pair<int64_t, int64_t>, double> praised; // (user, entry) → time of the praise
};

// The caller must hold counters.lock. The window is open at its end: a praise at second 1000
// blocks another until 87399, and at 87400 the difference is exactly 86400 and a new praise is
// accepted.
bool praisedWithinWindow(EntryCounters& counters, int64_t user, int64_t entry, double now) {
    auto it = counters.praised.find({user, entry});
    return it != counters.praised.end() && now - it->second < EntryCounters::kPraiseWindow;
}

} // namespace

void ContestServant::install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue) {
    // Stays 0 when the catalogue has no stories; the entries then name /audio/0.mp3.
    int64_t storyID = 0;
    if (catalogue.contains("stories") && catalogue["stories"].is_array() && !catalogue["stories"].empty())
        storyID = catalogue["stories"][0].value("id", int64_t{0});
    ContentServer* base = &server;
    // The catalogue at the moment of a request (its contests move with the server's clock).
    auto at = [base, storyID] {
        // The address is read on each call, because the server's port may not be known yet while
        // the handlers are being installed.
        return ContestCatalogue(core::Clock::current(),
                                base->baseUrl() + "/audio/" + std::to_string(storyID) + ".mp3",
                                base->baseUrl());
    };
    auto host = [base] { return base->baseUrl().substr(std::string("http://").size()); };

    dispatch.handleCommand(514, [at, host](const core::Json& envelope) {
        auto last = contestRequestNumber(envelope, "lastid");
        auto count = contestRequestNumber(envelope, "percount");
        if (!last || !count) return contestFailure();
        auto all = at().contests();
        // page() takes a vector, hence the copy. The total counts the whole list, so a client can
        // tell how much lies beyond its page.
        std::vector<core::Json> items(all.begin(), all.end());
        return contestReply(
            host(), {{"total", items.size()}, {"itemlist", ContestCatalogue::page(items, *last, *count)}});
    });

    dispatch.handleCommand(515, [at, host](const core::Json& envelope) {
        auto game = contestRequestNumber(envelope, "gameid");
        auto last = contestRequestNumber(envelope, "lastid");
        auto count = contestRequestNumber(envelope, "percount");
        if (!game || !last || !count) return contestFailure();
        // A request without a type gets ranking 1, the overall one. An unknown contest yields an
        // empty list with total 0 and code 0, not a failure.
        auto items =
            at().rankedEntries(static_cast<int32_t>(*game),
                               static_cast<int32_t>(contestRequestNumber(envelope, "type").value_or(1)));
        return contestReply(
            host(), {{"total", items.size()}, {"itemlist", ContestCatalogue::page(items, *last, *count)}});
    });

    dispatch.handleCommand(538, [at, host](const core::Json& envelope) {
        // The paging numbers must be present, but the classes are sent in one piece, so "total"
        // equals the length of "itemlist".
        if (!contestRequestNumber(envelope, "lastid") || !contestRequestNumber(envelope, "percount"))
            return contestFailure();
        auto classes = at().rankClasses(6);
        return contestReply(host(), {{"total", classes.size()}, {"itemlist", classes}});
    });

    dispatch.handleCommand(539, [at, host](const core::Json& envelope) {
        auto id = contestRequestNumber(envelope, "id");
        auto last = contestRequestNumber(envelope, "lastid");
        auto count = contestRequestNumber(envelope, "percount");
        if (!id || !last || !count) return contestFailure();
        auto items = at().classItems(static_cast<int32_t>(*id));
        // An unknown class is answered as an empty list with code 0, so the client sees no error.
        if (!items)
            return contestReply(host(), {{"total", 0}, {"ctype", 1}, {"itemlist", core::Json::array()}});
        // Tells the client how to read the items: 2 for users, 1 for recordings.
        int ctype = *id == ContestCatalogue::kUserClass ? 2 : 1;
        return contestReply(host(), {{"total", items->size()},
                                     {"ctype", ctype},
                                     {"itemlist", ContestCatalogue::page(*items, *last, *count)}});
    });

    dispatch.handleCommand(508, [at, host](const core::Json& envelope) {
        // The user id is read again below without a check, so this test has to come first.
        const bool signedIn = envelope.value("user", int64_t{0}) != 0 && envelope.contains("ticket") &&
                              envelope["ticket"].is_string() &&
                              !envelope["ticket"].get<std::string>().empty();
        if (!signedIn) return contestFailure(11);
        auto last = contestRequestNumber(envelope, "lastid");
        auto count = contestRequestNumber(envelope, "percount");
        if (!last || !count) return contestFailure();
        // The user's own uploads (newest first), then the entries the catalogue gives the user.
        auto mine = UploadServant::shared().entriesOf(envelope["user"].get<int64_t>());
        // Appended without sorting again: each part keeps its own order, and the uploads stay in
        // front even of newer catalogue entries.
        for (auto& entry : at().entriesOf(envelope["user"].get<int64_t>()))
            mine.push_back(std::move(entry));
        // The sums cover the whole list, not the page: with 25 entries and a page of 10, all 25
        // are added up.
        int64_t praise = 0, listens = 0, comments = 0, shares = 0;
        for (const auto& e : mine) {
            praise += e["praise"].get<int64_t>();
            listens += e["count"].get<int64_t>();
            comments += e["comment_count"].get<int64_t>();
            shares += e["sharecount"].get<int64_t>();
        }
        return contestReply(host(), {{"total", mine.size()},
                                     {"totalpraise", praise},
                                     {"totalcount", listens},
                                     {"total_comment", comments},
                                     {"total_share", shares},
                                     {"itemlist", ContestCatalogue::page(mine, *last, *count)}});
    });

    // Entry counters (511), praise (509), playback (510) and the two reports (525, 527).
    auto counters = std::make_shared<EntryCounters>();
    // This handler and the next two each hold a shared pointer to the same counters, which live as
    // long as any of these handlers does.
    dispatch.handleCommand(511, [at, host, counters](const core::Json& envelope) {
        auto id = contestRequestNumber(envelope, "id");
        if (!id) return contestFailure();
        auto entry = at().entryWithID(*id);
        if (!entry) return contestFailure(2);
        const int64_t user = envelope.value("user", int64_t{0});
        std::lock_guard<std::mutex> lock(counters->lock);
        // The lookup creates a zero for an entry not yet praised or played, so no separate case is
        // needed.
        const int64_t praises = counters->praises[*id];
        const int64_t playbacks = counters->playbacks[*id];
        // A caller without a user id is shown as not having praised.
        const bool praised = user != 0 && praisedWithinWindow(*counters, user, *id, core::Clock::current());
        // The added praises go into both the overall and the contest figure: with 12 and 5 in the
        // catalogue and 2 added, the reply says 14 and 7. Playbacks work the same way.
        return contestReply(host(), {{"id", *id},
                                     {"praise", (*entry)["praise"].get<int64_t>() + praises},
                                     {"count", (*entry)["count"].get<int64_t>() + playbacks},
                                     {"state", praised ? 1 : 0},
                                     {"gpraise", (*entry)["gpraise"].get<int64_t>() + praises},
                                     {"gcount", (*entry)["gcount"].get<int64_t>() + playbacks},
                                     {"sharecount", (*entry)["sharecount"]},
                                     {"comment_count", (*entry)["comment_count"]}});
    });
    dispatch.handleCommand(509, [at, counters](const core::Json& envelope) {
        auto id = contestRequestNumber(envelope, "id");
        if (!id) return contestFailure();
        if (!at().entryWithID(*id)) return contestFailure(2);
        const int64_t user = envelope.value("user", int64_t{0});
        const double now = core::Clock::current();
        // Held from the check to the write, so two praises arriving together from one user cannot
        // both be counted.
        std::lock_guard<std::mutex> lock(counters->lock);
        // A refused praise leaves the stored time alone, so the window runs from the last accepted
        // one and repeated attempts do not extend it.
        if (praisedWithinWindow(*counters, user, *id, now)) return contestFailure(40);
        counters->praised[{user, *id}] = now;
        ++counters->praises[*id];
        return core::Json{{"ret", 0}};
    });
    dispatch.handleCommand(510, [at, counters](const core::Json& envelope) {
        if (!envelope.contains("request") || !envelope["request"].is_object()) return contestFailure();
        const auto& request = envelope["request"];
        if (!request.contains("itemlist") || !request["itemlist"].is_array()) return contestFailure();
        // One lock for the whole batch, so the counters call never sees it half applied.
        std::lock_guard<std::mutex> lock(counters->lock);
        for (const auto& item : request["itemlist"]) {
            // A malformed item is skipped and the rest still count; the reply is code 0 either
            // way.
            if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer()) continue;
            const int64_t id = item["id"].get<int64_t>();
            const int64_t increment = item.value("increment", int64_t{0});
            // Only an increment of exactly 1 counts. 0, -1 and 5 add nothing, and 5 is not cut
            // down to 1; an unknown entry is passed over too.
            if (at().entryWithID(id) && increment > 0 && increment <= 1) counters->playbacks[id] += increment;
        }
        return core::Json{{"ret", 0}};
    });
    dispatch.handleCommand(525, [at](const core::Json& envelope) {
        auto id = contestRequestNumber(envelope, "id");
        if (!id) return contestFailure();
        // The report is not stored; the answer depends only on whether the entry exists.
        return at().entryWithID(*id) ? core::Json{{"ret", 0}} : contestFailure(2);
    });
    dispatch.handleCommand(527, [](const core::Json& envelope) {
        // This is the user named in the request, not the caller's id in the envelope.
        auto user = contestRequestNumber(envelope, "user");
        return user && *user > 0 ? core::Json{{"ret", 0}} : contestFailure();
    });

    dispatch.handleCommand(427, [at](const core::Json& envelope) {
        auto type = contestRequestNumber(envelope, "type");
        if (!type) return contestFailure();
        // Built by hand because contestReply() would add a "domain", which this reply does not
        // carry.
        return core::Json{
            {"ret", 0},
            {"stamp", ContestCatalogue::kStamp},
            {"response", {{"itemlist", at().businessItems(*type)}, {"del", core::Json::array()}}}};
    });
}

} // namespace content_server
