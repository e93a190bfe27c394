#pragma once
// The user service's profile commands, on the path "/user/" with the command-id JSON envelope: the
// header's "user" is the login record's user id as an integer (0 when absent) and its "ticket" the
// record's ticket (the empty text when absent).
//
// - GWLoginGetService, command 702: no request object; the reply's "response" holds "figure", "name",
//   "birthday", "gender" and "district".
// - GWLoginSetService, command 701: the request object holds "name" (when there is a nickname), "gender"
//   and "birthday" (unless -1) and "district" (the region code as an integer, when it has one).
//
// Threads and ownership as MWBaseService (main thread; create with std::make_shared).
#include <cstdint>
#include <memory>

#include "app/account/MWGetActionUserInfo.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class GWLoginUserService : public MWNewBaseService {
public:
    void updateRequestHeader(core::Json& header) override;
    std::string serverURL() override;
};

class GWLoginGetService : public GWLoginUserService {
public:
    static constexpr int64_t kCID = 702;
    int64_t theCID() override { return kCID; }
};

class GWLoginSetService : public GWLoginUserService {
public:
    static constexpr int64_t kCID = 701;
    explicit GWLoginSetService(MWGetActionUserInfo profile) : profile_(std::move(profile)) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override;

    // The request object of a profile (no network; for the service and its tests).
    static core::Json requestObject(const MWGetActionUserInfo& profile);

private:
    MWGetActionUserInfo profile_;
};
