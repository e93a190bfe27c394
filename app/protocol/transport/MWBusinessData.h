#pragma once
// MWBusinessData: one business item the server announces (an activity, business type 3, or a recommended
// application, type 2); also the base of the contest record MWMatchData. Plain value; main thread.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class MWBusinessData {
public:
    MWBusinessData() = default;
    MWBusinessData(const MWBusinessData&) = default;
    MWBusinessData& operator=(const MWBusinessData&) = default;
    virtual ~MWBusinessData() = default;

    int32_t ID = 0;
    std::optional<std::string> title;
    std::optional<std::string> picUrl;
    std::optional<std::string> runUrl;
    std::optional<std::string> desc;
    int32_t hot = 0;
    int32_t businessType = 0;
    double beginTime = 0; // seconds since 1970
    double endTime = 0;

    // "id:%d type:%d title:%@ image:%@ run:%@ desc:%@ begin:%@ end:%@ hot:%d", the times as UTC dates.
    std::string description() const;
    // A business item object of a 427 reply ("id", "type", "hot" integers; "btime", "etime" doubles; the
    // strings as they are).
    static MWBusinessData fromItem(const core::Json& item);
};
