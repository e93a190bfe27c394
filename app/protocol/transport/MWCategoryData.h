#pragma once
// MWCategoryData: one category of an age plan, as the category grid shows it and as the home-and-category
// store keeps it (CDCategoryData, one row per categoryID, shared by every age).
//
// A plain record: describe, type, count, classifyID and groupName are not filled for categories; bgColor
// is the colour of the grid tile the category was opened from (set by the grid, empty otherwise).
//
// Thread contract: a value used on one thread at a time; the conversions run on the calling thread's
// context of "MWHomeAndCategoryDB".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"

class CDCategoryData;

class MWCategoryData {
public:
    bool isNew = false;
    std::string title;
    int32_t categoryID = 0;
    std::string iconURL;
    std::string describe;
    std::string type;
    int32_t count = 0;
    std::optional<ui::Color> bgColor;
    uint32_t updateTime = 0;
    int32_t picVersion = 0;
    int32_t classifyID = 0;
    std::string groupName;
    int32_t isVideo = 0; // 1 for a video category, else 0

    MWCategoryData() = default;
    // Copies categoryID, title, iconURL, picVersion, isVideo and updateTime; isNew stays false.
    explicit MWCategoryData(CDCategoryData& stored);
    static std::shared_ptr<MWCategoryData> initWithCDCategoryData(CDCategoryData& stored);
    // The stored category of this categoryID (or a new one) filled with this value, unsaved; nothing when
    // the fetch fails.
    std::shared_ptr<CDCategoryData> toCDData() const;
    void changeToCDCategoryData(CDCategoryData& stored) const;

    // The video predicate of video-filtered lists.
    bool isVideoItem() const { return isVideo == 1; }

    bool operator==(const MWCategoryData&) const = default;
};
