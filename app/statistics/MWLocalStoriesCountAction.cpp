/*
 * Holds four independent reports that start from local data and act only when there is something
 * new to tell. The story and recording counts are limited by a day mark, the token by the last one
 * stored, and the play report by the content of its file. The three that use the network change
 * their stored state only after an answer without error, so a failed attempt can be repeated by a
 * later start(). The recording count sends nothing and marks its day at once.
 */
#include "app/statistics/MWLocalStoriesCountAction.h"

#include <algorithm>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWRequestData.h"
#include "app/statistics/LastSavedDateComparisonAndModification.h"
#include "app/statistics/MWStoryDownloadedCountAction.h"
#include "platform/core/Numbers.h"
#include "platform/core/UserDefaults.h"

// ---- Local stories count ----

std::optional<std::string> MWLocalStoriesCountService::getPostData() {
    core::Json body = postCommonInfo();
    body["app_name"] = "Mowlo";
    body["app_version"] = MWUtilityClass::getBundleVersion();
    body["identifier"] = MWUtilityClass::cfUUIDfromKeyChain();
    body["request_name"] = kRequestName;
    body["request_info"] = requestInfo_;
    return body.dump();
}

// Does nothing while a request is under way or once today's report was accepted.
void MWLocalStoriesCountAction::start() {
    if (service()) return;
    if (LastSavedDateComparisonAndModification::isLastReportedLocalStoryCountDateToday()) return;
    auto list = MWUtilityClass::readPlistFileWithPath("localStoryListNew", 1);
    // A list that cannot be read is reported as "0". Twelve entries give {"10": "12"}, the number
    // being sent as text.
    const size_t count = list ? list->size() : 0;
    sendService(std::make_shared<MWLocalStoriesCountService>(core::Json{{"10", std::to_string(count)}}));
}

void MWLocalStoriesCountAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (response.kError) {
        reportError(core::Error{kMWLocalStoriesCountErrorDomain, kErrorCode, "本地故事数量上报出错啦"});
        return;
    }
    // Marked only here, after the error check, so that a refused report leaves the day open for
    // another start().
    LastSavedDateComparisonAndModification::setLastReportedLocalStoryCountDateToday();
    reportData(MWActionData(std::make_shared<core::Json>(response.reply)));
}

// ---- Local recordings count ----

std::optional<int64_t> MWLocalRecordsCountReportAction::start() {
    const std::string today = MWUtilityClass::todayDateString();
    // A missing mark is an empty optional, which never equals today's text, so the first run
    // counts.
    if (MWUserDefaults::stringForKey(kReportedDateKey) == today) return std::nullopt;
    auto store = GWStore::storeForObject("CDRecord");
    auto count = store->managedObjectContext()->count(store::FetchRequest("CDRecord"));
    MWUserDefaults::setString(today, kReportedDateKey);
    (void)core::UserDefaults::standard()->synchronize();
    // An empty result of this method means "already counted today"; a count that fails comes back
    // as 0.
    return count ? static_cast<int64_t>(*count) : 0;
}

// ---- Old played-count report ----

namespace {

// A per-day play record: {"date": text, "itemlist": [{"id", "count"}]}.
bool isDayRecord(const core::Json& record) {
    // The type checks let the merge below index both fields without meeting a missing or wrongly
    // typed one.
    return record.is_object() && record.contains("date") && record["date"].is_string() &&
           record.contains("itemlist") && record["itemlist"].is_array();
}

// A missing count or one that cannot be read as a number is worth 0 plays.
int64_t playCount(const core::Json& item) {
    return item.is_object() && item.contains("count") ? core::Numbers::toInt64(item["count"]).value_or(0) : 0;
}

// Takes each sent item's count off the kept item of the same id; items left without plays go.
void takeSentPlays(const core::Json& sentItems, core::Json& keptItems) {
    // The loop walks the sent items while erasing from the kept ones, so the erasures do not
    // disturb it.
    for (const auto& sentItem : sentItems) {
        if (!sentItem.is_object() || !sentItem.contains("id")) continue;
        auto kept = std::find_if(keptItems.begin(), keptItems.end(), [&](const core::Json& item) {
            return item.is_object() && item.contains("id") && item["id"] == sentItem["id"];
        });
        if (kept == keptItems.end()) continue;
        // Sent 3 and now 5 leaves 2; sent 3 and still 3 leaves 0, and the item goes.
        const int64_t left = playCount(*kept) - playCount(sentItem);
        if (left > 0) {
            (*kept)["count"] = left;
        } else {
            keptItems.erase(kept);
        }
    }
}

} // namespace

std::optional<std::string> MWPlayedCountStatisticService::getPostData() {
    setRequestCID("312");
    MWRequestData data(312);
    data.requestArray = records_;
    return convertData(data);
}

void MWPlayedCountStatisticAction::start() {
    if (service()) return;
    auto records = MWUtilityClass::readPlistFileWithPath(kFileName, 1);
    if (!records || records->empty()) return;
    // The copy is what receiveData later takes off the file, which may have grown by then.
    sent_ = *records;
    sendService(std::make_shared<MWPlayedCountStatisticService>(sent_));
}

void MWPlayedCountStatisticAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    core::Json sent = std::move(sent_);
    sent_ = nullptr;
    // The file is untouched here, so the same plays go out with the next start().
    if (response.kError) return;
    // Only what travelled leaves the file: plays counted meanwhile (new items, or more plays of an item of
    // a day that was sent) stay for the next report.
    core::Json left = MWUtilityClass::readPlistFileWithPath(kFileName, 1).value_or(core::Json::array());
    for (const auto& record : sent) {
        // An identical record matches whatever its shape; otherwise two day records match by date,
        // since their items may have changed since sending.
        auto it = std::find_if(left.begin(), left.end(), [&](const core::Json& kept) {
            return kept == record ||
                   (isDayRecord(kept) && isDayRecord(record) && kept["date"] == record["date"]);
        });
        if (it == left.end()) continue;
        // Nothing was added to this record since it was sent, so it goes as a whole.
        if (*it == record || !isDayRecord(record)) {
            left.erase(it);
            continue;
        }
        takeSentPlays(record["itemlist"], (*it)["itemlist"]);
        // A day whose last item was taken off is dropped too, so no empty day is sent later.
        if ((*it)["itemlist"].empty()) left.erase(it);
    }
    (void)MWUtilityClass::writeDataToPlistFile(left, kFileName);
    reportData(MWActionData());
}

// ---- Old push-token report ----

std::optional<std::string> MWTokenReportService::getPostData() {
    setRequestCID("313");
    MWRequestData data(313);
    data.request = core::Json{{"token", token_}};
    return convertData(data);
}

void MWTokenReportAction::start() {
    if (service()) return;
    // With no token stored yet the comparison is false, so a first token is sent.
    if (theToken_.empty() || MWUserDefaults::stringForKey("token") == theToken_) return;
    sendService(std::make_shared<MWTokenReportService>(theToken_));
}

void MWTokenReportAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    // The stored text is what start() compares with, so the same token is not sent again.
    MWUserDefaults::setString(theToken_, "token");
    reportData(MWActionData());
}
