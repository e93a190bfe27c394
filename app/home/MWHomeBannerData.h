#pragma once
// MWHomeBannerData: one link record (a banner of the check-in answer, an activity text link or a push
// link) whose open address ("openURL") the deep-link router parses. Push links are temporary records:
// they are never stored, and deleteSelf() only marks them used.
//
// Only the web forms are parsed so far: "webview://<http(s) address>" (type 14) and
// "webbrowser://<http(s) address>" (type 15); any other head or scheme gives 0 and opens nothing.
//
// Thread contract: main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Json.h"

inline constexpr const char* kMWHomeBannerShouldRefreshNotification = "MWHomeBannerShouldRefreshNotification";

class MWHomeBannerData {
public:
    int64_t bannerID = 0;
    std::string imageURL;
    std::string openURL;
    std::string webTitle;
    double beginTime = 0;
    double endTime = 0;
    int64_t orderID = 0;

    int bannerType() const { return theType_; }
    void setBannerType(int t) { theType_ = t; }

    // The link type (0 to 18) of openURL, parsed anew each call; fills realURL.
    int type();
    const std::string& realURL() const { return realURL_; }
    // The http(s) address after "webview://" / "webbrowser://", else "".
    std::string innerURL() const;
    std::string outerURL() const;

    void deleteSelf() { deleted_ = true; }
    bool isDeleted() const { return deleted_; }

    // A temporary push link (type 2) from the payload's "cmd"; null when "cmd" is missing or not a string.
    static std::shared_ptr<MWHomeBannerData> dataWithPushNotificationUserInfo(const core::Json& payload);

    // Replaces the held banners with the check-in's list (in order, type 0), then posts
    // "MWHomeBannerShouldRefreshNotification". Entries that are not objects are skipped.
    static void updateBanners(const core::Json& banners);
    static std::vector<std::shared_ptr<MWHomeBannerData>> storedBanners();

private:
    int theType_ = 0;
    std::string realURL_;
    bool deleted_ = false;
};
