/*
 * Fetches a course's text on demand and keeps it on the shared course record, so a later start()
 * on the same record can answer without a request. start() reports at once or sends what
 * makeService() builds; the reply comes back through receiveData(), which reads it with
 * detailText(). Those two virtuals belong together: the reply type one reads must match the
 * request the other makes.
 */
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
    // An empty text counts as not fetched yet, so a course whose text came back empty is asked for
    // again.
    if (course_->strInfo() && !course_->strInfo()->empty()) {
        reportData(MWActionData(course_));
        return;
    }
    if (service()) {
        return;
    }
    sendService(makeService(static_cast<uint32_t>(course_->courseID())));
}

std::shared_ptr<MWBaseService> MWGetCourseaDetailAction::makeService(uint32_t courseID) const {
    return std::make_shared<MWGetCourseDetailService>(courseID);
}

std::optional<std::string> MWGetCourseaDetailAction::detailText(const MWServiceResponse& response) const {
    auto rsp = response.dataAs<SGetCourseDetailRsp>();
    return rsp ? std::optional<std::string>(rsp->strInfo) : std::nullopt;
}

void MWGetCourseaDetailAction::receiveData(const MWServiceResponse& response) {
    // A delegate may drop its last reference to this action while it is being told; the local one
    // keeps course_ valid until the function returns.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto text = detailText(response);
    if (!text) {
        reportError(MWServiceError(0));
        return;
    }
    course_->setStrInfo(*text);
    reportData(MWActionData(course_));
}
