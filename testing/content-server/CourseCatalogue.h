#pragma once
// The content server's course catalogue: sample courses of one home entry given by two specialists (audio
// lessons with their stories and an announced next lesson; video lessons without one), and the story
// servant's course functions answered from it.
//
// - "getCourses": the courses of the request's home id, newest first, 20 a page (the request's uCount);
//   uLastID is the id of the last course the client holds, and the page starts after it.
// - "getSpecialistCourse": every course of the specialist, newest first, and its announcement ("next")
//   when it has one.
// - "getCourseDetail": the course's detail text; an unknown course answers return code 1.
// - "getLarkCourse", "getLarkCourseDetail": the first specialist's list and the detail text.
// A request whose header is not the client's (uLC 141) answers return code 1; the list functions also
// want the course picture class (ePic 3).
//
// Course lists carry no detail text (the client asks "getCourseDetail" for it). Media: audio courses
// "audio/course_<id>.mp3" (the lesson's talk of StoryTexts::lessons() read aloud, or MP3 tones without
// speech; the course's seconds are the audio's length either way), video courses "video/course_<id>.mp4"
// (without speech a stand-in file with its duration in "<file>.duration", which the server answers with a
// test clip; with speech the lesson's talk, read aloud into "audio/course_<id>.mp3" and named by the course's
// "talk", becomes the video SampleData makes with StoryVideos), pictures "images/course_<id>.png" and
// "images/specialist_<id>.png".
#include <iosfwd>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/CoverArt.h"
#include "testing/content-server/SpokenStories.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

struct CourseCatalogue {
    static constexpr uint32_t kHomeID = 301;          // the home entry of the courses
    static constexpr uint32_t kAudioSpecialist = 501; // 14 audio courses and an announcement
    static constexpr uint32_t kVideoSpecialist = 502; // 10 video courses, no announcement
    static constexpr uint32_t kNextCourseID = 7099;   // the announced course of kAudioSpecialist

    // Writes the course media into `dir` and adds "courses" and "specialists" to `catalogue`; with `speech`
    // the audio lessons are spoken (progress on `progress`), without it they are tones.
    static core::Status generate(const std::string& dir, core::Json& catalogue, CoverArt::Batch& covers,
                                 const SpokenStories::Settings* speech, std::ostream& progress);
    // Registers the course functions of the story servant.
    static void install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue);
};

} // namespace content_server
