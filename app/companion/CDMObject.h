#pragma once
// CDMObject: one object of the companion's scene, shared by every suit that names its id: an image object
// (type 1, a picture that events animate) or a touch object (type 2, an invisible button whose touch starts
// events). Rectangles are kept in the platform's text form for the 3.5-inch ("_4") and 4-inch ("_5")
// screens.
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

class CDMObject : public ActiveRecord<CDMObject> {
public:
    static constexpr const char* kEntityName = "CDMObject";
    static constexpr int32_t kImage = 1;
    static constexpr int32_t kTouch = 2;

    CDM_STRING(default_image_path)
    CDM_IDLIST(event_ids)
    CDM_STRING(frame_4)
    CDM_STRING(frame_5)
    CDM_STRING(iphone4_cut_frame)
    CDM_INT32(object_id)
    CDM_INT32(object_type)
    CDM_INT32(execute_type)

    // The rectangle for the main screen (4-inch when it is exactly 320 x 568 points), status bar adjusted.
    ui::Rect frameRect();
    ui::Rect ip4CutFrame();
    // The resource folder joined with default_image_path; nothing when that is empty.
    std::optional<std::string> defaultImagePath();

    // The stored row for the dictionary of a manifest, or null when the dictionary is skipped (id below 1,
    // type outside 1 and 2, a touch object without execute_type). Relative paths that could leave the
    // resource folder are dropped (read as absent).
    static std::shared_ptr<CDMObject> objectWithDictionary(const core::Json& dictionary);
    static std::shared_ptr<CDMObject> touchObjectWithID(int32_t objectID, const ui::Rect& frame4,
                                                        const ui::Rect& frame5, const ui::Rect& ip4CutFrame,
                                                        const std::vector<int32_t>& eventIDs,
                                                        uint32_t executeType);
    static std::shared_ptr<CDMObject> imageObjectWithID(int32_t objectID, const std::string& defaultImagePath,
                                                        const ui::Rect& frame4, const ui::Rect& frame5,
                                                        const ui::Rect& ip4CutFrame);
    // The row with that id, or null.
    static std::shared_ptr<CDMObject> findWithID(int32_t objectID);
};
