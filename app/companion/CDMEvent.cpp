/*
 * Turns event descriptions into stored rows, and stored attributes back into full paths and
 * rectangles. A dictionary enters through eventWithDictionary, which checks its id and type,
 * converts its values and hands them to the builder for that type. The typed builders all go
 * through eventWithID, which finds or creates the row and fills the attributes common to the
 * types; each then adds its type and its own values. The builders only change the row in its
 * context, so keeping the result needs a save by the caller.
 */
#include "app/companion/CDMEvent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/companion/MWRectString.h"
#include "app/companion/MWZireManifest.h"
#include "platform/store/Predicate.h"

// The list is one JSON attribute, so its shape is checked on reading: anything but an array gives
// an empty list, and elements that are not strings are skipped while the rest keep their order.
std::vector<std::string> CDMEvent::image_paths() {
    std::vector<std::string> out;
    const core::Json list = json("image_paths");
    if (!list.is_array()) return out;
    for (const auto& v : list)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

void CDMEvent::set_image_paths(const std::vector<std::string>& paths) {
    setValue("image_paths", core::Json(paths));
}

std::optional<std::string> CDMEvent::audioPath() {
    return mwzire::resourcePath(audio_path());
}

// A path that resourcePath does not resolve is left out, so the result can be shorter than
// image_paths() and its indexes need not line up with the stored ones.
std::vector<std::string> CDMEvent::imagePaths() {
    std::vector<std::string> out;
    for (const auto& relative : image_paths())
        if (auto full = mwzire::resourcePath(relative)) out.push_back(*full);
    return out;
}

// Hands both stored variants of the rectangle to screenRect, so callers get a single rectangle and
// need not choose between the _4 and _5 attributes themselves.
ui::Rect CDMEvent::frame1() {
    return mwzire::screenRect(frame1_4(), frame1_5());
}
ui::Rect CDMEvent::frame2() {
    return mwzire::screenRect(frame2_4(), frame2_5());
}
ui::Rect CDMEvent::frame3() {
    return mwzire::screenRect(frame3_4(), frame3_5());
}

// No match and a failed fetch both come back as null, so a caller cannot tell them apart.
std::shared_ptr<CDMEvent> CDMEvent::findWithID(int32_t eventID) {
    auto request = defaultFetchRequest();
    request.predicate = store::Key("event_id") == eventID;
    request.fetchLimit = 1;
    auto found = executeFetchRequest(request);
    return found && !found.value().empty() ? found.value().front() : nullptr;
}

// Because an existing row is reused, an id that turns up again updates that row. Attributes that a
// builder does not set keep their earlier values: an event rebuilt from kMove to kAlpha still
// holds its old frame1_4. event_type therefore decides which attributes mean something, and
// readers should look at it first.
std::shared_ptr<CDMEvent> CDMEvent::eventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                int32_t repeatCount, const std::string& audioPath) {
    auto event = findWithID(eventID);
    if (!event) {
        event = createNewObject();
        if (!event) return nullptr;
        event->set_event_id(eventID);
    }
    // From here on new and found rows are treated alike, so the arguments replace whatever the row
    // held before.
    event->set_object_id(objectID);
    event->set_auto_run(autoRun);
    event->set_repeat_count(repeatCount);
    event->set_audio_path(audioPath);
    return event;
}

std::shared_ptr<CDMEvent>
CDMEvent::moveEventWithID(int32_t eventID, int32_t objectID, bool autoRun, int32_t repeatCount,
                          const std::string& audioPath, const ui::Rect& frame1_4, const ui::Rect& frame1_5,
                          double duration12, const ui::Rect& frame2_4, const ui::Rect& frame2_5,
                          double interval12, double duration23, const ui::Rect& frame3_4,
                          const ui::Rect& frame3_5, double interval23, double duration31, double interval31) {
    auto e = eventWithID(eventID, objectID, autoRun, repeatCount, audioPath);
    if (!e) return nullptr;
    e->set_event_type(kMove);
    // Each rectangle comes in a _4 and a _5 variant and both are stored, since the choice between
    // them is left to frame1(), frame2() and frame3() at reading time.
    e->set_frame1_4(mwrect::stringFromRect(frame1_4));
    e->set_frame1_5(mwrect::stringFromRect(frame1_5));
    e->set_duration12(duration12);
    e->set_frame2_4(mwrect::stringFromRect(frame2_4));
    e->set_frame2_5(mwrect::stringFromRect(frame2_5));
    e->set_interval12(interval12);
    e->set_duration23(duration23);
    e->set_frame3_4(mwrect::stringFromRect(frame3_4));
    e->set_frame3_5(mwrect::stringFromRect(frame3_5));
    e->set_interval23(interval23);
    e->set_duration31(duration31);
    e->set_interval31(interval31);
    return e;
}

std::shared_ptr<CDMEvent> CDMEvent::imagesEventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                      int32_t repeatCount, const std::string& audioPath,
                                                      const std::vector<std::string>& imagePaths,
                                                      double duration, double interval,
                                                      const ui::Rect& iphone4CutFrame) {
    auto e = eventWithID(eventID, objectID, autoRun, repeatCount, audioPath);
    if (!e) return nullptr;
    e->set_event_type(kImages);
    e->set_image_paths(imagePaths);
    // run_duration and run_interval are also used by swings, and run_duration by cycles, so their
    // meaning depends on event_type.
    e->set_run_duration(duration);
    e->set_run_interval(interval);
    e->set_iphone4_cut_frame(mwrect::stringFromRect(iphone4CutFrame));
    return e;
}

std::shared_ptr<CDMEvent> CDMEvent::alphaEventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                     int32_t repeatCount, const std::string& audioPath,
                                                     double alpha1, double duration12, double alpha2,
                                                     double interval12, double duration21,
                                                     double interval21) {
    auto e = eventWithID(eventID, objectID, autoRun, repeatCount, audioPath);
    if (!e) return nullptr;
    e->set_event_type(kAlpha);
    e->set_alpha1(alpha1);
    // duration12 and interval12 are shared with the move type, while the way back uses duration21
    // and interval21, which a move leaves alone.
    e->set_duration12(duration12);
    e->set_alpha2(alpha2);
    e->set_interval12(interval12);
    e->set_duration21(duration21);
    e->set_interval21(interval21);
    return e;
}

std::shared_ptr<CDMEvent> CDMEvent::swingEventWithID(int32_t eventID, int32_t objectID, double duration,
                                                     double interval, const ui::Point& anchorPoint,
                                                     float angle) {
    // A swing runs for good and silently.
    auto e = eventWithID(eventID, objectID, true, -1, "");
    if (!e) return nullptr;
    e->set_event_type(kSwing);
    e->set_run_duration(duration);
    e->set_run_interval(interval);
    // The attribute is a double but the value passes through float first, so 0.1 reads back as
    // about 0.1000000015. Compare such values with a tolerance or in single precision.
    e->set_anchor_x(static_cast<float>(anchorPoint.x));
    e->set_anchor_y(static_cast<float>(anchorPoint.y));
    e->set_rotation_angle(angle);
    return e;
}

// The empty sound replaces any path an existing row had. run_interval is not set here, so a reused
// row keeps its old one.
std::shared_ptr<CDMEvent> CDMEvent::cycleEventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                     int32_t repeatCount, double duration, int32_t turns) {
    auto e = eventWithID(eventID, objectID, autoRun, repeatCount, "");
    if (!e) return nullptr;
    e->set_event_type(kCycle);
    e->set_run_duration(duration);
    e->set_rotation_turns(turns);
    return e;
}

namespace {
// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would give
// -1294967296 and flip the sign of a repeat count or a number of turns.
int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// Single precision, as the swing's values are kept; out-of-range values stop at the float range.
float single(double v) {
    // The clamp has to come before the cast, because converting a finite double beyond the float
    // range is undefined in C++.
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}
} // namespace

std::shared_ptr<CDMEvent> CDMEvent::eventWithDictionary(const core::Json& d) {
    using namespace mwzire;
    const int64_t id = integerValue(d, "event_id");
    const int64_t type = integerValue(d, "event_type");
    // The test runs on the 64-bit values, before any narrowing and before a builder can touch the
    // store. An id of 4294967297 is refused here; cut to 32 bits it would be 1 and would overwrite
    // event 1. The type test relies on the Type values running from kMove to kCycle without a gap.
    if (id < 1 || id > INT32_MAX || type < kMove || type > kCycle) return nullptr;
    const auto eventID = static_cast<int32_t>(id);
    const int32_t objectID = clamp32(integerValue(d, "object_id"));
    const bool autoRun = integerValue(d, "auto_run") != 0;
    const int32_t repeat = clamp32(integerValue(d, "repeat_count"));
    const std::string audio = pathValue(d, "audio_path");
    switch (type) {
    case kMove:
        return moveEventWithID(eventID, objectID, autoRun, repeat, audio, rectValue(d, "frame1_4"),
                               rectValue(d, "frame1_5"), realValue(d, "duration12"), rectValue(d, "frame2_4"),
                               rectValue(d, "frame2_5"), realValue(d, "interval12"),
                               realValue(d, "duration23"), rectValue(d, "frame3_4"), rectValue(d, "frame3_5"),
                               realValue(d, "interval23"), realValue(d, "duration31"),
                               realValue(d, "interval31"));
    case kImages:
        return imagesEventWithID(eventID, objectID, autoRun, repeat, audio, pathList(d, "image_paths"),
                                 realValue(d, "run_duration"), realValue(d, "run_interval"),
                                 rectValue(d, "iphone4_cut_frame"));
    case kAlpha:
        return alphaEventWithID(eventID, objectID, autoRun, repeat, audio, realValue(d, "alpha1"),
                                realValue(d, "duration12"), realValue(d, "alpha2"),
                                realValue(d, "interval12"), realValue(d, "duration21"),
                                realValue(d, "interval21"));
    case kSwing:
        // Whatever the dictionary says of its start, repeat count and sound.
        return swingEventWithID(eventID, objectID, realValue(d, "run_duration"), realValue(d, "run_interval"),
                                ui::Point{single(realValue(d, "anchor_x")), single(realValue(d, "anchor_y"))},
                                single(realValue(d, "rotation_angle")));
    // The audio path read above is not passed on, as a cycle takes no sound.
    case kCycle:
        return cycleEventWithID(eventID, objectID, autoRun, repeat, realValue(d, "run_duration"),
                                clamp32(integerValue(d, "rotation_turns")));
    // The range check above already turns other types away. A new Type value needs that check
    // widened as well as a case here, or its dictionaries are still refused.
    default:
        return nullptr;
    }
}
