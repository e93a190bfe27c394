#include "app/foundation/CDStory.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Numbers.h"

std::optional<core::Json> CDStory::foldersInfo() {
    auto v = value("foldersTimeStamp");
    if (v.isNull()) return std::nullopt;
    store::Bytes bytes = v.toBytes();
    if (bytes.empty() && v.isString()) {
        const std::string text = v.toString();
        bytes.assign(text.begin(), text.end());
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto parsed = MWUtilityClass::jsonParser(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

void CDStory::setFoldersInfo(const core::Json& info) {
    const std::string text = info.dump();
    setValue("foldersTimeStamp", store::Bytes(text.begin(), text.end()));
}

core::Json CDStory::getInfo() {
    // An entry of unknown age (a story fetched by its id, with no age list behind it) leaves the library
    // due for the start-up freshness check, which gives such entries their album context and age; a
    // library already marked up to date would otherwise keep the entry at age 0 for good.
    if (ageID_ == 0 && MWUserDefaults::isDBUpdateToLastest()) MWUserDefaults::setIsUpdateToLastest(false);
    core::Json info = core::Json::object();
    info["ageID"] = ageID_;
    if (auto v = albumid()) info["albumID"] = *v;
    if (auto v = categoryName()) info["albumName"] = *v;
    if (auto v = orderby()) info["orderBy"] = *v;
    info["stamp"] = stamp_;
    return info;
}

namespace {

std::optional<int64_t> numberIn(const core::Json* entry, const char* key) {
    if (!entry || !entry->is_object()) return std::nullopt;
    auto it = entry->find(key);
    if (it == entry->end()) return std::nullopt;
    return core::Numbers::toInt64(*it); // a number beyond int64 (or NaN) counts as absent
}

} // namespace

void CDStory::updateInfoWithDic(const core::Json* entry) {
    ageID_ = static_cast<uint32_t>(numberIn(entry, "ageID").value_or(0));
    setAlbumid(numberIn(entry, "albumID"));
    std::optional<std::string> album;
    if (entry && entry->is_object()) {
        auto it = entry->find("albumName");
        if (it != entry->end() && it->is_string()) album = it->get<std::string>();
    }
    setCategoryName(album);
    setOrderby(numberIn(entry, "orderBy"));
    stamp_ = numberIn(entry, "stamp").value_or(0);
}
