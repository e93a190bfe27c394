#pragma once
// Loads one teacher's lessons from the server ("getSpecialistCourse"), all of them in one page of up to 99.
//
//   auto action = std::make_shared<MWGetSpecialistCourseAction>(course->speciaID(), shownCount, 0);
//   action->setActionDelegate(screen);
//   action->start();
//
// The delegate gets an MWListInfo of MWCourse records, newest first: this week's lesson, then the coming
// lesson when the server names one with a course id (it cannot be played yet), then the older lessons
// numbered down to 1. The list's network count equals its length, so the screen never asks for more. Lists
// are kept in memory (MWDataManager::educationDicInfo(), by teacher id); a start with a kept list and
// nothing on screen is answered from memory at once.
//
// Every good reply also writes whether it named a coming lesson (1 or 0, MWCourseMarks, per teacher), so
// the teacher screen lays out its sections from the same reply as the rows it shows. A load from the top
// (lastID 0) replaces the kept list rather than adding to it. A failed load reaches the delegate as an
// error and changes neither the kept list nor the stored 1 or 0.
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
