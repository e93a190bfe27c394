#pragma once
// The older request-name reports, built but created by no part of the app:
// - MWLocalStoriesCountAction: once a day, the number of entries of "localStoryListNew.plist" as the
//   request "user_behavior_statistic" ({"10": the count as text}); an accepted answer ("ret" 100) marks the
//   day, anything else reports "local stories count error" 7735 "本地故事数量上报出错啦".
// - MWLocalRecordsCountReportAction: once a day counts the stored recordings (the count goes nowhere).
// - MWPlayedCountStatisticAction: the per-day play records of "recordPlayCount.plist" in the old JSON
//   envelope (command 312); an answer without error takes the plays sent out of the file (plays counted
//   while the report travelled stay), a refused one leaves the file and tells nothing.
// - MWTokenReportAction: the push token in the old JSON envelope (command 313) when it differs from the
//   setting "token"; stored when the answer carries no error.
//
// Threads: main thread. Ownership as MWBaseAction.
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/statistics/MWStatisticBaseService.h"

class MWLocalStoriesCountService : public MWStatisticBaseService {
public:
    static constexpr const char* kRequestName = "user_behavior_statistic";
    explicit MWLocalStoriesCountService(core::Json requestInfo) : requestInfo_(std::move(requestInfo)) {}
    std::optional<std::string> getPostData() override;
    bool reportsFailures() const override { return true; }

private:
    core::Json requestInfo_;
};

class MWLocalStoriesCountAction : public MWBaseAction {
public:
    static constexpr int64_t kErrorCode = 7735;
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
};

class MWLocalRecordsCountReportAction {
public:
    MWLocalRecordsCountReportAction() = delete;
    static constexpr const char* kReportedDateKey = "UDKey_LocalRecordsCount_ReportedDate";
    // The number of stored recordings when counted now; nothing when counted today already.
    static std::optional<int64_t> start();
};

class MWPlayedCountStatisticService : public MWBaseService {
public:
    explicit MWPlayedCountStatisticService(core::Json records) : records_(std::move(records)) {}
    std::optional<std::string> getPostData() override;

private:
    core::Json records_;
};

class MWPlayedCountStatisticAction : public MWBaseAction {
public:
    static constexpr const char* kFileName = "recordPlayCount";
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    core::Json sent_;
};

class MWTokenReportService : public MWBaseService {
public:
    explicit MWTokenReportService(std::string token) : token_(std::move(token)) {}
    std::optional<std::string> getPostData() override;

private:
    std::string token_;
};

class MWTokenReportAction : public MWBaseAction {
public:
    explicit MWTokenReportAction(std::string token) : theToken_(std::move(token)) {}
    const std::string& theToken() const { return theToken_; }
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    std::string theToken_;
};
