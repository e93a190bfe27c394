/*
 * Declares the requests and answers of the catalogue, each listing its fields with their wire tags
 * in one JCE_STRUCT line. A missing JCE_R field makes decoding fail, while a missing JCE_O field
 * keeps its default. The reader accepts a field only when it is the very next one, so tags must
 * stay in ascending order and match the sender's. Adding a field in the middle would shift or hide
 * those after it.
 */
#pragma once
// Story-servant structures of the library catalogue: age plans, categories, albums and their stories.
// Plain data; see JceObject.h and StoryServantCommon.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/StoryServantCommon.h"

// One age plan; 99 is the all-ages plan.
struct SAgePlan : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    uint32_t uAgeBegin = 0;
    uint32_t uAgeEnd = 0;
    // Has to be given an SPFile before its members are set; it starts out empty.
    std::optional<SPFile> sLogo;
    JCE_STRUCT(SAgePlan, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, uAgeBegin), JCE_R(3, uAgeEnd),
               JCE_O(4, sLogo))
};

// Answer of "getAgePlans"; a stamp equal to the non-zero stamp sent means unchanged.
struct SGetAgePlansResp : JceObjectV2 {
    uint32_t uStamp = 0;
    // Empty optional and empty list are different states: the first means the field did not
    // arrive, the second that it arrived with no plans. Check it before use.
    std::optional<std::vector<SAgePlan>> vecAgePlans;
    JCE_STRUCT(SGetAgePlansResp, JCE_R(0, uStamp), JCE_O(1, vecAgePlans))
};

struct SCategory : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    int32_t eType = 0; // 1 video, else audio
    uint32_t uStamp = 0;
    std::optional<SPFile> sLogo;
    JCE_STRUCT(SCategory, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, eType), JCE_R(3, uStamp),
               JCE_O(4, sLogo))
};

struct SGetCategorysReq : JceObjectV2 {
    uint32_t uAgeID = 0;
    SComm sComm;
    JCE_STRUCT(SGetCategorysReq, JCE_R(0, uAgeID), JCE_R(1, sComm))
};

struct SGetCategorysResp : JceObjectV2 {
    uint32_t uStamp = 0;
    // Optional on the wire but held as a plain number, so a missing total and a total of 0 look
    // the same.
    uint32_t uTotal = 0;
    std::optional<std::vector<SCategory>> vecCategorys;
    JCE_STRUCT(SGetCategorysResp, JCE_R(0, uStamp), JCE_O(1, uTotal), JCE_O(2, vecCategorys))
};

// One album; also the whole answer of "getAlbum".
struct SAlbum : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    int32_t eType = 0; // 1 video, else audio
    uint32_t uStoryCount = 0;
    uint32_t uStamp = 0;
    std::optional<SPFile> sLogo;
    std::optional<SPFile> sPic;
    // A missing introduction reads as an empty string, unlike the two pictures, whose absence can
    // be told apart.
    std::string strIntro;
    JCE_STRUCT(SAlbum, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, eType), JCE_R(3, uStoryCount),
               JCE_R(4, uStamp), JCE_O(5, sLogo), JCE_O(6, sPic), JCE_O(7, strIntro))
};

struct SGetAlbumsReq : JceObjectV2 {
    uint32_t uCategoryID = 0;
    SComm sComm;
    JCE_STRUCT(SGetAlbumsReq, JCE_R(0, uCategoryID), JCE_R(1, sComm))
};

struct SGetAlbumsResp : JceObjectV2 {
    uint32_t uStamp = 0;
    uint32_t uTotal = 0;
    std::optional<std::vector<SAlbum>> vecAlbums;
    JCE_STRUCT(SGetAlbumsResp, JCE_R(0, uStamp), JCE_O(1, uTotal), JCE_O(2, vecAlbums))
};

struct SGetAlbumReq : JceObjectV2 {
    uint32_t uID = 0;
    SComm sComm;
    JCE_STRUCT(SGetAlbumReq, JCE_R(0, uID), JCE_R(1, sComm))
};

struct SGetAlbumStorysReq : JceObjectV2 {
    uint32_t uAlbumID = 0;
    SComm sComm;
    JCE_STRUCT(SGetAlbumStorysReq, JCE_R(0, uAlbumID), JCE_R(1, sComm))
};

struct SGetAlbumStorysResp : JceObjectV2 {
    uint32_t uStamp = 0;
    uint32_t uTotal = 0;
    std::optional<std::vector<SStory>> vecStorys;
    JCE_STRUCT(SGetAlbumStorysResp, JCE_R(0, uStamp), JCE_O(1, uTotal), JCE_O(2, vecStorys))
};

struct SGetCategoryStorysReq : JceObjectV2 {
    uint32_t uCategoryID = 0;
    SComm sComm;
    JCE_STRUCT(SGetCategoryStorysReq, JCE_R(0, uCategoryID), JCE_R(1, sComm))
};

struct SGetCategoryStorysResp : JceObjectV2 {
    uint32_t uStamp = 0;
    // With no total in this answer the list moves up to tag 1, and its elements are SStoryx, not
    // the SStory of the album answer.
    std::optional<std::vector<SStoryx>> vecStorys;
    JCE_STRUCT(SGetCategoryStorysResp, JCE_R(0, uStamp), JCE_O(1, vecStorys))
};

struct SGetStoryReq : JceObjectV2 {
    uint32_t uID = 0;
    SComm sComm;
    JCE_STRUCT(SGetStoryReq, JCE_R(0, uID), JCE_R(1, sComm))
};

class JceRegistry;
void registerLibraryStructures(JceRegistry& registry);
