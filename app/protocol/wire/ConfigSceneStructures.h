#pragma once
// Story-servant structures of the online configuration, the companion's scene packages and the refresh
// of stored story records. Plain data; see JceObject.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/StoryServantCommon.h"

// Answer of "getLCConfig" (the request is a bare SComm).
struct SGetLCConfigResp : JceObjectV2 {
    uint32_t uRequestInterval = 0;
    uint32_t uSyncInterval = 0;
    uint32_t uNewOrOld = 0;
    uint32_t uNewUserPush = 0;
    uint32_t uOldUserPush = 0;
    JCE_STRUCT(SGetLCConfigResp, JCE_R(0, uRequestInterval), JCE_R(1, uSyncInterval), JCE_R(2, uNewOrOld),
               JCE_O(3, uNewUserPush), JCE_O(4, uOldUserPush))
};

// Request of "getInteractiveScene".
struct SISRequest : JceObjectV2 {
    SComm sComm;
    int32_t ePlatForm = 0; // the phone sends 1
    int32_t eResType = 0;  // 1 backgrounds, 2 animations
    JCE_STRUCT(SISRequest, JCE_R(0, sComm), JCE_R(1, ePlatForm), JCE_R(2, eResType))
};

// One downloadable scene package.
struct SISResource : JceObjectV2 {
    int64_t lID = 0;
    uint32_t uSize = 0;
    std::string sMD5;
    std::string sUrl;
    std::string sIconUrl;
    std::string sTitile;
    std::string sDesc;
    uint32_t uStamp = 0;
    int32_t eType = 0;
    JCE_STRUCT(SISResource, JCE_R(0, lID), JCE_O(1, uSize), JCE_O(2, sMD5), JCE_O(3, sUrl),
               JCE_O(4, sIconUrl), JCE_O(5, sTitile), JCE_O(6, sDesc), JCE_O(7, uStamp), JCE_O(8, eType))
};

struct SISResponse : JceObjectV2 {
    uint32_t uTotal = 0;
    uint32_t uStamp = 0;
    std::vector<SISResource> vRES;
    JCE_STRUCT(SISResponse, JCE_R(0, uTotal), JCE_R(1, uStamp), JCE_R(2, vRES))
};

// Request of "compatibility"; the one request without a header.
struct SCompatibilityReq : JceObjectV2 {
    std::vector<uint32_t> vecStoryID;
    JCE_STRUCT(SCompatibilityReq, JCE_R(0, vecStoryID))
};

struct SCompatibilityResp : JceObjectV2 {
    std::vector<SStoryx> vecStorys;
    std::optional<std::vector<uint32_t>> vecNotFount; // absent reads like empty
    JCE_STRUCT(SCompatibilityResp, JCE_R(0, vecStorys), JCE_O(1, vecNotFount))
};

class JceRegistry;
void registerConfigSceneStructures(JceRegistry& registry);
