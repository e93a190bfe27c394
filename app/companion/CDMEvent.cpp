#include "app/companion/CDMEvent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/companion/MWZireManifest.h"
#include "platform/store/Predicate.h"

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

std::vector<std::string> CDMEvent::imagePaths() {
    std::vector<std::string> out;
    for (const auto& relative : image_paths())
        if (auto full = mwzire::resourcePath(relative)) out.push_back(*full);
    return out;
}

ui::Rect CDMEvent::frame1() {
    return mwzire::screenRect(frame1_4(), frame1_5());
}
ui::Rect CDMEvent::frame2() {
    return mwzire::screenRect(frame2_4(), frame2_5());
}
ui::Rect CDMEvent::frame3() {
    return mwzire::screenRect(frame3_4(), frame3_5());
}

std::shared_ptr<CDMEvent> CDMEvent::findWithID(int32_t eventID) {
    auto request = defaultFetchRequest();
    request.predicate = store::Key("event_id") == eventID;
    request.fetchLimit = 1;
    auto found = executeFetchRequest(request);
    return found && !found.value().empty() ? found.value().front() : nullptr;
}

std::shared_ptr<CDMEvent> CDMEvent::eventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                int32_t repeatCount, const std::string& audioPath) {
    auto event = findWithID(eventID);
    if (!event) {
        event = createNewObject();
        if (!event) return nullptr;
        event->set_event_id(eventID);
    }
    event->set_object_id(objectID);
    event->set_auto_run(autoRun);
    event->set_repeat_count(repeatCount);
    event->set_audio_path(audioPath);
    return event;
}

namespace {
int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// Single precision, as the swing's values are kept; out-of-range values stop at the float range.
double single(double v) {
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}
} // namespace

std::shared_ptr<CDMEvent> CDMEvent::eventWithDictionary(const core::Json& d) {
    using namespace mwzire;
    const int64_t id = integerValue(d, "event_id");
    const int64_t type = integerValue(d, "event_type");
    if (id < 1 || id > INT32_MAX || type < kMove || type > kCycle) return nullptr;
    const int32_t objectID = clamp32(integerValue(d, "object_id"));
    const bool autoRun = integerValue(d, "auto_run") != 0;
    const int32_t repeat = clamp32(integerValue(d, "repeat_count"));
    const std::string audio = pathValue(d, "audio_path");
    std::shared_ptr<CDMEvent> e;
    switch (type) {
    case kMove:
        e = eventWithID(static_cast<int32_t>(id), objectID, autoRun, repeat, audio);
        if (!e) return nullptr;
        e->set_frame1_4(rectText(d, "frame1_4"));
        e->set_frame1_5(rectText(d, "frame1_5"));
        e->set_duration12(realValue(d, "duration12"));
        e->set_frame2_4(rectText(d, "frame2_4"));
        e->set_frame2_5(rectText(d, "frame2_5"));
        e->set_interval12(realValue(d, "interval12"));
        e->set_duration23(realValue(d, "duration23"));
        e->set_frame3_4(rectText(d, "frame3_4"));
        e->set_frame3_5(rectText(d, "frame3_5"));
        e->set_interval23(realValue(d, "interval23"));
        e->set_duration31(realValue(d, "duration31"));
        e->set_interval31(realValue(d, "interval31"));
        break;
    case kImages:
        e = eventWithID(static_cast<int32_t>(id), objectID, autoRun, repeat, audio);
        if (!e) return nullptr;
        e->set_image_paths(pathList(d, "image_paths"));
        e->set_run_duration(realValue(d, "run_duration"));
        e->set_run_interval(realValue(d, "run_interval"));
        e->set_iphone4_cut_frame(rectText(d, "iphone4_cut_frame"));
        break;
    case kAlpha:
        e = eventWithID(static_cast<int32_t>(id), objectID, autoRun, repeat, audio);
        if (!e) return nullptr;
        e->set_alpha1(realValue(d, "alpha1"));
        e->set_duration12(realValue(d, "duration12"));
        e->set_alpha2(realValue(d, "alpha2"));
        e->set_interval12(realValue(d, "interval12"));
        e->set_duration21(realValue(d, "duration21"));
        e->set_interval21(realValue(d, "interval21"));
        break;
    case kSwing:
        // A swing runs for good and silently, whatever its dictionary says.
        e = eventWithID(static_cast<int32_t>(id), objectID, true, -1, "");
        if (!e) return nullptr;
        e->set_run_duration(realValue(d, "run_duration"));
        e->set_run_interval(realValue(d, "run_interval"));
        e->set_anchor_x(single(realValue(d, "anchor_x")));
        e->set_anchor_y(single(realValue(d, "anchor_y")));
        e->set_rotation_angle(single(realValue(d, "rotation_angle")));
        break;
    case kCycle:
        e = eventWithID(static_cast<int32_t>(id), objectID, autoRun, repeat, "");
        if (!e) return nullptr;
        e->set_run_duration(realValue(d, "run_duration"));
        e->set_rotation_turns(clamp32(integerValue(d, "rotation_turns")));
        break;
    default:
        return nullptr;
    }
    e->set_event_type(static_cast<int32_t>(type));
    return e;
}
