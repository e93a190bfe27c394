/*
 * Picks the page maker by the course's kind and lets it build the page; each maker sits in a
 * function-local slot that registering again overwrites.
 */
#include "app/courses/MWCoursePageRouter.h"

#include "app/foundation/MWAStory.h"

namespace {
MWCoursePageRouter::Maker& audioCoursePageMaker() {
    // Created on first use and never deleted, so registration works during static initialisation
    // and the slot outlives exit-time destructors.
    static auto* maker = new MWCoursePageRouter::Maker();
    return *maker;
}
MWCoursePageRouter::Maker& videoCoursePageMaker() {
    static auto* maker = new MWCoursePageRouter::Maker();
    return *maker;
}
} // namespace

void MWCoursePageRouter::setAudioPageMaker(Maker maker) {
    audioCoursePageMaker() = std::move(maker);
}

void MWCoursePageRouter::setVideoPageMaker(Maker maker) {
    videoCoursePageMaker() = std::move(maker);
}

std::shared_ptr<ui::ViewController> MWCoursePageRouter::makePage(const std::shared_ptr<MWCourse>& course) {
    if (!course) {
        return nullptr;
    }
    if (course->isAudio()) {
        for (const auto& story : course->courseArray()) {
            if (story) story->setIsPlaying(false);
        }
        const auto& maker = audioCoursePageMaker();
        // Calling an empty std::function would throw, so it is tested first.
        return maker ? maker(course) : nullptr;
    }
    const auto& maker = videoCoursePageMaker();
    return maker ? maker(course) : nullptr;
}
