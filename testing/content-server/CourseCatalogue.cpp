#include "testing/content-server/CourseCatalogue.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/StoryTexts.h"
#include "testing/content-server/VideoFiles.h"

namespace content_server {

namespace {

namespace fs = std::filesystem;

constexpr double kCourseSeconds = 2.0;

// The lessons of the video series, in order (lesson n is entry n - 1); the listening series' lessons are
// StoryTexts::lessons(), whose talks its audio reads.
constexpr const char* kVideoLessons[] = {
    "宝宝发烧怎么办", "换季如何防感冒", "小牙齿的保护",     "宝宝吃饭不挑食", "安全睡眠小知识",
    "户外活动防晒",   "宝宝咳嗽的护理", "视力保护从小做起", "家庭急救常识",   "培养规律作息",
};

core::Status writeCourseFile(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.flush();
        if (!out) return core::Error{"content_server", 1, "cannot write " + tmp.string()};
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) return core::Error{"content_server", 1, "cannot rename " + tmp.string()};
    return core::Status::success();
}

const core::Json* findById(const core::Json& list, uint32_t id) {
    for (const auto& entry : list) {
        if (entry.value("id", 0u) == id) return &entry;
    }
    return nullptr;
}

SCourse courseRecord(const core::Json& c, const core::Json& catalogue, const std::string& base) {
    SCourse course;
    course.uID = c.value("id", 0u);
    course.strName = c.value("name", "");
    course.strIntro = c.value("intro", "");
    course.strIcon = base + c.value("picture", "");
    course.strPic = base + c.value("picture", "");
    course.strAudio = c.value("media", "").empty() ? "" : base + c.value("media", "");
    course.uSeconds = c.value("seconds", 0u);
    course.uPlays = c.value("plays", 0u);
    course.strShareUrl = base + "share/course/" + std::to_string(course.uID);
    course.eType = c.value("type", 0);
    course.uStamp = c.value("stamp", 0u);
    course.vecStorys.emplace();
    const auto stories = catalogue.value("stories", core::Json::array());
    for (const auto& id : c.value("stories", core::Json::array())) {
        // The same record as the album's list sends (its logo and lyrics included).
        if (const core::Json* s = findById(stories, id.get<uint32_t>()))
            course.vecStorys->push_back(AlbumServant::sampleStoryx(*s, base, catalogue));
    }
    const auto specialists = catalogue.value("specialists", core::Json::array());
    if (const core::Json* sp = findById(specialists, c.value("specialistId", 0u))) {
        SSpecialist specialist;
        specialist.uID = sp->value("id", 0u);
        specialist.strName = sp->value("name", "");
        specialist.sIcon.strUrl = base + sp->value("picture", "");
        specialist.strPage = base + "specialist/" + std::to_string(specialist.uID);
        specialist.uStamp = sp->value("stamp", 0u);
        specialist.strIntro = sp->value("intro", "");
        course.sSpecialist = specialist;
    }
    return course;
}

bool isClientHeader(const SComm& comm, bool wantsCoursePictures) {
    return comm.uLC == kStoryClientCode && (!wantsCoursePictures || comm.ePic == 3);
}

std::vector<core::Json> coursesWhere(const core::Json& catalogue, const char* key, uint32_t value) {
    std::vector<core::Json> found;
    for (const auto& c : catalogue.value("courses", core::Json::array())) {
        if (c.value(key, 0u) == value) found.push_back(c);
    }
    return found; // catalogue order: newest first
}

std::shared_ptr<SGetSpecialistCourseRsp> specialistAnswer(const core::Json& catalogue, uint32_t specialistId,
                                                          const std::string& base) {
    auto answer = std::make_shared<SGetSpecialistCourseRsp>();
    answer->uStamp = 1;
    for (const auto& c : coursesWhere(catalogue, "specialistId", specialistId)) {
        answer->opens.push_back(courseRecord(c, catalogue, base));
    }
    answer->uTotal = static_cast<uint32_t>(answer->opens.size());
    const auto specialists = catalogue.value("specialists", core::Json::array());
    const core::Json* sp = findById(specialists, specialistId);
    if (sp && sp->contains("next")) {
        const core::Json& next = (*sp)["next"];
        SCourseNext announcement;
        announcement.sCourse = courseRecord(next, catalogue, base);
        announcement.uStart = next.value("start", 0u);
        answer->next = announcement;
    }
    return answer;
}

} // namespace

core::Status CourseCatalogue::generate(const std::string& dir, core::Json& catalogue, CoverArt::Batch& covers,
                                       const SpokenStories::Settings* speech, std::ostream& progress) {
    const fs::path root(dir);
    std::error_code ec;
    fs::create_directories(root / "video", ec);
    if (ec) return core::Error{"content_server", 1, "cannot create " + dir + "/video"};

    catalogue["specialists"] =
        core::Json::array({{{"id", kAudioSpecialist},
                            {"name", "蓝老师"},
                            {"intro", "幼儿阅读指导老师，陪爸爸妈妈学会给孩子讲故事。"},
                            {"stamp", 3},
                            {"picture", "images/specialist_501.png"},
                            {"next",
                             {{"id", kNextCourseID},
                              {"name", "睡前儿歌怎么唱"},
                              {"intro", "下周开讲，敬请期待。"},
                              {"specialistId", kAudioSpecialist},
                              {"type", 1},
                              {"start", 1767225600}, // 2026-01-01 00:00 UTC, a Thursday
                              {"picture", "images/course_7099.png"}}}},
                           {{"id", kVideoSpecialist},
                            {"name", "吴医生"},
                            {"intro", "儿科医生，讲解宝宝成长中的健康问题。"},
                            {"stamp", 5},
                            {"picture", "images/specialist_502.png"}}});

    // 14 audio courses (7001..7014) and 10 video courses (7101..7110), interleaved newest first.
    core::Json courses = core::Json::array();
    const auto lessons = StoryTexts::lessons();
    auto audioCourse = [&lessons](uint32_t n) {
        const uint32_t id = 7000 + n;
        const char* lesson = lessons[n - 1].title;
        return core::Json{{"id", id},
                          {"homeId", kHomeID},
                          {"specialistId", kAudioSpecialist},
                          {"name", "亲子共读第" + std::to_string(n) + "课：" + lesson},
                          {"intro", "亲子共读课程第" + std::to_string(n) + "课。"},
                          {"info", std::string("本课讲“") + lesson + "”：先听老师示范，再和孩子一起练习。"},
                          {"type", 1},
                          {"seconds", static_cast<int>(kCourseSeconds)},
                          {"plays", n == 1 ? 0 : 10 * n},
                          {"stamp", 100 + n},
                          {"media", "audio/course_" + std::to_string(id) + ".mp3"},
                          {"picture", "images/course_" + std::to_string(id) + ".png"},
                          {"stories", n % 2 ? core::Json::array({1001, 1002}) : core::Json::array({1003})}};
    };
    auto videoCourse = [](uint32_t n) {
        const uint32_t id = 7100 + n;
        return core::Json{{"id", id},
                          {"homeId", kHomeID},
                          {"specialistId", kVideoSpecialist},
                          {"name", "育儿小课堂第" + std::to_string(n) + "讲：" + kVideoLessons[n - 1]},
                          {"intro", "看视频学育儿，第" + std::to_string(n) + "讲。"},
                          {"info", std::string("本讲内容：") + kVideoLessons[n - 1] + "。"},
                          {"type", 2},
                          {"seconds", VideoFiles::courseSeconds(id)},
                          {"plays", 5 * n},
                          {"stamp", 200 + n},
                          {"media", "video/course_" + std::to_string(id) + ".mp4"},
                          {"picture", "images/course_" + std::to_string(id) + ".png"},
                          {"stories", core::Json::array()}};
    };
    for (uint32_t n = 14; n >= 1; --n) {
        courses.push_back(audioCourse(n));
        if (n <= 10) courses.push_back(videoCourse(n));
    }
    catalogue["courses"] = courses;

    for (const auto& sp : catalogue["specialists"]) {
        covers.add({(root / sp["picture"].get<std::string>()).string(),
                    76,
                    76,
                    sp["id"].get<uint32_t>(),
                    sp["name"].get<std::string>(),
                    CoverArt::Style::Avatar,
                    {}});
        if (sp.contains("next")) {
            const auto& next = sp["next"];
            covers.add({(root / next["picture"].get<std::string>()).string(),
                        306,
                        100,
                        next["id"].get<uint32_t>(),
                        next["name"].get<std::string>(),
                        CoverArt::Style::Banner,
                        {}});
        }
    }
    // With speech each audio course reads its lesson's talk under the course's own name, and announces the
    // talk's length, so that the list, the player and the file agree.
    std::vector<std::string> talkTitles; // the spoken texts' titles point into it
    std::vector<StoryText> talks;
    std::vector<SpokenStories::Speech> spoken;
    if (speech) {
        const auto lessons = StoryTexts::lessons();
        for (const auto& c : catalogue["courses"])
            if (c["type"].get<int>() == 1) talkTitles.push_back(c["name"].get<std::string>());
        size_t next = 0;
        for (const auto& c : catalogue["courses"]) {
            if (c["type"].get<int>() != 1) continue;
            const StoryText& lesson = lessons[c["id"].get<size_t>() - 7001];
            talks.push_back({talkTitles[next++].c_str(), lesson.kind, lesson.narrator, lesson.text});
        }
        auto result = SpokenStories::speak(talks, *speech, "course lessons", progress);
        if (!result.ok()) return result.error();
        spoken = std::move(result.value());
    }
    size_t talk = 0;
    for (auto& c : catalogue["courses"]) {
        const int id = c["id"].get<int>();
        covers.add({(root / c["picture"].get<std::string>()).string(),
                    306,
                    100,
                    static_cast<uint32_t>(id),
                    c["name"].get<std::string>(),
                    CoverArt::Style::Course,
                    {}});
        const std::string media = c["media"].get<std::string>();
        if (c["type"].get<int>() == 1 && speech) {
            const size_t n = talk++;
            if (auto s = SpokenStories::place(dir, talks[n], spoken[n], *speech, media, "", false); !s)
                return s;
            c["seconds"] = static_cast<int>(std::ceil(spoken[n].seconds));
        } else if (c["type"].get<int>() == 1) {
            const double base = 300 + 10 * (id % 20);
            if (auto s = SampleData::encodeTones((root / media).string(), kCourseSeconds, {base, base * 1.25},
                                                 c["name"].get<std::string>());
                !s) {
                return s;
            }
        } else {
            // The video player of the client plays stand-in files whose length is in a sidecar.
            if (auto s = writeCourseFile(root / media, "sample video " + std::to_string(id) + "\n"); !s)
                return s;
            if (auto s = writeCourseFile(
                    root / (media + ".duration"),
                    std::to_string(VideoFiles::courseSeconds(static_cast<uint32_t>(id))) + "\n");
                !s) {
                return s;
            }
        }
    }
    return core::Status::success();
}

void CourseCatalogue::install(ProtocolDispatch& dispatch, ContentServer& server,
                              const core::Json& catalogue) {
    ContentServer* host = &server;

    dispatch.handleWup("story", "getCourses", [catalogue, host](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetCoursesReq>("req");
        if (!request || !isClientHeader(request->sComm, true)) return WupReply{1, "rsp", nullptr};
        const std::string base = host->baseUrl() + "/";
        const auto courses = coursesWhere(catalogue, "homeId", request->uHomeID);
        auto answer = std::make_shared<SGetCoursesRsp>();
        answer->uStamp = 1;
        answer->uTotal = static_cast<uint32_t>(courses.size());
        const uint32_t pageSize = request->sComm.uCount ? request->sComm.uCount : 20;
        bool started = request->sComm.uLastID == 0;
        for (const auto& c : courses) {
            if (!started) {
                started = c.value("id", 0u) == request->sComm.uLastID;
                continue;
            }
            if (answer->list.size() >= pageSize) break;
            answer->list.push_back(courseRecord(c, catalogue, base));
        }
        return WupReply{0, "rsp", answer};
    });

    dispatch.handleWup("story", "getSpecialistCourse", [catalogue, host](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetSpecialistCourseReq>("req");
        if (!request || !isClientHeader(request->sComm, true)) return WupReply{1, "rsp", nullptr};
        return WupReply{0, "rsp", specialistAnswer(catalogue, request->uID, host->baseUrl() + "/")};
    });

    auto detailText = [catalogue](uint32_t id) -> std::optional<std::string> {
        const auto courses = catalogue.value("courses", core::Json::array());
        const core::Json* c = findById(courses, id);
        if (!c) return std::nullopt;
        return c->value("info", "");
    };
    dispatch.handleWup("story", "getCourseDetail", [detailText](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetCourseDetailReq>("req");
        if (!request || !isClientHeader(request->sComm, true)) return WupReply{1, "rsp", nullptr};
        auto text = detailText(request->uID);
        if (!text) return WupReply{1, "rsp", nullptr};
        auto answer = std::make_shared<SGetCourseDetailRsp>();
        answer->uStamp = 1;
        answer->strInfo = *text;
        return WupReply{0, "rsp", answer};
    });

    dispatch.handleWup("story", "getLarkCourse", [catalogue, host](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SComm>("req");
        if (!request || !isClientHeader(*request, false)) return WupReply{1, "rsp", nullptr};
        auto full = specialistAnswer(catalogue, kAudioSpecialist, host->baseUrl() + "/");
        auto answer = std::make_shared<SGetLarkCourseRsp>();
        answer->uStamp = full->uStamp;
        answer->opens = full->opens;
        answer->next = full->next;
        return WupReply{0, "rsp", answer};
    });

    dispatch.handleWup("story", "getLarkCourseDetail", [detailText](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetLarkCourseDetailReq>("req");
        if (!request || !isClientHeader(request->sComm, false)) return WupReply{1, "rsp", nullptr};
        auto text = detailText(request->uID);
        if (!text) return WupReply{1, "rsp", nullptr};
        auto answer = std::make_shared<SGetLarkCourseDetailRsp>();
        answer->uStamp = 1;
        answer->strInfo = *text;
        return WupReply{0, "rsp", answer};
    });
}

} // namespace content_server
