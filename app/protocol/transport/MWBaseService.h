#pragma once
// MWBaseService: one server call. It builds one HTTP request (defaultRequestMake), sends it once, decodes
// the reply (a WUP packet or a JSON reply), maps the return code to an error of the domain
// "com.garrow.service" and hands the result to its delegate's receiveData() as an MWServiceResponse.
//
// Response forms:
// - WUP success:       data (the decoded structure), or number when no response class is named;
// - JSON success:      reply = the reply object itself;
// - JSON failure:      error, and reply = the parsed reply (an empty object when nothing was parsed);
// - WUP or transport:  error only.
//
// Threads: main thread only (asserted in debug builds). The request runs on the HTTP client's thread and
// reports here on the main run loop; decoding and delivery run on the main thread. Ownership: the owner (an
// action) holds the service; the service holds its request; the delegate is not retained. Create with
// std::make_shared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWNetCallRequest.h"
#include "app/protocol/wire/JceObject.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"

inline constexpr const char* kMWServiceErrorDomain = "com.garrow.service";

inline core::Error MWServiceError(int64_t code) {
    return core::Error{kMWServiceErrorDomain, code, ""};
}

// The response dictionary of a service.
struct MWServiceResponse {
    std::optional<core::Error> kError;
    std::shared_ptr<JceObject> data; // WUP success with a response class
    std::optional<int64_t> number;   // WUP success without one (the attribute read as a number)
    core::Json reply;                // JSON success: the reply; JSON failure: what was parsed

    template <typename T> std::shared_ptr<T> dataAs() const { return std::dynamic_pointer_cast<T>(data); }
    static MWServiceResponse failure(core::Error error) {
        return MWServiceResponse{std::move(error), {}, {}, {}};
    }
};

class MWReceiveDataDelegate {
public:
    virtual ~MWReceiveDataDelegate() = default;
    virtual void receiveData(const MWServiceResponse&) {}
};

class MWRequestData;

class MWBaseService : public net::HttpRequestDelegate, public std::enable_shared_from_this<MWBaseService> {
public:
    enum ProtocolType { kJsonReply = 0, kWupReply = 1 };

    MWBaseService();
    ~MWBaseService() override;
    MWBaseService(const MWBaseService&) = delete;
    MWBaseService& operator=(const MWBaseService&) = delete;

    // Builds the request once and starts it; a second call does nothing.
    virtual void sendServiceRequest();
    // The legacy JSON endpoint ("http://" + "host.legacy_json").
    virtual std::string serverURL();
    // The JSON request: bandwidth limit lifted, command-id key, TEA both ways, 8 s, two retries.
    virtual void defaultRequestMake();
    // The body; nothing in the base.
    virtual std::optional<std::string> getPostData() { return std::nullopt; }
    // The old JSON envelope of the request data, as JSON bytes.
    std::string convertData(const MWRequestData& data) const;
    // Drops the delegate and cancels the request: no receiveData() afterwards.
    void cancel();
    void postData(const MWServiceResponse& response);
    // The timing report of a WUP call (nothing for services without a function name).
    void rqdReportWithRetCode(int64_t code);
    // Posts the notification named by requestCID with this service as object.
    void postNotificationWithUserInfo(const core::Json& userInfo);

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

    // JSON steps, shared with services that read their own replies.
    struct ParsedReply {
        std::optional<core::Json> object; // the parsed reply (also when it is not an object)
        std::optional<core::Error> error;
    };
    static ParsedReply convertResponseDictionaryFromData(const std::string& data);
    // "ret" as a 32-bit value: -1 with error -1 when missing, error 2 when it is not a number (or a text
    // holding one) or does not fit.
    static int32_t getReturnValueFromResponseInfo(const core::Json& reply, std::optional<core::Error>& error);
    static int32_t getCIDValueFromResponseInfo(const core::Json& reply, std::optional<core::Error>& error);
    // The error of a JSON return code (nothing for 0).
    static std::optional<core::Error> errorForJsonReturnCode(int32_t ret);
    // -4 for a connection failure of the HTTP client, -3 for any other transport failure.
    static core::Error errorForTransportFailure(const std::optional<core::Error>& error);

    // WUP hooks (empty in the base).
    virtual std::string wupResponseClass() const { return {}; }
    virtual std::string wupRespond() const { return {}; }
    virtual std::string wupFunction() const { return {}; }

    std::weak_ptr<MWReceiveDataDelegate> serviceDelegate() const { return serviceDelegate_; }
    void setServiceDelegate(std::weak_ptr<MWReceiveDataDelegate> d) { serviceDelegate_ = std::move(d); }
    const std::string& requestCID() const { return requestCID_; }
    void setRequestCID(std::string cid) { requestCID_ = std::move(cid); }
    std::optional<core::TimePoint> beginSendRequestDate() const { return beginSendRequestDate_; }
    void setBeginSendRequestDate(std::optional<core::TimePoint> t) { beginSendRequestDate_ = t; }
    const std::shared_ptr<MWNetCallRequest>& request() const { return request_; }
    int protocolType() const { return protocolType_; }

protected:
    void setProtocolType(int type) { protocolType_ = type; }
    void setRequest(std::shared_ptr<MWNetCallRequest> r) { request_ = std::move(r); }
    // Decoding of each family; both end in postData().
    void handleWupReply(const std::string& body);
    void handleJsonReply(const std::string& body, bool undecodable);

private:
    std::string requestCID_;
    std::shared_ptr<MWNetCallRequest> request_;
    std::weak_ptr<MWReceiveDataDelegate> serviceDelegate_;
    int protocolType_ = kJsonReply;
    std::optional<core::TimePoint> beginSendRequestDate_;
};

// Hosts of the content server, all from the configuration (one place, so that scripts and tests can point
// the app at a local server): "host.wup", "host.json", "host.legacy_json", "host.stat" ("host:port").
struct MWServerHosts {
    static std::string wupURL();                         // "http://<host.wup>/"
    static std::string jsonURL(const std::string& path); // "http://<host.json>" + path
    static std::string legacyJsonURL();                  // "http://<host.legacy_json>"
    static std::string statURL();                        // "http://<host.stat>/"
};
