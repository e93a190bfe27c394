/*
 * Reports the accumulated download counts and, once they are accepted, takes them out of the file.
 * start() copies the counts into sent_ and gives the same value to the service; receiveData()
 * needs that copy to know what to remove, so sent_ must not change while a request is in flight.
 */
#include "app/statistics/MWStoryDownloadedCountAction.h"

#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/LastSavedDateComparisonAndModification.h"
#include "platform/core/ThreadChecker.h"

MWStoryDownloadedCountService::MWStoryDownloadedCountService(core::Json requestInfo)
    : requestInfo_(std::move(requestInfo)) {}

std::shared_ptr<MWStoryDownloadedCountService>
MWStoryDownloadedCountService::initWithRequestInfo(core::Json requestInfo) {
    return std::make_shared<MWStoryDownloadedCountService>(std::move(requestInfo));
}

std::optional<std::string> MWStoryDownloadedCountService::getPostData() {
    core::Json body = postCommonInfo();
    body["request_name"] = kRequestName;
    body["request_info"] = requestInfo_;
    return body.dump();
}

void MWStoryDownloadedCountAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return; // one report at a time
    if (LastSavedDateComparisonAndModification::isLastReportedLocalStoryIDsDateToday()) return;
    auto counts = MWUtilityClass::downloadCounts();
    // Leaves without marking the day, so a later start() on the same day can still report counts
    // added since.
    if (!counts || counts->empty()) return;
    sent_ = *counts;
    sendService(MWStoryDownloadedCountService::initWithRequestInfo(sent_));
}

void MWStoryDownloadedCountAction::receiveData(const MWServiceResponse& response) {
    // Keeps this action alive to the end of the method, even if releasing the service or the
    // delegate's reaction drops the last other reference.
    auto keep = shared_from_this();
    releaseService();
    core::Json sent = std::move(sent_);
    // Sets the null that sentCounts() promises between reports, instead of relying on what the
    // move leaves behind.
    sent_ = nullptr;
    if (response.kError) {
        reportError(core::Error{kMWLocalStoriesCountErrorDomain, kErrorCode, "故事下载次数上报出错啦"});
        return;
    }
    LastSavedDateComparisonAndModification::setLastReportedLocalStoryIDsDateToday();
    // Only the counts that travelled leave the file: downloads queued meanwhile wait for the next report.
    (void)MWUtilityClass::removeDownloadCounts(sent);
    reportData(MWActionData(std::make_shared<core::Json>(response.reply)));
}
