/*
 * Completes the catalogue structures with their out-of-line definitions and enters each in a
 * registry, from which callers can decode them by class name.
 */
#include "app/protocol/wire/LibraryStructures.h"

JCE_DEFINE(SAgePlan)
JCE_DEFINE(SGetAgePlansResp)
JCE_DEFINE(SCategory)
JCE_DEFINE(SGetCategorysReq)
JCE_DEFINE(SGetCategorysResp)
JCE_DEFINE(SAlbum)
JCE_DEFINE(SGetAlbumsReq)
JCE_DEFINE(SGetAlbumsResp)
JCE_DEFINE(SGetAlbumReq)
JCE_DEFINE(SGetAlbumStorysReq)
JCE_DEFINE(SGetAlbumStorysResp)
JCE_DEFINE(SGetCategoryStorysReq)
JCE_DEFINE(SGetCategoryStorysResp)
JCE_DEFINE(SGetStoryReq)

void registerLibraryStructures(JceRegistry& r) {
    // A new structure needs a line here as well as its JCE_DEFINE above; the registry's users find
    // classes through its entries.
    r.add<SAgePlan>();
    r.add<SGetAgePlansResp>();
    r.add<SCategory>();
    r.add<SGetCategorysReq>();
    r.add<SGetCategorysResp>();
    r.add<SAlbum>();
    r.add<SGetAlbumsReq>();
    r.add<SGetAlbumsResp>();
    r.add<SGetAlbumReq>();
    r.add<SGetAlbumStorysReq>();
    r.add<SGetAlbumStorysResp>();
    r.add<SGetCategoryStorysReq>();
    r.add<SGetCategoryStorysResp>();
    r.add<SGetStoryReq>();
}
