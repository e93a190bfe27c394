#pragma once
// MWRecordSharer: hands a share payload (a recording, a local recording or a course) to one share target:
// the WeChat and QQ client stand-ins, the Weibo sharers (looked up by name, "RelaySina" and
// "RelayTencent"), and the application's own QR card. A share that went out posts "shareCountReport" on
// the default centre, which the screen showing the item answers (a share count, or a statistics event).
//
//   auto payload = MWRecordSharer::localEducationConvertData(*course);
//   if (MWRecordSharer::isAllowShareByWeiXin()) MWRecordSharer::shareToWeixinFriends(payload);
//
// isAllowShareByWeiXin / isAllowShareByQQ tell the user themselves (an alert) when the client is missing
// or too old; the caller then does nothing more.
//
// Thread contract: main thread only (alerts and windows).
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class MWCourse;

inline constexpr const char* kMWShareCountReportNotification = "shareCountReport";

// The share payload.
struct MWShareData {
    std::string author;
    std::string recordName;
    std::string audioUrl;
    std::string imageUrl;
    std::string webShareUrl;
    std::string recordImage;
    bool isLocalShare = false;
    bool isEducationShare = false;
};

class MWRecordSharer {
public:
    MWRecordSharer() = delete;

    // A course as a payload: its name, author "我家宝宝", audio, picture and share address ("" when the
    // course has none); not local, a course.
    static MWShareData localEducationConvertData(const MWCourse& course);

    // Whether the client is installed and supports sharing; otherwise an alert tells the user which, and
    // the answer is false.
    static bool isAllowShareByWeiXin();
    static bool isAllowShareByQQ();

    // The share text of the payload (a course, a local recording or an online recording).
    static std::string shareContent(const MWShareData& data);

    // Each shares the payload to its target; a share that the client accepted posts "shareCountReport".
    static void shareToWeixinFriends(const MWShareData& data);
    static void shareToWeixinCircleOfFriends(const MWShareData& data);
    static void shareToQQ(const MWShareData& data);
    static void shareToQzone(const MWShareData& data);
    // Hand the payload to the Weibo sharers by name; the caller first makes its screen the one they
    // present from (setSharePresenter).
    static void shareToSina(const MWShareData& data);
    static void shareToTencent(const MWShareData& data);

    // The screen the Weibo sharers present their views from (not retained; the sharing kit's root screen).
    static void setSharePresenter(const std::shared_ptr<ui::ViewController>& screen);
    static std::shared_ptr<ui::ViewController> sharePresenter();

    // The picture a Sina Weibo share carries when the payload's own picture is not a web address.
    static std::string defaultSharePictureAddress();
};
