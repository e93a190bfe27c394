// MWParticipatedData: derived getters, the keyed archive and the my-entries reading.
#include <cstdlib>

#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/PropertyList.h"

namespace {
using D = MWDictionaryActionData;

constexpr const char* kEntryArchiveClassKey = "$class";
constexpr const char* kEntryArchiveClassName = "MWParticipatedData";

std::optional<std::string> entrySuffixed(const std::optional<std::string>& base, const char* suffix) {
    if (!base || base->empty()) return std::nullopt;
    return *base + suffix;
}

// The archive's integer fields, by key.
struct entryIntField {
    const char* key;
    int32_t MWParticipatedData::*field;
};
constexpr entryIntField kEntryIntFields[] = {
    {"per_praise_count", &MWParticipatedData::perPraiseCount},
    {"per_play_count", &MWParticipatedData::perPlayCount},
    {"duration", &MWParticipatedData::duration},
    {"record_id", &MWParticipatedData::recordID},
    {"record_total_count", &MWParticipatedData::recordTotalCount},
    {"verify_type", &MWParticipatedData::verifyType},
    {"baby_age", &MWParticipatedData::babyAge},
    {"baby_gender", &MWParticipatedData::babyGender},
    {"game_id", &MWParticipatedData::gameID},
};
struct entryTextField {
    const char* key;
    std::optional<std::string> MWParticipatedData::*field;
};
constexpr entryTextField kEntryTextFields[] = {
    {"pic_url", &MWParticipatedData::picUrl},
    {"icon_pic_url", &MWParticipatedData::iconPicUrl},
    {"audio_url", &MWParticipatedData::audioUrl},
    {"user_name", &MWParticipatedData::userName},
    {"baby_name", &MWParticipatedData::babyName},
    {"record_name", &MWParticipatedData::recordName},
    {"author", &MWParticipatedData::author},
    {"review_note", &MWParticipatedData::reviewNote},
    {"waterMark_pic_url", &MWParticipatedData::waterMarkPicUrl},
};

} // namespace

std::optional<std::string> MWParticipatedData::singleCellImageURL() const {
    return entrySuffixed(basepicurl, "582");
}
std::optional<std::string> MWParticipatedData::doubleCellImageURL() const {
    return entrySuffixed(basepicurl, "316");
}
std::optional<std::string> MWParticipatedData::tripleCellImageURL() const {
    return entrySuffixed(zoompicurl, "210");
}

core::Json MWParticipatedData::encodeWithCoder() const {
    core::Json coder = core::Json::object();
    for (const auto& f : kEntryIntFields)
        coder[f.key] = static_cast<int64_t>(this->*f.field);
    for (const auto& f : kEntryTextFields)
        if (const auto& text = this->*f.field) coder[f.key] = *text;
    return coder;
}

void MWParticipatedData::initWithCoder(const core::Json& coder) {
    *this = MWParticipatedData();
    for (const auto& f : kEntryIntFields)
        this->*f.field = static_cast<int32_t>(D::integerForKey(coder, f.key));
    for (const auto& f : kEntryTextFields)
        this->*f.field = D::stringForKey(coder, f.key);
    isActivity = true;
}

core::Result<std::string> MWParticipatedData::archivedData() const {
    core::Json root = encodeWithCoder();
    root[kEntryArchiveClassKey] = kEntryArchiveClassName;
    return core::PropertyList::toBinary(root);
}

std::shared_ptr<MWParticipatedData> MWParticipatedData::unarchive(std::string_view bytes) {
    auto root = core::PropertyList::parse(bytes);
    if (!root || !root->is_object() ||
        D::stringForKey(*root, kEntryArchiveClassKey) != kEntryArchiveClassName) {
        return nullptr;
    }
    auto entry = std::make_shared<MWParticipatedData>();
    entry->initWithCoder(*root);
    return entry;
}

void MWParticipatedData::readUser(const core::Json& user) {
    babyAge = static_cast<int32_t>(D::integerForKey(user, "age"));
    if (D::numberForKey(user, "district")) userDistrict = std::to_string(D::integerForKey(user, "district"));
    userFigure = D::stringForKey(user, "figure");
    babyGender = static_cast<int32_t>(static_cast<uint32_t>(D::integerForKey(user, "gender")));
    author = D::stringForKey(user, "name");
    if (D::numberForKey(user, "id")) {
        authorID = static_cast<int32_t>(D::integerForKey(user, "id"));
    } else if (auto text = D::stringForKey(user, "id")) {
        authorID = static_cast<int32_t>(std::strtoll(text->c_str(), nullptr, 10));
    }
    userPhotos.clear();
    if (const core::Json* photos = D::arrayForKey(user, "photos")) {
        for (const auto& element : *photos) {
            if (element.is_string()) {
                userPhotos.push_back(element.get<std::string>());
            } else if (auto url = D::stringForKey(element, "url")) {
                userPhotos.push_back(*url);
            }
        }
    }
}

std::shared_ptr<MWParticipatedData>
MWParticipatedData::readMyEntry(const core::Json& item, const std::optional<std::string>& domain) {
    auto e = std::make_shared<MWParticipatedData>();
    e->recordID = static_cast<int32_t>(D::integerForKey(item, "id"));
    e->recordName = D::stringForKey(item, "name");
    e->duration = static_cast<int32_t>(D::integerForKey(item, "seconds"));
    e->verifyType = static_cast<int32_t>(D::integerForKey(item, "state"));
    e->reviewNote = D::stringForKey(item, "note");
    if (auto pic = D::stringForKey(item, "picurl")) e->picUrl = *pic + "0";
    if (auto zoom = D::stringForKey(item, "zoompicurl")) e->iconPicUrl = *zoom + "82";
    auto audio = D::stringForKey(item, "audurl");
    if (audio && audio->starts_with("http")) {
        e->audioUrl = audio;
    } else {
        e->audioUrl = MWUtilityClass::getUrlWithDomain(domain, audio, std::to_string(e->recordID) + ".mp3");
    }
    e->gameID = static_cast<int32_t>(D::integerForKey(item, "gameid"));
    e->shareURL = D::stringForKey(item, "shareurl");
    e->creatTime = static_cast<uint32_t>(D::integerForKey(item, "ctime"));
    e->gameCount = static_cast<uint32_t>(D::integerForKey(item, "gcount"));
    e->gamePraise = static_cast<uint32_t>(D::integerForKey(item, "gpraise"));
    e->sharecount = static_cast<uint32_t>(D::integerForKey(item, "sharecount"));
    e->perPraiseCount = static_cast<int32_t>(D::integerForKey(item, "praise"));
    e->perPlayCount = static_cast<int32_t>(D::integerForKey(item, "count"));
    e->audioCommentCount = static_cast<int32_t>(D::integerForKey(item, "comment_count"));
    if (const core::Json* user = D::dictionaryForKey(item, "user")) e->readUser(*user);
    return e;
}
