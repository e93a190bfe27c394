/*
 * Loads a course list with an optional coming lesson, and gives the inherited detail action
 * another request and reply type. The list action answers from the cache when it can; otherwise it
 * sends its service, and receiveData() turns the reply into records and fills the cached list. The
 * detail action has no flow of its own: the inherited start() and receiveData() reach the code
 * here through the two overrides.
 */
#include "app/courses/MWGetLarkCourseAction.h"

#include "app/courses/MWCourseConvert.h"
#include "app/courses/MWCourseMarks.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"

MWGetLarkCourseService::MWGetLarkCourseService(uint32_t lastID) : lastID_(lastID) {}

std::shared_ptr<JceObject> MWGetLarkCourseService::getJceObj() {
    return mwcourse::makeCourseComm(lastID_, 99, 0);
}

MWGetLarkCourseAction::MWGetLarkCourseAction(int64_t listID, int64_t visibleLen, int64_t lastID)
    : homeID_(listID), len_(visibleLen), lastID_(lastID) {}

void MWGetLarkCourseAction::start() {
    if (auto info =
            mwcourse::reusableList(MWDataManager::shareInstance()->educationDicInfo(), homeID_, len_)) {
        reportData(MWActionData(info));
        return;
    }
    // A request is already out, and its reply will answer this call too.
    if (service()) {
        return;
    }
    sendService(std::make_shared<MWGetLarkCourseService>(static_cast<uint32_t>(lastID_)));
}

void MWGetLarkCourseAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto rsp = response.dataAs<SGetLarkCourseRsp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    const mwcourse::ConvertOptions plain{.specialist = false, .stamp = false};
    std::vector<std::shared_ptr<MWCourse>> records;
    for (size_t i = 0; i < rsp->opens.size(); ++i) {
        auto course = mwcourse::convertCourse(rsp->opens[i], plain);
        if (i == 0) {
            course->setIsCurrent(true);
        }
        records.push_back(course);
        // The coming lesson is placed right behind the current one: opens A, B, C with next N give
        // A, N, B, C.
        if (i == 0 && rsp->next) {
            // The flag belongs to the current lesson's specialist, which this reply's records do not
            // carry.
            int64_t owner = rsp->opens[0].sSpecialist ? rsp->opens[0].sSpecialist->uID : 0;
            // An id of 0 means that next names no course: no record is added and the stored flag
            // is set to 0.
            if (rsp->next->sCourse.uID != 0) {
                auto record = mwcourse::convertCourse(rsp->next->sCourse, plain);
                // The start time sits beside sCourse, not inside it, so the conversion above
                // cannot have filled it in.
                record->setUStart(rsp->next->uStart);
                record->setIsNext(true);
                records.push_back(record);
                MWCourseMarks::setNextLessonFlag(owner, 1);
            } else {
                MWCourseMarks::setNextLessonFlag(owner, 0);
            }
        }
    }
    auto& cache = MWDataManager::shareInstance()->educationDicInfo();
    const std::string key = MWDataManager::key(homeID_);
    // With false, a list already kept under this key is filled further rather than replaced,
    // whatever lastID_ is.
    auto info = mwcourse::listToFill(cache, key, false);
    mwcourse::appendCourses(*info, records);
    // Counts the records of this reply, the coming lesson included, so A, N, B, C give 4.
    info->setCountInNet(static_cast<int32_t>(records.size()));
    reportData(MWActionData(info));
}

MWGetLarkCourseDetailService::MWGetLarkCourseDetailService(uint32_t courseID) : courseID_(courseID) {}

std::shared_ptr<JceObject> MWGetLarkCourseDetailService::getJceObj() {
    auto req = std::make_shared<SGetLarkCourseDetailReq>();
    req->sComm = *mwcourse::makeCourseComm(0, 99, 0);
    req->uID = courseID_;
    return req;
}

// Change this together with detailText(): a reply of a type the latter does not read ends as an
// error.
std::shared_ptr<MWBaseService> MWGetLarkCourseDetailAction::makeService(uint32_t courseID) const {
    return std::make_shared<MWGetLarkCourseDetailService>(courseID);
}

// An empty text is still a value and is stored on the course; nullopt makes the inherited
// receiveData() report an error instead.
std::optional<std::string> MWGetLarkCourseDetailAction::detailText(const MWServiceResponse& response) const {
    auto rsp = response.dataAs<SGetLarkCourseDetailRsp>();
    return rsp ? std::optional<std::string>(rsp->strInfo) : std::nullopt;
}
