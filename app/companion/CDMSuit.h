#pragma once
// CDMSuit: one installed suit of the companion character, identified by (suit_id, suit_type): a background
// suit (type 1, one shown at a time) or an animation suit (type 2, all shown together). It names its
// objects and events by id lists in package order.
//
// Thread contract: builders work in the calling thread's context and never save; an object is used on
// the thread of its context (see ActiveRecord).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/CDMFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"

class CDMSuit : public ActiveRecord<CDMSuit> {
public:
    static constexpr const char* kEntityName = "CDMSuit";
    static constexpr int32_t kBackground = 1;
    static constexpr int32_t kAnimation = 2;

    CDM_IDLIST(event_ids)
    CDM_IDLIST(object_ids)
    CDM_INT32(suit_id)
    CDM_INT32(suit_type)
    CDM_INT32(zire_id)
    CDM_INT32(stamp)
    CDM_STRING(icon_url)
    CDM_STRING(icon_default_path)

    // The stored suit (suit_id, suit_type) or a new row; then stamp, icon path, icon address, both id lists
    // and the catalogue id are overwritten. Null only when the store cannot make a row.
    static std::shared_ptr<CDMSuit> suitWithID(int32_t suitID, uint32_t type, int32_t stamp,
                                               const std::string& iconPath, const std::string& iconURL,
                                               const std::vector<int32_t>& objects,
                                               const std::vector<int32_t>& events, int32_t zireID);
    // The suits of one kind in the calling thread's context (fetch order); empty on a fetch error.
    static Objects suitsWithType(int32_t type);
};
