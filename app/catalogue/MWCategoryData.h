#pragma once
// MWCategoryData: one category of the second tab, as the category list shows it and as the home and
// category cache stores it (CDCategoryData, one row per categoryID).
//
// Thread contract: a value used on one thread at a time; the conversions run on the calling thread's
// context of "MWHomeAndCategoryDB".
#include <cstdint>
#include <memory>
#include <string>

class CDCategoryData;

class MWCategoryData {
public:
    int32_t categoryID = 0;
    std::string title;
    std::string iconURL;
    int32_t picVersion = 0;
    bool isVideo = false;
    uint32_t updateTime = 0;
    bool isNew = false;

    MWCategoryData() = default;
    explicit MWCategoryData(CDCategoryData& stored);
    static std::shared_ptr<MWCategoryData> initWithCDCategoryData(CDCategoryData& stored);
    // The stored category of this categoryID (or a new one) filled with this value, unsaved; nothing when
    // the fetch fails.
    std::shared_ptr<CDCategoryData> toCDData() const;
    void changeToCDCategoryData(CDCategoryData& stored) const;

    bool operator==(const MWCategoryData&) const = default;
};
