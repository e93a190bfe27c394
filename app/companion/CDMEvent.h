#pragma once
// CDMEvent: one event of the companion's scene: an animation of one object (move, picture frames, alpha,
// swing, cycle) with an optional sound, started by itself when the scene is built (auto_run) or by a
// touch object. Identified by event_id across all suits.
//
// Thread contract: as CDMSuit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/CDMFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"
#include "platform/core/Json.h"
#include "platform/ui/Geometry.h"

class CDMEvent : public ActiveRecord<CDMEvent> {
public:
    static constexpr const char* kEntityName = "CDMEvent";
    enum Type : int32_t { kMove = 1, kImages = 2, kAlpha = 3, kSwing = 4, kCycle = 5 };

    CDM_INT32(event_id)
    CDM_INT32(event_type)
    CDM_INT32(object_id)
    CDM_BOOL(auto_run)
    CDM_INT32(repeat_count)
    CDM_STRING(audio_path)
    CDM_DOUBLE(run_duration)
    CDM_DOUBLE(run_interval)
    CDM_DOUBLE(alpha1)
    CDM_DOUBLE(alpha2)
    CDM_DOUBLE(duration12)
    CDM_DOUBLE(duration21)
    CDM_DOUBLE(duration23)
    CDM_DOUBLE(duration31)
    CDM_DOUBLE(interval12)
    CDM_DOUBLE(interval21)
    CDM_DOUBLE(interval23)
    CDM_DOUBLE(interval31)
    CDM_STRING(frame1_4)
    CDM_STRING(frame1_5)
    CDM_STRING(frame2_4)
    CDM_STRING(frame2_5)
    CDM_STRING(frame3_4)
    CDM_STRING(frame3_5)
    CDM_STRING(iphone4_cut_frame)
    CDM_DOUBLE(anchor_x)
    CDM_DOUBLE(anchor_y)
    CDM_DOUBLE(rotation_angle)
    CDM_INT32(rotation_turns)

    std::vector<std::string> image_paths();
    void set_image_paths(const std::vector<std::string>& paths);

    // Full paths in the resource folder; nothing / empty when not set.
    std::optional<std::string> audioPath();
    std::vector<std::string> imagePaths();
    // The move rectangles for the main screen, status bar adjusted.
    ui::Rect frame1();
    ui::Rect frame2();
    ui::Rect frame3();

    // The stored row for an event dictionary of a manifest; null for a type outside 1 to 5 (or an id
    // below 1). Relative paths that could leave the resource folder are dropped (read as absent).
    static std::shared_ptr<CDMEvent> eventWithDictionary(const core::Json& dictionary);
    // The row with that id (or a new one) with its object, start, repeat count and sound set; the typed
    // builders below start from it and then set the event's kind and their own attributes. Rectangles are
    // stored in the platform's text form. None of them saves.
    static std::shared_ptr<CDMEvent> eventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                 int32_t repeatCount, const std::string& audioPath);
    static std::shared_ptr<CDMEvent>
    moveEventWithID(int32_t eventID, int32_t objectID, bool autoRun, int32_t repeatCount,
                    const std::string& audioPath, const ui::Rect& frame1_4, const ui::Rect& frame1_5,
                    double duration12, const ui::Rect& frame2_4, const ui::Rect& frame2_5, double interval12,
                    double duration23, const ui::Rect& frame3_4, const ui::Rect& frame3_5, double interval23,
                    double duration31, double interval31);
    // duration: one pass of the frames; interval: the pause before the next pass.
    static std::shared_ptr<CDMEvent> imagesEventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                       int32_t repeatCount, const std::string& audioPath,
                                                       const std::vector<std::string>& imagePaths,
                                                       double duration, double interval,
                                                       const ui::Rect& iphone4CutFrame);
    static std::shared_ptr<CDMEvent> alphaEventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                      int32_t repeatCount, const std::string& audioPath,
                                                      double alpha1, double duration12, double alpha2,
                                                      double interval12, double duration21,
                                                      double interval21);
    // A swing always starts by itself, runs without end and has no sound. duration: one half swing;
    // interval: the delay before each; the anchor (fractions of the object's size) and the angle are kept in
    // single precision.
    static std::shared_ptr<CDMEvent> swingEventWithID(int32_t eventID, int32_t objectID, double duration,
                                                      double interval, const ui::Point& anchorPoint,
                                                      float angle);
    // A cycle has no sound. duration: the base of the step length; turns: quarter turns, negative the
    // other way round.
    static std::shared_ptr<CDMEvent> cycleEventWithID(int32_t eventID, int32_t objectID, bool autoRun,
                                                      int32_t repeatCount, double duration, int32_t turns);
    // The row with that id, or null.
    static std::shared_ptr<CDMEvent> findWithID(int32_t eventID);
};
