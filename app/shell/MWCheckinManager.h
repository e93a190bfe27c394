#pragma once
// Start-up check-in: MWCheckinManager holds the last check-in result (update state, address and message,
// banners, splash entries); MWCheckinAction sends one check-in (MWCheckinService, a plain JSON request
// named "checkin") and copies a successful answer ("ret" 100) into the holder.
//
// A failed transfer, an undecodable answer and a return value other than 100 end the check-in without any
// report: the holder keeps the last result. The update address is taken only when it is an http or https
// address (it is opened as a link).
//
// Threads: main thread. The holder is created under a lock; destroyInstance() drops it (tests).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/foundation/MWWebAddress.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/statistics/MWStatisticBaseService.h"
#include "platform/core/Json.h"

class MWCheckinManager {
public:
    static std::shared_ptr<MWCheckinManager> shareInstance();
    static void destroyInstance();

    // The shared holder's update type.
    static int64_t updateType();
    // The holder's update address when it is a non-empty http(s) address, else the App Store page
    // (configuration "url.app_store").
    static std::string updateURL();

    core::Json popularizes = core::Json::array();
    core::Json recommends = core::Json::array();
    core::Json splashs = core::Json::array();
    int64_t updateTypeValue = 0;
    std::optional<std::string> updateUrl;
    core::Json necessarySoftData = core::Json::object();
    std::optional<std::string> updateMsg;
};

class MWCheckinService : public MWStatisticBaseService {
public:
    // The plain envelope "checkin" with device_info, "Statistics" "" and "last_update_date"; it carries the
    // signed-in server user id as "index_id" when there is one.
    std::optional<std::string> getPostData() override;
};

class MWCheckinAction : public MWBaseAction {
public:
    // Detaches and cancels a running check-in, then sends a new one.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // Copies the answer into the holder.
    static void saveCheckinResponseDataToManager(const core::Json& answer);
};
