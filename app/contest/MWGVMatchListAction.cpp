/*
 * Requests the contest list and, when the reply carries one, refreshes the cached page and the
 * stored values before the delegate hears the contests. An answer passes from receiveData() to
 * requestSucceed(), which depends on analyzeResponseData() to tell an empty list from a missing
 * one.
 */
#include "app/contest/MWGVMatchListAction.h"

#include "app/contest/BGVCacheHelper.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecker.h"

namespace {
using D = MWDictionaryActionData;
}

void MWGVMatchListAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    auto service = std::make_shared<MWGVMatchListService>(lastID_, count_);
    service->setStamp(0);
    sendService(std::move(service));
}

void MWGVMatchListAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    releaseService();
}

void MWGVMatchListAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // Frees the slot that start() checks, so the delegate can start again from its callback.
    releaseService();
    if (onError(response)) return;
    requestSucceed(response.reply);
}

std::shared_ptr<MWGVData> MWGVMatchListAction::analyzeResponseData(const core::Json& reply) {
    auto page = std::make_shared<MWGVData>();
    const core::Json* response = D::dictionaryForKey(reply, "response");
    page->stamp = static_cast<uint32_t>(D::integerForKey(reply, "stamp"));
    page->total = response ? static_cast<uint32_t>(D::integerForKey(*response, "total")) : 0;
    const core::Json* items = response ? D::arrayForKey(*response, "itemlist") : nullptr;
    if (!items) return page;
    // Judged on the raw array, not on the contests kept: a list whose items are all dropped does
    // not count as empty.
    page->isItemEmpty = items->empty();
    for (const auto& item : *items)
        if (auto match = MWMatchData::fromItem(item)) page->matchList.push_back(std::move(match));
    return page;
}

void MWGVMatchListAction::requestSucceed(const core::Json& reply) {
    auto page = analyzeResponseData(reply);
    // A missing "itemlist", or one with no usable contest, stops here and leaves the cache as it
    // was. An explicitly empty array goes on and clears the cached list.
    if (page->matchList.empty() && !page->isItemEmpty) {
        reportData(MWActionData());
        return;
    }
    BGVCacheHelper::setMatchList(page);
    MWUserDefaults::setInteger(static_cast<int64_t>(core::Clock::current()), "match_list_last_request_stmap");
    saveCurrentActivitiesCountToUserDefaults(page->matchList);
    // The report gets its own vector, but its elements are the same contest objects the cached
    // page holds.
    reportData(MWActionData(std::make_shared<MWMatchDataList>(page->matchList)));
}

void MWGVMatchListAction::saveCurrentActivitiesCountToUserDefaults(const MWMatchDataList& matches) {
    int64_t running = 0;
    for (const auto& m : matches)
        if (m && m->isRunningAt(core::Clock::current())) ++running;
    MWUserDefaults::setInteger(running, "MWCurrentActivityCount");
}

bool MWGVMatchListAction::setRequestFrequencySwitchEnabled(bool enabled) {
    if (!enabled) return true;
    // The first query stores a default interval of 86400 seconds, so this check can write to the
    // defaults.
    if (MWUserDefaults::valueForKey("next_req_time").is_null())
        MWUserDefaults::setInteger(86400, "next_req_time");
    if (MWUserDefaults::valueForKey("match_list_last_request_stmap").is_null() ||
        MWUserDefaults::valueForKey("next_req_time").is_null()) {
        return true;
    }
    // 32-bit seconds, as stored; the second arm catches a clock set back.
    auto last = static_cast<int32_t>(MWUserDefaults::integerForKey("match_list_last_request_stmap"));
    auto interval = static_cast<int32_t>(MWUserDefaults::integerForKey("next_req_time"));
    auto now = static_cast<int32_t>(static_cast<int64_t>(core::Clock::current()));
    // With last 100000 and interval 86400, the request is due after 186400, or when the clock
    // reads below 13600. The sums are 64-bit, so they cannot overflow the 32-bit values.
    return static_cast<int64_t>(last) + interval < now || static_cast<int64_t>(interval) + now < last;
}
