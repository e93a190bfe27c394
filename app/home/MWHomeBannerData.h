#pragma once
// MWHomeBannerData: one link record: a banner of the check-in answer (origin 0), an activity text link
// (origin 1) or a push link (origin 2). Its open address ("openURL") is parsed by type() into a link type
// from 0 to 18 and the fields of that type; the router (MWBannerHelper) opens the screen a type names.
//
//   auto link = MWHomeBannerData::dataWithPushNotificationUserInfo(payload); // null without "cmd"
//   if (link) MWBannerHelper::onClickPushNotification(link);
//
// The grammar, in short ("//" separates the head from the path, "/" the path's segments):
//   - "webview://<http(s) address>" 14, "webbrowser://<http(s) address>" 15 (realURL = the address);
//   - "self://mainlist/<id>/<name>/<kind>": kind radio 1, newstory 2, rankstory 3, collection 4, course 18;
//   - "self://radio/..." 5; "self://album/<typeID>/<id>/<name>/<ageID>" 6;
//     "self://collection/<typeID>/<id>/<name>" 7; "self://albumlist/<typeID>/<ageID>/<id>/<name>" 8;
//   - "self://babyshow/rank/<id>/<name>/<typeID>/<subID>" 9,
//     "self://babyshow/game/<id>/<name>/<desc>/<begin>/<end>/<subID>" 10,
//     "self://babyshow/game/detail/<id>" 11, "self://babyshow/page/<userId>" 12;
//   - "self://operation/<id>/<name>" 13, "self://operation/otherapp" 16, "self://course/<name>" 17.
// The head is compared in lower case, path words exactly; the number of segments must match; anything
// else (and any link longer than kMaxOpenURLLength) is type 0, which opens nothing.
//
// Banner store: updateBanners() replaces the stored banners (store "MWBannerModel") on the serial work
// queue and then posts "MWHomeBannerShouldRefreshNotification" on the main thread; avalibleBanners()
// answers the banners valid now in display order.
//
// Thread contract: a record is used on one thread at a time (the main thread in practice); the class
// operations say their own thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

inline constexpr const char* kMWHomeBannerShouldRefreshNotification = "MWHomeBannerShouldRefreshNotification";

// One text link of an activity page.
struct MWActivityUrlData {
    std::string url;
    std::string urlText;
};

class MWHomeBannerData {
public:
    // Links longer than this are refused whole (type 0): no screen takes a title or address that long.
    static constexpr size_t kMaxOpenURLLength = 4096;

    enum Origin : int { OriginBanner = 0, OriginActivity = 1, OriginPush = 2 };

    // Stored attributes.
    int64_t bannerID = 0;
    std::string imageURL;
    std::string openURL;
    std::string webTitle;
    std::optional<double> beginTime; // first second of validity, seconds since 1970; none when not given
    std::optional<double> endTime;   // last second of validity
    int64_t orderID = 0;

    int bannerType() const { return theType_; }
    void setBannerType(int t) { theType_ = t; }

    // Parses openURL, fills the parsed fields below (cleared first) and answers the link type, 0 to 18.
    // Evaluated anew at every call.
    int type();

    // Parsed fields (valid after type()).
    int32_t mainID = 0;
    int32_t subID = 0;
    std::string name;
    int32_t typeID = 0;
    int32_t ageID = 0;
    std::string desc;
    std::string subBeginTime;
    std::string subEndTime;
    std::string realURL;

    // The address after "webview://" (innerURL) or "webbrowser://" (outerURL) when it begins with
    // "http://" or "https://", else none.
    std::optional<std::string> innerURL() const;
    std::optional<std::string> outerURL() const;

    // One line for logs.
    std::string description() const;

    // Temporary records; the caller drops them after the jump (deleteSelf marks them used).
    void deleteSelf() { deleted_ = true; }
    bool isDeleted() const { return deleted_; }
    // A push link (origin 2) with openURL = the payload's "cmd"; null when "cmd" is missing or no string.
    static std::shared_ptr<MWHomeBannerData> dataWithPushNotificationUserInfo(const core::Json& payload);
    // An activity text link (origin 1): openURL = url, webTitle = urlText.
    static std::shared_ptr<MWHomeBannerData> dataWithMWActivityUrlData(const MWActivityUrlData& link);

    // Banner store. Returns at once; on the serial work queue deletes every stored banner, stores one per
    // element of the array (orderID = the first position of an equal element, origin 0), saves, then
    // posts the refresh notification on the main thread. Non-object elements are skipped. Any thread.
    static void updateBanners(const core::Json& banners);
    // The stored banners of origin 0 valid now (beginTime <= now <= endTime, whole seconds of the
    // MWUtilityClass clock), by orderID ascending and, between equal orderIDs, larger bannerID first;
    // without "videoEnable" the album, collection and category links (types 6, 7, 8) are left out.
    // Main thread.
    static std::vector<std::shared_ptr<MWHomeBannerData>> avalibleBanners();
    // Every stored banner, in stored order (tests and the command mode's dump). Main thread.
    static std::vector<std::shared_ptr<MWHomeBannerData>> storedBanners();

private:
    int theType_ = OriginBanner;
    bool deleted_ = false;
};
