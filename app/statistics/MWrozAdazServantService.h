#pragma once
// MWrozAdazServantService: one HTTP exchange with the statistics servant. It posts a packet made by
// MWRozAdazServantHelper to the WUP endpoint (body gzip-compressed, then TEA-enciphered with the statistics
// key, statistics headers, 80 s time-out, two retries after a time-out), decodes the reply and acts on it:
//
// - "regist" with code 0: the reply's "uDevice" becomes reqStat; when it is above 0 and no id is stored
//   yet, it is stored under "gwretstat" and the register gate is replayed;
// - "reports" with code 0: "uTime" is stored under "firsttime";
// - "reportToken" with code 0: the token sent is stored under "token";
// - "listenCourse" with code 0: "MWEducationPlayNotification" is posted (no object, no user information).
//
// The delegate hears onServiceSucceed() for every reply that decodes (whatever its code; returnCode() tells
// it), and onServiceFailed() for a transport failure or a reply that does not decode. Either way the
// exchange is over.
//
// Threads: main thread; the reply is handled on the main run loop. Ownership: create with std::make_shared;
// the delegate (the shared sender) holds the exchange until a callback; the delegate is not retained.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWNetCallRequest.h"
#include "app/protocol/wire/JceObject.h"

class MWrozAdazServantService;

class MWRozAdazServiceCallbackDelegate {
public:
    virtual ~MWRozAdazServiceCallbackDelegate() = default;
    virtual void onServiceSucceed(const std::shared_ptr<MWrozAdazServantService>& service) { (void)service; }
    virtual void onServiceFailed(const std::shared_ptr<MWrozAdazServantService>& service) { (void)service; }
};

inline constexpr const char* kMWEducationPlayNotification = "MWEducationPlayNotification";

class MWrozAdazServantService : public net::HttpRequestDelegate,
                                public std::enable_shared_from_this<MWrozAdazServantService> {
public:
    // Keeps the packet bytes until the request holds them.
    explicit MWrozAdazServantService(JceBytes data);
    ~MWrozAdazServantService() override;
    static std::shared_ptr<MWrozAdazServantService> initWithData(JceBytes data);

    // Builds the request once and sends it; a second call does nothing.
    void start();
    // Drops the delegate and cancels the request: no callback afterwards.
    void cancel();

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

    void throwServiceSucceed();
    void throwServiceFailed();

    // The function name of the packet sent (known before the reply) and of the reply.
    const std::string& requestFuncName() const { return requestFuncName_; }
    const std::string& funcName() const { return funcName_; }
    // The reply's return code (the attribute with the empty name); nothing before a decoded reply.
    std::optional<int32_t> returnCode() const { return returnCode_; }
    int32_t reqStat() const { return reqStat_; }
    uint32_t uTime() const { return uTime_; }
    // The packet bytes until start() hands them to the request (then empty: the request holds the body).
    const JceBytes& data() const { return data_; }
    const std::shared_ptr<MWNetCallRequest>& request() const { return request_; }

    std::weak_ptr<MWRozAdazServiceCallbackDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWRozAdazServiceCallbackDelegate> d) { delegate_ = std::move(d); }

    // The token a "reportToken" packet carries, stored under "token" when the servant accepts it.
    void setReportedToken(std::string token) { reportedToken_ = std::move(token); }

private:
    JceBytes data_;
    std::string requestFuncName_;
    std::string funcName_;
    std::optional<int32_t> returnCode_;
    int32_t reqStat_ = 0;
    uint32_t uTime_ = 0;
    std::string reportedToken_;
    std::shared_ptr<MWNetCallRequest> request_;
    std::weak_ptr<MWRozAdazServiceCallbackDelegate> delegate_;
};
