/*
 * Builds the request bodies of the two album calls from the ids fixed at construction, with one
 * shared function filling the common header for both.
 */
#include "app/catalogue/MWAlbumServices.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"

// Reads the device setting on every call, so a changed value reaches the next request built; the
// cast keeps only its low 32 bits.
SComm makeCatalogueComm(uint32_t lastID, uint32_t ageID) {
    SComm comm;
    comm.uLC = kStoryClientCode;
    // The device id is a 32-bit number on the wire; the setting holds what the servant handed out.
    comm.uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    comm.uStamp = 0;
    // Goes into both requests, so changing the page size also alters the album lookup's header.
    comm.uCount = MWOneAlbumStoryService::kPageSize;
    comm.uLastID = lastID;
    comm.uAgeplanID = ageID;
    comm.ePic = 0;
    return comm;
}

MWGetAlbumInfoService::MWGetAlbumInfoService(uint32_t albumID, uint32_t ageID, bool isVideo)
    : albumID_(albumID), ageID_(ageID), isVideo_(isVideo) {}

std::shared_ptr<JceObject> MWGetAlbumInfoService::getJceObj() {
    auto req = std::make_shared<SGetAlbumReq>();
    req->uID = albumID_;
    req->sComm = makeCatalogueComm(0, ageID_);
    return req;
}

MWOneAlbumStoryService::MWOneAlbumStoryService(uint32_t albumID, uint32_t lastID, uint32_t ageID,
                                               bool isVideo)
    : albumID_(albumID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo) {}

std::shared_ptr<JceObject> MWOneAlbumStoryService::getJceObj() {
    auto req = std::make_shared<SGetAlbumStorysReq>();
    req->uAlbumID = albumID_;
    // A story id, not an offset: after 99 stories ending with id 5012, lastID_ is 5012.
    req->sComm = makeCatalogueComm(lastID_, ageID_);
    return req;
}
