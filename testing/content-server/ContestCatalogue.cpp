/*
 * Builds the sample contests, their entries, authors, rankings and promoted items as JSON, and
 * queues the pictures their addresses point to. Entries and authors are computed on demand from an
 * index, not stored, and their ids are derived from that index, so an id can be turned back into
 * the record. Times count from the moment given at construction, so one object keeps its contests
 * running, ended or upcoming however long it lives. Rankings, class lists and an author's own
 * entries are all built on rankedEntries(), and page() cuts such a list into pages. The file names
 * used in the JSON and in generatePictures() must stay the same.
 */
#include "testing/content-server/ContestCatalogue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <span>

#include "testing/content-server/CommunitySamples.h"
#include "testing/content-server/StoryTexts.h"

namespace content_server {

namespace {
constexpr double kContestDay = 86400;
// The authors' places: region codes of the app's region table (province-level cities stand under their own
// code), taken in turn.
constexpr int32_t kAuthorDistricts[] = {110000, 440300, 510100, 310000, 330100, 420100, 320500, 500000,
                                        370200, 610100, 430100, 350200, 210200, 530100, 120000, 460200};
// The running contest has run since this moment (2014-04-01 00:00 in Shanghai), whatever the server's time:
// a client whose clock lags the server's by years (the crawler and the tour start on a manual clock in May
// 2014 while the server keeps the real time) still sees it running and reaches its contest page.
constexpr double kRunningSince = 1396281600;

struct ContestName {
    int32_t id;
    const char* name;
    const char* theme;
};
// The order matters: contests() reads these rows by position and gives the first the running
// dates, the second the ended ones and the third the upcoming ones.
constexpr ContestName kContestNames[] = {
    {ContestCatalogue::kRunningContest, "春天的故事会", "讲一个关于春天的故事"},
    {ContestCatalogue::kEndedContest, "冬日童话朗读赛", "读一篇温暖的童话"},
    {ContestCatalogue::kUpcomingContest, "夏日儿歌大赛", "唱一首好听的儿歌"},
};
struct BusinessItem {
    int32_t id;
    int64_t type;
    const char* title;
    const char* desc;
    int hot;
};
constexpr BusinessItem kBusinessItems[] = {
    {301, 3, "亲子阅读周", "每天读一本书，和孩子一起养成阅读好习惯", 1},
    {302, 3, "睡前故事马拉松", "连续七晚讲睡前故事，赢取晚安礼包", 0},
    {201, 2, "绘本精选", "精选绘本，陪孩子看图讲故事", 0},
};
// `ctype` follows what classItems() returns for the class: 1 where the items are entries, 2 where
// they are authors. `type` is only sent out. It does not choose the ranking, which classItems()
// picks by id.
struct RankClass {
    int32_t id;
    const char* name;
    int type, ctype;
};
constexpr RankClass kRankClasses[] = {
    {ContestCatalogue::kRecommendClass, "编辑推荐", 3, 1},
    {ContestCatalogue::kHotClass, "最热作品", 2, 1},
    {ContestCatalogue::kUserClass, "新晋小主播", 1, 2},
};

// The JSON and generatePictures() both take the name from here, so an entry's address and its file
// agree. The same holds for avatarName().
std::string entryPictureName(int32_t id) {
    return "entry_" + std::to_string(id) + ".png";
}
std::string avatarName(int32_t authorID) {
    return "avatar_" + std::to_string(authorID) + ".png";
}
// The story an entry reads: the texts in turn, each contest starting at its own place.
const StoryText& entryText(int32_t contest, int32_t index) {
    const auto texts = StoryTexts::all();
    // Contests whose ids differ by one start seven texts apart, so the same index reads different
    // stories unless the number of texts divides seven. The modulo lets a contest have more
    // entries than there are texts; the list must not be empty.
    return texts[static_cast<size_t>(contest * 7 + index) % texts.size()];
}
} // namespace

// The time is cut to whole seconds, so casting it to an integer in entry() loses nothing and the
// dates derived from it carry no fraction.
ContestCatalogue::ContestCatalogue(double now, std::string audioUrl, std::string base)
    : now_(std::floor(now)), audioUrl_(std::move(audioUrl)), base_(std::move(base)) {}

// The path after the base mirrors the folder generatePictures() fills below its directory.
std::string ContestCatalogue::picture(const std::string& name) const {
    return base_ + "/images/contest/" + name;
}

std::string ContestCatalogue::authorName(int32_t authorIndex) {
    // Sixty different names: a family name and a pet name, paired so that none comes twice.
    static const char* const kFamily[] = {"王", "李", "张", "刘", "陈", "杨",
                                          "赵", "黄", "周", "吴", "徐", "孙"};
    static const char* const kGiven[] = {"乐乐", "豆豆", "朵朵", "果果", "天天", "米米", "糖糖",
                                         "牛牛", "悠悠", "可可", "贝贝", "多多", "甜甜", "小雨",
                                         "小宇", "皮皮", "壮壮", "妞妞", "萌萌", "安安"};
    // A negative index is treated as 0; cast to size_t as it is, it would become a huge number and
    // pick an arbitrary name.
    const auto i = static_cast<size_t>(std::max(authorIndex, 0));
    // The family name repeats after 12 and the pet name after 20, since 7 and 20 share no factor,
    // so a pair first returns after 60. Index 12 has the family name of index 0 again, but pet
    // name 84 % 20 = 4 instead of 0. Changing either list's length or the factor can bring
    // duplicates sooner.
    return std::string(kFamily[i % std::size(kFamily)]) + kGiven[(i * 7) % std::size(kGiven)];
}

core::Json ContestCatalogue::contests() const {
    // The ordinal in "intro" is the id less 100, so id 101 would read as the first; ids are
    // expected to lie above 100.
    auto contest = [&](const ContestName& c, double begin, double end, int hasHot) {
        return core::Json{{"id", c.id},
                          {"name", c.name},
                          {"desc", std::string(c.name) + "——" + c.theme + "，用你自己的声音"},
                          {"begin", begin},
                          {"end", end},
                          {"msgid", c.id + 900},
                          {"pic", picture("contest_" + std::to_string(c.id) + ".png")},
                          {"audio", audioUrl_},
                          {"intro", std::string("第") + std::to_string(c.id - 100) + "届" + c.name},
                          {"title", core::Json::array({"金奖", "银奖", "铜奖"})},
                          {"seconds", 12},
                          {"watermark", "mark" + std::to_string(c.id)},
                          {"hasHot", hasHot}};
    };
    // The running contest begins at the earlier of the two moments. With a server time years after
    // kRunningSince that is kRunningSince; with one less than a day after it, or before it, it is
    // a day before now, so the contest has begun by the server's clock too.
    return core::Json::array(
        {contest(kContestNames[0], std::min(now_ - kContestDay, kRunningSince), now_ + kContestDay, 1),
         contest(kContestNames[1], now_ - 10 * kContestDay, now_ - 2 * kContestDay, 0),
         contest(kContestNames[2], now_ + 2 * kContestDay, now_ + 10 * kContestDay, 0)});
}

// The index counts from 0 and is added to kFirstAuthor to form the id; author() does the reverse.
// Callers pass an index from 0 up to kAuthors.
core::Json ContestCatalogue::user(int32_t authorIndex) const {
    const int32_t id = kFirstAuthor + authorIndex;
    // The pictures of the author's photo wall (CommunitySamples), the first as a plain address, the others
    // as the wall's entries.
    core::Json photos = core::Json::array();
    for (const auto& p : CommunitySamples::wall(id)) {
        const std::string url = CommunitySamples::photoUrl(base_, p.picture);
        photos.push_back(photos.empty() ? core::Json(url) : core::Json{{"url", url}});
    }
    // The age is in seconds, in years of 365 days: indexes 0 to 4 give 3 to 7 years, then it
    // starts over.
    return core::Json{{"age", (3 + authorIndex % 5) * 31536000},
                      {"district", kAuthorDistricts[authorIndex % std::size(kAuthorDistricts)]},
                      {"figure", picture(avatarName(id))},
                      {"gender", 1 + authorIndex % 2},
                      {"name", authorName(authorIndex)},
                      {"id", id},
                      {"photos", std::move(photos)}};
}

core::Json ContestCatalogue::entry(int32_t contest, int32_t index) const {
    // Contest and position are packed into one number, the position counted from 1: index 4 of
    // contest C becomes C * 1000 + 5. entryWithID() unpacks it and generatePictures() repeats the
    // formula, so all three must change together, and a contest must stay below 1000 entries.
    const int32_t id = contest * 1000 + index + 1;
    // Counters that order differently by listens, praise and age.
    const int32_t praise = (index * 7) % kCounterCycle;
    // Index 0 gets praise 0 and listens 10. These are the counts within the contest; the totals
    // "praise" and "count" below are each 100 higher, so a total never falls short of its contest
    // count.
    const int32_t listens = (index * 11) % kCounterCycle + 10;
    const StoryText& text = entryText(contest, index);
    // Authors are dealt out in turn, so a given index has the same author in each contest, and an
    // author has several entries in one contest once there are more entries than authors.
    const int32_t author = index % kAuthors;
    // A higher index is an older entry: index 0 was made an hour before now and went online now,
    // index 1 two hours and one hour before. Both picture addresses end in an open "size=" for the
    // client to complete.
    return core::Json{{"id", id},
                      {"name", text.title},
                      {"seconds", 3},
                      {"state", 0},
                      {"picurl", picture(entryPictureName(id)) + "?size="},
                      {"zoompicurl", picture(entryPictureName(id)) + "?zoom=1&size="},
                      {"audurl", audioUrl_},
                      {"gameid", contest},
                      {"shareurl", audioUrl_ + "?share=" + std::to_string(id)},
                      {"ctime", static_cast<int64_t>(now_) - 3600 * (index + 1)},
                      {"gcount", listens},
                      {"gpraise", praise},
                      {"sharecount", index % 3},
                      {"praise", praise + 100},
                      {"count", listens + 100},
                      {"comment_count", CommunitySamples::commentCount(id)},
                      {"intro", authorName(author) + "讲的《" + text.title + "》"},
                      {"online", static_cast<int64_t>(now_) - 3600 * index},
                      {"user", user(author)}};
}

std::optional<core::Json> ContestCatalogue::author(int64_t userID) const {
    // The check comes before the narrowing cast, so a 64-bit id outside the range yields nothing
    // instead of wrapping round to some author.
    if (userID < kFirstAuthor || userID >= kFirstAuthor + kAuthors) return std::nullopt;
    return user(static_cast<int32_t>(userID - kFirstAuthor));
}

std::optional<core::Json> ContestCatalogue::entryWithID(int64_t recordID) const {
    const int64_t contest = recordID / 1000;
    // An id ending in 000 gives index -1, which the range check below refuses, as it does a
    // position past the last entry.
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
    // The overall ranking (wire type 1) shows each entry's praise won in the contest ("gpraise"): it ranks
    // by that count, listens breaking ties, so that its order never contradicts the counts it shows. The
    // hottest ranks by praise too, in the catalogue's order among equals; the newest by age; any other type
    // by listens, as the baby-show tab's recommended class is ranked.
    if (wireType == 1) {
        // The sort is stable, so entries equal in both counts keep their index order and paging
        // through the ranking gives the same sequence on each request.
        std::stable_sort(items.begin(), items.end(), [](const core::Json& a, const core::Json& b) {
            if (a["gpraise"] != b["gpraise"]) return a["gpraise"] > b["gpraise"];
            return a["gcount"] > b["gcount"];
        });
        return items;
    }
    // Sorting by "ctime" from high to low puts the newest first, which is the order the entries
    // were built in.
    const char* key = wireType == 2 ? "gpraise" : wireType == 3 ? "ctime" : "gcount";
    std::stable_sort(items.begin(), items.end(),
                     [key](const core::Json& a, const core::Json& b) { return a[key] > b[key]; });
    return items;
}

// An unknown class gives no value, which differs from a class that is known but empty.
std::optional<std::vector<core::Json>> ContestCatalogue::classItems(int32_t classID) const {
    // 0 is none of the types rankedEntries() names, so it falls through to the ranking by listens.
    if (classID == kRecommendClass) return rankedEntries(kRunningContest, 0);
    if (classID == kHotClass) return rankedEntries(kRunningContest, 2);
    if (classID == kUserClass) {
        std::vector<core::Json> users;
        for (int32_t i = 0; i < kAuthors; ++i)
            users.push_back(user(i));
        return users;
    }
    return std::nullopt;
}

core::Json ContestCatalogue::rankClasses(size_t childCount) const {
    core::Json classes = core::Json::array();
    for (const RankClass& c : kRankClasses) {
        // Dereferenced without a check because each id in kRankClasses has a branch in
        // classItems(); a new row there needs a branch too.
        auto items = *classItems(c.id);
        // The minimum lets resize() only shorten the list. Growing it would append null items for
        // a `childCount` above the number there are.
        items.resize(std::min(items.size(), childCount));
        classes.push_back({{"id", c.id},
                           {"name", c.name},
                           {"type", c.type},
                           {"pic", picture("class_" + std::to_string(c.id) + ".png")},
                           {"ctype", c.ctype},
                           {"childs", items}});
    }
    return classes;
}

std::vector<core::Json> ContestCatalogue::entriesOf(int64_t author) const {
    std::vector<core::Json> mine;
    // The running contest's entries come before the ended one's, newest first within each; the
    // upcoming contest is left out. An author without entries gets an empty list.
    for (int32_t contest : {kRunningContest, kEndedContest})
        for (const auto& e : rankedEntries(contest, 3))
            if (e["user"]["id"] == author) mine.push_back(e);
    // Replaces the 0 that entry() sets. The state depends on the position in this combined list,
    // not on the entry, so an author with three or more entries shows all three states, and the
    // same entry may carry another state when fetched by its id.
    for (size_t i = 0; i < mine.size(); ++i)
        mine[i]["state"] = static_cast<int>(i % 3); // passed, rejected, under review
    return mine;
}

// A type that no row has gives an empty array. The items count as valid from a day before now
// until seven days after.
core::Json ContestCatalogue::businessItems(int64_t type) const {
    core::Json items = core::Json::array();
    for (const BusinessItem& b : kBusinessItems) {
        if (b.type != type) continue;
        items.push_back({{"id", b.id},
                         {"title", b.title},
                         {"img", picture("business_" + std::to_string(b.id) + ".png")},
                         {"cmd", base_ + "/web/activity?id=" + std::to_string(b.id)},
                         {"desc", b.desc},
                         {"hot", b.hot},
                         {"type", type},
                         {"btime", now_ - kContestDay},
                         {"etime", now_ + 7 * kContestDay}});
    }
    return items;
}

// `lastID` is the id of the last item the client already has, 0 for the first page. With ids 5, 6,
// 7, 8, a `lastID` of 6 and a `count` of 1 the page is 7 alone. After the last item the page is
// empty, and so it is for a `count` of zero or less.
core::Json ContestCatalogue::page(const std::vector<core::Json>& items, int64_t lastID, int64_t count) {
    size_t start = 0;
    if (lastID != 0) {
        // An id that is not in the list leaves `start` at 0, so the answer is the first page. If
        // an id came twice, the later one would count.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].value("id", int64_t{0}) == lastID) start = i + 1;
    }
    core::Json out = core::Json::array();
    for (size_t i = start; i < items.size() && count > 0; ++i, --count)
        out.push_back(items[i]);
    return out;
}

// Success means that the folder exists and the pictures were handed to `covers`. A folder that is
// already there is no error, so this can run again on the same directory.
core::Status ContestCatalogue::generatePictures(const std::string& dir, CoverArt::Batch& covers) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(dir) / "images" / "contest";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return core::Error{"content_server", 1, "cannot create " + folder.string()};
    auto add = [&](const std::string& name, int w, int h, uint32_t id, const std::string& title,
                   CoverArt::Style style) {
        covers.add({(folder / name).string(), w, h, id, title, style, {}});
    };
    for (const ContestName& c : kContestNames)
        add("contest_" + std::to_string(c.id) + ".png", 600, 300, static_cast<uint32_t>(c.id), c.name,
            CoverArt::Style::Banner);
    for (const ContestName& c : kContestNames) {
        for (int32_t i = 0; i < kEntriesPerContest; ++i) {
            const int32_t id = c.id * 1000 + i + 1;
            // The title comes from the same entryText() call as in entry(), so the cover shows the
            // story its entry names.
            add(entryPictureName(id), 240, 240, static_cast<uint32_t>(id), entryText(c.id, i).title,
                CoverArt::Style::Cover);
        }
    }
    for (int32_t i = 0; i < kAuthors; ++i) {
        const int32_t id = kFirstAuthor + i;
        add(avatarName(id), 120, 120, static_cast<uint32_t>(id), authorName(i), CoverArt::Style::Avatar);
    }
    // The 40 changes only the number handed to the artwork; the file name keeps the plain class id
    // that rankClasses() puts in its address.
    for (const RankClass& c : kRankClasses)
        add("class_" + std::to_string(c.id) + ".png", 160, 160, static_cast<uint32_t>(c.id + 40), c.name,
            CoverArt::Style::Cover);
    // An activity (type 3) is shown as a wide banner; a recommended application (type 2) as a square icon
    // beside its name.
    for (const BusinessItem& b : kBusinessItems) {
        const bool icon = b.type == 2;
        add("business_" + std::to_string(b.id) + ".png", icon ? 120 : 600, icon ? 120 : 240,
            static_cast<uint32_t>(b.id), b.title, icon ? CoverArt::Style::Cover : CoverArt::Style::Banner);
    }
    return core::Status::success();
}

} // namespace content_server
