/*
 * Sends the two rank requests and reads their replies into pages. The shared base asks the
 * subclass for its service and puts the stamp on it, so a subclass supplies only its own
 * parameters. Both readers pass their items through one converter chosen by ctype: the class list
 * does so for each class's children, the single list once for the whole reply. Only the class list
 * writes its page to the contest cache.
 */
#include "app/contest/MWRankClassListAction.h"

#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWGVPageReply.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/ThreadChecker.h"

namespace {
using D = MWDictionaryActionData;

// Entry items (ctype 1) or user items (ctype 2) of a list; nothing for any other ctype.
std::vector<std::shared_ptr<MWGVMetaData>> rankListConvertItems(const core::Json* items, int64_t ctype,
                                                                const std::string& domain) {
    // Callers pass the array lookup straight in, so a missing array arrives as null and becomes an
    // empty list.
    if (!items) return {};
    if (ctype == 1) return MWBaseAction::convertToRankMetaData(*items, domain);
    if (ctype == 2) return MWBaseAction::storyConvertToRankMetaData(*items, domain);
    return {};
}
} // namespace

void MWRankPageAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    releaseService();
    // Clearing the delegate as well means an object that cancels is no longer registered for this
    // action's answers.
    setActionDelegate({});
}

std::shared_ptr<MWBaseService> MWRankPageAction::makeService() const {
    auto service = makeRankService();
    // The stamp is set here for both requests, which is why makeRankService() has no need to deal
    // with it.
    service->setStamp(stamp_);
    return service;
}

// --- 538 ------------------------------------------------------------------------------------------------

std::shared_ptr<MWNewMCBaseService> MWRankClassListAction::makeRankService() const {
    return std::make_shared<MWRankClassListService>(len_, lastID_);
}

std::shared_ptr<MWGVData> MWRankClassListAction::readReply(const core::Json& reply) {
    auto frame = MWGVPageReply::read(reply);
    const core::Json* items = frame.response ? D::arrayForKey(*frame.response, "itemlist") : nullptr;
    if (!items) return frame.page;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        auto c = std::make_shared<MWRankClassMetaData>();
        c->baseID = static_cast<int32_t>(D::integerForKey(item, "id"));
        c->title = D::stringForKey(item, "name");
        c->type = static_cast<int32_t>(D::integerForKey(item, "type"));
        c->iconURL = D::stringForKey(item, "pic");
        c->ctype = static_cast<int32_t>(D::integerForKey(item, "ctype"));
        // Checked before the children are converted, so a dropped class costs no conversion. A
        // class with a known ctype but no "childs" is still listed, with no children.
        if (c->ctype != 1 && c->ctype != 2) continue;
        c->storyChildren = rankListConvertItems(D::arrayForKey(item, "childs"), c->ctype, frame.domain);
        frame.page->classList.push_back(std::move(c));
    }
    return frame.page;
}

core::Result<MWActionData> MWRankClassListAction::answer(const core::Json& reply) {
    auto page = readReply(reply);
    // readReply() gives a page even without a "response"; this check keeps such an empty page from
    // replacing the stored rank list.
    if (D::dictionaryForKey(reply, "response")) BGVCacheHelper::setRankList(page);
    return MWActionData(page);
}

// --- 539 ------------------------------------------------------------------------------------------------

std::shared_ptr<MWNewMCBaseService> MWRanklistAction::makeRankService() const {
    return std::make_shared<MWRanklistService>(rankID_, len_, lastID_);
}

std::shared_ptr<MWGVData> MWRanklistAction::readReply(const core::Json& reply) {
    auto frame = MWGVPageReply::read(reply);
    if (!frame.response) return frame.page;
    // Here one ctype, read from the response itself, decides for all items, unlike the class list
    // where each item carries its own.
    for (auto& entry : rankListConvertItems(D::arrayForKey(*frame.response, "itemlist"),
                                            D::integerForKey(*frame.response, "ctype"), frame.domain))
        frame.page->itemList.push_back(std::move(entry));
    return frame.page;
}

core::Result<MWActionData> MWRanklistAction::answer(const core::Json& reply) {
    return MWActionData(readReply(reply));
}
