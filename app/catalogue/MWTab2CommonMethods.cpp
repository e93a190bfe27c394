/*
 * Keeps the age plans in a property list and works out which plan applies now. Saving writes the
 * plans and their stamp as one file, and each lookup reads that file again, so no plan is held in
 * memory here. The current plan comes from a chain: a usable setting first, then the stored
 * birthday turned into calendar years and matched against the plans' ranges, then the all-ages id.
 * MWDataManager gets its answers from here once installAsAgeSource() has run.
 */
#include "app/catalogue/MWTab2CommonMethods.h"

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"

namespace {
constexpr const char* kAgePlansLogTag = "agePlans";

std::string agePlanFolder() {
    return core::AppFolders::documents() + "/ageDate";
}
} // namespace

std::string MWTab2CommonMethods::agePlanFilePath() {
    return agePlanFolder() + "/ageInfo.plist";
}

std::string MWTab2CommonMethods::birthdayFilePath() {
    return agePlanFolder() + "/ageDate.plist";
}

std::optional<MWAgePlanDic> MWTab2CommonMethods::getAgePlanDic() {
    auto stored = core::PropertyList::read(agePlanFilePath());
    if (!stored || !stored->is_object()) return std::nullopt;
    MWAgePlanDic plans;
    // A dictionary without an "items" array still gives a result, with an empty list, so a
    // returned value is no proof that there are plans.
    if (auto items = stored->find("items"); items != stored->end() && items->is_array()) {
        for (const auto& dic : *items) {
            if (dic.is_object()) plans.items.push_back(MWAgeObject::getObjectWithDic(dic));
        }
    }
    if (auto stamp = stored->find("stamp"); stamp != stored->end()) {
        plans.stamp = core::Numbers::toUInt32(*stamp).value_or(0);
    }
    return plans;
}

bool MWTab2CommonMethods::saveAgePlan(const MWAgePlanDic& plans) {
    core::Json items = core::Json::array();
    for (const auto& plan : plans.items) {
        // Null entries are left out, since toDic() is called through the pointer.
        if (plan) items.push_back(plan->toDic());
    }
    if (!core::files::createFolders(agePlanFolder())) {
        LOG_WARN(kAgePlansLogTag, "cannot create the age folder");
        return false;
    }
    auto status =
        core::PropertyList::write(agePlanFilePath(), core::Json{{"items", items}, {"stamp", plans.stamp}});
    if (!status) {
        LOG_WARN(kAgePlansLogTag, "age plans not saved: " << status.error().message);
        return false;
    }
    return true;
}

std::string MWTab2CommonMethods::ageTitleForAgeID(int32_t ageID) {
    auto plans = getAgePlanDic();
    if (!plans) return "";
    for (const auto& plan : plans->items) {
        // The comparison is unsigned: an ageID of -1 becomes 4294967295 and finds only a plan
        // stored with that id.
        if (plan->ageID == static_cast<uint32_t>(ageID)) return plan->ageName;
    }
    return "";
}

uint32_t MWTab2CommonMethods::getAgeIDWithBirthday(uint32_t secondsSince1970) {
    const core::TimePoint birthday = static_cast<core::TimePoint>(secondsSince1970);
    // Calendar years only: a child born in December is 1 from the next 1 January. A birth year ahead of
    // this one is negative, huge as an unsigned number, and so matches no range.
    const auto years =
        static_cast<uint32_t>(MWUtilityClass::getDateToDateYears(birthday, core::Clock::current()));
    auto plans = getAgePlanDic();
    if (!plans) return kAllAgesID;
    for (const auto& plan : plans->items) {
        // A range of 0 to 99 holds every usual age, so standing early in the file it would hide
        // the narrower plans after it.
        if (plan->isAllAgesRange()) continue;
        // Both ends belong to the range: for a birth in 2011 seen from 2014, years is 3 and a plan
        // from 3 to 4 matches.
        if (plan->beginAge <= years && years <= plan->endAge) return plan->ageID;
    }
    return kAllAgesID;
}

std::optional<core::TimePoint> MWTab2CommonMethods::storedBirthday() {
    auto stored = core::PropertyList::read(birthdayFilePath());
    // The check for an empty array has to come before front(), which needs an element.
    if (!stored || !stored->is_array() || stored->empty()) return std::nullopt;
    return core::PropertyList::dateValue(stored->front());
}

uint32_t MWTab2CommonMethods::getCurrentAgeID() {
    // Zero stands for no choice. A negative or too wide value is not cut down to 32 bits but falls
    // through to the birthday below.
    if (const int64_t chosen = MWUserDefaults::userAgeID(); chosen != 0) {
        // The setting holds what the age chooser stored, a 32-bit plan id; anything wider is damage.
        if (chosen > 0 && chosen <= static_cast<int64_t>(UINT32_MAX)) return static_cast<uint32_t>(chosen);
    }
    auto birthday = storedBirthday();
    if (!birthday) return kAllAgesID;
    auto seconds = core::Numbers::fromDouble<uint32_t>(*birthday);
    if (!seconds) return kAllAgesID; // before 1970 or past 2106: no plan can hold it
    return getAgeIDWithBirthday(*seconds);
}

void MWTab2CommonMethods::installAsAgeSource() {
    MWDataManager::setAgeSources([] { return getAllAgesID(); }, [] { return getCurrentAgeID(); });
}
