#include "app/companion/CDMZireModel.h"

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMItem.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CDMSuit.h"

void declareZireEntities(store::Model& m) {
    using store::AttributeType;
    m.entity("CDMSuit")
        .attribute("event_ids", AttributeType::Transformable)
        .attribute("object_ids", AttributeType::Transformable)
        .attribute("suit_id", AttributeType::Integer32)
        .attribute("suit_type", AttributeType::Integer32)
        .attribute("zire_id", AttributeType::Integer32)
        .attribute("stamp", AttributeType::Integer32)
        .attribute("icon_url", AttributeType::String)
        .attribute("icon_default_path", AttributeType::String)
        .index("suit_id")
        .objectClass<CDMSuit>();
    m.entity("CDMObject")
        .attribute("default_image_path", AttributeType::String)
        .attribute("event_ids", AttributeType::Transformable)
        .attribute("frame_4", AttributeType::String)
        .attribute("frame_5", AttributeType::String)
        .attribute("iphone4_cut_frame", AttributeType::String)
        .attribute("object_id", AttributeType::Integer32)
        .attribute("object_type", AttributeType::Integer32)
        .attribute("execute_type", AttributeType::Integer32)
        .index("object_id")
        .objectClass<CDMObject>();
    auto& event = m.entity("CDMEvent");
    event.attribute("event_id", AttributeType::Integer32)
        .attribute("event_type", AttributeType::Integer32)
        .attribute("object_id", AttributeType::Integer32)
        .attribute("auto_run", AttributeType::Boolean)
        .attribute("repeat_count", AttributeType::Integer32)
        .attribute("audio_path", AttributeType::String)
        .attribute("run_duration", AttributeType::Double)
        .attribute("run_interval", AttributeType::Double)
        .attribute("image_paths", AttributeType::Transformable);
    for (const char* name :
         {"alpha1", "alpha2", "duration12", "duration21", "duration23", "duration31", "interval12",
          "interval21", "interval23", "interval31", "anchor_x", "anchor_y", "rotation_angle"})
        event.attribute(name, AttributeType::Double);
    for (const char* name :
         {"frame1_4", "frame1_5", "frame2_4", "frame2_5", "frame3_4", "frame3_5", "iphone4_cut_frame"})
        event.attribute(name, AttributeType::String);
    event.attribute("rotation_turns", AttributeType::Integer32).index("event_id").objectClass<CDMEvent>();
    m.entity("CDMItem")
        .attribute("down_stamp", AttributeType::Double)
        .attribute("zire_id", AttributeType::Integer64)
        .attribute("stamp", AttributeType::Integer64)
        .attribute("size", AttributeType::Integer64)
        .attribute("md5", AttributeType::String)
        .attribute("icon_url", AttributeType::String)
        .attribute("down_url", AttributeType::String)
        .attribute("title", AttributeType::String)
        .attribute("desc", AttributeType::String)
        .attribute("type", AttributeType::Integer64)
        .attribute("local_flag", AttributeType::Boolean)
        .attribute("local_stamp", AttributeType::Integer64)
        .index("zire_id")
        .objectClass<CDMItem>();
}
