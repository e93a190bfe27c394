#include "app/courses/MWGetSpecialistCourseAction.h"

#include <utility>

#include "app/courses/MWCourseConvert.h"
#include "app/courses/MWCourseMarks.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"

MWGetSpecialistCourseService::MWGetSpecialistCourseService(uint32_t lastID, uint32_t specialID)
    : lastID_(lastID), specialID_(specialID) {}

std::shared_ptr<JceObject> MWGetSpecialistCourseService::getJceObj() {
    auto req = std::make_shared<SGetSpecialistCourseReq>();
    req->sComm = *mwcourse::makeCourseComm(lastID_, 99, 3);
    req->uID = specialID_;
    return req;
}

MWGetSpecialistCourseAction::MWGetSpecialistCourseAction(int64_t listID, int64_t visibleLen, int64_t lastID)
    : specialID_(listID), len_(visibleLen), lastID_(lastID) {}

void MWGetSpecialistCourseAction::start() {
    if (auto info =
            mwcourse::reusableList(MWDataManager::shareInstance()->educationDicInfo(), specialID_, len_)) {
        reportData(MWActionData(info));
        return;
    }
    if (service()) {
        return;
    }
    sendService(std::make_shared<MWGetSpecialistCourseService>(static_cast<uint32_t>(lastID_),
                                                               static_cast<uint32_t>(specialID_)));
}

namespace {

// The coming lesson's record; `owner` lends it the teacher's fields and the audio type.
std::shared_ptr<MWCourse> makeSpecialistNextRecord(const SCourseNext& next, const MWCourse& owner) {
    auto record = mwcourse::convertCourse(next.sCourse, {.specialist = false, .stamp = false});
    record->setUStart(next.uStart);
    record->setIsNext(true);
    record->setSpeciaID(owner.speciaID());
    record->setSpeciaName(owner.speciaName());
    record->setSpeciaIcon(owner.speciaIcon());
    record->setSpeciaPage(owner.speciaPage());
    record->setSpeciaStamp(owner.speciaStamp());
    record->setSpeciaIntro(owner.speciaIntro());
    record->setIsAudio(owner.isAudio());
    return record;
}

} // namespace

void MWGetSpecialistCourseAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto rsp = response.dataAs<SGetSpecialistCourseRsp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    const auto n = static_cast<int32_t>(rsp->opens.size());
    std::vector<std::shared_ptr<MWCourse>> records;
    int64_t flagOwner = specialID_;
    bool hasComingLesson = false;
    for (int32_t i = 0; i < n; ++i) {
        auto course = mwcourse::convertCourse(rsp->opens[static_cast<size_t>(i)], {});
        if (i == 0) {
            course->setIsCurrent(true);
            flagOwner = course->speciaID();
        } else {
            course->setCourseIndex(n - i);
        }
        records.push_back(course);
        if (i == 0 && rsp->next && rsp->next->sCourse.uID != 0) {
            records.push_back(makeSpecialistNextRecord(*rsp->next, *course));
            hasComingLesson = true;
        }
    }
    if (n == 0 && rsp->next) {
        // Only a coming lesson and no others: it lends itself the teacher's fields.
        auto owner = mwcourse::convertCourse(rsp->next->sCourse, {});
        flagOwner = owner->speciaID();
        if (rsp->next->sCourse.uID != 0) {
            records.push_back(makeSpecialistNextRecord(*rsp->next, *owner));
            hasComingLesson = true;
        }
    }
    // The stored 1 or 0 follows this reply: a reply without a coming lesson clears a 1 left by an earlier
    // one, so the screen never shows an older lesson in the coming lesson's place.
    MWCourseMarks::setNextLessonFlag(flagOwner, hasComingLesson ? 1 : 0);
    if (flagOwner != specialID_) {
        MWCourseMarks::setNextLessonFlag(specialID_, hasComingLesson ? 1 : 0);
    }

    auto& cache = MWDataManager::shareInstance()->educationDicInfo();
    const std::string key = MWDataManager::key(specialID_);
    // A load from the top replaces the list: adding it to the kept one would list every lesson twice.
    auto info = mwcourse::listToFill(cache, key, lastID_ == 0);
    mwcourse::appendCourses(*info, records);
    info->setCountInNet(static_cast<int32_t>(info->result().size()));
    reportData(MWActionData(info));
}
