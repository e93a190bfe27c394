/*
 * Gives the radio and course structures their out-of-line definitions and adds them to the
 * registry, so that an answer can be decoded from the name of its class.
 */
#include "app/protocol/wire/RadioCourseStructures.h"

JCE_DEFINE(SRadio)
JCE_DEFINE(SGetRadiosReq)
JCE_DEFINE(SGetRadiosResp)
JCE_DEFINE(SGetRadiosRsp)
JCE_DEFINE(SColumn)
JCE_DEFINE(SRadioColumnReq)
JCE_DEFINE(SRadioColumnRsp)
JCE_DEFINE(SSpecialist)
JCE_DEFINE(SCourse)
JCE_DEFINE(SCourseNext)
JCE_DEFINE(SGetCoursesReq)
JCE_DEFINE(SGetCoursesRsp)
JCE_DEFINE(SGetSpecialistCourseReq)
JCE_DEFINE(SGetSpecialistCourseRsp)
JCE_DEFINE(SGetCourseDetailReq)
JCE_DEFINE(SGetCourseDetailRsp)
JCE_DEFINE(SGetLarkCourseRsp)
JCE_DEFINE(SGetLarkCourseDetailReq)
JCE_DEFINE(SGetLarkCourseDetailRsp)

void registerRadioCourseStructures(JceRegistry& r) {
    // Keep this list in step with the definitions above. The fuzz harness walks the registry's
    // entries, so a class added here is also tried on every input without further changes there.
    r.add<SRadio>();
    r.add<SGetRadiosReq>();
    r.add<SGetRadiosResp>();
    r.add<SGetRadiosRsp>();
    r.add<SColumn>();
    r.add<SRadioColumnReq>();
    r.add<SRadioColumnRsp>();
    r.add<SSpecialist>();
    r.add<SCourse>();
    r.add<SCourseNext>();
    r.add<SGetCoursesReq>();
    r.add<SGetCoursesRsp>();
    r.add<SGetSpecialistCourseReq>();
    r.add<SGetSpecialistCourseRsp>();
    r.add<SGetCourseDetailReq>();
    r.add<SGetCourseDetailRsp>();
    r.add<SGetLarkCourseRsp>();
    r.add<SGetLarkCourseDetailReq>();
    r.add<SGetLarkCourseDetailRsp>();
}
