#pragma once
// The older pair of requests for a single teacher's courses ("getLarkCourse", "getLarkCourseDetail").
// Complete, but nothing in the app creates them; they behave as the specialist list and the course detail
// with these differences: the list is cached under the list id given to the constructor, its request
// carries only the last id (a bare SComm, uCount 99, ePic 0), and its records get no specialist fields, no
// audio type and no lesson numbers (the next-lesson record still sets the flag of the current
// lesson's specialist). The detail twin asks "getLarkCourseDetail" (ePic 0).
//
// Threads: main thread only. Create with std::make_shared.
#include <cstdint>
#include <memory>
#include <string>

#include "app/courses/MWGetCourseaDetailAction.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWGetLarkCourseService : public MWWupBaseService {
public:
    // Asks for the records after `lastID`.
    explicit MWGetLarkCourseService(uint32_t lastID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getLarkCourse"; }
    std::string wupResponseClass() const override { return "SGetLarkCourseRsp"; }
    std::string wupRespond() const override { return "rsp"; }

private:
    uint32_t lastID_;
};

class MWGetLarkCourseAction : public MWBaseAction {
public:
    MWGetLarkCourseAction(int64_t listID, int64_t visibleLen, int64_t lastID);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    int64_t homeID() const { return homeID_; }

private:
    int64_t homeID_;
    int64_t len_;
    int64_t lastID_;
};

class MWGetLarkCourseDetailService : public MWWupBaseService {
public:
    // Asks for the detail text of the course with this id.
    explicit MWGetLarkCourseDetailService(uint32_t courseID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getLarkCourseDetail"; }
    std::string wupResponseClass() const override { return "SGetLarkCourseDetailRsp"; }
    std::string wupRespond() const override { return "rsp"; }

private:
    uint32_t courseID_;
};

// The older single-teacher detail: the current detail action over "getLarkCourseDetail".
class MWGetLarkCourseDetailAction : public MWGetCourseaDetailAction {
public:
    using MWGetCourseaDetailAction::MWGetCourseaDetailAction;

protected:
    std::shared_ptr<MWBaseService> makeService(uint32_t courseID) const override;
    std::optional<std::string> detailText(const MWServiceResponse& response) const override;
};
