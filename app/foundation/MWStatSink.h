#pragma once
// MWStatSink: where the foundation and protocol floors report statistics. The statistics floor sits above
// them, so the root points these at MWStatHelper at launch (installFoundationHooks in app/shell/wiring).
// A report whose slot is unset goes nowhere.
//
//   MWStatSink::reportEvent(MWNetworkStatusManager::kNetStateEvent, "Wifi");
//
// Thread contract: the slots are set on the main thread at launch, before any report; a report may then be
// made from any thread, as MWStatHelper's own operations may.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Json.h"

class MWStatSink {
public:
    MWStatSink() = delete;

    struct Slots {
        // MWStatHelper::reportEvent(name, label).
        std::function<void(const std::string& name, const std::string& label)> reportEvent;
        // MWStatHelper::indRecommWithStoryID: one recommendation record (story id, record type).
        std::function<void(int64_t storyID, int32_t statType)> indRecomm;
        // MWStatHelper::onServiceID: the outcome of one server call.
        std::function<void(const std::string& serviceId, bool isSucceed, double costTime, double packageSize,
                           const core::Json& params)>
            onServiceID;
    };
    static Slots& slots();

    static void reportEvent(const std::string& name, const std::string& label);
    static void indRecomm(int64_t storyID, int32_t statType);
    static void onServiceID(const std::string& serviceId, bool isSucceed, double costTime, double packageSize,
                            const core::Json& params);
};
