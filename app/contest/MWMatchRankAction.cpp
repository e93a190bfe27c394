#include "app/contest/MWMatchRankAction.h"

#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Screen.h"

namespace {
using D = MWDictionaryActionData;
}

std::optional<int32_t> MWMatchRankService::wireType(int32_t clientType) {
    switch (clientType) {
    case kMatchRankTotal:
        return 1;
    case kMatchRankNew:
        return 3;
    case kMatchRankHot:
        return 2;
    default:
        return std::nullopt;
    }
}

core::Json MWMatchRankService::postObject() {
    core::Json body{{"gameid", gameID_}, {"lastid", lastID_}, {"percount", percount_}};
    if (auto wire = wireType(type_)) body["type"] = *wire;
    return body;
}

void MWMatchRankService::updateRequestHeader(core::Json& header) {
    header["api_version"] = 3;
    header["definition"] = MWNewMCBaseService::definitionForScale(ui::Screen::main().scale());
}

void MWMatchRankAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWMatchRankService>(gameID_, type_, lastID_, percount_, stamp_));
}

std::shared_ptr<MWGVData> MWMatchRankAction::readReply(const core::Json& reply) {
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(D::integerForKey(reply, "stamp"));
    const std::string domain = D::stringForKey(reply, "domain").value_or("");
    const core::Json* response = D::dictionaryForKey(reply, "response");
    if (!response) return page;
    page->total = static_cast<uint32_t>(D::integerForKey(*response, "total"));
    if (const core::Json* items = D::arrayForKey(*response, "itemlist"))
        for (auto& entry : MWBaseAction::convertToRankMetaData(*items, domain))
            page->itemList.push_back(std::move(entry));
    return page;
}

void MWMatchRankAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    reportData(MWActionData(readReply(response.reply)));
}
