/*
 * Counts banner clicks in a property list and reports the totals. A click reads the whole file,
 * raises one entry and writes it back. The report sends a snapshot of the file and, once accepted,
 * subtracts that snapshot from what the file holds by then.
 */
#include "app/statistics/MWBannerStatisticsReportAction.h"

#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWStoryDownloadedCountAction.h"
#include "platform/core/PropertyList.h"

namespace {
// A missing, unreadable or non-dictionary file reads as an empty object, so callers can index it
// directly.
core::Json bannerCounts() {
    auto counts = core::PropertyList::read(MWBannerClickedStatisticsAction::filePath());
    return counts && counts->is_object() ? *counts : core::Json::object();
}
// Any value that is not an integer counts as 0.
int64_t bannerCount(const core::Json& value) {
    return value.is_number_integer() ? value.get<int64_t>() : 0;
}
} // namespace

std::string MWBannerClickedStatisticsAction::filePath() {
    return MWUtilityClass::fileWithPath("banner_statistics.archiver");
}

void MWBannerClickedStatisticsAction::clickedBannerAtId(const std::string& bannerID) {
    const std::string key = "Mowlo_Banner_" + bannerID;
    core::Json counts = bannerCounts();
    // A first click stores 1; a stored 4 becomes 5.
    counts[key] = (counts.contains(key) ? bannerCount(counts[key]) : 0) + 1;
    const bool written = static_cast<bool>(core::PropertyList::write(filePath(), counts));
    if (auto d = delegate.lock()) {
        if (written) {
            d->saveBannerStatisticsSucceed();
        } else {
            d->saveBannerStatisticsFailed();
        }
    }
}

std::optional<std::string> MWBannerStatisticsReportService::getPostData() {
    core::Json body = postCommonInfo();
    body["request_name"] = MWStoryDownloadedCountService::kRequestName;
    body["request_info"] = requestInfo_;
    return body.dump();
}

void MWBannerStatisticsReportAction::start() {
    if (service()) return;
    core::Json counts = bannerCounts();
    if (counts.empty()) return;
    // The snapshot is kept because the answer must be settled against what was sent, not against
    // the file's later content.
    sent_ = counts;
    sendService(std::make_shared<MWBannerStatisticsReportService>(sent_));
}

void MWBannerStatisticsReportAction::receiveData(const MWServiceResponse& response) {
    // Keeps the action alive to the end of the method, even if a callback drops its last other
    // owner.
    auto keep = shared_from_this();
    releaseService();
    core::Json sent = std::move(sent_);
    sent_ = nullptr;
    if (response.kError) {
        reportError(core::Error{});
        return;
    }
    // Clicks counted while the report travelled stay for the next one.
    core::Json counts = bannerCounts();
    for (const auto& item : sent.items()) {
        if (!counts.contains(item.key())) continue;
        // With 3 sent and 5 now in the file, 2 stay for the next report; with 3 and 3 the entry is
        // removed.
        const int64_t left = bannerCount(counts[item.key()]) - bannerCount(item.value());
        if (left > 0) {
            counts[item.key()] = left;
        } else {
            counts.erase(item.key());
        }
    }
    (void)core::PropertyList::write(MWBannerClickedStatisticsAction::filePath(), counts);
    reportData(MWActionData());
}
