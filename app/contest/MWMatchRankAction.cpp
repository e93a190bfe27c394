/*
 * Builds the contest rank request and turns its answer into a page. The action makes a service
 * from its own stored values, and the service fills in the body and the header fields. The reply
 * comes back through answer() into the static readReply(), which can also be called without an
 * action.
 */
#include "app/contest/MWMatchRankAction.h"

#include "app/contest/MWGVPageReply.h"
#include "app/foundation/MWDictionaryActionData.h"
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

std::shared_ptr<MWBaseService> MWMatchRankAction::makeService() const {
    return std::make_shared<MWMatchRankService>(gameID_, type_, lastID_, percount_, stamp_);
}

std::shared_ptr<MWGVData> MWMatchRankAction::readReply(const core::Json& reply) {
    auto frame = MWGVPageReply::read(reply);
    // The page is returned rather than null, so answer() reports success with an empty list when
    // "response" is missing.
    if (!frame.response) return frame.page;
    if (const core::Json* items = D::arrayForKey(*frame.response, "itemlist"))
        for (auto& entry : MWBaseAction::convertToRankMetaData(*items, frame.domain))
            frame.page->itemList.push_back(std::move(entry));
    return frame.page;
}

core::Result<MWActionData> MWMatchRankAction::answer(const core::Json& reply) {
    return MWActionData(readReply(reply));
}
