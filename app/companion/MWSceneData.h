#pragma once
// MWSceneData: one item of the companion's scene catalogue in memory (a background or an animation
// package), shared by the catalogue update, the download manager and the scene screens as
// std::shared_ptr<MWSceneData>; they change its flags in place.
//
// Thread contract: main thread, except while a download install job holds the item (it writes
// localStamp only).
#include <cstdint>
#include <memory>
#include <string>

class CDMItem;

struct MWSceneData {
    uint32_t fileId = 0; // the catalogue's zire_id
    uint32_t type = 0;   // 1 background, 2 animation
    std::string title;
    std::string desc;
    std::string iconUrl;
    std::string zipUrl;
    std::string md5Str;
    uint64_t fileSize = 0; // package size in bytes; 0 when the catalogue gave none
    uint32_t stamp = 0;
    float downloadProgress = 0;
    bool isInDownloading = false;
    bool isInLocal = false;
    bool needUpdate = false;
    bool isSelected = false;
    uint32_t localStamp = 0;

    // From a catalogue row (localStamp is not read back).
    static std::shared_ptr<MWSceneData> initWithCDHomeDate(CDMItem& row);
    // Writes the item into the row (down_stamp untouched) and answers it.
    CDMItem& convertToCDMItemObject(CDMItem& row) const;
};
