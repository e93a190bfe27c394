#pragma once
// The home and category tab cache (store "MWHomeAndCategoryDB"): the home tab's entries (CDHomeData), the
// categories (CDCategoryData, one row per categoryID, shared by every age plan that lists it) and each age
// plan's ordered category list (CDAgeData).
//
// Thread contract: used only on the thread of their context (see ActiveRecord).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/CDEntityFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"

class CDHomeData : public ActiveRecord<CDHomeData> {
public:
    static constexpr const char* kEntityName = "CDHomeData";

    CD_INTEGER_FIELD(homeID, setHomeID)
    CD_STRING_FIELD(homeName, setHomeName)
    CD_STRING_FIELD(type, setType)
    CD_STRING_FIELD(describe, setDescribe)
    CD_STRING_FIELD(iconURL, setIconURL)
    CD_STRING_FIELD(updateDate, setUpdateDate)
    CD_STRING_FIELD(runurl, setRunurl)
    CD_BOOL_FIELD(onOff, setOnOff)
    CD_INTEGER_FIELD(picVersion, setPicVersion)
    CD_INTEGER_FIELD(index, setIndex)
    CD_DATE_FIELD(pullTime, setPullTime)
};

class CDCategoryData : public ActiveRecord<CDCategoryData> {
public:
    static constexpr const char* kEntityName = "CDCategoryData";

    CD_INTEGER_FIELD(categoryID, setCategoryID)
    CD_STRING_FIELD(categoryName, setCategoryName)
    CD_STRING_FIELD(iconURL, setIconURL)
    CD_INTEGER_FIELD(picVersion, setPicVersion)
    CD_BOOL_FIELD(isVideo, setIsVideo)
    CD_INTEGER_FIELD(updateTime, setUpdateTime)
};

class CDAgeData : public ActiveRecord<CDAgeData> {
public:
    static constexpr const char* kEntityName = "CDAgeData";
    using Categories = std::vector<std::shared_ptr<CDCategoryData>>;

    CD_INTEGER_FIELD(ageID, setAgeID)
    CD_DATE_FIELD(pullDate, setPullDate)

    // The ordered list of categories.
    Categories categorys();
    // Removes those of the given categories that the list holds (the category rows stay).
    void removeCategorys(const Categories& categories);
    // Appends the given categories in order, after the current ones.
    void addCategorys(const Categories& categories);
};
