/*
 * Converts one message between its JSON dictionary, its keyed archive and its place in a per-user
 * cache file. Decoding from an archive or the cache goes through fromDictionary, and encoding goes
 * through dictionary(), so a key changed in one must change in the other. The cache functions are
 * static and find their file through cachePath, which turns down an id that is not all digits
 * before the disk is touched.
 */
#include "app/community/messages/MWMessageCenterData.h"

#include <algorithm>

#include "app/community/messages/MWTypedReads.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Font.h"

namespace {

using D = MWDictionaryActionData;

bool isDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr const char* kArchiveClassKey = "$class";
constexpr const char* kArchiveClassName = "MWMessageCenterData";

std::string cacheFolder() {
    return core::AppFolders::documents() + "/cacheFolder/messageCache";
}

} // namespace

int32_t MWMessageCenterData::typeValue() const {
    if (type.is_boolean()) return type.get<bool>() ? 1 : 0;
    if (type.is_number()) return core::Numbers::clampTo<int32_t>(type).value_or(0);
    if (type.is_string()) {
        int64_t v = core::Numbers::leadingInteger(type.get<std::string>());
        // The text is parsed to 64 bits and clamped before the narrowing cast, so "3000000000"
        // gives 2147483647 instead of wrapping to a negative number.
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    return 0;
}

int MWMessageCenterData::numLineOfText() {
    if (!text || text->empty()) return 0;
    const ui::Font font = ui::Font::system(14);
    textRect_ = font.sizeOfText(*text, 260, 0);
    // The cap comes before the division, so the result counts the lines that fit the box, not
    // those of the whole text: with a line height of 20, never more than 24.
    textRect_.height = std::min(textRect_.height, 480.0);
    const double line = font.lineHeight();
    if (line <= 0) return 0;
    // A partly filled line is cut off: height 50 with line height 20 gives 2.
    return core::Numbers::clampFromDouble<int>(textRect_.height / line);
}

std::shared_ptr<MWMessageCenterData> MWMessageCenterData::fromDictionary(const core::Json& entry) {
    auto m = std::make_shared<MWMessageCenterData>();
    m->msgid = mw_messages::numberForKey<int32_t>(entry, "id");
    // Kept in the form it arrived in, so that dictionary() writes a string "2" back as a string
    // and not as a number.
    if (const core::Json* t = D::valueForKey(entry, "type", D::Kind::Any)) m->type = *t;
    m->title = D::stringForKey(entry, "title");
    m->text = D::stringForKey(entry, "text");
    m->icon = D::stringForKey(entry, "icon");
    m->msgctime = mw_messages::numberForKey<uint32_t>(entry, "ctime");
    m->storyid = mw_messages::numberForKey<int32_t>(entry, "story_id");
    m->replyid = mw_messages::numberForKey<int32_t>(entry, "ex");
    m->newreplyid = mw_messages::numberForKey<int32_t>(entry, "ex1");
    m->senduser = mw_messages::numberForKey<int32_t>(entry, "send_user");
    return m;
}

core::Json MWMessageCenterData::dictionary() const {
    core::Json d = core::Json::object();
    d["id"] = msgid;
    // Property lists have no null, so absent values are left out. The numbers are written even
    // when 0.
    if (!type.is_null()) d["type"] = type;
    if (title) d["title"] = *title;
    if (text) d["text"] = *text;
    if (icon) d["icon"] = *icon;
    d["ctime"] = msgctime;
    d["story_id"] = storyid;
    d["ex"] = replyid;
    d["ex1"] = newreplyid;
    d["send_user"] = senduser;
    return d;
}

core::Json MWMessageCenterData::encodeWithCoder() const {
    return dictionary();
}

void MWMessageCenterData::initWithCoder(const core::Json& coder) {
    *this = *fromDictionary(coder.is_object() ? coder : core::Json::object());
}

core::Result<std::string> MWMessageCenterData::archivedData() const {
    core::Json root = encodeWithCoder();
    // The marker is added here and not in dictionary(), so cache entries do not carry it.
    // fromDictionary does not read it.
    root[kArchiveClassKey] = kArchiveClassName;
    return core::PropertyList::toBinary(root);
}

std::shared_ptr<MWMessageCenterData> MWMessageCenterData::unarchive(std::string_view bytes) {
    auto root = core::PropertyList::parse(bytes);
    // The object test must come before the marker lookup, since a property list may also have an
    // array or a plain value as its root.
    if (!root || !root->is_object() || D::stringForKey(*root, kArchiveClassKey) != kArchiveClassName) {
        return nullptr;
    }
    auto message = std::make_shared<MWMessageCenterData>();
    message->initWithCoder(*root);
    return message;
}

std::optional<std::string> MWMessageCenterData::cachePath(const std::string& userId) {
    // The id becomes part of a file name: digits only, so that no id can leave the folder.
    if (!isDigits(userId)) return std::nullopt;
    // User 10001 gets ".../cacheFolder/messageCache/10001message.plist".
    return cacheFolder() + "/" + userId + "message.plist";
}

MWMessageCenterData::Cache MWMessageCenterData::readCache(const std::string& userId) {
    Cache cache;
    auto path = cachePath(userId);
    if (!path) return cache;
    auto file = core::PropertyList::read(*path);
    if (!file || !file->is_object()) return cache;
    const int32_t count = mw_messages::numberForKey<int32_t>(*file, "count");
    if (count < 1) return cache;
    cache.total = mw_messages::numberForKey<int32_t>(*file, "total");
    cache.count = count;
    // A damaged count cannot make the reader loop past what the file holds.
    const size_t n = std::min<size_t>(static_cast<size_t>(count), file->size());
    // The size of the file's dictionary includes "total" and "count". With a stored count of 50
    // and only entries "0" and "1", n is min(50, 4) = 4: two real messages, then two blank ones,
    // while cache.count stays 50.
    cache.messages.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const core::Json* entry = D::dictionaryForKey(*file, std::to_string(i));
        // A blank message fills the gap, so that position i in the vector still matches key i in
        // the file.
        cache.messages.push_back(fromDictionary(entry ? *entry : core::Json::object()));
    }
    return cache;
}

bool MWMessageCenterData::writeCache(const std::string& userId,
                                     const std::vector<std::shared_ptr<MWMessageCenterData>>& list,
                                     int32_t total) {
    auto path = cachePath(userId);
    if (!path) return false;
    core::Json d = core::Json::object();
    size_t i = 0;
    for (const auto& m : list) {
        // The index moves on only for a non-null message, which keeps the keys consecutive as
        // readCache expects: {a, null, b} is stored as "0" and "1" with count 2.
        if (m) d[std::to_string(i++)] = m->dictionary();
    }
    d["total"] = total;
    d["count"] = i;
    auto xml = core::PropertyList::toXml(d);
    if (!xml) return false;
    // The folder is made only after the conversion to XML has succeeded, so a failed conversion
    // changes nothing on disk.
    if (!core::files::isDirectory(cacheFolder()) && !core::files::createFolders(cacheFolder())) return false;
    return core::files::writeAtomically(*path, *xml).ok();
}

bool MWMessageCenterData::removeCache(const std::string& userId) {
    auto path = cachePath(userId);
    return path && core::files::remove(*path);
}
