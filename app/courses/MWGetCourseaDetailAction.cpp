#include "app/courses/MWGetCourseaDetailAction.h"

#include "app/courses/MWCourseConvert.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"

MWGetCourseDetailService::MWGetCourseDetailService(uint32_t courseID) : courseID_(courseID) {}

std::shared_ptr<JceObject> MWGetCourseDetailService::getJceObj() {
    auto req = std::make_shared<SGetCourseDetailReq>();
    req->sComm = *mwcourse::makeCourseComm(0, 99, 3);
    req->uID = courseID_;
    return req;
}

MWGetCourseaDetailAction::MWGetCourseaDetailAction(std::shared_ptr<MWCourse> course)
    : course_(std::move(course)) {}

void MWGetCourseaDetailAction::start() {
    if (!course_) {
        reportError(MWServiceError(0));
        return;
    }
    if (course_->strInfo() && !course_->strInfo()->empty()) {
        reportData(MWActionData(course_));
        return;
    }
    if (service()) {
        return;
    }
    sendService(std::make_shared<MWGetCourseDetailService>(static_cast<uint32_t>(course_->courseID())));
}

void MWGetCourseaDetailAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto rsp = response.dataAs<SGetCourseDetailRsp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    course_->setStrInfo(rsp->strInfo);
    reportData(MWActionData(course_));
}
