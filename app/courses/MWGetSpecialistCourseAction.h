#pragma once
// The courses of one specialist ("getSpecialistCourse" of the story servant, one page of 99).
//
//   auto action = std::make_shared<MWGetSpecialistCourseAction>(course->speciaID(), shownCount, 0);
//   action->setActionDelegate(screen);
//   action->start();
//
// The answer is an MWListInfo whose result() holds std::shared_ptr<MWCourse> entries in this order: the
// current issue (isCurrent), the announced next issue (isNext; only when the server announced one with a
// course id), then the past issues numbered downwards (courseIndex n-1 ... 1). countInNet() equals the
// number of records, so a screen never offers to load more. The list lives in
// MWDataManager::educationDicInfo() under the decimal specialist id; start() with cached records and len 0
// answers from memory synchronously.
//
// Every successful answer sets the specialist's next-issue flag (MWCourseMarks::nextIssueFlag) from the
// answer itself: 1 exactly when the list holds a next-issue record, else 0. So a flag never outlives the
// announcement it describes, and the specialist screen's layout always matches the list. A first page
// (lastID 0) replaces the cached list rather than appending to it.
//
// A failure reports onAction(action, error) and changes no cache and no flag.
//
// Threads: main thread only. Create with std::make_shared.
#include <cstdint>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// "getSpecialistCourse": SGetSpecialistCourseReq {sComm (uLastID, uCount 99, ePic 3), uID}; reply "rsp".
class MWGetSpecialistCourseService : public MWWupBaseService {
public:
    // Asks for the records after `lastID` of the specialist `specialID`.
    MWGetSpecialistCourseService(uint32_t lastID, uint32_t specialID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getSpecialistCourse"; }
    std::string wupResponseClass() const override { return "SGetSpecialistCourseRsp"; }
    std::string wupRespond() const override { return "rsp"; }
    uint32_t lastID() const { return lastID_; }
    uint32_t specialID() const { return specialID_; }

private:
    uint32_t lastID_;
    uint32_t specialID_;
};

class MWGetSpecialistCourseAction : public MWBaseAction {
public:
    // The specialist's id, the number of records shown, the id of the last record shown (0 for none).
    MWGetSpecialistCourseAction(int64_t listID, int64_t visibleLen, int64_t lastID);

    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    int64_t specialID() const { return specialID_; }
    int64_t len() const { return len_; }
    int64_t lastID() const { return lastID_; }

private:
    int64_t specialID_;
    int64_t len_;
    int64_t lastID_;
};
