#pragma once
// GWLoginAction: the server login (command 423 on "/story/", the catalogue envelope with user 0 and an
// empty ticket) that turns an authorisation code into the server's own login: the delegate gets a
// GWLoginInfo (onAction with data) or the reply's error.
//
// The request object: "loginmode", "tel", "email", "passwd" (empty texts) and "code" (left out without
// a code). In the reply's "response", "expiry", "openid" and "ticket" count only as texts; "user" is
// taken as decimal text from a number, as it stands from a text.
//
// Threads and ownership as MWBaseAction. The answer holds secrets: never log it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

struct GWLoginInfo {
    std::optional<std::string> openID;
    std::optional<std::string> ticket;
    std::optional<std::string> user;
    std::optional<std::string> expiry;
    int64_t mode = 0;

    static GWLoginInfo fromResponse(const core::Json& response, int64_t mode);
};

class GWLoginService : public MWNewBaseService {
public:
    static constexpr int64_t kCID = 423;
    GWLoginService(int64_t mode, std::optional<std::string> code) : mode_(mode), code_(std::move(code)) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override;

private:
    int64_t mode_;
    std::optional<std::string> code_;
};

class GWLoginAction : public MWBaseAction {
public:
    GWLoginAction(int64_t mode, std::optional<std::string> code, std::optional<std::string> uin)
        : mode_(mode), code_(std::move(code)), uin_(std::move(uin)) {}

    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    int64_t mode_;
    std::optional<std::string> code_;
    std::optional<std::string> uin_;
};
