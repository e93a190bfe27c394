#pragma once
// Test support for the course requests: the catalogue's server-call fixture
// (app/kit/base/CatalogueScreenTestSupport.h) over the local content server's course catalogue, and readers
// of what the app sent and stored.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/CatalogueScreenTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWCourse.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "testing/content-server/CourseCatalogue.h"

namespace course_test {

using Courses = std::vector<std::shared_ptr<MWCourse>>;
using content_server::CourseCatalogue;

class CourseServerTest : public catalogue_screen_test::CatalogueServerTest {
protected:
    // The courses of the last list answer.
    Courses lastCourses() const {
        Courses courses;
        if (delegate->datas.empty()) return courses;
        auto info = delegate->datas.back().as<MWListInfo>();
        if (!info) return courses;
        for (const auto& entry : info->result())
            courses.push_back(entry.as<MWCourse>());
        return courses;
    }
    static std::vector<int64_t> idsOf(const Courses& courses) {
        std::vector<int64_t> ids;
        for (const auto& c : courses)
            ids.push_back(c ? c->courseID() : -1);
        return ids;
    }
    // The request structure of the last story-servant call.
    template <typename Request>
    static std::optional<Request> lastRequest(const std::string& attribute = "req") {
        auto received = protocol().lastReceived(content_server::ServerPaths::kWup);
        if (!received || !received->packet) return std::nullopt;
        return received->packet->getObjectAttr<Request>(attribute);
    }
    static std::string bookFilePath() { return MWUtilityClass::fileWithPath("bookFile.plist"); }
};

} // namespace course_test
