/*
 * Converts a story record from and to its JSON dictionary, and works out its download addresses.
 * The constructor reads through lenient helpers that turn missing or unsuitable values into
 * defaults, and toDictionary() writes the same keys back. The address methods build on
 * addressFrom(), which needs a story id, and each keeps its first successful result in a member
 * that no setter clears. Fields outside the dictionary, such as pressTime, stamp and isNew, are
 * lost when a record is written and read again.
 */
#include "app/protocol/transport/MWStory.h"

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Numbers.h"

namespace {

// Texts; a number (an id written as a number by some older records) reads as its decimal text.
std::optional<std::string> readString(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    // Only whole numbers count: 43 reads as "43", while 12.5 or a boolean falls through to
    // nothing.
    if (it->is_number_integer() || it->is_number_unsigned()) {
        return it->dump();
    }
    return std::nullopt;
}

// A number, a boolean or the leading integer of a text (read leniently, saturating), as the record's
// 32-bit field; 0 for anything else.
int32_t readInteger(const core::Json& dict, const char* key, int32_t missing = 0) {
    // The fallback stands in for an absent key only. A key that is present goes through the
    // conversion, whatever its type.
    auto it = dict.find(key);
    if (it == dict.end()) {
        return missing;
    }
    return MWStory::toField(core::Numbers::integerValue(*it));
}

bool readBool(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end()) {
        return false;
    }
    return core::Numbers::boolValue(*it);
}

// The texts of an array (other elements are skipped); nothing when the value is no array.
std::optional<std::vector<std::string>> readTexts(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_array()) {
        return std::nullopt;
    }
    // An array without any text gives an empty list, not nothing, so toDictionary() writes it back
    // as an empty array.
    std::vector<std::string> texts;
    for (const auto& element : *it) {
        if (element.is_string()) {
            texts.push_back(element.get<std::string>());
        }
    }
    return texts;
}

void write(core::Json& out, const char* key, const std::optional<std::string>& value) {
    if (value) {
        out[key] = *value;
    }
}

bool nonEmpty(const std::optional<std::string>& s) {
    return s && !s->empty();
}

} // namespace

MWStory::MWStory(const core::Json& d) {
    // Set ahead of the object check so that a non-object also ends with 1; the member's own
    // default is 0.
    encryType_ = 1; // records written before the cipher kind was stored were all enciphered
    if (!d.is_object()) {
        return;
    }
    lrcAddress_ = readString(d, "lrc");
    lrcVer_ = readInteger(d, "lrcver");
    storyId_ = readString(d, "id");
    title_ = readString(d, "name");
    spic_ = readString(d, "spic");
    speakerName_ = readString(d, "anc");
    categoryName_ = readString(d, "albumnm");
    bpic_ = readTexts(d, "bpic");
    domain_ = readString(d, "domain");
    lstory_ = readString(d, "lstory");
    hstory_ = readString(d, "hstory");
    timeLength_ = readString(d, "slen");
    prodcutVersion_ = readString(d, "productVersion");
    // The fallback of 1 must be repeated here, because this assignment replaces the value set at
    // the top. A stored 0 stays 0.
    encryType_ = readInteger(d, "encryType", 1);
    orderby_ = readInteger(d, "orderby");
    picversion_ = readInteger(d, "picversion");
    albumid_ = readInteger(d, "albumid");
    downloadStamp_ = readInteger(d, "downloadStamp");
    playCounts_ = readInteger(d, "playCounts");
    isUpdated_ = readBool(d, "isStoryInfoUpdated");
    iconHasExisted_ = readBool(d, "iconHasExisted");
    playViewImageHasExisted_ = readBool(d, "playViewImageHasExisted");
}

std::shared_ptr<MWStory> MWStory::initWithDictionary(const core::Json& dictionary) {
    return std::make_shared<MWStory>(dictionary);
}

core::Json MWStory::toDictionary() const {
    core::Json d = core::Json::object();
    write(d, "lrc", lrcAddress_);
    d["lrcver"] = lrcVer_;
    write(d, "id", storyId_);
    write(d, "name", title_);
    write(d, "spic", spic_);
    write(d, "anc", speakerName_);
    write(d, "albumnm", categoryName_);
    if (bpic_) {
        d["bpic"] = *bpic_;
    }
    write(d, "domain", domain_);
    write(d, "lstory", lstory_);
    write(d, "hstory", hstory_);
    write(d, "slen", timeLength_);
    // Takes the running application's version, not prodcutVersion_, so a record read from an older
    // file is stamped anew when it is written.
    d["productVersion"] = MWUtilityClass::getBundleVersion();
    d["encryType"] = encryType_;
    d["orderby"] = orderby_;
    d["picversion"] = picversion_;
    d["albumid"] = albumid_;
    d["downloadStamp"] = downloadStamp_;
    d["playCounts"] = playCounts_;
    d["isStoryInfoUpdated"] = isUpdated_;
    d["iconHasExisted"] = iconHasExisted_;
    d["playViewImageHasExisted"] = playViewImageHasExisted_;
    return d;
}

std::optional<std::string> MWStory::addressFrom(const std::optional<std::string>& path,
                                                const std::string& resourceName) const {
    // The callers build the resource name with value_or(""), so without this check a record
    // lacking an id would ask for a file named just ".mp3" or ".png".
    if (!storyId_) {
        return std::nullopt;
    }
    return MWUtilityClass::getUrlWithDomain(domain_, path, resourceName);
}

std::optional<std::string> MWStory::lowAudioDownLoadUrl() {
    if (!lowAudioDownLoadUrl_) {
        // A network address is returned as it stands and needs neither id nor domain; anything
        // else, a missing path included, goes to addressFrom().
        lowAudioDownLoadUrl_ = lstory_ && MWUtilityClass::isNetUrl(*lstory_)
                                   ? lstory_
                                   : addressFrom(lstory_, storyId_.value_or("") + ".mp3");
    }
    return lowAudioDownLoadUrl_;
}

std::optional<std::string> MWStory::highAudioDownLoadUrl() {
    if (!highAudioDownLoadUrl_) {
        highAudioDownLoadUrl_ = hstory_ && MWUtilityClass::isNetUrl(*hstory_)
                                    ? hstory_
                                    : addressFrom(hstory_, storyId_.value_or("") + ".mp3");
    }
    return highAudioDownLoadUrl_;
}

std::optional<std::string> MWStory::iconURL() {
    if (!iconURL_ && nonEmpty(spic_)) {
        iconURL_ = addressFrom(spic_, storyId_.value_or("") + ".png");
    }
    return iconURL_;
}

std::optional<std::vector<std::string>> MWStory::picDownLoadURLs() {
    // Covers two cases at once: a list already kept is returned, and an unusable bpic_ returns the
    // still empty member. Only the first element is checked for being empty.
    if (picDownLoadURLs_ || !bpic_ || bpic_->empty() || bpic_->front().empty()) {
        return picDownLoadURLs_;
    }
    std::vector<std::string> urls;
    for (const auto& path : *bpic_) {
        // An element that gives no address is left out, so the result can be shorter than bpic_
        // and its positions need not match.
        if (auto url = addressFrom(path, storyId_.value_or("") + ".png")) {
            urls.push_back(*url);
        }
    }
    // An empty result is not kept, so a later call tries again, for instance once the id has been
    // set.
    if (!urls.empty()) {
        picDownLoadURLs_ = std::move(urls);
    }
    return picDownLoadURLs_;
}

std::optional<std::string> MWStory::lrcShowAddress() {
    if (!lrcShowAddress_ && nonEmpty(lrcAddress_)) {
        // The version is part of the file name, so id "9" with lrcVer_ 3 asks for "9_V3.lrc" and a
        // new version gets a new address.
        lrcShowAddress_ =
            addressFrom(lrcAddress_, storyId_.value_or("") + "_V" + std::to_string(lrcVer_) + ".lrc");
    }
    return lrcShowAddress_;
}
