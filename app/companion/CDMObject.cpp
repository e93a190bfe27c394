/*
 * Turns manifest dictionaries into stored scene objects, reusing the row when an id is already
 * known. The dictionary entry point checks the id and type, then hands over to the touch or image
 * builder, and both builders find or create the row before filling it. Scalar fields are
 * overwritten by the latest call, while event ids accumulate across packages. Nothing here saves
 * the context, so that is left to the caller.
 */
#include "app/companion/CDMObject.h"

#include <algorithm>

#include "app/companion/MWRectString.h"
#include "app/companion/MWZireManifest.h"
#include "platform/store/Predicate.h"

ui::Rect CDMObject::frameRect() {
    return mwzire::screenRect(frame_4(), frame_5());
}

ui::Rect CDMObject::ip4CutFrame() {
    return mwrect::rectFromString(iphone4_cut_frame());
}

std::optional<std::string> CDMObject::defaultImagePath() {
    return mwzire::resourcePath(default_image_path());
}

std::shared_ptr<CDMObject> CDMObject::findWithID(int32_t objectID) {
    auto request = defaultFetchRequest();
    request.predicate = store::Key("object_id") == objectID;
    request.fetchLimit = 1;
    auto found = executeFetchRequest(request);
    // A failed fetch gives null just like a missing row. With a limit of 1 and no sort order,
    // duplicates of an id would yield whichever row the store returns first.
    return found && !found.value().empty() ? found.value().front() : nullptr;
}

namespace {
std::shared_ptr<CDMObject> findOrMakeObject(int32_t objectID) {
    auto object = CDMObject::findWithID(objectID);
    if (object) return object;
    object = CDMObject::createNewObject();
    // A new row carries only its id at this point; the calling builder fills in the rest.
    if (object) object->set_object_id(objectID);
    return object;
}
} // namespace

std::shared_ptr<CDMObject> CDMObject::touchObjectWithID(int32_t objectID, const ui::Rect& frame4,
                                                        const ui::Rect& frame5, const ui::Rect& cut,
                                                        const std::vector<int32_t>& eventIDs,
                                                        uint32_t executeType) {
    auto object = findOrMakeObject(objectID);
    if (!object) return nullptr;
    object->set_object_type(kTouch);
    object->set_frame_4(mwrect::stringFromRect(frame4));
    object->set_frame_5(mwrect::stringFromRect(frame5));
    object->set_iphone4_cut_frame(mwrect::stringFromRect(cut));
    // Values above 2147483647 wrap to negative in the 32-bit field, so 4294967295 is stored as -1.
    // Readers must convert back to unsigned to get the original bits.
    object->set_execute_type(static_cast<int32_t>(executeType));
    // The union of what other packages attached to this object and this package's list.
    std::vector<int32_t> merged = object->event_ids();
    // Stored ids come first and new ones follow in list order: stored 3, 5 merged with 5, 9 gives
    // 3, 5, 9. Repeats inside the new list are dropped as well, because the search covers the
    // growing result.
    for (int32_t id : eventIDs)
        if (std::find(merged.begin(), merged.end(), id) == merged.end()) merged.push_back(id);
    object->set_event_ids(merged);
    return object;
}

std::shared_ptr<CDMObject> CDMObject::imageObjectWithID(int32_t objectID, const std::string& defaultImagePath,
                                                        const ui::Rect& frame4, const ui::Rect& frame5,
                                                        const ui::Rect& cut) {
    auto object = findOrMakeObject(objectID);
    if (!object) return nullptr;
    // Event ids and the execute type are not touched here, so values already on a reused row
    // remain.
    object->set_object_type(kImage);
    object->set_frame_4(mwrect::stringFromRect(frame4));
    object->set_frame_5(mwrect::stringFromRect(frame5));
    object->set_iphone4_cut_frame(mwrect::stringFromRect(cut));
    object->set_default_image_path(defaultImagePath);
    return object;
}

std::shared_ptr<CDMObject> CDMObject::objectWithDictionary(const core::Json& d) {
    using namespace mwzire;
    const int64_t id = integerValue(d, "object_id");
    // The range is checked while the value is still 64 bits wide, since the later cast to int32_t
    // would otherwise turn a large id into a different one.
    if (id < 1 || id > INT32_MAX) return nullptr;
    const int64_t type = integerValue(d, "object_type");
    if (type == kTouch) {
        const int64_t execute = integerValue(d, "execute_type");
        if (execute == 0 || execute < 0 || execute > UINT32_MAX) return nullptr;
        // Touch objects made from a dictionary get an empty cut rectangle, even if the dictionary
        // contains one.
        return touchObjectWithID(static_cast<int32_t>(id), rectValue(d, "frame_4"), rectValue(d, "frame_5"),
                                 ui::Rect(), integerList(d, "event_ids"), static_cast<uint32_t>(execute));
    }
    if (type == kImage) {
        return imageObjectWithID(static_cast<int32_t>(id), pathValue(d, "default_image_path"),
                                 rectValue(d, "frame_4"), rectValue(d, "frame_5"),
                                 rectValue(d, "iphone4_cut_frame"));
    }
    // Any other type ends here before a row has been looked up or created, so a skipped dictionary
    // leaves no trace in the store.
    return nullptr;
}
