#include "app/account/MWSomebodyHomePageActions.h"

#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Screen.h"

namespace {

const core::Json& member(const core::Json& object, const char* key) {
    static const core::Json kNone;
    if (!object.is_object()) return kNone;
    auto it = object.find(key);
    return it == object.end() ? kNone : *it;
}

int32_t intMember(const core::Json& object, const char* key) {
    const core::Json& v = member(object, key);
    if (v.is_number_integer()) {
        return v.is_number_unsigned() ? core::Numbers::clampFromDouble<int32_t>(double(v.get<uint64_t>()))
                                      : core::Numbers::clampFromDouble<int32_t>(double(v.get<int64_t>()));
    }
    if (v.is_number_float()) return core::Numbers::clampFromDouble<int32_t>(v.get<double>());
    return 0;
}

std::optional<std::string> textMember(const core::Json& object, const char* key) {
    const core::Json& v = member(object, key);
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

bool flagMember(const core::Json& object, const char* key) {
    const core::Json& v = member(object, key);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    return false;
}

core::Json withDefinition(core::Json header) {
    header["definition"] = MWNewMCBaseService::definitionForScale(ui::Screen::main().scale());
    return header;
}

} // namespace

core::Json MWGetSomebodyInfoService::requestHeader() {
    return withDefinition(MWMCBaseService::requestHeader());
}

core::Json MWGetSomebodyUploadListService::requestHeader() {
    return withDefinition(MWMCBaseService::requestHeader());
}

void MWGetSomebodyInfoAction::start() {
    if (service()) return;
    sendService(std::make_shared<MWGetSomebodyInfoService>(userId_));
}

std::shared_ptr<MWHomePageData> MWGetSomebodyInfoAction::profileOfReply(const core::Json& reply) {
    auto data = std::make_shared<MWHomePageData>();
    const core::Json& user = member(member(reply, "response"), "user");
    data->userName = textMember(user, "name");
    data->birthday = intMember(user, "age");
    data->gender = intMember(user, "gender");
    data->figureURL = textMember(user, "figure");
    data->districtCode = intMember(user, "district");
    data->userId = intMember(user, "id");
    const core::Json& photos = member(user, "photos");
    if (photos.is_array()) {
        for (const auto& entry : photos) {
            if (!entry.is_object()) continue;
            MWPhotoData photo;
            const int32_t id = intMember(entry, "id");
            photo.photoID = id < 0 ? 0 : uint32_t(id);
            photo.isInlegal = flagMember(entry, "state");
            photo.imageURL = textMember(entry, "url");
            photo.iconURL = MWPhotoData::iconURLOfEntry(entry);
            photo.isDefault = flagMember(entry, "default");
            data->photos.push_back(std::move(photo));
        }
    }
    return data;
}

void MWGetSomebodyInfoAction::receiveData(const MWServiceResponse& response) {
    releaseService();
    if (onError(response)) return;
    reportData(MWActionData(profileOfReply(response.reply)));
}

void MWGetSomebodyUploadListAction::start() {
    if (service()) return;
    sendService(std::make_shared<MWGetSomebodyUploadListService>(userId_, lastId_, count_));
}

std::shared_ptr<MWHomePageData> MWGetSomebodyUploadListAction::worksOfReply(const core::Json& reply) {
    auto data = std::make_shared<MWHomePageData>();
    const core::Json& response = member(reply, "response");
    data->totalCount = intMember(response, "totalcount");
    data->totalpraise = intMember(response, "totalpraise");
    data->totalComment = intMember(response, "total_comment");
    data->totalShare = intMember(response, "total_share");
    data->total = intMember(response, "total");
    const core::Json& items = member(response, "itemlist");
    if (items.is_array() && !items.empty()) {
        // The address base of the works' files sits in the response; older servers put it beside it.
        auto domain = textMember(response, "domain");
        if (!domain) domain = textMember(reply, "domain");
        data->uploads = convertToRankMetaData(items, domain.value_or(""));
    }
    return data;
}

void MWGetSomebodyUploadListAction::receiveData(const MWServiceResponse& response) {
    releaseService();
    if (onError(response)) return;
    reportData(MWActionData(worksOfReply(response.reply)));
}
