#pragma once
// The service families that server calls derive from. They differ in the address, the body envelope and,
// for WUP, the transport settings; decoding, error mapping and delivery are MWBaseService's.
//
// - WUP: MWWupBaseService, path "/" on host.wup; body TEA(gzip(UniPacket)) with the stat key; 80 s,
//   2 retries.
// - story JSON: MWNewBaseService, path "/story/"; body TEA(command-id envelope) with the cid key; 8 s,
//   2 retries.
// - micro-cloud JSON: MWMCBaseService, path "/micro_cloud/"; as above, with "api_version" and "openid".
// - signed-in micro-cloud JSON: MWNewMCBaseService, path "/micro_cloud/"; as above, filled from the login
//   record.
//
// Threads and ownership as MWBaseService (main thread; create with std::make_shared).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/wire/JceObject.h"
#include "platform/core/Json.h"

inline constexpr int64_t kMWClientLC = 141;

class MWWupBaseService : public MWBaseService {
public:
    static constexpr double kTimeOutSeconds = 80.0;
    static constexpr int kRetries = 2;

    MWWupBaseService();

    virtual std::string makeURL();
    void defaultRequestMake() override;
    // The packet bytes: the request structure under "req", servant "story", function wupFunction().
    std::optional<std::string> getPostData() override;
    // The request structure; null in the base.
    virtual std::shared_ptr<JceObject> getJceObj() { return nullptr; }
    std::string wupRespond() const override { return "resp"; }
};

class MWNewBaseService : public MWBaseService {
public:
    // The command-id envelope: "cid", "stamp", "lc", "device", "condition", "definition", "user", "ticket".
    virtual core::Json requestHeader();
    // Lets a subclass change envelope members; empty here.
    virtual void updateRequestHeader(core::Json& header) { (void)header; }
    // requestHeader(), updateRequestHeader(), then "request" = postObject() unless null.
    std::optional<std::string> getPostData() override;
    virtual int64_t theCID() { return 0; }
    std::string serverURL() override;
    virtual core::Json postObject() { return nullptr; }
};

class MWMCBaseService : public MWNewBaseService {
public:
    // "cid", "lc", "stamp", "device", "user", "ticket", "api_version" 4, "openid"; no "condition" nor
    // "definition".
    core::Json requestHeader() override;
    std::string serverURL() override;
};

class MWNewMCBaseService : public MWMCBaseService {
public:
    // "definition" by screen scale, "device", "user", "openid", "ticket" from the login record, "stamp".
    void updateRequestHeader(core::Json& header) override;
    std::string serverURL() override;
    uint32_t stamp() const { return stamp_; }
    void setStamp(uint32_t v) { stamp_ = v; }

    // 1 below scale 2.0, else 2.
    static int64_t definitionForScale(double scale) { return scale < 2.0 ? 1 : 2; }

private:
    uint32_t stamp_ = 0;
};
