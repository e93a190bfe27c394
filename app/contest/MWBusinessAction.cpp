/*
 * Fetches the business items of one type and turns the reply into an MWListInfo. The service
 * supplies the request body and, for type 3, a stamp read from a local file. When the answer
 * comes, receiveData() releases the service, lets onError() take service errors, parses the rest
 * with readReply(), and stores the list in the shared dictionary before the delegate hears of it.
 */
#include "app/contest/MWBusinessAction.h"

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBusinessData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

namespace {
using D = MWDictionaryActionData;
constexpr int32_t kActivityType = 3;
} // namespace

core::Json MWBusinessService::postObject() {
    return core::Json{{"type", static_cast<uint32_t>(type_)}, {"height", 0}, {"width", 0}};
}

void MWBusinessService::updateRequestHeader(core::Json& header) {
    if (type_ != kActivityType) return;
    // A whole stamp travels as an integer, as the platform's JSON writer prints a whole double.
    const double stamp = getActivtiyStampFromLocalPlist();
    // The cast back must equal the stamp: 12.0 goes out as 12, while 12.5 fails the test and stays
    // a double.
    if (auto whole = core::Numbers::fromDouble<int64_t>(stamp);
        whole && static_cast<double>(*whole) == stamp) {
        header["stamp"] = *whole;
    } else {
        header["stamp"] = stamp;
    }
}

double MWBusinessService::getActivtiyStampFromLocalPlist() {
    auto file = MWUtilityClass::readPlistFileWithPath("activityData", 0);
    return file ? D::doubleForKey(*file, "stamp") : 0;
}

void MWBusinessAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWBusinessService>(type_));
}

core::Result<std::shared_ptr<MWListInfo>> MWBusinessAction::readReply(const core::Json& reply) {
    auto info = std::make_shared<MWListInfo>();
    // A reply without "response" is no error: it gives a list info with the stamp and no items.
    const core::Json* response = D::dictionaryForKey(reply, "response");
    info->setStamp(static_cast<uint32_t>(D::integerForKey(reply, "stamp")));
    if (const core::Json* items = response ? D::arrayForKey(*response, "itemlist") : nullptr) {
        for (const auto& item : *items) {
            // One bad item drops the items already read, since info is local to this call.
            if (!item.is_object()) return MWServiceError(-5);
            info->editableResult().push_back(
                MWCacheValue(std::make_shared<MWBusinessData>(MWBusinessData::fromItem(item))));
        }
    }
    if (const core::Json* del = response ? D::arrayForKey(*response, "del") : nullptr) {
        for (const auto& element : *del)
            info->delList().push_back(MWCacheValue(std::make_shared<core::Json>(element)));
    }
    return info;
}

void MWBusinessAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // Released before any report, so a delegate that calls start() from its callback is not turned
    // away by the service() check.
    releaseService();
    if (onError(response)) return;
    auto info = readReply(response.reply);
    if (!info) {
        reportError(info.error());
        return;
    }
    // Stored before the report, so a listener that looks in the dictionary already finds this
    // reply.
    MWDataManager::shareInstance()->businessDic()[MWDataManager::key(type_)] = MWCacheValue(info.value());
    reportData(MWActionData(info.value()));
}
