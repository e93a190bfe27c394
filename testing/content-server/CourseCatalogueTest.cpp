#include "testing/content-server/CourseCatalogue.h"

#include <gtest/gtest.h>

#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/core/Config.h"
#include "testing/content-server/ContentServerTestSupport.h"

namespace content_server {
namespace {

class CourseCatalogueTest : public ContentServerSuite {
protected:
    // The video courses' clips are encoded before the tests rather than inside their first request, which
    // on a busy machine outlasted the client's read timeout.
    static void SetUpTestSuite() {
        startServer(SampleData::Options());
        prepareVideos();
    }
    template <typename Request>
    static std::optional<UniPacket> call(const std::string& function, const Request& req) {
        return storyCall(function, req);
    }
    static int64_t returnCode(const UniPacket& reply) {
        auto code = reply.attributes().numberWithName("");
        return code ? code->integer : -1;
    }
    static SComm clientComm(uint32_t lastID = 0, uint32_t count = 20) {
        SComm comm;
        comm.uLC = kStoryClientCode;
        comm.uLastID = lastID;
        comm.uCount = count;
        comm.ePic = 3;
        return comm;
    }
    // A specialist's course list as the app asks for it (every course at once), or none when it fails.
    static std::optional<SGetSpecialistCourseRsp> specialistCourses(uint32_t specialist) {
        SGetSpecialistCourseReq req;
        req.sComm = clientComm(0, 99);
        req.uID = specialist;
        auto reply = call("getSpecialistCourse", req);
        return reply ? reply->getObjectAttr<SGetSpecialistCourseRsp>("rsp") : std::nullopt;
    }
};

TEST_F(CourseCatalogueTest, PagesTheCourseListAfterTheClientsLastCourse) {
    std::vector<uint32_t> ids;
    uint32_t last = 0;
    for (int page = 0; page < 3; ++page) {
        SGetCoursesReq req;
        req.uHomeID = CourseCatalogue::kHomeID;
        req.sComm = clientComm(last, 20);
        auto reply = call("getCourses", req);
        ASSERT_TRUE(reply);
        auto rsp = reply->getObjectAttr<SGetCoursesRsp>("rsp");
        ASSERT_TRUE(rsp);
        EXPECT_EQ(rsp->uTotal, 24u);
        for (const auto& c : rsp->list)
            ids.push_back(c.uID);
        if (rsp->list.empty()) break;
        last = rsp->list.back().uID;
    }
    ASSERT_EQ(ids.size(), 24u);
    EXPECT_EQ(ids.front(), 7014u);
    EXPECT_EQ(ids[19], 7103u);
    EXPECT_EQ(ids.back(), 7101u);
}

TEST_F(CourseCatalogueTest, RefusesRequestsWithoutTheClientHeader) {
    SGetCoursesReq req;
    req.uHomeID = CourseCatalogue::kHomeID;
    req.sComm = clientComm();
    req.sComm.uLC = 7;
    auto reply = call("getCourses", req);
    ASSERT_TRUE(reply);
    EXPECT_NE(returnCode(*reply), 0);
    EXPECT_FALSE(reply->getObjectAttr<SGetCoursesRsp>("rsp"));

    SGetCourseDetailReq detail;
    detail.sComm = clientComm();
    detail.uID = 1; // no such course
    reply = call("getCourseDetail", detail);
    ASSERT_TRUE(reply);
    EXPECT_NE(returnCode(*reply), 0);
}

TEST_F(CourseCatalogueTest, ServesTheMediaItsCoursesName) {
    for (uint32_t specialist : {CourseCatalogue::kAudioSpecialist, CourseCatalogue::kVideoSpecialist}) {
        auto rsp = specialistCourses(specialist);
        ASSERT_TRUE(rsp);
        EXPECT_EQ(rsp->next.has_value(), specialist == CourseCatalogue::kAudioSpecialist);
        auto http = client();
        for (const auto& course : rsp->opens) {
            SCOPED_TRACE(course.uID);
            for (const std::string& url :
                 {course.strAudio, course.strIcon, course.sSpecialist->sIcon.strUrl}) {
                ASSERT_EQ(url.rfind(server_->baseUrl(), 0), 0u) << url;
                auto res = http.Get(url.substr(server_->baseUrl().size()));
                ASSERT_TRUE(res);
                EXPECT_EQ(res->status, 200) << url;
            }
            if (course.eType != 1) {
                auto sidecar = http.Get(course.strAudio.substr(server_->baseUrl().size()) + ".duration");
                ASSERT_TRUE(sidecar);
                EXPECT_EQ(sidecar->status, 200);
            }
        }
    }
}

// The course pages show a cut of the course's page picture, the pixel rows 110 to 470 (audio) or 150 to 550
// (video) of its 640 columns: the picture holds both cuts whole. (Given the list's 306 x 100 card picture,
// the page found nothing to cut and stretched the card over its header, the title under its play button.)
TEST_F(CourseCatalogueTest, ThePagePictureOfEveryCourseHoldsThePagesCutsWhole) {
    size_t courses = 0;
    for (uint32_t specialist : {CourseCatalogue::kAudioSpecialist, CourseCatalogue::kVideoSpecialist}) {
        auto rsp = specialistCourses(specialist);
        ASSERT_TRUE(rsp);
        auto http = client();
        for (const auto& course : rsp->opens) {
            SCOPED_TRACE(course.uID);
            ++courses;
            ASSERT_EQ(course.strPic.rfind(server_->baseUrl(), 0), 0u) << course.strPic;
            auto res = http.Get(course.strPic.substr(server_->baseUrl().size()));
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 200);
            const std::string& png = res->body;
            ASSERT_GE(png.size(), 24u);
            ASSERT_EQ(png.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
            auto word = [&png](size_t at) {
                uint32_t v = 0;
                for (size_t i = 0; i < 4; ++i)
                    v = v << 8 | static_cast<unsigned char>(png[at + i]);
                return v;
            };
            EXPECT_GE(word(16), 640u) << "width";
            EXPECT_GE(word(20), 550u) << "height";
        }
    }
    EXPECT_EQ(courses, 24u);
}

} // namespace
} // namespace content_server
