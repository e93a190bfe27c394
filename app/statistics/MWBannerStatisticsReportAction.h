#pragma once
// Banner clicks, counted in "banner_statistics.archiver" (a dictionary "Mowlo_Banner_<id>" -> count kept
// as a binary property list) and reported as "accumulation_behavior_statistic". Built; nothing in the app
// creates these classes.
//
// Threads: main thread. Ownership as MWBaseAction.
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/statistics/MWStatisticBaseService.h"

class MWBannerClickedDelegate {
public:
    virtual ~MWBannerClickedDelegate() = default;
    virtual void saveBannerStatisticsSucceed() {}
    virtual void saveBannerStatisticsFailed() {}
};

class MWBannerClickedStatisticsAction {
public:
    static std::string filePath();
    // Adds one click of the banner and tells the delegate whether the file was written.
    void clickedBannerAtId(const std::string& bannerID);
    std::weak_ptr<MWBannerClickedDelegate> delegate;
};

class MWBannerStatisticsReportService : public MWStatisticBaseService {
public:
    explicit MWBannerStatisticsReportService(core::Json requestInfo) : requestInfo_(std::move(requestInfo)) {}
    std::optional<std::string> getPostData() override;
    bool reportsFailures() const override { return true; }

private:
    core::Json requestInfo_;
};

class MWBannerStatisticsReportAction : public MWBaseAction {
public:
    // Sends when the file holds at least one count.
    void start() override;
    // Accepted: the counts sent are taken off the file, then onAction(data). Otherwise onAction(error)
    // with an empty error and the file unchanged.
    void receiveData(const MWServiceResponse& response) override;

private:
    core::Json sent_;
};
