/*
 * Runs the course actions against the local content server and checks three things: what reached
 * the delegate, what request was sent, and what was stored in the data manager, the book file and
 * the user defaults. Tests use the sample catalogue or replace a server function's answer with
 * their own. Lists kept in the data manager can answer without a request, so a test that needs a
 * fresh load destroys the instance first; the book file and the defaults outlive that, which is
 * how persistence is tested.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/courses/CourseTestSupport.h"
#include "app/courses/MWCourseMarks.h"
#include "app/courses/MWGetCourseaDetailAction.h"
#include "app/courses/MWGetCoursesAction.h"
#include "app/courses/MWGetLarkCourseAction.h"
#include "app/courses/MWGetSpecialistCourseAction.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "platform/core/PropertyList.h"

namespace course_test {
namespace {

using content_server::WupReply;

// Adds a first-page loader and scripted answers for the two list functions to the shared course
// fixture.
class CourseActionsTest : public CourseServerTest {
protected:
    // Loads the first page of the sample course list.
    Courses loadFirstPage() {
        // The arguments are the list's ID, the number of courses already shown and the last shown
        // ID. With 0 shown, a kept list answers, so a second call in one test reaches the server
        // only after the data manager was destroyed.
        auto action = std::make_shared<MWGetCoursesAction>(CourseCatalogue::kHomeID, 0, 0);
        run(action);
        return lastCourses();
    }
    // Sets just the ID, name and stamp. There is no specialist and there are no stories, so the
    // conversion's handling of missing parts can be tested.
    static SCourse bareCourse(uint32_t id, uint32_t stamp = 0) {
        SCourse c;
        c.uID = id;
        c.strName = "bare " + std::to_string(id);
        c.uStamp = stamp;
        return c;
    }
    // Answers "getCourses" with these courses.
    void answerCourses(std::vector<SCourse> list) {
        // The handler holds its own copy of the list and returns it whole, whatever page the
        // request asks for.
        protocol().handleWup("story", "getCourses", [list](const UniPacket&) {
            auto rsp = std::make_shared<SGetCoursesRsp>();
            rsp->uTotal = static_cast<uint32_t>(list.size());
            rsp->list = list;
            return WupReply{0, "rsp", rsp};
        });
    }
    // Passing no value for next means the answer carries no announcement.
    void answerSpecialist(std::vector<SCourse> opens, std::optional<SCourseNext> next) {
        protocol().handleWup("story", "getSpecialistCourse", [opens, next](const UniPacket&) {
            auto rsp = std::make_shared<SGetSpecialistCourseRsp>();
            rsp->opens = opens;
            rsp->next = next;
            return WupReply{0, "rsp", rsp};
        });
    }
};

TEST_F(CourseActionsTest, CourseListDecodesEveryFieldAndPagesAfterTheLastShownCourse) {
    Courses first = loadFirstPage();
    ASSERT_EQ(first.size(), 20u);
    auto request = lastRequest<SGetCoursesReq>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->uHomeID, CourseCatalogue::kHomeID);
    EXPECT_EQ(request->sComm.uLC, 141u);
    EXPECT_EQ(request->sComm.uAgeplanID, 99u);
    // A last ID of 0 asks for the list from its start.
    EXPECT_EQ(request->sComm.uLastID, 0u);
    EXPECT_EQ(request->sComm.uCount, 20u);
    EXPECT_EQ(request->sComm.ePic, 3);

    const auto& c = *first[0];
    EXPECT_EQ(c.courseID(), 7014);
    EXPECT_TRUE(c.isCurrent());
    EXPECT_FALSE(first[1]->isCurrent());
    EXPECT_EQ(c.strName(), "亲子共读第14课：一起读童话的乐趣");
    EXPECT_EQ(c.strIntro(), "亲子共读课程第14课。");
    EXPECT_EQ(c.strInfo(), ""); // lists carry no detail text
    const std::string base = server().baseUrl() + "/";
    EXPECT_EQ(c.strIcon(), base + "images/course_7014.png");
    EXPECT_EQ(c.strPic(), base + "images/course_7014_page.png") << "the page's own picture";
    EXPECT_EQ(c.strAudio(), base + "audio/course_7014.mp3");
    EXPECT_EQ(c.strShareUrl(), base + "share/course/7014");
    EXPECT_EQ(c.uSeconds(), 2);
    EXPECT_EQ(c.uPlays(), 140);
    // The badge test below finds this same stamp in the book file as the text "114".
    EXPECT_EQ(c.courseStamp(), 114);
    EXPECT_TRUE(c.isAudio());
    EXPECT_EQ(c.speciaID(), CourseCatalogue::kAudioSpecialist);
    EXPECT_EQ(c.speciaName(), "蓝老师");
    EXPECT_EQ(c.speciaIcon(), base + "images/specialist_501.png");
    EXPECT_EQ(c.speciaPage(), base + "specialist/501");
    EXPECT_EQ(c.speciaStamp(), 3);
    EXPECT_EQ(c.speciaIntro(), "幼儿阅读指导老师，陪爸爸妈妈学会给孩子讲故事。");
    ASSERT_EQ(c.courseArray().size(), 1u); // even lessons carry story 1003
    EXPECT_EQ(c.courseArray()[0]->storyID(), 1003);
    EXPECT_EQ(first[4]->courseID(), 7010);
    EXPECT_EQ(first[5]->courseID(), 7110);
    // A video course from the same page, checked against the audio course above: the flag differs
    // and the media address points to the video.
    EXPECT_FALSE(first[5]->isAudio());
    EXPECT_EQ(first[5]->strAudio(), base + "video/course_7110.mp4");

    auto info = delegate->datas.back().as<MWListInfo>();
    ASSERT_TRUE(info);
    // This is the total on the server, not the number loaded: 20 of 24 are here, so the next page
    // brings 4.
    EXPECT_EQ(info->countInNet(), 24);

    // The next page starts after the last course shown and is appended to the same list object.
    auto more = std::make_shared<MWGetCoursesAction>(CourseCatalogue::kHomeID, 20, first.back()->courseID());
    run(more);
    request = lastRequest<SGetCoursesReq>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sComm.uLastID, static_cast<uint32_t>(first.back()->courseID()));
    // The same list object must come back, so whoever already holds it sees the added courses.
    EXPECT_EQ(delegate->datas.back().as<MWListInfo>(), info);
    EXPECT_EQ(idsOf(lastCourses()).size(), 24u);
    EXPECT_EQ(idsOf(lastCourses()).back(), 7101);
    EXPECT_EQ(lastCourses()[0], first[0]); // records are shared, not copied
}

TEST_F(CourseActionsTest, CachedListAnswersInsideStartAndARefreshReplacesItAndDropsSpecialistLists) {
    loadFirstPage();
    // Taken before the cached start; an unchanged count afterwards proves that nothing was sent.
    const size_t sent = protocol().requestCount(content_server::ServerPaths::kWup);

    auto cached = std::make_shared<MWGetCoursesAction>(CourseCatalogue::kHomeID, 0, 0);
    // Started by hand instead of through run, because the delegate must have its answer by the
    // time start returns.
    cached->setActionDelegate(delegate);
    const size_t answers = delegate->answers();
    cached->start();
    EXPECT_EQ(delegate->answers(), answers + 1); // synchronously
    EXPECT_EQ(protocol().requestCount(content_server::ServerPaths::kWup), sent);

    // Load more, then a specialist list, then pull to refresh: back to the first page, specialists dropped.
    run(std::make_shared<MWGetCoursesAction>(CourseCatalogue::kHomeID, 20, 7103));
    ASSERT_EQ(lastCourses().size(), 24u);
    run(std::make_shared<MWGetSpecialistCourseAction>(CourseCatalogue::kAudioSpecialist, 0, 0));
    // Makes sure there is something to drop; otherwise the check for an empty dictionary at the
    // end would prove nothing.
    ASSERT_FALSE(MWDataManager::shareInstance()->educationDicInfo().empty());

    // Built with the values a load-more would carry, 24 shown and last ID 7101. The header action
    // has to set them aside and ask from ID 0.
    auto refresh = std::make_shared<MWGetCoursesAction>(CourseCatalogue::kHomeID, 24, 7101);
    refresh->setActionDelegate(delegate);
    refresh->startHeaderAction();
    ASSERT_TRUE(waitForAnswers(*delegate, delegate->answers() + 1));
    EXPECT_EQ(lastRequest<SGetCoursesReq>()->sComm.uLastID, 0u);
    EXPECT_EQ(lastCourses().size(), 20u);
    EXPECT_TRUE(MWDataManager::shareInstance()->educationDicInfo().empty());
}

TEST_F(CourseActionsTest, NewBadgesFollowTheStoredRecordsAndStamps) {
    // Fresh installation: every course is new and recorded.
    Courses courses = loadFirstPage();
    for (const auto& c : courses)
        EXPECT_TRUE(c->isNew()) << c->courseID();
    auto book = core::PropertyList::read(bookFilePath());
    ASSERT_TRUE(book);
    // A record is keyed by the course ID plus "_education" and holds the stamp as text, not as a
    // number.
    EXPECT_EQ((*book)["7014_education"],
              (core::Json{{"plistBookUpdateTime", "114"}, {"plistBookShowNew", true}}));

    // Tapped: the badge goes, for good.
    MWCourseMarks::clearNewMark(*courses[0]);
    EXPECT_FALSE(courses[0]->isNew());
    // Drops the records in memory, so the cleared badge can only come back from the file.
    MWDataManager::destroyInstance();
    courses = loadFirstPage();
    EXPECT_FALSE(courses[0]->isNew());
    EXPECT_TRUE(courses[1]->isNew()); // same stamp, never cleared: still new

    // Changed stamps: a seen course is stored with its new stamp and is not new; an unseen one is new.
    answerCourses({bareCourse(7013, 500), bareCourse(7014, 501), bareCourse(9000, 1)});
    // Without this the kept list would answer and the scripted courses would not be requested.
    MWDataManager::destroyInstance();
    courses = loadFirstPage();
    ASSERT_EQ(idsOf(courses), (std::vector<int64_t>{7013, 7014, 9000}));
    // 7013 was not tapped and still had its badge. The changed stamp ends it: the course is
    // already recorded, so the load stores 500 and shows it as not new.
    EXPECT_FALSE(courses[0]->isNew());
    EXPECT_FALSE(courses[1]->isNew());
    EXPECT_TRUE(courses[2]->isNew());
    book = core::PropertyList::read(bookFilePath());
    EXPECT_EQ((*book)["7013_education"]["plistBookUpdateTime"], "500");

    // A clear on a course without a record writes nothing.
    MWCourse stranger;
    stranger.setCourseID(42);
    MWCourseMarks::clearNewMark(stranger);
    EXPECT_FALSE(core::PropertyList::read(bookFilePath())->contains("42_education"));
}

// An unreadable file must not leave the badges stuck: the list starts from an empty record and writes it.
TEST_F(CourseActionsTest, UnreadableBookFileStartsEmptyAndIsWritten) {
    // The first text does not parse at all; the second is a readable property list whose root is
    // an array instead of a dictionary. Both must count as no records.
    for (const std::string& garbage :
         {std::string("not a property list"), std::string("<plist><array/></plist>")}) {
        SCOPED_TRACE(garbage);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load reads it.
        std::ofstream(bookFilePath(), std::ios::trunc) << garbage;
        MWDataManager::destroyInstance();
        Courses courses = loadFirstPage();
        ASSERT_FALSE(courses.empty());
        EXPECT_TRUE(courses[0]->isNew());
        auto book = core::PropertyList::read(bookFilePath());
        ASSERT_TRUE(book && book->is_object());
        EXPECT_TRUE(book->contains("7014_education"));

        // Clearing a badge and loading again shows that the rewritten file works as a normal
        // record, not merely that it exists.
        MWCourseMarks::clearNewMark(*courses[0]);
        MWDataManager::destroyInstance();
        EXPECT_FALSE(loadFirstPage()[0]->isNew());
    }
}

TEST_F(CourseActionsTest, CoursesWithMissingFieldsGiveEmptyValuesAndAVideoType) {
    answerCourses({bareCourse(9001)});
    Courses courses = loadFirstPage();
    ASSERT_EQ(courses.size(), 1u);
    const auto& c = *courses[0];
    EXPECT_EQ(c.strName(), "bare 9001");
    // Either an absent or an empty text passes here; the screens' code may meet both.
    EXPECT_EQ(c.strShareUrl().value_or(""), "");
    EXPECT_TRUE(c.courseArray().empty());
    EXPECT_EQ(c.speciaID(), 0);
    EXPECT_EQ(c.speciaName().value_or(""), "");
    EXPECT_EQ(c.speciaIcon().value_or(""), "");
    EXPECT_EQ(c.courseStamp(), 0);
    // The conversion sets audio for type 1 alone, so a course without a type counts as video.
    EXPECT_FALSE(c.isAudio());
    EXPECT_TRUE(c.isNew());
}

TEST_F(CourseActionsTest, FailedRepliesReportAnErrorAndChangeNoCacheRecordOrFlag) {
    Courses courses = loadFirstPage();
    auto info = delegate->datas.back().as<MWListInfo>();
    // Set to 1 beforehand so that a failed reply which resets the flag would be noticed.
    MWCourseMarks::setNextLessonFlag(CourseCatalogue::kAudioSpecialist, 1);
    const auto bookBefore = core::PropertyList::read(bookFilePath());

    // The four cases fail at different stages: a nonzero result code, bytes that cannot be
    // decoded, a lost reply, and a success code without a body.
    struct Case {
        const char* name;
        WupReply reply;
    };
    WupReply garbage;
    garbage.transport = WupReply::Transport::Garbage;
    WupReply dropped;
    dropped.transport = WupReply::Transport::Drop;
    for (const Case& k : {Case{"refused", WupReply{3, "rsp", nullptr}}, Case{"garbage", garbage},
                          Case{"dropped", dropped}, Case{"no body", WupReply{0, "rsp", nullptr}}}) {
        SCOPED_TRACE(k.name);
        protocol().handleWup("story", "getCourses", [k](const UniPacket&) { return k.reply; });
        protocol().handleWup("story", "getSpecialistCourse", [k](const UniPacket&) { return k.reply; });
        const size_t errors = delegate->errors.size();
        // Asking with 20 shown makes this a load-more, which goes to the server although the first
        // page is kept.
        run(std::make_shared<MWGetCoursesAction>(CourseCatalogue::kHomeID, 20, 7103));
        run(std::make_shared<MWGetSpecialistCourseAction>(CourseCatalogue::kAudioSpecialist, 0, 0));
        EXPECT_EQ(delegate->errors.size(), errors + 2);
        // This is the list object from the first load. Still 20 entries means the failed page
        // neither added to it nor emptied it.
        EXPECT_EQ(info->result().size(), 20u);
        EXPECT_EQ(MWDataManager::shareInstance()->chosenDicInfo().size(), 1u);
        // Not even an empty list may stay behind under the specialist's key.
        EXPECT_TRUE(MWDataManager::shareInstance()->educationDicInfo().empty());
        EXPECT_EQ(core::PropertyList::read(bookFilePath()), bookBefore);
        EXPECT_EQ(MWCourseMarks::nextLessonFlag(CourseCatalogue::kAudioSpecialist), 1);
    }
}

TEST_F(CourseActionsTest, SpecialistListPutsTheAnnouncementSecondAndNumbersPastLessonsDownwards) {
    run(std::make_shared<MWGetSpecialistCourseAction>(CourseCatalogue::kAudioSpecialist, 0, 0));
    auto request = lastRequest<SGetSpecialistCourseReq>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->uID, CourseCatalogue::kAudioSpecialist);
    EXPECT_EQ(request->sComm.uCount, 99u);
    EXPECT_EQ(request->sComm.ePic, 3);

    Courses records = lastCourses();
    // The 15 records are the current lesson, the announcement and 13 past lessons.
    ASSERT_EQ(records.size(), 15u);
    EXPECT_EQ(delegate->datas.back().as<MWListInfo>()->countInNet(), 15);
    EXPECT_TRUE(records[0]->isCurrent());
    // The current lesson is not numbered and keeps index 0. Numbering starts at position 2 with 13
    // and falls to 1 at position 14, so the oldest lesson is number 1.
    EXPECT_EQ(records[0]->courseIndex(), 0);
    const auto& next = *records[1];
    EXPECT_TRUE(next.isNext());
    EXPECT_EQ(next.courseID(), CourseCatalogue::kNextCourseID);
    EXPECT_EQ(next.uStart(), 1767225600);
    EXPECT_EQ(next.strName(), "睡前儿歌怎么唱");
    EXPECT_EQ(next.speciaName(), "蓝老师");
    EXPECT_EQ(next.speciaID(), CourseCatalogue::kAudioSpecialist);
    EXPECT_TRUE(next.isAudio());
    EXPECT_EQ(records[2]->courseIndex(), 13);
    EXPECT_EQ(records[2]->courseID(), 7013);
    EXPECT_EQ(records.back()->courseIndex(), 1);
    EXPECT_EQ(records.back()->courseID(), 7001);
    EXPECT_EQ(MWCourseMarks::nextLessonFlag(CourseCatalogue::kAudioSpecialist), 1);

    // Opened again: the same records from memory, not twice over.
    run(std::make_shared<MWGetSpecialistCourseAction>(CourseCatalogue::kAudioSpecialist, 0, 0));
    // With 0 shown, the kept list answers as it is.
    EXPECT_EQ(lastCourses().size(), 15u);
    // A reload while records are shown replaces the list instead of appending a second copy.
    run(std::make_shared<MWGetSpecialistCourseAction>(CourseCatalogue::kAudioSpecialist, 15, 0));
    // With 15 shown the kept list is not reused, so the full answer arrives again; appending it
    // would give 30.
    EXPECT_EQ(lastCourses().size(), 15u);
}

// The flag decides the specialist screen's layout; it must describe the answer that fills the list.
TEST_F(CourseActionsTest, NextLessonFlagFollowsEveryAnswer) {
    constexpr int64_t sp = CourseCatalogue::kVideoSpecialist;
    auto withSpecialist = [](SCourse c) {
        c.sSpecialist = SSpecialist{};
        c.sSpecialist->uID = sp;
        return c;
    };
    SCourseNext announced;
    announced.sCourse = withSpecialist(bareCourse(8000));
    announced.uStart = 0;
    SCourseNext withoutCourse;
    // The announcement is present but its course has ID 0, which must be treated as no
    // announcement.
    withoutCourse.sCourse = withSpecialist(bareCourse(0));

    struct Case {
        const char* name;
        int64_t flagBefore;
        std::vector<SCourse> opens;
        std::optional<SCourseNext> next;
        std::vector<int64_t> ids;
        int64_t flagAfter;
    };
    // In each case the flag starts at the opposite of the expected value, so an action that leaves
    // it alone fails. The expected IDs put the announcement second, or first when there are no
    // open lessons: 8000 goes between 1 and 2, but stands alone in the fourth case.
    const std::vector<Case> cases = {
        {"stale flag, no announcement",
         1,
         {withSpecialist(bareCourse(1)), withSpecialist(bareCourse(2))},
         std::nullopt,
         {1, 2},
         0},
        {"announcement",
         0,
         {withSpecialist(bareCourse(1)), withSpecialist(bareCourse(2))},
         announced,
         {1, 8000, 2},
         1},
        {"announcement without a course", 1, {withSpecialist(bareCourse(1))}, withoutCourse, {1}, 0},
        {"only an announcement", 0, {}, announced, {8000}, 1},
        {"only an empty announcement", 1, {}, withoutCourse, {}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // All cases use one specialist ID, so without this the list from the case before would
        // answer.
        MWDataManager::destroyInstance();
        MWCourseMarks::setNextLessonFlag(sp, k.flagBefore);
        answerSpecialist(k.opens, k.next);
        run(std::make_shared<MWGetSpecialistCourseAction>(sp, 0, 0));
        EXPECT_EQ(idsOf(lastCourses()), k.ids);
        EXPECT_EQ(MWCourseMarks::nextLessonFlag(sp), k.flagAfter);
        // Reads the setting by its literal key, so renaming the key in the marks code fails here
        // instead of silently losing stored flags.
        EXPECT_EQ(MWUserDefaults::integerForKey("educationhasnew" + std::to_string(sp)), k.flagAfter);
    }
}

TEST_F(CourseActionsTest, DetailFillsAnEmptyTextOnceAndKeepsAFilledOne) {
    auto course = std::make_shared<MWCourse>();
    course->setCourseID(7005);
    // An empty text, as lists deliver it, still counts as not loaded and has to trigger the
    // request.
    course->setStrInfo("");
    run(std::make_shared<MWGetCourseaDetailAction>(course));
    auto request = lastRequest<SGetCourseDetailReq>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->uID, 7005u);
    EXPECT_EQ(request->sComm.uLastID, 0u);
    EXPECT_EQ(request->sComm.uCount, 99u);
    EXPECT_EQ(course->strInfo(), "本课讲“儿歌里的节奏感”：先听老师示范，再和孩子一起练习。");
    // The action fills the course it was given and hands that same object to the delegate, so a
    // list holding it gets the text too.
    EXPECT_EQ(delegate->datas.back().as<MWCourse>(), course);

    const size_t sent = protocol().requestCount(content_server::ServerPaths::kWup);
    auto again = std::make_shared<MWGetCourseaDetailAction>(course);
    again->setActionDelegate(delegate);
    const size_t answers = delegate->answers();
    // The text is now filled, so the answer comes inside start and the request count stays the
    // same.
    again->start();
    EXPECT_EQ(delegate->answers(), answers + 1);
    EXPECT_EQ(protocol().requestCount(content_server::ServerPaths::kWup), sent);

    auto unknown = std::make_shared<MWCourse>();
    unknown->setCourseID(123456);
    run(std::make_shared<MWGetCourseaDetailAction>(unknown));
    EXPECT_FALSE(delegate->errors.empty());
    // After the error the text has no value at all; it was not set to an empty string.
    EXPECT_FALSE(unknown->strInfo());
}

TEST_F(CourseActionsTest, TeacherPairAsksItsOwnFunctions) {
    run(std::make_shared<MWGetLarkCourseAction>(77, 0, 5));
    // Here the request is the common structure itself, not a larger structure with it as a member.
    auto comm = lastRequest<SComm>();
    ASSERT_TRUE(comm);
    EXPECT_EQ(comm->uLastID, 5u);
    EXPECT_EQ(comm->ePic, 0);
    Courses records = lastCourses();
    ASSERT_EQ(records.size(), 15u);
    EXPECT_TRUE(records[1]->isNext());
    EXPECT_EQ(records[0]->speciaID(), 0); // teacher lists carry no specialist fields
    // Teacher lists are not numbered: this position holds index 13 in the specialist list, but 0
    // here.
    EXPECT_EQ(records[2]->courseIndex(), 0);
    // Teacher lists share the dictionary of the specialist lists, keyed by the ID as decimal text.
    EXPECT_TRUE(MWDataManager::shareInstance()->educationDicInfo().contains("77"));

    auto course = std::make_shared<MWCourse>();
    course->setCourseID(7101);
    run(std::make_shared<MWGetLarkCourseDetailAction>(course));
    EXPECT_EQ(course->strInfo(), "本讲内容：宝宝发烧怎么办。");
    EXPECT_EQ(lastRequest<SGetLarkCourseDetailReq>()->sComm.ePic, 0);
}

} // namespace
} // namespace course_test
