#pragma once
// The story servant's album calls, one page of 99 entries each:
// - MWGetAlbumInfoService, "getAlbum": SGetAlbumReq {uID, sComm (uLastID 0)}; the reply is an SAlbum.
// - MWOneAlbumStoryService, "getAlbumStorys": SGetAlbumStorysReq {uAlbumID, sComm (uLastID = the id of
//   the last story held, 0 for the first page)}; the reply is an SGetAlbumStorysResp.
// Both send the header {uLC 141, uDevice = the setting "gwretstat", uStamp 0, uCount 99, uAgeplanID = the
// plan given, ePic 0}. The video flag is kept for the caller but has no field on the wire.
//
// Threads: main thread only, like every service. Create with std::make_shared.
#include <cstdint>
#include <memory>

#include "app/protocol/transport/MWServiceFamilies.h"

struct SComm;

class MWGetAlbumInfoService : public MWWupBaseService {
public:
    MWGetAlbumInfoService(uint32_t albumID, uint32_t ageID, bool isVideo);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupResponseClass() const override { return "SAlbum"; }
    std::string wupFunction() const override { return "getAlbum"; }

    uint32_t albumID() const { return albumID_; }
    uint32_t ageID() const { return ageID_; }
    bool isVideo() const { return isVideo_; }

private:
    uint32_t albumID_;
    uint32_t ageID_;
    bool isVideo_;
};

class MWOneAlbumStoryService : public MWWupBaseService {
public:
    static constexpr uint32_t kPageSize = 99;

    MWOneAlbumStoryService(uint32_t albumID, uint32_t lastID, uint32_t ageID, bool isVideo);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupResponseClass() const override { return "SGetAlbumStorysResp"; }
    std::string wupFunction() const override { return "getAlbumStorys"; }

    uint32_t albumID() const { return albumID_; }
    uint32_t lastID() const { return lastID_; }
    uint32_t ageID() const { return ageID_; }
    bool isVideo() const { return isVideo_; }

private:
    uint32_t albumID_;
    uint32_t lastID_;
    uint32_t ageID_;
    bool isVideo_;
};

// The common request header of the catalogue's story servant calls (see above).
SComm makeCatalogueComm(uint32_t lastID, uint32_t ageID);
