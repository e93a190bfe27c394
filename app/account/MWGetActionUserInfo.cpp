/*
 * Keeps the user's profile as a property list and converts it to and from a dictionary whose keys
 * both directions share. Saving also copies a known birthday to the separate age file, updates the
 * current age plan and sends the device information. The two files are written independently, so
 * after a failed write they can hold different birthdays.
 */
#include "app/account/MWGetActionUserInfo.h"

#include <cmath>

#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"

namespace {
constexpr const char* kProfileTag = "profile";

// A missing key and a value that is not a string both give nullopt, while an empty string is kept
// as a value.
std::optional<std::string> profileText(const core::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Yields 0 for a missing key or a value that gives no integer, so callers cannot tell those from a
// stored 0.
int64_t profileInteger(const core::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    return core::Numbers::clampTo<int64_t>(*it).value_or(0);
}
} // namespace

std::string MWGetActionUserInfo::userInfoFolder() {
    return MWUtilityClass::fileWithPath("userInfo");
}
std::string MWGetActionUserInfo::userInfoPath() {
    return MWUtilityClass::fileWithPath("userInfo/userInfo.plist");
}
std::string MWGetActionUserInfo::avatarPicturePath() {
    return MWUtilityClass::fileWithPath("userInfo/user.png");
}

// Unset texts are left out instead of written as empty, so they read back as unset. Gender and
// birthday are written even when 0. Of the district only the code is stored, and a district
// without one is dropped.
core::Json MWGetActionUserInfo::toDictionary() const {
    core::Json dictionary = core::Json::object();
    if (figureURL) dictionary["userPic"] = *figureURL;
    if (userName) dictionary["userName"] = *userName;
    dictionary["userGender"] = gender;
    dictionary["userBirthday"] = birthday;
    if (district && district->code()) dictionary["userRegionCode"] = *district->code();
    return dictionary;
}

std::shared_ptr<MWGetActionUserInfo> MWGetActionUserInfo::fromDictionary(const core::Json& dictionary) {
    auto profile = std::make_shared<MWGetActionUserInfo>();
    if (!dictionary.is_object()) return profile;
    profile->figureURL = profileText(dictionary, "userPic");
    profile->userName = profileText(dictionary, "userName");
    profile->gender = profileInteger(dictionary, "userGender");
    profile->birthday = profileInteger(dictionary, "userBirthday");
    if (auto code = profileText(dictionary, "userRegionCode")) {
        MWRegion region;
        region.setCode(std::move(code));
        profile->district = std::move(region);
    }
    return profile;
}

// The result is never null: without a readable file it is a profile with no texts and zero
// numbers, so callers may use it directly.
std::shared_ptr<MWGetActionUserInfo> MWGetActionUserInfo::getInfoFromLocal() {
    auto dictionary = core::PropertyList::read(userInfoPath());
    return fromDictionary(dictionary ? *dictionary : core::Json());
}

// Reads the age file, not the profile. A stored date of exactly 0 counts as no birthday, matching
// saveToLocal, which does not write 0.
std::optional<int64_t> MWGetActionUserInfo::storedBirthday() {
    auto stored = core::PropertyList::read(core::AppFolders::documents() + "/ageDate/ageDate.plist");
    if (!stored || !stored->is_array() || stored->empty()) return std::nullopt;
    const auto seconds = core::PropertyList::dateValue(stored->front());
    if (!seconds) return std::nullopt;
    // Rounds down, not towards zero, so dates before 1970 stay in order: -0.5 becomes -1, and
    // 1300000000.9 becomes 1300000000.
    const auto whole = core::Numbers::clampTo<int64_t>(core::Json(std::floor(*seconds)));
    if (!whole || *whole == 0) return std::nullopt;
    return whole;
}

void MWGetActionUserInfo::saveToLocal() const {
    // Failures here are only logged; the age file, the plan and the report below still go ahead.
    if (!core::files::createFolders(userInfoFolder())) {
        LOG_WARN(kProfileTag, "cannot create the profile folder");
    } else if (auto status = core::PropertyList::write(userInfoPath(), toDictionary()); !status) {
        LOG_WARN(kProfileTag, "profile not saved: " << status.error().message);
    }
    // Without a birthday the age file and the current age plan keep their former values.
    if (birthday != 0) {
        const std::string folder = core::AppFolders::documents() + "/ageDate";
        if (!core::files::createFolders(folder)) {
            LOG_WARN(kProfileTag, "cannot create the age folder");
        } else {
            // An array holding one date, the shape storedBirthday() expects when it reads the
            // first entry.
            auto status = core::PropertyList::write(
                folder + "/ageDate.plist",
                core::Json::array({core::PropertyList::makeDate(double(birthday))}));
            if (!status) LOG_WARN(kProfileTag, "birthday not saved: " << status.error().message);
        }
        // Birthdays before 1970 have no age plan; they count as 0 for the plan lookup.
        const uint32_t seconds = core::Numbers::clampTo<uint32_t>(core::Json(birthday)).value_or(0);
        // Set even when the age file could not be written, so the plan follows the birthday in
        // memory.
        MWDataManager::shareInstance()->setGetCurrentAgeID(
            MWTab2CommonMethods::getAgeIDWithBirthday(seconds));
    }
    // Outside the birthday check, so each save reports, with 0 standing for an unset birthday.
    const uint32_t reported = core::Numbers::clampTo<uint32_t>(core::Json(birthday)).value_or(0);
    MWRozAdazServantHelper::sendDeviceInfo(reported, deviceGenderCode(gender));
}
