#pragma once
// Story-servant structures of the home page and discovery: home entries, newest albums, collections,
// rank lists, search and hot words. Plain data; see JceObject.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/LibraryStructures.h"

// One home page entry; uID also names its switch in the feature-switch list.
struct SHomePage : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    int32_t eType = 0;
    uint32_t uStamp = 0;
    std::string strIntro;
    std::string strInfo; // target address of entries that open a web page
    bool bOnOff = true;
    std::optional<SPFile> sLogo;
    JCE_STRUCT(SHomePage, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, eType), JCE_R(3, uStamp),
               JCE_O(4, strIntro), JCE_O(5, strInfo), JCE_O(6, bOnOff), JCE_O(7, sLogo))
};

// Answer of "getHomePage" (the request is a bare SComm).
struct SGetHomePageResp : JceObjectV2 {
    uint32_t uStamp = 0;
    std::optional<std::vector<SHomePage>> vecHomePages;
    JCE_STRUCT(SGetHomePageResp, JCE_R(0, uStamp), JCE_O(1, vecHomePages))
};

// One entry of the newest-albums list.
struct SHAlbum : JceObjectV2 {
    uint32_t uID = 0;
    SAlbum sAlbum;
    uint32_t uUpdates = 0;
    uint32_t uUpdateTime = 0;
    JCE_STRUCT(SHAlbum, JCE_R(0, uID), JCE_R(1, sAlbum), JCE_R(2, uUpdates), JCE_R(3, uUpdateTime))
};

struct SGetHistoryReq : JceObjectV2 {
    uint32_t uHomeID = 0;
    SComm sComm;
    JCE_STRUCT(SGetHistoryReq, JCE_R(0, uHomeID), JCE_R(1, sComm))
};

struct SGetHistorysResp : JceObjectV2 {
    uint32_t uStamp = 0;
    uint32_t uTotal = 0;
    std::optional<std::vector<SHAlbum>> vecAlbums;
    JCE_STRUCT(SGetHistorysResp, JCE_R(0, uStamp), JCE_O(1, uTotal), JCE_O(2, vecAlbums))
};

// One collection; also the whole answer of "getCollection". Note the field order differs from SAlbum.
struct SCollection : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    int32_t eType = 0;
    uint32_t uStamp = 0;
    uint32_t uStoryCount = 0;
    std::string strIntro;
    std::optional<SPFile> sLogo;
    std::optional<SPFile> sPic;
    JCE_STRUCT(SCollection, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, eType), JCE_R(3, uStamp),
               JCE_R(4, uStoryCount), JCE_O(5, strIntro), JCE_O(6, sLogo), JCE_O(7, sPic))
};

struct SGetCollectionsReq : JceObjectV2 {
    uint32_t uHomeID = 0;
    SComm sComm;
    JCE_STRUCT(SGetCollectionsReq, JCE_R(0, uHomeID), JCE_R(1, sComm))
};

struct SGetCollectionsResp : JceObjectV2 {
    uint32_t uStamp = 0;
    uint32_t uTotal = 0;
    std::optional<std::vector<SCollection>> vecCollections;
    JCE_STRUCT(SGetCollectionsResp, JCE_R(0, uStamp), JCE_O(1, uTotal), JCE_O(2, vecCollections))
};

struct SGetCollectionReq : JceObjectV2 {
    uint32_t uID = 0;
    SComm sComm;
    JCE_STRUCT(SGetCollectionReq, JCE_R(0, uID), JCE_R(1, sComm))
};

// Request of "getCollectionStorys" and "getRadioStorys".
struct SGetStoryxsReq : JceObjectV2 {
    uint32_t uID = 0;
    SComm sComm;
    JCE_STRUCT(SGetStoryxsReq, JCE_R(0, uID), JCE_R(1, sComm))
};

// Story-list answer of "getCollectionStorys", "getRankStorys" and "getRadioStorys".
struct SGetStoryxsResp : JceObjectV2 {
    uint32_t uStamp = 0;
    uint32_t uTotal = 0;
    std::optional<std::vector<SStoryx>> vecStorys;
    JCE_STRUCT(SGetStoryxsResp, JCE_R(0, uStamp), JCE_O(1, uTotal), JCE_O(2, vecStorys))
};

struct SGetRankStorysReq : JceObjectV2 {
    uint32_t uHomeID = 0;
    int32_t eID = 0; // 1 week, 2 today, 3 month, 4 all time
    SComm sComm;
    JCE_STRUCT(SGetRankStorysReq, JCE_R(0, uHomeID), JCE_R(1, eID), JCE_R(2, sComm))
};

struct SSearchReq : JceObjectV2 {
    SComm sComm;
    std::string strKey;
    JCE_STRUCT(SSearchReq, JCE_R(0, sComm), JCE_R(1, strKey))
};

struct SSearchResp : JceObjectV2 {
    uint32_t uTotal = 0;
    std::optional<std::vector<SStoryx>> vecStorys;
    JCE_STRUCT(SSearchResp, JCE_O(0, uTotal), JCE_O(1, vecStorys))
};

// Answer of "getHotWords" (the request is a bare SComm).
struct SGetHotWordsResp : JceObjectV2 {
    std::vector<std::string> vecWords;
    JCE_STRUCT(SGetHotWordsResp, JCE_R(0, vecWords))
};

class JceRegistry;
void registerHomeStructures(JceRegistry& registry);
