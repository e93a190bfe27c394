/*
 * Builds the sample courses and answers the course calls from them. generate() first puts whole
 * course and specialist records into the catalogue, then walks them again to write the media and
 * to correct each course's length to what was really recorded. install() copies the catalogue into
 * its handlers, so it has to run after those arrays are filled; a later change to the caller's
 * catalogue does not reach the replies. A list request is filtered by coursesWhere() and each hit
 * turned into a wire record by courseRecord(), while detail requests look up one course's text.
 * The handlers only read their copies and share no changing state.
 */
#include "testing/content-server/CourseCatalogue.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <httplib.h>

#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/StoryTexts.h"
#include "testing/content-server/VideoFiles.h"
#include "testing/content-server/WebPages.h"

namespace content_server {

namespace {

namespace fs = std::filesystem;

// Length of a tone lesson, used both for the encoded audio and for the announced "seconds". The
// catalogue takes it as an int, so a fraction here would make the two differ.
constexpr double kCourseSeconds = 2.0;

// The lessons of the video series, in order (lesson n is entry n - 1), each with the talk its video reads
// with spoken sample data; the listening series' lessons are StoryTexts::lessons(), whose talks its audio
// reads.
constexpr const char* kVideoLessons[] = {
    "宝宝发烧怎么办", "换季如何防感冒", "小牙齿的保护",     "宝宝吃饭不挑食", "安全睡眠小知识",
    "户外活动防晒",   "宝宝咳嗽的护理", "视力保护从小做起", "家庭急救常识",   "培养规律作息",
};
// The same name that specialist 502 carries in the catalogue, so the voice and the course's
// specialist agree.
constexpr const char* kVideoNarrator = "吴医生";
// Adjacent literals join into one talk and only a comma starts the next one.
constexpr const char* kVideoTalks[] = {
    "宝宝发烧了，爸爸妈妈先别着急。先给宝宝量一量体温。多给宝宝喝温水，穿得轻薄一些。"
    "如果体温一直很高，或者宝宝精神不好，就要及时去看医生。",
    "换季的时候，天气忽冷忽热。早晚给宝宝加一件外套。回家以后先洗手，再吃东西。"
    "多到户外走一走，身体会更结实。",
    "小牙齿要从小保护。早上和晚上都要刷牙，每次刷两分钟。少吃糖果，多喝白开水。"
    "每半年带宝宝看一次牙医。",
    "吃饭的时候，一家人坐在一起。饭菜颜色多一些，宝宝更爱吃。不要边吃饭边看电视。"
    "宝宝自己动手吃饭，要多夸一夸。",
    "宝宝睡觉的小床要平整结实。床上不要放太多玩具和枕头。房间里的温度不要太高。"
    "每天按时睡觉，宝宝长得更好。",
    "夏天出门，要给宝宝戴上小帽子。中午太阳最晒，尽量待在阴凉的地方。"
    "记得带上水，常常给宝宝喝一口。回家以后，用温水洗洗小脸。",
    "宝宝咳嗽了，先看看有没有发烧。让宝宝多喝温水，房间里保持湿润。"
    "晚上睡觉时，可以把头稍微垫高一点。咳嗽一直不好，就去看医生。",
    "看书的时候，眼睛和书本要保持一尺远。看电视和平板的时间不要太长。"
    "每天到户外看看远处的绿树。光线太暗的时候不要看书。",
    "宝宝磕破了皮，先用清水冲一冲。再用干净的纱布轻轻盖上。"
    "家里的药品要放在宝宝拿不到的地方。遇到危险，要记得拨打急救电话。",
    "每天早上按时起床，晚上按时睡觉。吃饭、玩耍和午睡，都有自己的时间。"
    "规律的作息，让宝宝白天精神好。爸爸妈妈也要做好榜样。",
};
// Titles and talks are paired by index alone: course 7103 takes its name from kVideoLessons[2] and
// its talk from kVideoTalks[2]. A lost comma in either table would shift the pairs after it, and
// the differing counts stop the build.
static_assert(std::size(kVideoTalks) == std::size(kVideoLessons));

// Writes to a temporary name beside the target and then renames it, so the final name never shows
// a half-written file. The directory must already exist.
core::Status writeCourseFile(const fs::path& path, const std::string& bytes) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Output is buffered, so a full disk may only show once it is flushed; testing the stream
        // before this could miss the failure.
        out.flush();
        if (!out) return core::Error{"content_server", 1, "cannot write " + tmp.string()};
    }
    std::error_code ec;
    // The inner block has closed the stream by now, which matters on Windows, where an open file
    // generally cannot be renamed. The error code form reports failure through the status instead
    // of throwing.
    fs::rename(tmp, path, ec);
    if (ec) return core::Error{"content_server", 1, "cannot rename " + tmp.string()};
    return core::Status::success();
}

// Returns a pointer into `list`, or null when no entry has the id. The list must outlive the
// pointer, which is why callers keep the result of value() in a local instead of passing the
// temporary. An entry without an id counts as id 0.
const core::Json* findById(const core::Json& list, uint32_t id) {
    for (const auto& entry : list) {
        if (entry.value("id", 0u) == id) return &entry;
    }
    return nullptr;
}

// Turns a catalogue course into the wire record. `base` must end with a slash, since the
// catalogue's relative paths are appended directly. It also serves announced courses, which lack
// several fields, so each read has a default: course 7099 goes out with 0 seconds and 0 plays.
SCourse courseRecord(const core::Json& c, const core::Json& catalogue, const std::string& base) {
    SCourse course;
    course.uID = c.value("id", 0u);
    course.strName = c.value("name", "");
    course.strIntro = c.value("intro", "");
    course.strIcon = base + c.value("picture", "");
    // An announced course has no page picture and falls back to its list picture.
    course.strPic = base + c.value("pagePicture", c.value("picture", ""));
    // Without media the address stays empty; prefixing it anyway would send the server's root as
    // an audio address.
    course.strAudio = c.value("media", "").empty() ? "" : base + c.value("media", "");
    course.uSeconds = c.value("seconds", 0u);
    course.uPlays = c.value("plays", 0u);
    course.strShareUrl = base + "share/course/" + std::to_string(course.uID);
    course.eType = c.value("type", 0);
    course.uStamp = c.value("stamp", 0u);
    // Set even when there are no stories, so a video course sends an empty list and not an absent
    // field. Story ids that the catalogue does not hold are left out without an error.
    course.vecStorys.emplace();
    const auto stories = catalogue.value("stories", core::Json::array());
    for (const auto& id : c.value("stories", core::Json::array())) {
        // The same record as the album's list sends (its logo and lyrics included).
        if (const core::Json* s = findById(stories, id.get<uint32_t>()))
            course.vecStorys->push_back(AlbumServant::sampleStoryx(*s, base, catalogue));
    }
    const auto specialists = catalogue.value("specialists", core::Json::array());
    // An unknown specialist leaves the optional field unset and the course is still sent.
    if (const core::Json* sp = findById(specialists, c.value("specialistId", 0u))) {
        SSpecialist specialist;
        specialist.uID = sp->value("id", 0u);
        specialist.strName = sp->value("name", "");
        specialist.sIcon.strUrl = base + sp->value("picture", "");
        // This path must match the page route that install() registers for each specialist.
        specialist.strPage = base + "specialist/" + std::to_string(specialist.uID);
        specialist.uStamp = sp->value("stamp", 0u);
        specialist.strIntro = sp->value("intro", "");
        course.sSpecialist = specialist;
    }
    return course;
}

// The picture class is checked only when asked for, because the two Lark calls accept a header
// with any ePic.
bool isClientHeader(const SComm& comm, bool wantsCoursePictures) {
    return comm.uLC == kStoryClientCode && (!wantsCoursePictures || comm.ePic == 3);
}

// Returns copies, so the result does not depend on the temporary array it is read from. The order
// of the catalogue is kept, and paging relies on that. A course without the key is treated as
// having 0 there.
std::vector<core::Json> coursesWhere(const core::Json& catalogue, const char* key, uint32_t value) {
    std::vector<core::Json> found;
    for (const auto& c : catalogue.value("courses", core::Json::array())) {
        if (c.value(key, 0u) == value) found.push_back(c);
    }
    return found; // catalogue order: newest first
}

// Shared by the specialist call and the Lark list. An unknown specialist is not an error here: the
// answer has no courses, a total of 0 and no announcement.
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
        // The announcement names its own specialistId, so courseRecord() can attach the specialist
        // to it like to a listed course. It is not part of "courses", so it is not counted in the
        // total.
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
    // A directory that already exists is not an error, so generating again into the same place
    // works.
    fs::create_directories(root / "video", ec);
    if (ec) return core::Error{"content_server", 1, "cannot create " + dir + "/video"};

    // Assigned and not appended, so a second run replaces the specialists instead of doubling
    // them; "courses" below is handled the same way.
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
    // Lesson n is read at index n - 1, so this list needs at least 14 entries for the loop below.
    const auto lessons = StoryTexts::lessons();
    // The id carries the lesson number, and the speech step gets back to the lesson with id -
    // 7001. Course 1 has 0 plays, which gives the clients a case without any; course 14 has 140.
    // Odd lessons carry stories 1001 and 1002, even ones 1003.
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
                          {"pagePicture", "images/course_" + std::to_string(id) + "_page.png"},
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
                          {"pagePicture", "images/course_" + std::to_string(id) + "_page.png"},
                          {"stories", core::Json::array()}};
    };
    // The order made here is the order clients see: 7014, 7013, 7012, 7011, 7010, 7110, 7009, 7109
    // and so on down to 7001, 7101, 24 courses in all. The unsigned counter ends the loop on
    // reaching 0, before it could wrap.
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
        // Only the announced course's list picture is made here, since the course loop below does
        // not visit it.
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
    // With speech each course reads its lesson's talk under the course's own name (an audio course in its
    // MP3, a video course in its video, which StoryVideos makes from "talk"), and announces the talk's
    // length, so that the list, the player and the file agree.
    std::vector<std::string> talkTitles; // the spoken texts' titles point into it
    // Entry i of talkTitles, talks and spoken belongs to the i-th course of the catalogue; the
    // media loop depends on this shared order.
    std::vector<StoryText> talks;
    std::vector<SpokenStories::Speech> spoken;
    if (speech) {
        const auto lessons = StoryTexts::lessons();
        // All titles are collected before a pointer to one is taken. Filling both vectors in one
        // loop would let talkTitles reallocate and leave earlier titles dangling. For the same
        // reason it must not change while `talks` is in use.
        for (const auto& c : catalogue["courses"])
            talkTitles.push_back(c["name"].get<std::string>());
        size_t next = 0;
        for (const auto& c : catalogue["courses"]) {
            // The id picks the text: 7001 gives lesson 0 and 7101 gives video talk 0. A new id
            // range has to change these offsets too.
            const size_t id = c["id"].get<size_t>();
            const char* title = talkTitles[next++].c_str();
            if (c["type"].get<int>() == 1) {
                const StoryText& lesson = lessons[id - 7001];
                talks.push_back({title, lesson.kind, lesson.narrator, lesson.text});
            } else {
                talks.push_back({title, StoryText::Kind::Story, kVideoNarrator, kVideoTalks[id - 7101]});
            }
        }
        // All talks go in one call, audio and video lessons mixed, in catalogue order.
        auto result = SpokenStories::speak(talks, *speech, "course lessons", progress);
        if (!result.ok()) return result.error();
        spoken = std::move(result.value());
    }
    // Next entry of `talks` and `spoken`. Both speech branches below must advance it exactly once
    // per course, or later courses would get another lesson's audio.
    size_t talk = 0;
    // Iterates by mutable reference, because "seconds" and "talk" are written back into the
    // catalogue.
    for (auto& c : catalogue["courses"]) {
        const int id = c["id"].get<int>();
        covers.add({(root / c["picture"].get<std::string>()).string(),
                    306,
                    100,
                    static_cast<uint32_t>(id),
                    c["name"].get<std::string>(),
                    CoverArt::Style::Course,
                    {}});
        // The course page's header: the name up to its "：" (the page's card below gives it whole).
        const std::string name = c["name"].get<std::string>();
        // Cutting at the first byte of the separator cannot split a character, as in "育儿小课堂第3讲"
        // for course 7103. A name without the separator is kept whole, since find() then yields
        // npos.
        covers.add({(root / c["pagePicture"].get<std::string>()).string(),
                    CoverArt::kCoursePageWidth,
                    CoverArt::kCoursePageHeight,
                    static_cast<uint32_t>(id),
                    name.substr(0, name.find("：")),
                    CoverArt::Style::CoursePage,
                    {}});
        const std::string media = c["media"].get<std::string>();
        // The order of the tests matters: spoken audio lesson, then any other spoken course, then
        // tone lesson, and what remains is a video without speech.
        if (c["type"].get<int>() == 1 && speech) {
            const size_t n = talk++;
            if (auto s = SpokenStories::place(dir, talks[n], spoken[n], *speech, media, "", false); !s)
                return s;
            // Rounded down so the announced length never exceeds the recording: 41.8 seconds
            // become 41.
            c["seconds"] = static_cast<int>(std::floor(spoken[n].seconds));
        } else if (speech) {
            // The video's talk beside the audio courses'; the video itself comes later (SampleData).
            const size_t n = talk++;
            // Named by the video's id, so 7101 to 7110 cannot collide with the audio lessons 7001
            // to 7014.
            const std::string audio = "audio/course_" + std::to_string(id) + ".mp3";
            if (auto s = SpokenStories::place(dir, talks[n], spoken[n], *speech, audio, "", false); !s)
                return s;
            c["seconds"] = static_cast<int>(std::floor(spoken[n].seconds));
            c["talk"] = audio;
            std::error_code gone;
            // Usually there is nothing to remove, which is not an error, and the error code keeps
            // other failures from throwing; the outcome is deliberately not checked.
            fs::remove(root / (media + ".duration"), gone); // a tone generation's stand-in length
        } else if (c["type"].get<int>() == 1) {
            // Gives each lesson its own pair of tones: 7001 gets 310 and 387.5, 7014 gets 440 and
            // 550. The pairs would repeat after 20 consecutive ids.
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
    // The handlers keep this address, so the server must outlive them. They ask it for the base
    // address on each request instead of fixing it at registration.
    ContentServer* host = &server;

    dispatch.handleWup("story", "getCourses", [catalogue, host](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SGetCoursesReq>("req");
        if (!request || !isClientHeader(request->sComm, true)) return WupReply{1, "rsp", nullptr};
        const std::string base = host->baseUrl() + "/";
        const auto courses = coursesWhere(catalogue, "homeId", request->uHomeID);
        auto answer = std::make_shared<SGetCoursesRsp>();
        answer->uStamp = 1;
        // The total counts all courses of the home entry, not those on this page, so a client can
        // tell whether more follow.
        answer->uTotal = static_cast<uint32_t>(courses.size());
        const uint32_t pageSize = request->sComm.uCount ? request->sComm.uCount : 20;
        // A last id of 0 asks for the first page. Otherwise courses are skipped up to and
        // including the one named. With the default of 20, the first page ends at 7103, and asking
        // again with 7103 gives 7002, 7102, 7001 and 7101. An id not in this home's list gives an
        // empty page with the full total.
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

    // Shared by both detail calls. No value means the course is unknown, while a known course
    // without "info" gives an empty text and still succeeds. The announced course 7099 counts as
    // unknown, as it is not in "courses".
    auto detailText = [catalogue](uint32_t id) -> std::optional<std::string> {
        const auto courses = catalogue.value("courses", core::Json::array());
        const core::Json* c = findById(courses, id);
        if (!c) return std::nullopt;
        return c->value("info", "");
    };
    // The handler copies detailText together with the catalogue inside it, so it stays valid after
    // install() returns.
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
        // This request is the bare header, with no specialist id, so the specialist is fixed to
        // kAudioSpecialist.
        auto request = packet.getObjectAttr<SComm>("req");
        if (!request || !isClientHeader(*request, false)) return WupReply{1, "rsp", nullptr};
        auto full = specialistAnswer(catalogue, kAudioSpecialist, host->baseUrl() + "/");
        auto answer = std::make_shared<SGetLarkCourseRsp>();
        // The reply is a different structure, so the shared fields are copied one by one; the
        // total is not passed on.
        answer->uStamp = full->uStamp;
        answer->opens = full->opens;
        answer->next = full->next;
        return WupReply{0, "rsp", answer};
    });

    // Each specialist's introduction page (the course record's page address), listing the courses.
    for (const auto& sp : catalogue.value("specialists", core::Json::array())) {
        const uint32_t id = sp.value("id", 0u);
        std::vector<std::string> titles;
        for (const auto& c : coursesWhere(catalogue, "specialistId", id))
            titles.push_back(c.value("name", ""));
        // The page is built once here and kept as finished text, so requests do no catalogue work.
        // Its picture address starts at the server's root and needs no base address.
        const std::string html = WebPages::personPage(sp.value("name", ""), "/" + sp.value("picture", ""),
                                                      sp.value("intro", ""), titles);
        server.handle("GET", "/specialist/" + std::to_string(id),
                      [html](const httplib::Request&, httplib::Response& res) {
                          res.set_content(html, "text/html; charset=utf-8");
                      });
    }

    // Differs from getCourseDetail in its request and reply structures and in accepting any
    // picture class; the text is the same.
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
