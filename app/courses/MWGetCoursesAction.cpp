/*
 * Loads a home entry's courses page by page into a cache shared through MWDataManager and reports
 * the cached list object. start() tries the cache before it sends a request, while
 * startHeaderAction() skips that step. Replies to both arrive in receiveData(), which converts and
 * marks the records, then starts or extends the list. lastID_ ties the halves together: it selects
 * the page to request and later tells receiveData() whether the reply is a first page.
 */
#include "app/courses/MWGetCoursesAction.h"

#include "app/courses/MWCourseConvert.h"
#include "app/courses/MWCourseMarks.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"

MWGetCoursesService::MWGetCoursesService(uint32_t homeID, uint32_t lastID)
    : homeID_(homeID), lastID_(lastID) {}

std::shared_ptr<JceObject> MWGetCoursesService::getJceObj() {
    auto req = std::make_shared<SGetCoursesReq>();
    req->uHomeID = homeID_;
    req->sComm = *mwcourse::makeCourseComm(lastID_, MWGetCoursesAction::kPageSize, 3);
    return req;
}

MWGetCoursesAction::MWGetCoursesAction(int64_t listID, int64_t visibleLen, int64_t lastID)
    : homeID_(listID), len_(visibleLen), lastID_(lastID) {}

void MWGetCoursesAction::start() {
    if (auto info = mwcourse::reusableList(MWDataManager::shareInstance()->chosenDicInfo(), homeID_, len_)) {
        reportData(MWActionData(info));
        return;
    }
    if (service()) {
        return; // one request at a time
    }
    // A reply does not move lastID_ on, so the next page needs an action built with the new last
    // id.
    sendService(std::make_shared<MWGetCoursesService>(static_cast<uint32_t>(homeID_),
                                                      static_cast<uint32_t>(lastID_)));
}

void MWGetCoursesAction::startHeaderAction() {
    // Lets go of a request still out: with lastID_ set to 0 below, the reply to a later page would
    // be taken for a first page and clear the cache.
    releaseService();
    sendService(std::make_shared<MWGetCoursesService>(static_cast<uint32_t>(homeID_), 0));
    lastID_ = 0; // the answer is a first page
}

void MWGetCoursesAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto rsp = response.dataAs<SGetCoursesRsp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    std::vector<std::shared_ptr<MWCourse>> courses;
    courses.reserve(rsp->list.size());
    for (const SCourse& source : rsp->list) {
        auto course = mwcourse::convertCourse(source, {.specialist = true, .stamp = true});
        // True for the first record of the reply alone, as the vector is still empty then.
        course->setIsCurrent(courses.empty());
        courses.push_back(std::move(course));
    }
    MWCourseMarks::markCourses(courses);

    auto manager = MWDataManager::shareInstance();
    auto& cache = manager->chosenDicInfo();
    // Must come before the lookup below: after clearing, a first page finds no kept list and so
    // gets a new one instead of being added to the old.
    if (lastID_ == 0) {
        cache.clear();
    }
    const std::string key = MWDataManager::key(homeID_);
    std::shared_ptr<MWListInfo> info = MWListInfo::keptIn(cache, key);
    // Capped because the count is kept as a signed 32-bit number: a total of 3000000000 becomes
    // 2147483647 instead of turning negative.
    const int32_t total = rsp->uTotal > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rsp->uTotal);
    if (info) {
        mwcourse::appendCourses(*info, courses);
        info->setCountInNet(total);
    } else {
        // Reached by a first page, and also by a later page whose list is no longer in the cache.
        info = std::make_shared<MWListInfo>();
        mwcourse::appendCourses(*info, courses);
        info->setCountInNet(total);
        cache[key] = MWCacheValue(info);
        // Specialist lists are fetched again once the course list was fetched anew.
        manager->educationDicInfo().clear();
    }
    reportData(MWActionData(info));
}
