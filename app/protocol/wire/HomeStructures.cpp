/*
 * Generates the member functions of the home page and discovery structures and enters each
 * structure in the registry by name.
 */
#include "app/protocol/wire/HomeStructures.h"

// Each line also checks at compile time that the field tags ascend. A new structure needs its line
// here and an add below; without the add it cannot be created by name.
JCE_DEFINE(SHomePage)
JCE_DEFINE(SGetHomePageResp)
JCE_DEFINE(SHAlbum)
JCE_DEFINE(SGetHistoryReq)
JCE_DEFINE(SGetHistorysResp)
JCE_DEFINE(SCollection)
JCE_DEFINE(SGetCollectionsReq)
JCE_DEFINE(SGetCollectionsResp)
JCE_DEFINE(SGetCollectionReq)
JCE_DEFINE(SGetStoryxsReq)
JCE_DEFINE(SGetStoryxsResp)
JCE_DEFINE(SGetRankStorysReq)
JCE_DEFINE(SSearchReq)
JCE_DEFINE(SSearchResp)
JCE_DEFINE(SGetHotWordsResp)

void registerHomeStructures(JceRegistry& r) {
    r.add<SHomePage>();
    r.add<SGetHomePageResp>();
    r.add<SHAlbum>();
    r.add<SGetHistoryReq>();
    r.add<SGetHistorysResp>();
    r.add<SCollection>();
    r.add<SGetCollectionsReq>();
    r.add<SGetCollectionsResp>();
    r.add<SGetCollectionReq>();
    r.add<SGetStoryxsReq>();
    r.add<SGetStoryxsResp>();
    r.add<SGetRankStorysReq>();
    r.add<SSearchReq>();
    r.add<SSearchResp>();
    r.add<SGetHotWordsResp>();
}
