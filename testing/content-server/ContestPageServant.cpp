/*
 * Serves the detail text of contests and business activities and the reference recordings of a
 * contest, worked out for each request at the server's clock. install() registers two detail
 * commands that share one lambda around activityDetail() and differ only in whether the activity's
 * record is merged in, and a third command that lists the reference stories. The handlers keep a
 * pointer to the server and ask it for its address on each call, so the server must outlive them.
 */
#include "testing/content-server/ContestPageServant.h"

#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/HomeServant.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

// A whole number member of the request, or nothing.
std::optional<int64_t> contestPageRequestNumber(const core::Json& envelope, const char* key) {
    // A missing request, a missing key and a value such as "5" or 5.0 all give nothing, which the
    // handlers turn into code 1.
    if (!envelope.contains("request") || !envelope["request"].is_object()) return std::nullopt;
    const auto& request = envelope["request"];
    if (!request.contains(key) || !request[key].is_number_integer()) return std::nullopt;
    return request[key].get<int64_t>();
}

// Who reads the reference stories.
constexpr const char* kReferenceReaders[] = {"蓝老师", "林老师", "方老师", "白老师"};

// Links in the app's own grammar: a page of this server in the in-app browser, and the hottest works' rank
// list (self://babyshow/rank/<class id>/<title>/<type>/<ctype>).
core::Json contestPageLinks(const std::string& baseUrl) {
    const std::string hotRank =
        "self://babyshow/rank/" + std::to_string(ContestCatalogue::kHotClass) + "/获奖作品/2/1";
    return core::Json::array({
        {{"urltext", "怎样参加比赛"}, {"url", "webview://" + baseUrl + "/web/activity"}, {"type", 14}},
        {{"urltext", "听听去年的获奖作品"}, {"url", hotRank}, {"type", 9}},
        {{"urltext", "我们的新故事"},
         {"url", "self://mainlist/" + std::to_string(HomeServant::kNewestID) + "/最新故事/newstory"},
         {"type", 2}},
    });
}

} // namespace

core::Json ContestPageServant::activityDetail(int64_t activityId, bool whole, double now,
                                              const std::string& baseUrl) {
    ContestCatalogue catalogue(now, baseUrl + "/audio/1.mp3", baseUrl);
    core::Json record;
    for (const auto& contest : catalogue.contests()) {
        // Contest 101 answers to activity id 1001 (101 + 900).
        if (contest.value("id", int64_t{0}) + kActivityIdOffset != activityId) continue;
        record = {{"title", contest.value("name", "")},
                  {"img", contest.value("pic", "")},
                  {"cmd", "self://babyshow/game/detail/" + std::to_string(activityId)},
                  {"desc", contest.value("desc", "")},
                  {"btime", contest.value("begin", 0.0)},
                  {"etime", contest.value("end", 0.0)},
                  {"hot", contest.value("hasHot", 0)}};
    }
    // Business activities are searched only when no contest matched: 301 is none of 1001, 1002 and
    // 1003, so it is looked up here.
    if (record.is_null()) {
        for (const auto& item : catalogue.businessItems(3)) {
            if (item.value("id", int64_t{0}) != activityId) continue;
            record = item;
            // The response sets its own id, so the item's id and type are dropped before the
            // record can be merged into it.
            record.erase("id");
            record.erase("type");
        }
    }
    // Null marks an unknown activity; the handlers turn it into code 2.
    if (record.is_null()) return nullptr;
    const std::string title = record.value("title", "");
    core::Json response{{"id", activityId},
                        {"content", title + "\n\n用你自己的声音讲一个故事。\n\n讲得最好的作品会得到奖品，"
                                            "还会在儿童电台里播出。"},
                        {"urllist", contestPageLinks(baseUrl)}};
    // Without the record, the title reaches the client only as the first line of "content"; with
    // it, the record's members stand beside "id", "content" and "urllist".
    if (whole) response.update(record);
    return response;
}

void ContestPageServant::install(ProtocolDispatch& dispatch, ContentServer& server,
                                 const core::Json& catalogue) {
    ContentServer* base = &server;
    auto detail = [base](const core::Json& envelope, bool whole) {
        auto id = contestPageRequestNumber(envelope, "id");
        if (!id) return core::Json{{"ret", 1}};
        auto response = activityDetail(*id, whole, core::Clock::current(), base->baseUrl());
        if (response.is_null()) return core::Json{{"ret", 2}};
        return core::Json{{"ret", 0}, {"stamp", ContestCatalogue::kStamp}, {"response", std::move(response)}};
    };
    dispatch.handleCommand(429, [detail](const core::Json& envelope) { return detail(envelope, false); });
    dispatch.handleCommand(430, [detail](const core::Json& envelope) { return detail(envelope, true); });

    // Whole addresses: the high-quality one is the story's MP3, the low-quality one the same file marked by
    // its query, so that a listener can tell which one was chosen. Made at each request: the server's
    // address (its port) is known only once it listens, after the servants are installed.
    core::Json samples = core::Json::array();
    // Copied here and captured by value, so the handler does not need the catalogue argument once
    // install() has returned. A catalogue without stories leaves the list empty.
    for (const auto& s : catalogue.value("stories", core::Json::array())) {
        if (samples.size() >= kReferenceStories) break;
        samples.push_back(s);
    }
    auto referenceStories = [base, samples] {
        core::Json stories = core::Json::array();
        for (const auto& s : samples) {
            const std::string audio = base->baseUrl() + "/" + s.value("audio", "");
            // The size is still the index of the story being built, so the four readers rotate:
            // index 3 gets the last one and index 4 the first again.
            stories.push_back({{"id", s.value("id", 0)},
                               {"name", s.value("name", "")},
                               {"author", kReferenceReaders[stories.size() % std::size(kReferenceReaders)]},
                               {"hstory", audio},
                               {"lstory", audio + "?quality=low"},
                               {"spic", base->baseUrl() + "/" + s.value("picture", "")},
                               {"picversion", 1},
                               {"size", s.value("duration", 0)}});
        }
        return stories;
    };
    dispatch.handleCommand(536, [base, referenceStories](const core::Json& envelope) {
        auto game = contestPageRequestNumber(envelope, "gameid");
        if (!game) return core::Json{{"ret", 1}};
        // Only "id" and "hasHot" are read from these contests, so the audio address given here
        // does not show in the answer.
        ContestCatalogue contests(core::Clock::current(), base->baseUrl());
        // Stays false for an unknown contest, which therefore gets code 0 and an empty list, not
        // an error.
        bool hasReference = false;
        for (const auto& contest : contests.contests())
            if (contest.value("id", int64_t{0}) == *game) hasReference = contest.value("hasHot", 0) != 0;
        return core::Json{
            {"ret", 0},
            {"stamp", ContestCatalogue::kStamp},
            {"domain", base->baseUrl().substr(std::string("http://").size())},
            {"response", {{"storys", hasReference ? referenceStories() : core::Json::array()}}}};
    });
}

} // namespace content_server
