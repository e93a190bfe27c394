#pragma once
// MWRequestData: the holder of the old JSON envelope ("cid", "stamp", "machine", "version", "identifier",
// "os", "channel", "app", "request"). Plain data; any thread, one at a time.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class MWRequestData {
public:
    static constexpr int64_t kChannel = 213001;
    static constexpr int64_t kAppName = 1;

    // Fills the device facts: machine, bundle version, keychain identifier and system version.
    explicit MWRequestData(int64_t cid);

    std::optional<int64_t> cid;
    std::optional<int64_t> stamp = 0;
    std::optional<std::string> machine;
    std::optional<std::string> version;
    std::optional<std::string> identifier;
    std::optional<std::string> os;
    std::optional<int64_t> channel = kChannel;
    core::Json request;      // an object, or null when not set
    core::Json requestArray; // an array, or null when not set
    std::optional<int64_t> appName = kAppName;

    // The envelope; members whose value is not set are left out; "request" wins over "requestArray".
    core::Json envelope() const;
};

// The envelope's header values with fall-backs (the old services' "HeaderHelper").
struct MWServiceHeaderHelper {
    static int64_t theApp() { return MWRequestData::kAppName; }
    static std::string theMachine();
    static std::string theVersion();
    static std::string theIdentifier();
    static std::string theOS();
    static int64_t theChannel() { return MWRequestData::kChannel; }
};
