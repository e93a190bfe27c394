/*
 * Defines the JCE structures declared in the header and adds each to a registry; a new structure
 * needs both entries.
 */
#include "app/protocol/wire/ConfigSceneStructures.h"

JCE_DEFINE(SGetLCConfigResp)
JCE_DEFINE(SISRequest)
JCE_DEFINE(SISResource)
JCE_DEFINE(SISResponse)
JCE_DEFINE(SCompatibilityReq)
JCE_DEFINE(SCompatibilityResp)

void registerConfigSceneStructures(JceRegistry& r) {
    r.add<SGetLCConfigResp>();
    r.add<SISRequest>();
    r.add<SISResource>();
    r.add<SISResponse>();
    r.add<SCompatibilityReq>();
    r.add<SCompatibilityResp>();
}
