#pragma once
// The daily report of how often each story was downloaded: "storyDownloadedCount.plist" (story key ->
// count, kept by MWUtilityClass::downloadCountStatistics) travels as the "request_info" of the request
// named "accumulation_behavior_statistic".
//
//   auto action = std::make_shared<MWStoryDownloadedCountAction>();
//   action->setActionDelegate(delegate);
//   action->start();   // nothing is sent when reported today or when the file is missing or empty
//
// On "ret" 100 the day is marked and the counts that were sent are taken out of the file (counts added
// while the request was in flight stay for the next report). Any other answer, an undecodable one or a
// failed transfer keeps the file and the day mark and tells the delegate onAction(error) with the domain
// "local stories count error", code 7736, message "故事下载次数上报出错啦".
//
// Threads: main thread. Ownership as MWBaseAction.
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/statistics/MWStatisticBaseService.h"

inline constexpr const char* kMWLocalStoriesCountErrorDomain = "local stories count error";

class MWStoryDownloadedCountService : public MWStatisticBaseService {
public:
    static constexpr const char* kRequestName = "accumulation_behavior_statistic";
    explicit MWStoryDownloadedCountService(core::Json requestInfo);
    static std::shared_ptr<MWStoryDownloadedCountService> initWithRequestInfo(core::Json requestInfo);
    // {"request_name": ..., "request_info": the counts}.
    std::optional<std::string> getPostData() override;
    bool reportsFailures() const override { return true; }
    const core::Json& requestInfo() const { return requestInfo_; }

private:
    core::Json requestInfo_;
};

class MWStoryDownloadedCountAction : public MWBaseAction {
public:
    static constexpr const char* kFileName = "storyDownloadedCount.plist";
    static constexpr int64_t kErrorCode = 7736;

    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The counts of the report in flight (null when none).
    const core::Json& sentCounts() const { return sent_; }

private:
    core::Json sent_;
};
