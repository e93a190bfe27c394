#pragma once
// MWTab2CommonMethods: the age plans as the rest of the app sees them. It reads and writes the stored plan
// list (Documents/ageDate/ageInfo.plist), names a plan, turns a birthday into a plan and answers the
// current age plan:
//
//   uint32_t age = MWDataManager::shareInstance()->getCurrentAgeID();   // cached; asks getCurrentAgeID()
//   std::string title = MWTab2CommonMethods::ageTitleForAgeID(age);    // "" when the plan is not stored
//
// The current plan is the user's explicit choice (the setting "userSelectAgeID") when there is one, else
// the plan of the child's stored birthday (Documents/ageDate/ageDate.plist), else all ages (99). Screens
// read it through MWDataManager, which keeps the answer; installAsAgeSource() (done at start-up) makes
// MWDataManager ask here.
//
// Thread contract: main thread (the files are read and written whole, atomically, without a lock).
#include <cstdint>
#include <optional>
#include <string>

#include "app/catalogue/MWAgeObject.h"
#include "platform/core/Clock.h"

// The stored plan list: its plans in server order and the server's version stamp of the list.
struct MWAgePlanDic {
    MWAgePlans items;
    uint32_t stamp = 0;
};

class MWTab2CommonMethods {
public:
    static constexpr uint32_t kAllAgesID = 99;

    MWTab2CommonMethods() = delete;

    // Documents/ageDate/ageInfo.plist and Documents/ageDate/ageDate.plist.
    static std::string agePlanFilePath();
    static std::string birthdayFilePath();

    // The stored list; nothing when there is no readable file (callers take that as no plans, stamp 0).
    // Entries that are not dictionaries are skipped; a missing or bad stamp reads as 0.
    static std::optional<MWAgePlanDic> getAgePlanDic();
    // Writes {"items": the plans' dictionaries, "stamp": the stamp} atomically, creating the folder when
    // missing. False when it could not be written (the old file then stays whole).
    static bool saveAgePlan(const MWAgePlanDic& plans);

    // The name of the first stored plan with that id; "" when none (or no file).
    static std::string ageTitleForAgeID(int32_t ageID);
    // The plan of a child born at `secondsSince1970`: the first stored plan, in file order, whose range
    // holds (year now - year of birth), the all-ages range (0 to 99) excepted; 99 when none matches or
    // nothing is stored. A birth year in the future matches nothing.
    static uint32_t getAgeIDWithBirthday(uint32_t secondsSince1970);
    static uint32_t getAllAgesID() { return kAllAgesID; }
    // The user's choice, else the birthday's plan, else 99. Reads the files each time (MWDataManager
    // caches the answer).
    static uint32_t getCurrentAgeID();

    // The stored birthday (the first element of the birthday file when it is a date); nothing otherwise.
    static std::optional<core::TimePoint> storedBirthday();

    // Makes MWDataManager ask getAllAgesID() and getCurrentAgeID() when its cached values are empty.
    static void installAsAgeSource();
};
