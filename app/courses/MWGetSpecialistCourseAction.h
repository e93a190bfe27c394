#pragma once
// Loads every course of one teacher: the story servant's "getSpecialistCourse", a single page of up to 99.
//
//   auto action = std::make_shared<MWGetSpecialistCourseAction>(course->speciaID(), shownCount, 0);
//   action->setActionDelegate(screen);
//   action->start();
//
// The delegate receives an MWListInfo holding MWCourse records, newest first: the current instalment, then
// the announced next one when the server sent it with a course id, then the earlier ones numbered down to 1.
// Its network count equals the number of records, so the list screen never offers a further page. Results
// are kept in MWDataManager::educationDicInfo() by teacher id; a start with cached records and nothing
// shown is answered at once from memory.
//
// Each successful answer also stores whether it held an announcement: 1 or 0 under the teacher's
// "educationhasnew%d" key of MWCourseMarks, so the teacher screen's layout can never disagree with the list
// it shows. Loading from the start (lastID 0) replaces the cached list instead of appending to it. A failure
// reaches the delegate as an error and leaves the cache and the stored 1 or 0 alone.
//
// Threads: main thread only. Create with std::make_shared.
#include <cstdint>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// The request behind the action: the teacher's id and the id of the last record held, with the course
// picture class and the page size the servant expects.
class MWGetSpecialistCourseService : public MWWupBaseService {
public:
    // Asks for the teacher `specialID`'s records after the one whose id is `lastID`.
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
    // The teacher's id, how many records the screen shows, and the id of the last one shown (0 for none).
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
