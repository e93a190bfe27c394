#pragma once
// How the course screens open one course: an audio course opens the audio course page (told to play from
// the start), any other course the video course page. The pages register their makers once at start-up;
// until a maker is registered, opening that kind of course does nothing.
//
//   MWCoursePageRouter::setAudioPageMaker([](const std::shared_ptr<MWCourse>& c) { ...; return page; });
//   if (auto page = MWCoursePageRouter::makePage(course)) nav->pushViewController(page, true);
//
// makePage() of an audio course first sets isPlaying false on every story of its courseArray().
//
// Thread contract: main thread only.
#include <functional>
#include <memory>

#include "app/protocol/transport/MWCourse.h"
#include "platform/ui/ViewController.h"

class MWCoursePageRouter {
public:
    using Maker = std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<MWCourse>&)>;

    static void setAudioPageMaker(Maker maker);
    static void setVideoPageMaker(Maker maker);
    // The page of the course, or null when no maker of its kind is registered.
    static std::shared_ptr<ui::ViewController> makePage(const std::shared_ptr<MWCourse>& course);
};
