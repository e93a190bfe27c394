#pragma once
// MWStatisticBaseService: base of the plain JSON requests named by a request name (the check-in, the
// downloaded-story counts and the other request-name reports). The body from getPostData() is posted
// unchanged (no gzip, no TEA) to the statistics endpoint, 8 s time-out, two retries on time-out. A reply
// whose "ret" is 100 is success and goes whole to the delegate (MWServiceResponse::reply).
//
// What a failure tells the delegate depends on reportsFailures(): false (the check-in), any other reply, an
// undecodable one or a failed transfer ends the call without a report; true (the request-name reports),
// the delegate gets an MWServiceResponse whose kError is "com.garrow.service" -3 (and whose reply is what
// was parsed, when anything was).
//
// Threads and ownership as MWBaseService (main thread; create with std::make_shared).
#include "app/protocol/transport/MWBaseService.h"

class MWStatisticBaseService : public MWBaseService {
public:
    static constexpr int32_t kSuccessReturnValue = 100;
    static constexpr int64_t kFailureCode = -3;

    std::string serverURL() override;
    void defaultRequestMake() override;
    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

    // Whether failures reach the delegate as kError (see above); false in the base.
    virtual bool reportsFailures() const { return false; }

    // {"system_name", "system_version", "model", "localized_model", "screen_width", "screen_height"}.
    static core::Json deviceInfo();
    // A new empty dictionary, the start of a request body.
    static core::Json postCommonInfo() { return core::Json::object(); }
};
