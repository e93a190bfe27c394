#pragma once
// CDMItem: one scene package offered by the companion's catalogue (a background or an animation), with
// what is known of its installed copy. The package file lives in the zip folder as "<zire_id>.zip".
//
// Thread contract: as CDMSuit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/CDMFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"

class CDMItem : public ActiveRecord<CDMItem> {
public:
    static constexpr const char* kEntityName = "CDMItem";

    CDM_DOUBLE(down_stamp)
    CDM_INT64(zire_id)
    CDM_INT64(stamp)
    CDM_INT64(size)
    CDM_STRING(md5)
    CDM_STRING(icon_url)
    CDM_STRING(down_url)
    CDM_STRING(title)
    CDM_STRING(desc)
    CDM_INT64(type)
    CDM_BOOL(local_flag)
    CDM_INT64(local_stamp)

    // The zip folder joined with "<zire_id>.zip"; nothing when zire_id is not set.
    std::optional<std::string> savePath();
    bool isFileInLocal();
    // The package file exists, its lower-case MD5 equals md5 (lower-cased) and, when the catalogue gave a
    // size, its size equals size (a digest alone would let a short file of the right digest pass only by
    // collision, but the size is checked first and cheaply).
    bool isFileInLocalAndMD5Match();
};
