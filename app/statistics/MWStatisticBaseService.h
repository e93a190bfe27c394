#pragma once
// MWStatisticBaseService: base of the plain JSON requests named by a request name (the check-in and the
// downloaded-story counts). The body from getPostData() is posted unchanged (no gzip, no TEA) to the
// statistics endpoint, 8 s time-out, two retries on time-out. A reply whose "ret" is 100 is success and
// goes whole to the delegate; any other reply, an undecodable one or a failed transfer ends the call
// without a report (subclasses may override requestFinished/requestFailed).
//
// Threads and ownership as MWBaseService (main thread; create with std::make_shared).
#include "app/protocol/transport/MWBaseService.h"

class MWStatisticBaseService : public MWBaseService {
public:
    static constexpr int32_t kSuccessReturnValue = 100;

    std::string serverURL() override;
    void defaultRequestMake() override;
    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

    // {"system_name", "system_version", "model", "localized_model", "screen_width", "screen_height"}.
    static core::Json deviceInfo();
};
