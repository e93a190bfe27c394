#pragma once
// The photo wall's JSON calls (micro-cloud family, path "/micro_cloud/"): the signed-in user's list (524),
// another user's list (524 with that user), delete (521) and set cover (526). The envelope is the photo
// wall's own: "cid", "lc", "device", "user", "openid", "ticket", "api_version" 3, "definition", "stamp" 0,
// filled from the login record (empty texts and user 0 when signed out).
//
// Threads and ownership as MWBaseService (main thread; create with std::make_shared).
#include <cstdint>

#include "app/protocol/transport/MWServiceFamilies.h"

class MWPhotoWallBaseService : public MWMCBaseService {
public:
    core::Json requestHeader() override;
};

class MWPhotoWallGetListService : public MWPhotoWallBaseService {
public:
    int64_t theCID() override { return 524; }
    core::Json postObject() override { return core::Json::object(); }
};

class MWPhotoWallGetOtherListService : public MWPhotoWallBaseService {
public:
    explicit MWPhotoWallGetOtherListService(int64_t userID) : userID_(userID) {}
    int64_t theCID() override { return 524; }
    core::Json postObject() override { return core::Json{{"user", userID_}}; }

private:
    int64_t userID_;
};

class MWPhotoWallDeletePhotoService : public MWPhotoWallBaseService {
public:
    explicit MWPhotoWallDeletePhotoService(uint32_t photoID) : photoID_(photoID) {}
    int64_t theCID() override { return 521; }
    core::Json postObject() override { return core::Json{{"id", static_cast<uint64_t>(photoID_)}}; }

private:
    uint32_t photoID_;
};

class MWPhotoWallSetDefaultService : public MWPhotoWallBaseService {
public:
    explicit MWPhotoWallSetDefaultService(uint32_t photoID) : photoID_(photoID) {}
    int64_t theCID() override { return 526; }
    core::Json postObject() override { return core::Json{{"id", static_cast<int64_t>(photoID_)}}; }

private:
    uint32_t photoID_;
};
