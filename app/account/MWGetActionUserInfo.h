#pragma once
// MWGetActionUserInfo: a child's profile (nickname, birthday, gender, avatar address, region). The signed-in
// child's profile is mirrored in Documents/daduZudod/userInfo/userInfo.plist:
//   "userPic" text (absent without an address), "userName" text (absent without a name),
//   "userGender" integer, "userBirthday" integer (whole seconds since 1970, 0 for none),
//   "userRegionCode" text (absent without a region code).
// The birthday is also mirrored as the one date of Documents/ageDate/ageDate.plist.
//
//   auto profile = MWGetActionUserInfo::getInfoFromLocal();
//   profile->userName = "小宝";
//   profile->saveToLocal();
//
// Gender: 0 unset, 1 boy, 2 girl (other values are kept as they are). A plain record, held by
// std::shared_ptr where it is shared between a screen and its requests. Thread contract: main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/account/MWRegion.h"
#include "platform/core/Json.h"
#include "platform/ui/Image.h"

struct MWGetActionUserInfo {
    std::optional<std::string> userName;
    int64_t birthday = 0;
    int64_t gender = 0;
    std::optional<std::string> figureURL;
    // An avatar chosen on this device and not uploaded yet; memory only.
    ui::ImagePtr image;
    std::optional<MWRegion> district;
    // Another user's photo list (never stored).
    core::Json photos = core::Json::array();

    // The profile folder and its files.
    static std::string userInfoFolder();
    static std::string userInfoPath();
    static std::string avatarPicturePath();

    // Writes the profile file atomically (creating its folder); with a birthday, also the birthday file,
    // the catalogue's current age and the device report to the statistics servant. Failures are logged,
    // never reported.
    void saveToLocal() const;
    // The child's birthday kept on this device (the one date of Documents/ageDate/ageDate.plist, whole
    // seconds since 1970), set on the age page or mirrored from a profile; none when no birthday was set
    // or the file cannot be read.
    static std::optional<int64_t> storedBirthday();
    // A new profile read from the file; a missing or unreadable file gives an empty profile. A region is
    // made only when "userRegionCode" is a text; its names come from the region table.
    static std::shared_ptr<MWGetActionUserInfo> getInfoFromLocal();
    // The profile described by a property-list dictionary of the file's shape (members of another type
    // read as absent).
    static std::shared_ptr<MWGetActionUserInfo> fromDictionary(const core::Json& dictionary);
    core::Json toDictionary() const;

    // The gender code for the device report: 1 and 2 as they are, anything else 0.
    static int32_t deviceGenderCode(int64_t gender) {
        return gender == 1 || gender == 2 ? int32_t(gender) : 0;
    }
};
