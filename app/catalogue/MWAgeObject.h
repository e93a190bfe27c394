#pragma once
// MWAgeObject: one age plan of the catalogue (a server-defined range of whole years with an id, a display
// name and an icon), and its dictionary form as stored in the plan file.
//
//   auto plan = MWAgeObject::getObjectWithDic(stored);   // never null; missing keys read as 0 / ""
//   core::Json dic = plan->toDic();                     // all six keys, always
//
// The dictionary keys are part of the stored file: "MWAgeID", "MWAgeName", "MWBeginAge", "MWendAge" (with a
// lower-case e), "MWIconURL", "MWPicVersion". The numbers are written as signed 32-bit values and read back
// as unsigned ones (picVersion as signed), so every value survives a round trip.
//
// Thread contract: a plain record; whoever holds it (the main thread in the app) owns it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"

class MWAgeObject {
public:
    static constexpr const char* kAgeID = "MWAgeID";
    static constexpr const char* kAgeName = "MWAgeName";
    static constexpr const char* kBeginAge = "MWBeginAge";
    static constexpr const char* kEndAge = "MWendAge";
    static constexpr const char* kIconURL = "MWIconURL";
    static constexpr const char* kPicVersion = "MWPicVersion";

    bool isSelected = false; // marks the current plan in a list; never stored
    uint32_t ageID = 0;      // 99: all ages
    std::string ageName;
    uint32_t beginAge = 0; // youngest age of the range, whole years
    uint32_t endAge = 0;   // oldest age of the range, whole years
    std::string iconURL;   // already sized for display
    uint32_t picVersion = 0;

    core::Json toDic() const;
    // A plan from its dictionary form; a value that is missing or no number reads as 0 (texts as ""), and
    // isSelected is false. A dictionary that is not an object gives an empty plan.
    static std::shared_ptr<MWAgeObject> getObjectWithDic(const core::Json& dic);

    // The all-ages plan by its range (0 to 99): never matched by age.
    bool isAllAgesRange() const { return beginAge == 0 && endAge == 99; }
};

using MWAgePlans = std::vector<std::shared_ptr<MWAgeObject>>;
