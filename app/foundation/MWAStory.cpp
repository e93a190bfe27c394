/*
 * Holds one story's data, filled either from a JSON dictionary or from a stored CDStory record,
 * and derives from it the file paths, cache state and download addresses. The dictionary readers
 * accept loosely typed values and keep a missing value apart from a zero. Addresses are built on
 * first request and then kept, so refresh() has to run before the audio, picture and lrc ones are
 * built again. File checks go to the disk on each call. Changes of state and temporary progress
 * are passed to registered observers, whose list is guarded by a mutex.
 */
#include "app/foundation/MWAStory.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "app/foundation/CDStory.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/Numbers.h"

namespace {

// One second short of 15 days (15 * 86400 = 1296000). As the test is "greater than", an age of
// 1295999 is still fresh and 1296000 is stale.
constexpr int64_t kStaleAfterSeconds = 1295999; // stale when more than this has passed (15 days)

// Numbers may arrive as numbers or as numeric text; booleans count as 0 and 1.
std::optional<int64_t> readInteger(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || it->is_null()) {
        return std::nullopt;
    }
    const core::Json& v = *it;
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_integer() || v.is_number_unsigned()) {
        return v.get<int64_t>();
    }
    if (v.is_number_float()) {
        return core::Numbers::fromDouble<int64_t>(v.get<double>());
    }
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        size_t b = s.find_first_not_of(" \t");
        // Blank text counts as a present value of 0, whereas a missing key or a null gives
        // nullopt.
        if (b == std::string::npos) {
            return 0;
        }
        int64_t out = 0;
        const char* first = s.data() + b;
        // from_chars takes neither leading blanks nor a plus sign, so both are stepped over first.
        if (*first == '+') {
            ++first;
        }
        // Parsing stops at the first character that does not fit: "12abc" gives 12 and "3.7" gives
        // 3. A number too large for int64_t reports an error and reads 0.
        auto r = std::from_chars(first, s.data() + s.size(), out);
        return r.ec == std::errc() ? out : 0; // text that is no number reads 0, as its integer value does
    }
    return std::nullopt;
}

// A number with its fraction (numbers, numeric text; booleans count as 0 and 1). Text that is no number
// reads 0, as readInteger reads it.
std::optional<double> readReal(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || it->is_null()) {
        return std::nullopt;
    }
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // NaN and infinity are treated as missing. JSON has no way to write them, so they must not
        // reach toDictionary.
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        size_t b = s.find_first_not_of(" \t");
        if (b == std::string::npos) {
            return 0.0;
        }
        const char* first = s.data() + b;
        if (*first == '+') {
            ++first;
        }
        double out = 0;
        auto r = std::from_chars(first, s.data() + s.size(), out);
        // from_chars also accepts words such as "inf" and "nan", hence the finite check after a
        // successful parse.
        return r.ec == std::errc() && std::isfinite(out) ? out : 0.0;
    }
    // Whole numbers and booleans are left to readInteger, which also turns arrays and objects into
    // nullopt.
    auto whole = readInteger(dict, key);
    return whole ? std::optional<double>(static_cast<double>(*whole)) : std::nullopt;
}

// A number becomes its JSON text, so 12 reads as "12". Booleans, arrays and objects count as
// missing.
std::optional<std::string> readString(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || it->is_null()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    if (it->is_number()) {
        return it->dump();
    }
    return std::nullopt;
}

bool readBool(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end()) {
        return false;
    }
    return core::Numbers::boolValue(*it);
}

// An unset value writes no key at all, so that a reader can tell it from 0 or an empty string.
template <typename T> void write(core::Json& out, const char* key, const std::optional<T>& value) {
    if (value) {
        out[key] = *value;
    }
}

bool fileExists(const std::string& path) {
    // The error_code overload makes a failed lookup answer false instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool nonEmpty(const std::optional<std::string>& s) {
    return s && !s->empty();
}

} // namespace

MWAStory::MWAStory(const core::Json& d) {
    // Anything but an object leaves the fields at their defaults, so callers still get a usable,
    // empty story.
    if (!d.is_object()) {
        return;
    }
    storyID_ = readInteger(d, "id").value_or(0);
    name_ = readString(d, "name");
    spic_ = readString(d, "spic");
    speakerName_ = readString(d, "anc");
    categoryName_ = readString(d, "albumnm");
    bpic_ = readString(d, "bpic");
    domain_ = readString(d, "domain");
    lstory_ = readString(d, "lstory");
    hstory_ = readString(d, "hstory");
    timeLength_ = readString(d, "slen");
    lrcaddress_ = readString(d, "lrc");
    lrcVer_ = readInteger(d, "lrcver");
    orderby_ = readInteger(d, "orderby");
    picversion_ = readInteger(d, "picversion");
    albumid_ = readInteger(d, "albumid");
    downloadStamp_ = readReal(d, "downloadStamp");
    playCounts_ = readInteger(d, "playCounts");
    isUpdate_ = readInteger(d, "isStoryInfoUpdated");
    // Older records have no cipher mark: their downloaded audio was always enciphered.
    encrypt_ = d.contains("encryType") ? readInteger(d, "encryType") : std::optional<int64_t>(1);
    iconHasExisted_ = readBool(d, "iconHasExisted");
    playViewImageHasExisted_ = readBool(d, "playViewImageHasExisted");
}

std::shared_ptr<MWAStory> MWAStory::initWithCDStory(CDStory& stored) {
    auto story = std::make_shared<MWAStory>();
    story->fillFrom(stored);
    return story;
}

// Overwrites the fields in place, including with unset values from the record. Addresses already
// built are not touched here; refresh() drops the audio, picture and lrc ones.
void MWAStory::fillFrom(CDStory& stored) {
    name_ = stored.name();
    storyID_ = stored.storyID();
    domain_ = stored.domain();
    timeLength_ = stored.timeLength();
    speakerName_ = stored.speakerName();
    updateTime_ = stored.updateTime();
    spic_ = stored.spic();
    bpic_ = stored.bpic();
    hstory_ = stored.hstory();
    lstory_ = stored.lstory();
    picversion_ = stored.picversion();
    orderby_ = stored.orderby();
    categoryName_ = stored.categoryName();
    albumid_ = stored.albumid();
    encrypt_ = stored.encrypt();
    lrcVer_ = stored.lrcVer();
    lrcaddress_ = stored.lrcaddress();
    downloadStamp_ = stored.downloadStamp();
    playCounts_ = stored.playCounts();
    isUpdate_ = stored.isUpdate();
    stamp_ = stored.stamp();
    isVideo_ = stored.isVideo();
    ageID_ = stored.ageID();
    ageBegin_ = stored.ageBegin();
    ageEnd_ = stored.ageEnd();
    storyUpdateTime_ = stored.storyUpdateTime();
}

// The value is stored before the observers run, so they read the new one. They are called on the
// caller's thread, even when the value has not changed.
void MWAStory::setState(int32_t v) {
    state_ = v;
    notifyFieldObservers(kStateKey);
}

void MWAStory::setTempProgress(float v) {
    tempProgress_ = v;
    notifyFieldObservers(kTempProgressKey);
}

// The token is the only handle for removal. Tokens come from a counter that moves on with each
// call, so removing one observer does not free its token for another.
uint64_t MWAStory::addFieldObserver(FieldObserver observer) {
    std::lock_guard lock(fieldObservers_.mutex);
    const uint64_t token = fieldObservers_.nextToken++;
    fieldObservers_.list.emplace_back(token, std::move(observer));
    return token;
}

// An unknown token removes nothing. A notification that has already copied the list may still call
// the removed observer.
void MWAStory::removeFieldObserver(uint64_t token) {
    std::lock_guard lock(fieldObservers_.mutex);
    std::erase_if(fieldObservers_.list, [token](const auto& entry) { return entry.first == token; });
}

void MWAStory::notifyFieldObservers(const char* key) {
    std::vector<FieldObserver> observers;
    {
        // The list is copied under the lock and the calls are made after it is released, so an
        // observer can add or remove observers without running into a lock its own thread holds.
        std::lock_guard lock(fieldObservers_.mutex);
        if (fieldObservers_.list.empty()) return;
        for (const auto& entry : fieldObservers_.list)
            observers.push_back(entry.second);
    }
    for (auto& observer : observers)
        observer(*this, key);
}

std::shared_ptr<MWAStory> MWAStory::initWithDictionary(const core::Json& dictionary) {
    return std::make_shared<MWAStory>(dictionary);
}

// Makes a story from a bare address, with no dictionary or record behind it. Returns nullptr for a
// number outside 1 to 9999, an empty address or an empty title.
std::shared_ptr<MWAStory> MWAStory::storyWithAudioURL(const std::string& audioURL, const std::string& title,
                                                      int number, const std::string& imageURL) {
    if (number < 1 || number > 9999 || audioURL.empty() || title.empty()) {
        return nullptr;
    }
    auto story = std::make_shared<MWAStory>();
    // The number is negated to form the id: number 25 gives id -25.
    story->storyID_ = -number;
    // One address serves both qualities, so the high and the low getter have the same source.
    story->hstory_ = audioURL;
    story->lstory_ = audioURL;
    story->name_ = title;
    if (!imageURL.empty()) {
        story->bpic_ = imageURL;
    }
    return story;
}

core::Json MWAStory::toDictionary() const {
    core::Json d = core::Json::object();
    // The id goes out as text, which readInteger turns back into a number when the dictionary is
    // read again.
    d["id"] = std::to_string(storyID_);
    write(d, "name", name_);
    write(d, "spic", spic_);
    write(d, "anc", speakerName_);
    write(d, "albumnm", categoryName_);
    write(d, "bpic", bpic_);
    write(d, "domain", domain_);
    write(d, "lstory", lstory_);
    write(d, "hstory", hstory_);
    write(d, "slen", timeLength_);
    write(d, "lrc", lrcaddress_);
    write(d, "lrcver", lrcVer_);
    write(d, "orderby", orderby_);
    write(d, "albumid", albumid_);
    write(d, "downloadStamp", downloadStamp_);
    write(d, "playCounts", playCounts_);
    write(d, "isStoryInfoUpdated", isUpdate_);
    write(d, "encryType", encrypt_);
    d["iconHasExisted"] = iconHasExisted_;
    d["playViewImageHasExisted"] = playViewImageHasExisted_;
    return d;
}

std::string MWAStory::localAudioFilePath() const {
    return MWUtilityClass::fileWithPath(storyIDText() + "_0.mp3");
}
std::string MWAStory::localAudioWithEncryptFilePath() const {
    return MWUtilityClass::fileWithPath(storyIDText() + "_1.mp3");
}
std::string MWAStory::localLrcFilePath() const {
    return MWUtilityClass::fileWithPath(storyIDText() + ".lrc");
}
std::string MWAStory::localPictureFilePath() const {
    return MWUtilityClass::fileWithPath(storyIDText() + "_storyPlayView");
}
std::string MWAStory::localVideoFilePath() const {
    return MWUtilityClass::fileWithPath(storyIDText() + ".mp4");
}
// The digit after "cache_" tells the four cache files of a story apart: 0 high complete, 1 high
// incomplete, 2 low complete, 3 low incomplete. Changing one orphans the files already on disk.
std::string MWAStory::highCompleteCachePath() const {
    return MWUtilityClass::fileWithCacheFolderPath("cache_0_" + storyIDText() + ".mp3");
}
std::string MWAStory::highIncompleteCachePath() const {
    return MWUtilityClass::fileWithCacheFolderPath("cache_1_" + storyIDText() + ".mp3");
}
std::string MWAStory::lowCompleteCachePath() const {
    return MWUtilityClass::fileWithCacheFolderPath("cache_2_" + storyIDText() + ".mp3");
}
std::string MWAStory::lowIncompleteCachePath() const {
    return MWUtilityClass::fileWithCacheFolderPath("cache_3_" + storyIDText() + ".mp3");
}

bool MWAStory::isAudioFileInLocal() const {
    return fileExists(localAudioFilePath());
}
bool MWAStory::isAudioFileWithEncryptInLocal() const {
    return fileExists(localAudioWithEncryptFilePath());
}
bool MWAStory::localLrcFileExist() const {
    return fileExists(localLrcFilePath());
}
bool MWAStory::isHighCompleteCacheInLocal() const {
    return fileExists(highCompleteCachePath());
}
bool MWAStory::isHighIncompleteCacheInLocal() const {
    return fileExists(highIncompleteCachePath());
}
bool MWAStory::isLowCompleteCacheInLocal() const {
    return fileExists(lowCompleteCachePath());
}
bool MWAStory::isLowIncompleteCacheInLocal() const {
    return fileExists(lowIncompleteCachePath());
}

// Combines one flag per kind of file found, so several can be set together: a complete high cache
// beside a downloaded file gives kHighComplete | kDownloaded. No file at all gives 0.
int MWAStory::localAudioCacheState() const {
    int state = 0;
    if (isHighCompleteCacheInLocal()) {
        state |= kHighComplete;
    }
    if (isHighIncompleteCacheInLocal()) {
        state |= kHighIncomplete;
    }
    if (isLowCompleteCacheInLocal()) {
        state |= kLowComplete;
    }
    if (isLowIncompleteCacheInLocal()) {
        state |= kLowIncomplete;
    }
    // Either form of the downloaded audio, "_0.mp3" or "_1.mp3", sets the same flag. Callers who
    // need to know which must ask the two checks themselves.
    if (isAudioFileInLocal() || isAudioFileWithEncryptInLocal()) {
        state |= kDownloaded;
    }
    return state;
}

bool MWAStory::isNeedRePullInfo() const {
    if (!storyUpdateTime_) {
        return true; // never refreshed, whatever the clock says
    }
    auto now = static_cast<int64_t>(core::Clock::current());
    // An update time later than the clock gives a negative age, which counts as fresh.
    return now - *storyUpdateTime_ > kStaleAfterSeconds;
}

// Shared by the address getters for audio, pictures and lrc. A field that is already a full
// address is returned unchanged; otherwise one is composed from domain_, the field and resourceId.
std::optional<std::string> MWAStory::addressFrom(const std::optional<std::string>& field,
                                                 const std::string& resourceId) const {
    if (!field) {
        return std::nullopt;
    }
    if (MWUtilityClass::isNetUrl(*field)) {
        return field;
    }
    return MWUtilityClass::getUrlWithDomain(domain_, field, resourceId);
}

std::optional<std::string> MWAStory::lowAudioDownLoadUrl() {
    // Only a successful result is kept. While lstory_ is unset the address stays nullopt and the
    // next call tries again.
    if (!lowAudioDownLoadUrl_) {
        lowAudioDownLoadUrl_ = addressFrom(lstory_, storyIDText() + ".mp3");
    }
    return lowAudioDownLoadUrl_;
}

std::optional<std::string> MWAStory::highAudioDownLoadUrl() {
    if (!highAudioDownLoadUrl_) {
        highAudioDownLoadUrl_ = addressFrom(hstory_, storyIDText() + ".mp3");
    }
    return highAudioDownLoadUrl_;
}

std::optional<std::string> MWAStory::highVideoDownLoadUrl() {
    if (!highVideoDownLoadUrl_) {
        // The field is used as it stands, without addressFrom, so domain_ plays no part for video.
        // An empty hstory_ counts as missing and lstory_ takes its place.
        highVideoDownLoadUrl_ = nonEmpty(hstory_) ? hstory_ : lstory_;
    }
    return highVideoDownLoadUrl_;
}

std::optional<std::string> MWAStory::iconURL() {
    // An empty picture field is stopped here, before addressFrom, which only turns away an unset
    // one.
    if (!iconURL_ && nonEmpty(spic_)) {
        iconURL_ = addressFrom(spic_, storyIDText() + ".png");
    }
    return iconURL_;
}

std::optional<std::string> MWAStory::picDownLoadURL() {
    if (!picDownLoadURL_ && nonEmpty(bpic_)) {
        picDownLoadURL_ = addressFrom(bpic_, storyIDText() + ".png");
    }
    return picDownLoadURL_;
}

std::optional<std::string> MWAStory::lrcShowAddress() {
    if (!lrcShowAddress_ && nonEmpty(lrcaddress_)) {
        // The version becomes part of the resource name: 3 gives "_V3.lrc", and an unset version
        // gives "_V0.lrc".
        auto version = static_cast<int>(lrcVer_.value_or(0));
        lrcShowAddress_ = addressFrom(lrcaddress_, storyIDText() + "_V" + std::to_string(version) + ".lrc");
    }
    return lrcShowAddress_;
}

std::optional<std::string> MWAStory::getVideoURL() {
    std::string path = localVideoFilePath();
    // The disk is asked on each call and the local answer is not kept, so a file that appears or
    // disappears changes the next result.
    if (fileExists(path)) {
        return "file://" + path;
    }
    return highVideoDownLoadUrl();
}

// Call this after changing the fields the addresses are built from. Nothing is rebuilt here; each
// getter does so when it is next asked.
void MWAStory::refresh() {
    lrcShowAddress_.reset();
    picDownLoadURL_.reset();
    iconURL_.reset();
    lowAudioDownLoadUrl_.reset();
    highAudioDownLoadUrl_.reset();
}
