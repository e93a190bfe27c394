// New marks, badges and local counters of MWUtilityClass.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"

namespace {

using core::Json;

constexpr const char* kHasReadStory = "hasReadStory.plist";
constexpr const char* kSkinSeen = "ziruDaziSkinNew.plist";
constexpr const char* kBookFile = "bookFile.plist";
constexpr const char* kRecordPlayCount = "recordPlayCount.plist";
constexpr const char* kDownloadedCount = "storyDownloadedCount.plist";
// The record names above are resolved with fileWithPath, but this one is joined to the video cache
// folder, so getCacheTotalCapacity adds its size to the total as well.
constexpr const char* kVideoContentLength = "videoContentLength_cache.plist";
// Ceiling that plusOne applies to the play and download counts.
constexpr int64_t kMaxCount = INT32_MAX;

// One lock for every read-modify-write of the small records kept here (files and settings alike).
std::mutex& recordsMutex() {
    // Built on first use. A std::mutex is not recursive, so code that holds it must not call
    // another function that locks it; videoContentLengthDicLocked exists for that reason.
    static std::mutex m;
    return m;
}

// The integer value of a stored number, or of a text written by an earlier version ("intValue").
// Numbers saturate (a damaged 1e300 is INT64_MAX, NaN is 0).
int64_t intValue(const Json& v) {
    return core::Numbers::integerValue(v);
}

// Text ids pass through here so that they meet number ids in the same records.
int64_t intValue(const std::string& text) {
    return core::Numbers::leadingInteger(text);
}

// The comparison comes before the addition, so even a stored INT64_MAX cannot overflow: it comes
// back as 2147483647, and a count of 4 becomes 5.
int64_t plusOne(int64_t count) {
    return count >= kMaxCount ? kMaxCount : count + 1;
}

// For reading only: an absent file, an unreadable one and one whose root is not an array all give
// nullopt, and the file itself is left where it is.
std::optional<Json> readArray(const std::string& path) {
    auto j = core::PropertyList::read(path);
    if (!j || !j->is_array()) return std::nullopt;
    return j;
}

// For files this code rewrites: an unreadable file is moved aside, then reads as absent.
std::optional<Json> readForUpdate(const std::string& path, bool wantArray) {
    auto j = core::PropertyList::readForUpdate(path);
    if (!j) return std::nullopt;
    // A readable file with the wrong kind of root is moved aside too, because callers may go on to
    // write a fresh record at the same path.
    if (wantArray ? !j->is_array() : !j->is_object()) {
        core::files::moveAside(path);
        return std::nullopt;
    }
    return j;
}

// Each entry is converted before it is compared, so an id stored as text still matches the number.
bool containsId(const Json& list, int64_t id) {
    return std::any_of(list.begin(), list.end(), [id](const Json& e) { return intValue(e) == id; });
}

// Appends the id to a seen-list file that already exists (a missing list records nothing).
void appendSeenId(const std::string& path, int64_t id) {
    // The lock covers the search and the append together; otherwise two threads could both miss
    // the id and one could write over the other's addition.
    std::lock_guard lock(recordsMutex());
    auto list = readArray(path);
    if (!list || containsId(*list, id)) return;
    list->push_back(id);
    (void)MWUtilityClass::writeToFile(path, *list);
}

// Play records are grouped by this exact text, so a change of its format would start a second
// record for the same day.
std::string today() {
    return MWDateCategories::stringValue(core::Clock::current());
}

// The caller must already hold recordsMutex. A missing dictionary is created on disk as an empty
// one, and nullopt means that even this write failed.
std::optional<Json> videoContentLengthDicLocked() {
    std::string path = MWUtilityClass::getVideoCacheFolderPath() + "/" + kVideoContentLength;
    if (auto dict = readForUpdate(path, false)) return dict;
    Json empty = Json::object();
    if (!MWUtilityClass::writeToFile(path, empty)) return std::nullopt;
    return empty;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    // The size test must come first: the sizes are unsigned, so the subtraction would wrap round
    // for a string shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// An id in the seen list is old whatever its stamp. For the rest the stored launch time is the
// limit, and it counts as new itself: with a limit of 1000, stamp 1000 is new and 999 is old.
bool MWUtilityClass::isNewStory(int64_t storyId, int64_t stamp) {
    if (auto list = readArray(fileWithPath(kHasReadStory)); list && containsId(*list, storyId)) return false;
    Json launch = MWUserDefaults::valueForKey("LanchTime2");
    // With no launch time stored there is nothing to compare with, so an unseen story counts as
    // new.
    if (launch.is_null()) return true;
    return stamp >= intValue(launch);
}

bool MWUtilityClass::isNewStory(const std::string& storyId, int64_t stamp) {
    return isNewStory(intValue(storyId), stamp);
}

void MWUtilityClass::setStoryIsOld(int64_t storyId) {
    appendSeenId(fileWithPath(kHasReadStory), storyId);
}

void MWUtilityClass::setStoryIsOld(const std::string& storyId) {
    setStoryIsOld(intValue(storyId));
}

bool MWUtilityClass::checkZiruDaziSkinIsNew(uint64_t skinId, uint64_t stamp) {
    // The id is cast in the same way as in setZiruDaziSkinHasRead, so that an id recorded there is
    // found here.
    if (auto list = readArray(fileWithPath(kSkinSeen));
        list && containsId(*list, static_cast<int64_t>(skinId))) {
        return false;
    }
    Json info = MWUserDefaults::ziruDaziSkinInfo();
    // Zero stands for "no limit": if the skin info has no stamp, an unseen skin is reported as
    // new.
    uint64_t compare = 0;
    if (info.is_object() && info.contains("compareNewStamp")) {
        compare = static_cast<uint64_t>(intValue(info["compareNewStamp"]));
    }
    return compare == 0 || stamp >= compare;
}

void MWUtilityClass::setZiruDaziSkinHasRead(uint64_t skinId) {
    appendSeenId(fileWithPath(kSkinSeen), static_cast<int64_t>(skinId));
}

// Unlike stories, a book is new only when its entry says so; a missing file, entry or flag gives
// false.
bool MWUtilityClass::isNewBook(const std::string& key) {
    auto book = core::PropertyList::read(fileWithPath(kBookFile));
    if (!book || !book->is_object()) return false;
    auto entry = book->find(key);
    if (entry == book->end() || !entry->is_object()) return false;
    auto flag = entry->find("plistBookShowNew");
    return flag != entry->end() && intValue(*flag) != 0;
}

// Only an existing entry is changed. An unknown key returns before the write, so no entry is made
// for it.
void MWUtilityClass::setBookIsOld(const std::string& key) {
    std::lock_guard lock(recordsMutex());
    std::string path = fileWithPath(kBookFile);
    auto book = readForUpdate(path, false);
    if (!book) return;
    auto entry = book->find(key);
    if (entry == book->end() || !entry->is_object()) return;
    (*entry)["plistBookShowNew"] = false;
    (void)writeToFile(path, *book);
}

// The number is added to the stored badge value and does not replace it: with 3 stored, passing 2
// shows "5" and passing -1 shows "2".
void MWUtilityClass::setTabBarBadgeNumber(int n) {
    int64_t total = n;
    {
        std::lock_guard lock(recordsMutex());
        Json stored = MWUserDefaults::valueForKey("tabBarBadgeValue");
        if (!stored.is_null()) total += intValue(stored);
        total = std::clamp<int64_t>(total, INT32_MIN, INT32_MAX);
        MWUserDefaults::setInteger(total, "tabBarBadgeValue");
    }
    // Posted after the inner block has released the lock, so an observer that runs during the post
    // can use these records without blocking on its own thread.
    setTabBarBadgeText(std::to_string(total));
}

// This only posts the text; the value stored under "tabBarBadgeValue" stays as it was, so the next
// numeric change starts from the old number.
void MWUtilityClass::setTabBarBadgeText(const std::string& text) {
    core::NotificationCenter::defaultCenter().post("addBadgeToTabBar", text, Json{{"index", "3"}});
}

// The file is an array of days, each with a "date" and an "itemlist" of id and count pairs. The
// lock is held from the read to the write so that plays counted at the same time are not lost.
void MWUtilityClass::recordStoryPlayCount(int64_t storyId) {
    if (storyId == 0) return;
    std::lock_guard lock(recordsMutex());
    std::string path = fileWithPath(kRecordPlayCount);
    Json days = readForUpdate(path, true).value_or(Json::array());
    std::string day = today();
    bool counted = false;
    for (auto& record : days) {
        // The object test protects value(), which throws on other kinds of JSON. A record without
        // a date yields null, which never equals the day text.
        if (!record.is_object() || record.value("date", Json()) != day) continue;
        auto items = record.find("itemlist");
        if (items == record.end() || !items->is_array()) continue; // passed over
        plusRecordCount(storyId, *items);
        counted = true;
        // Only the first usable record of the day is raised; a second one with the same date would
        // otherwise count the play twice.
        break;
    }
    if (!counted) {
        // Reached on the first play of a day, and also when the day's record has no usable list.
        // Story 7 then starts as id 7 with count 1.
        days.push_back(Json{{"date", day}, {"itemlist", Json::array({Json{{"id", storyId}, {"count", 1}}})}});
    }
    (void)writeToFile(path, days);
}

void MWUtilityClass::recordStoryPlayCount(const std::string& storyId) {
    recordStoryPlayCount(intValue(storyId));
}

// Works on the list in place and neither locks nor saves; recordStoryPlayCount does both around
// the call.
void MWUtilityClass::plusRecordCount(int64_t storyId, Json& items) {
    if (!items.is_array()) items = Json::array();
    for (auto& item : items) {
        if (!item.is_object() || !item.contains("id") || intValue(item["id"]) != storyId) continue;
        auto count = item.find("count");
        if (count == item.end()) continue; // an item without a count is passed over
        *count = plusOne(intValue(*count));
        // Stops at the first match, so a duplicate item further on keeps its count.
        return;
    }
    items.push_back(Json{{"id", storyId}, {"count", 1}});
}

void MWUtilityClass::downloadCountStatistics(const std::string& storyName, const std::string& storyIdText) {
    downloadCountStatistics(std::vector<std::pair<std::string, std::string>>{{storyName, storyIdText}});
}

// The whole batch costs one read and one write. A pair that appears twice in it is counted twice,
// since each step builds on the dictionary in memory.
void MWUtilityClass::downloadCountStatistics(
    const std::vector<std::pair<std::string, std::string>>& stories) {
    std::lock_guard lock(recordsMutex());
    std::string path = fileWithPath(kDownloadedCount);
    std::optional<Json> counts;
    for (const auto& [storyName, storyIdText] : stories) {
        if (storyName.empty() || storyIdText.empty()) continue;
        // Loaded at the first usable pair, so a batch in which each pair lacks a name or an id
        // leaves the file untouched.
        if (!counts) counts = readForUpdate(path, false).value_or(Json::object());
        // Name and id both belong to the key: "Sun" with "12" gives "Mowlo_S_Sun_12". A story that
        // is renamed therefore starts a new count.
        std::string key = "Mowlo_S_" + storyName + "_" + storyIdText;
        (*counts)[key] = plusOne(counts->contains(key) ? intValue((*counts)[key]) : 0);
    }
    if (counts) (void)writeToFile(path, *counts);
}

// Gives the caller its own copy, which can later be passed to removeDownloadCounts to take off
// exactly those amounts.
std::optional<Json> MWUtilityClass::downloadCounts() {
    std::lock_guard lock(recordsMutex());
    auto counts = core::PropertyList::read(fileWithPath(kDownloadedCount));
    if (!counts || !counts->is_object()) return std::nullopt;
    return counts;
}

// Subtracts the sent amounts instead of clearing the file, so downloads counted since the copy was
// taken survive: 5 stored and 3 sent leaves 2, while 5 sent removes the key.
bool MWUtilityClass::removeDownloadCounts(const Json& sent) {
    if (!sent.is_object()) return false;
    std::lock_guard lock(recordsMutex());
    std::string path = fileWithPath(kDownloadedCount);
    Json counts = readForUpdate(path, false).value_or(Json::object());
    for (const auto& item : sent.items()) {
        // A key that is no longer stored is skipped, since operator[] would otherwise insert it.
        if (!counts.contains(item.key())) continue;
        const int64_t left = intValue(counts[item.key()]) - intValue(item.value());
        if (left > 0) {
            counts[item.key()] = left;
        } else {
            counts.erase(item.key());
        }
    }
    return writeToFile(path, counts);
}

void MWUtilityClass::downloadCountStatistics(const std::shared_ptr<MWAStory>& story) {
    if (!story) return;
    // A story without a name becomes an empty text here, which the batch version skips.
    downloadCountStatistics(story->name().value_or(""), story->storyIDText());
}

void MWUtilityClass::configeMaxLocalStoriesCount() {
    std::lock_guard lock(recordsMutex());
    // Sets the default of 100 only when nothing is stored, so a value chosen earlier is kept.
    if (MWUserDefaults::valueForKey("max_local_story").is_null())
        MWUserDefaults::setInteger(100, "max_local_story");
}

// Takes the lock itself, so it must not be called with recordsMutex held. Reading can also create
// the file.
std::optional<Json> MWUtilityClass::getVideoContentLengthDic() {
    std::lock_guard lock(recordsMutex());
    return videoContentLengthDicLocked();
}

bool MWUtilityClass::saveVideoCLWithID(const std::string& videoId, const Json& contentLength) {
    // Null is refused because getVideoContentLengthWithID returns null for "not known".
    if (contentLength.is_null()) return false;
    std::lock_guard lock(recordsMutex());
    auto dict = videoContentLengthDicLocked();
    if (!dict) return false;
    (*dict)[videoId] = contentLength;
    return writeToFile(getVideoCacheFolderPath() + "/" + kVideoContentLength, *dict);
}

// The lookup runs on a private copy after the lock is released. An unknown id and an unavailable
// dictionary both give null.
Json MWUtilityClass::getVideoContentLengthWithID(const std::string& videoId) {
    auto dict = getVideoContentLengthDic();
    if (!dict) return Json();
    auto it = dict->find(videoId);
    return it != dict->end() ? *it : Json();
}

std::optional<std::string> MWUtilityClass::parseVideoIDWithURL(const std::string& path) {
    // The size test also makes front() valid, as it is undefined on an empty string.
    if (path.size() <= 1 || path.front() != '/') return std::nullopt;
    std::string rest = path.substr(1);
    // Without an underscore, find gives npos and the whole rest is taken: "/123_save.mp4" and
    // "/123" both give "123", while "/_x" gives an empty id that is refused below.
    std::string id = rest.substr(0, rest.find('_'));
    // The id names files that are served and deleted: only digits may pass.
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return id;
}

bool MWUtilityClass::removecacheStory(const std::string& name) {
    // The name becomes part of a path or a suffix below, so it is checked before either is built.
    if (!core::files::isSafeName(name)) {
        LOG_WARN("cache", "refusing to remove an unsafe cache name");
        return false;
    }
    // A name with this ending means one exact file in the video folder; other names are matched
    // against the endings of story files.
    if (endsWith(name, "_save.mp4")) {
        std::string folder = getVideoCacheFolderPath();
        std::string path = folder + "/" + name;
        if (!core::files::isInsideFolder(path, folder) || !core::files::exists(path) ||
            core::files::isDirectory(path)) {
            return false;
        }
        return core::files::remove(path);
    }
    std::string folder = getStoryCacheFolderPath();
    // The leading underscore keeps ids apart: "12" matches "Sun_12.mp3" but not "Sun_112.mp3".
    std::string suffix = "_" + name + ".mp3";
    bool matched = false;
    for (const auto& entry : core::files::list(folder)) {
        if (!endsWith(entry, suffix)) continue;
        std::string path = folder + "/" + entry;
        if (core::files::isDirectory(path)) continue;
        matched = true;
        // The first failure ends the loop with false, although files removed before it stay
        // removed.
        if (!core::files::remove(path)) return false;
    }
    return matched;
}

double MWUtilityClass::getCacheTotalCapacity() {
    // Entries whose size cannot be read add nothing to the sum.
    auto sumOf = [](const std::string& folder, auto keep) {
        double total = 0;
        for (const auto& entry : core::files::list(folder)) {
            if (!keep(entry)) continue;
            if (auto size = core::files::fileSize(folder + "/" + entry)) total += static_cast<double>(*size);
        }
        return total;
    };
    // The video folder lies inside the story folder, but the ".mp3" filter keeps it out of the
    // first sum, so videos are added only by the last one. Images ending in "_banner" are left
    // out.
    return sumOf(getStoryCacheFolderPath(), [](const std::string& n) { return endsWith(n, ".mp3"); }) +
           sumOf(getImageCacheFolderPath(), [](const std::string& n) { return !endsWith(n, "_banner"); }) +
           sumOf(getVideoCacheFolderPath(), [](const std::string&) { return true; });
}
