#pragma once
// The course list of one home entry ("getCourses" of the story servant), 20 courses a page.
//
//   auto action = std::make_shared<MWGetCoursesAction>(homeId, shownCount, lastShownCourseID);
//   action->setActionDelegate(screen);
//   action->start();            // or startHeaderAction() for a pull to refresh
//
// The answer is an MWListInfo (MWActionData holding std::shared_ptr<MWListInfo>) whose result() holds
// std::shared_ptr<MWCourse> entries (every page fetched so far) and whose countInNet() is the server's
// total. The list lives in MWDataManager::chosenDicInfo() under the decimal home id; the same MWListInfo
// and MWCourse objects are handed out every time.
//
// - start(): with cached courses and len 0 answers from memory synchronously, inside start(); otherwise
//   asks the server for the page after lastID.
// - startHeaderAction(): asks for the first page whatever the cache holds; its answer replaces the list.
// - A first page (lastID 0) empties the whole course list cache first; a list stored anew also empties
//   every cached specialist list (MWDataManager::educationDicInfo()).
// - Every answer sets the courses' "new" badges and rewrites "bookFile.plist" (see MWCourseMarks).
// - A failure reports onAction(action, error) and changes no cache, badge record or flag.
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// "getCourses": SGetCoursesReq {uHomeID, sComm (uLastID = lastID, uCount 20, ePic 3)}; reply "rsp".
class MWGetCoursesService : public MWWupBaseService {
public:
    MWGetCoursesService(uint32_t homeID, uint32_t lastID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getCourses"; }
    std::string wupResponseClass() const override { return "SGetCoursesRsp"; }
    std::string wupRespond() const override { return "rsp"; }
    uint32_t homeID() const { return homeID_; }
    uint32_t lastID() const { return lastID_; }

private:
    uint32_t homeID_;
    uint32_t lastID_;
};

class MWGetCoursesAction : public MWBaseAction {
public:
    static constexpr uint32_t kPageSize = 20;

    // The home entry's id, the number of courses shown, the id of the last course shown (0 for none).
    MWGetCoursesAction(int64_t listID, int64_t visibleLen, int64_t lastID);

    void start() override;
    void startHeaderAction() override;
    void receiveData(const MWServiceResponse& response) override;

    int64_t homeID() const { return homeID_; }
    int64_t len() const { return len_; }
    int64_t lastID() const { return lastID_; }

private:
    int64_t homeID_;
    int64_t len_;
    int64_t lastID_;
};
