#pragma once
// CDPhoto: one photo of the signed-in user's photo wall as mirrored locally (store "MWPhotoWallModel").
// Every attribute is optional; ascending `index` is the display order.
//
// Thread contract: used only on the thread of its context (see ActiveRecord).
#include "app/foundation/CDEntityFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"

class CDPhoto : public ActiveRecord<CDPhoto> {
public:
    static constexpr const char* kEntityName = "CDPhoto";

    CD_INTEGER_FIELD(photoID, setPhotoID)
    CD_STRING_FIELD(imageURL, setImageURL)
    CD_STRING_FIELD(iconURL, setIconURL)
    CD_INTEGER_FIELD(index, setIndex)
    CD_BOOL_FIELD(isDefault, setIsDefault)
    CD_BOOL_FIELD(isInlegal, setIsInlegal)
};
