#include "testing/content-server/ContestCatalogue.h"

#include <algorithm>
#include <cmath>

namespace content_server {

namespace {
constexpr double kContestDay = 86400;
constexpr int32_t kContestAuthors = 7;
} // namespace

ContestCatalogue::ContestCatalogue(double now, std::string audioUrl)
    : now_(std::floor(now)), audioUrl_(std::move(audioUrl)) {}

core::Json ContestCatalogue::contests() const {
    auto contest = [&](int32_t id, const char* name, double begin, double end, int hasHot) {
        return core::Json{{"id", id},
                          {"name", name},
                          {"desc", std::string(name) + " — read a story in your own voice"},
                          {"begin", begin},
                          {"end", end},
                          {"msgid", id + 900},
                          {"pic", audioUrl_ + "?pic=" + std::to_string(id)},
                          {"audio", audioUrl_},
                          {"intro", "Contest " + std::to_string(id)},
                          {"title", core::Json::array({"Gold", "Silver", "Bronze"})},
                          {"seconds", 12},
                          {"watermark", "mark" + std::to_string(id)},
                          {"hasHot", hasHot}};
    };
    return core::Json::array(
        {contest(kRunningContest, "Spring Stories", now_ - kContestDay, now_ + kContestDay, 1),
         contest(kEndedContest, "Winter Tales", now_ - 10 * kContestDay, now_ - 2 * kContestDay, 0),
         contest(kUpcomingContest, "Summer Songs", now_ + 2 * kContestDay, now_ + 10 * kContestDay, 0)});
}

core::Json ContestCatalogue::user(int32_t authorIndex) const {
    const int32_t id = kFirstAuthor + authorIndex;
    return core::Json{
        {"age", (3 + authorIndex) * 31536000},
        {"district", 110000 + authorIndex},
        {"figure", audioUrl_ + "?figure=" + std::to_string(id)},
        {"gender", 1 + authorIndex % 2},
        {"name", "Child " + std::to_string(id)},
        {"id", id},
        {"photos", core::Json::array({audioUrl_ + "?photo=1", {{"url", audioUrl_ + "?photo=2"}}})}};
}

core::Json ContestCatalogue::entry(int32_t contest, int32_t index) const {
    const int32_t id = contest * 1000 + index + 1;
    // Counters that order differently by listens, praise and age.
    const int32_t praise = (index * 7) % kEntriesPerContest;
    const int32_t listens = (index * 11) % kEntriesPerContest + 10;
    return core::Json{{"id", id},
                      {"name", "Entry " + std::to_string(id)},
                      {"seconds", 3},
                      {"state", 0},
                      {"picurl", audioUrl_ + "?entry=" + std::to_string(id) + "&size="},
                      {"zoompicurl", audioUrl_ + "?zoom=" + std::to_string(id) + "&size="},
                      {"audurl", audioUrl_},
                      {"gameid", contest},
                      {"shareurl", audioUrl_ + "?share=" + std::to_string(id)},
                      {"ctime", static_cast<int64_t>(now_) - 3600 * (index + 1)},
                      {"gcount", listens},
                      {"gpraise", praise},
                      {"sharecount", index % 3},
                      {"praise", praise + 100},
                      {"count", listens + 100},
                      {"comment_count", index % 4},
                      {"intro", "Entry of contest " + std::to_string(contest)},
                      {"online", static_cast<int64_t>(now_) - 3600 * index},
                      {"user", user(index % kContestAuthors)}};
}

std::optional<core::Json> ContestCatalogue::entryWithID(int64_t recordID) const {
    const int64_t contest = recordID / 1000;
    const int64_t index = recordID % 1000 - 1;
    if (contest != kRunningContest && contest != kEndedContest && contest != kUpcomingContest)
        return std::nullopt;
    if (index < 0 || index >= kEntriesPerContest) return std::nullopt;
    return entry(static_cast<int32_t>(contest), static_cast<int32_t>(index));
}

std::vector<core::Json> ContestCatalogue::rankedEntries(int32_t contest, int32_t wireType) const {
    if (contest != kRunningContest && contest != kEndedContest && contest != kUpcomingContest) return {};
    std::vector<core::Json> items;
    for (int32_t i = 0; i < kEntriesPerContest; ++i)
        items.push_back(entry(contest, i));
    const char* key = wireType == 2 ? "gpraise" : wireType == 3 ? "ctime" : "gcount";
    std::stable_sort(items.begin(), items.end(),
                     [key](const core::Json& a, const core::Json& b) { return a[key] > b[key]; });
    return items;
}

std::optional<std::vector<core::Json>> ContestCatalogue::classItems(int32_t classID) const {
    if (classID == kRecommendClass) return rankedEntries(kRunningContest, 1);
    if (classID == kHotClass) return rankedEntries(kRunningContest, 2);
    if (classID == kUserClass) {
        std::vector<core::Json> users;
        for (int32_t i = 0; i < kContestAuthors; ++i)
            users.push_back(user(i));
        return users;
    }
    return std::nullopt;
}

core::Json ContestCatalogue::rankClasses(size_t childCount) const {
    core::Json classes = core::Json::array();
    struct Class {
        int32_t id;
        const char* name;
        int type, ctype;
    };
    for (const Class& c : {Class{kRecommendClass, "Recommended", 3, 1}, Class{kHotClass, "Hottest", 2, 1},
                           Class{kUserClass, "New voices", 1, 2}}) {
        auto items = *classItems(c.id);
        items.resize(std::min(items.size(), childCount));
        classes.push_back({{"id", c.id},
                           {"name", c.name},
                           {"type", c.type},
                           {"pic", audioUrl_ + "?class=" + std::to_string(c.id)},
                           {"ctype", c.ctype},
                           {"childs", items}});
    }
    return classes;
}

std::vector<core::Json> ContestCatalogue::entriesOf(int64_t author) const {
    std::vector<core::Json> mine;
    for (int32_t contest : {kRunningContest, kEndedContest})
        for (const auto& e : rankedEntries(contest, 3))
            if (e["user"]["id"] == author) mine.push_back(e);
    for (size_t i = 0; i < mine.size(); ++i)
        mine[i]["state"] = static_cast<int>(i % 3); // passed, rejected, under review
    return mine;
}

core::Json ContestCatalogue::businessItems(int64_t type) const {
    core::Json items = core::Json::array();
    auto item = [&](int32_t id, const char* title, int hot) {
        return core::Json{{"id", id},
                          {"title", title},
                          {"img", audioUrl_ + "?business=" + std::to_string(id)},
                          {"cmd", "http://127.0.0.1/activity/" + std::to_string(id)},
                          {"desc", std::string(title) + " for young readers"},
                          {"hot", hot},
                          {"type", type},
                          {"btime", now_ - kContestDay},
                          {"etime", now_ + 7 * kContestDay}};
    };
    if (type == 3) {
        items.push_back(item(301, "Reading week", 1));
        items.push_back(item(302, "Bedtime marathon", 0));
    } else if (type == 2) {
        items.push_back(item(201, "Picture books", 0));
    }
    return items;
}

core::Json ContestCatalogue::page(const std::vector<core::Json>& items, int64_t lastID, int64_t count) {
    size_t start = 0;
    if (lastID != 0) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].value("id", int64_t{0}) == lastID) start = i + 1;
    }
    core::Json out = core::Json::array();
    for (size_t i = start; i < items.size() && count > 0; ++i, --count)
        out.push_back(items[i]);
    return out;
}

} // namespace content_server
