#pragma once
// The upload side of the behaviour records (see MWStatisticsHelper.h): MWStatisticsAction drives one
// shared run at a time, MWStatisticsService is one upload of one batch.
//
// Threads: main thread. The shared action is created on first use under a lock and released when its run
// ends; its delayed steps are timers on the clock, cancelled with it.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/transport/MWNetCallRequest.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Timer.h"
#include "platform/store/ManagedObject.h"

class MWStatisticsService;

class MWStatisticsServiceCallbackDelegate {
public:
    virtual ~MWStatisticsServiceCallbackDelegate() = default;
    virtual void onServiceSucceed(const std::shared_ptr<MWStatisticsService>& service) { (void)service; }
    virtual void onServiceFailed(const std::shared_ptr<MWStatisticsService>& service) { (void)service; }
};

class MWStatisticsService : public net::HttpRequestDelegate,
                            public std::enable_shared_from_this<MWStatisticsService> {
public:
    static constexpr const char* kRequestName = "user_behavior_statistic_ex";
    static constexpr const char* kErrorDomain = "error.statistics";
    static constexpr int64_t kErrorCode = 9999;
    static constexpr int64_t kChannel = 213001;

    explicit MWStatisticsService(std::vector<std::shared_ptr<store::ManagedObject>> records);
    ~MWStatisticsService() override;

    // Sends once.
    void start();
    // Drops the request, then reports a failure.
    void cancel();
    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

    std::string makeURL() const;
    std::shared_ptr<MWNetCallRequest> makeRequest();
    // The JSON body; the request gzips it on the way ("Content-Encoding: gzip").
    std::string makePostData() const;
    core::Json makePostDictionary() const;
    core::Json makeRequestInfo() const;
    // The error of an answer body, nothing when its "ret" is the integer 100.
    static std::optional<core::Error> onResponseData(const std::string& body);
    void clearRequest();

    std::weak_ptr<MWStatisticsServiceCallbackDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWStatisticsServiceCallbackDelegate> d) { delegate_ = std::move(d); }
    const std::vector<std::shared_ptr<store::ManagedObject>>& records() const { return records_; }
    const std::optional<core::Error>& error() const { return error_; }

private:
    std::vector<std::shared_ptr<store::ManagedObject>> records_;
    std::shared_ptr<MWNetCallRequest> request_;
    std::weak_ptr<MWStatisticsServiceCallbackDelegate> delegate_;
    std::optional<core::Error> error_;
};

class MWStatisticsAction : public MWStatisticsServiceCallbackDelegate,
                           public std::enable_shared_from_this<MWStatisticsAction> {
public:
    static constexpr double kDelaySeconds = 300.0;
    static constexpr int64_t kBatchThreshold = 100;

    // ---- The run (class operations) ----
    static bool canReport();
    static bool tryToSendAfterLaunching();
    static bool tryToSendAfterInsertingRecord();
    static void sendIfRecordsEnough();
    static void send();
    static void actionExit();
    static void releaseAction();
    static bool isSending();
    // The shared instance while a run is under way (null otherwise).
    static std::shared_ptr<MWStatisticsAction> currentAction();

    // ---- Instance ----
    void start();
    void onServiceSucceed(const std::shared_ptr<MWStatisticsService>& service) override;
    void onServiceFailed(const std::shared_ptr<MWStatisticsService>& service) override;
    void serviceDidSucceed();
    void serviceDidFailed();
    void cancel();
    // Whether a batch is on its way.
    bool isUploading() const { return service_ != nullptr; }

private:
    std::shared_ptr<MWStatisticsService> service_;
    core::Timer delayed_;
};
