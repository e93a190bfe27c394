/*
 * Gives each statistics structure its out-of-line definitions and enters the same classes in a
 * JceRegistry.
 */
#include "app/protocol/wire/StatServant.h"

JCE_DEFINE(SRComm)
JCE_DEFINE(SRegistReq)
JCE_DEFINE(SGetDeviceInfoRsp)
JCE_DEFINE(SSetDeviceInfoReq)
JCE_DEFINE(SReportReq)
JCE_DEFINE(SReportActionLog)
JCE_DEFINE(SReportsReq)
JCE_DEFINE(SCommReport)
JCE_DEFINE(SCommReportReq)
JCE_DEFINE(SListenStory)
JCE_DEFINE(SListenStoryReq)
JCE_DEFINE(SListenCourse)
JCE_DEFINE(SListenCourseReq)
JCE_DEFINE(SIndividualRawData)
JCE_DEFINE(SIndRecomm)
JCE_DEFINE(SIndRecommReq)
JCE_DEFINE(SReportTokenReq)

void registerStatServantStructures(JceRegistry& r) {
    // The list mirrors the JCE_DEFINE lines above. A class left out here cannot be created by its
    // name, which UniAttribute::objectWithName depends on.
    r.add<SRComm>();
    r.add<SRegistReq>();
    r.add<SGetDeviceInfoRsp>();
    r.add<SSetDeviceInfoReq>();
    r.add<SReportReq>();
    r.add<SReportActionLog>();
    r.add<SReportsReq>();
    r.add<SCommReport>();
    r.add<SCommReportReq>();
    r.add<SListenStory>();
    r.add<SListenStoryReq>();
    r.add<SListenCourse>();
    r.add<SListenCourseReq>();
    r.add<SIndividualRawData>();
    r.add<SIndRecomm>();
    r.add<SIndRecommReq>();
    r.add<SReportTokenReq>();
}
