#include "app/contest/MWRankClassListAction.h"

#include "app/contest/BGVCacheHelper.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/ThreadChecker.h"

namespace {
using D = MWDictionaryActionData;

// Entry items (ctype 1) or user items (ctype 2) of a list; nothing for any other ctype.
std::vector<std::shared_ptr<MWGVMetaData>> rankListConvertItems(const core::Json* items, int64_t ctype,
                                                                const std::string& domain) {
    if (!items) return {};
    if (ctype == 1) return MWBaseAction::convertToRankMetaData(*items, domain);
    if (ctype == 2) return MWBaseAction::storyConvertToRankMetaData(*items, domain);
    return {};
}
} // namespace

void MWRankClassListAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    auto service = std::make_shared<MWRankClassListService>(len_, lastID_);
    service->setStamp(stamp_);
    sendService(std::move(service));
}

void MWRankClassListAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    releaseService();
    setActionDelegate({});
}

std::shared_ptr<MWGVData> MWRankClassListAction::readReply(const core::Json& reply) {
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(D::integerForKey(reply, "stamp"));
    const std::string domain = D::stringForKey(reply, "domain").value_or("");
    const core::Json* response = D::dictionaryForKey(reply, "response");
    if (!response) return page;
    page->total = static_cast<uint32_t>(D::integerForKey(*response, "total"));
    const core::Json* items = D::arrayForKey(*response, "itemlist");
    if (!items) return page;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        auto c = std::make_shared<MWRankClassMetaData>();
        c->baseID = static_cast<int32_t>(D::integerForKey(item, "id"));
        c->title = D::stringForKey(item, "name");
        c->type = static_cast<int32_t>(D::integerForKey(item, "type"));
        c->iconURL = D::stringForKey(item, "pic");
        c->ctype = static_cast<int32_t>(D::integerForKey(item, "ctype"));
        if (c->ctype != 1 && c->ctype != 2) continue;
        c->storyChildren = rankListConvertItems(D::arrayForKey(item, "childs"), c->ctype, domain);
        page->classList.push_back(std::move(c));
    }
    return page;
}

void MWRankClassListAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto page = readReply(response.reply);
    if (D::dictionaryForKey(response.reply, "response")) BGVCacheHelper::setRankList(page);
    reportData(MWActionData(page));
}

void MWRanklistAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    auto service = std::make_shared<MWRanklistService>(rankID_, len_, lastID_);
    service->setStamp(stamp_);
    sendService(std::move(service));
}

void MWRanklistAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    releaseService();
    setActionDelegate({});
}

std::shared_ptr<MWGVData> MWRanklistAction::readReply(const core::Json& reply) {
    auto page = std::make_shared<MWGVData>();
    page->stamp = static_cast<uint32_t>(D::integerForKey(reply, "stamp"));
    const std::string domain = D::stringForKey(reply, "domain").value_or("");
    const core::Json* response = D::dictionaryForKey(reply, "response");
    if (!response) return page;
    page->total = static_cast<uint32_t>(D::integerForKey(*response, "total"));
    for (auto& entry : rankListConvertItems(D::arrayForKey(*response, "itemlist"),
                                            D::integerForKey(*response, "ctype"), domain))
        page->itemList.push_back(std::move(entry));
    return page;
}

void MWRanklistAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    reportData(MWActionData(readReply(response.reply)));
}
