#pragma once
// The detail text of one course ("getCourseDetail" of the story servant).
//
//   auto action = std::make_shared<MWGetCourseaDetailAction>(course);
//   action->setActionDelegate(page);
//   action->start();
//
// start() answers at once (synchronously) with the course itself when its strInfo is present and not
// empty, and sends nothing; otherwise it asks the server, sets the course's strInfo to the answer's text
// and answers with the course (MWActionData holding the same std::shared_ptr<MWCourse>). A failure reports
// onAction(action, error) and leaves the course unchanged.
//
// Threads: main thread only. Create with std::make_shared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// "getCourseDetail": SGetCourseDetailReq {sComm (uLastID 0, uCount 99, ePic 3), uID}; reply "rsp".
class MWGetCourseDetailService : public MWWupBaseService {
public:
    // Asks for the detail text of the course with this id.
    explicit MWGetCourseDetailService(uint32_t courseID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getCourseDetail"; }
    std::string wupResponseClass() const override { return "SGetCourseDetailRsp"; }
    std::string wupRespond() const override { return "rsp"; }
    uint32_t courseID() const { return courseID_; }

private:
    uint32_t courseID_;
};

class MWGetCourseaDetailAction : public MWBaseAction {
public:
    // Fetches the detail text of `course` and writes it into the record.
    explicit MWGetCourseaDetailAction(std::shared_ptr<MWCourse> course);

    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    const std::shared_ptr<MWCourse>& course() const { return course_; }

protected:
    // The request for the course's detail text, and the text read from its reply (nullopt for a reply of
    // another kind). The older single-teacher detail swaps both.
    virtual std::shared_ptr<MWBaseService> makeService(uint32_t courseID) const;
    virtual std::optional<std::string> detailText(const MWServiceResponse& response) const;

private:
    std::shared_ptr<MWCourse> course_;
};
