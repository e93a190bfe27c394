#pragma once
// MWRecordSharer: hands a share payload (an uploaded entry, a local recording or a course) to one share
// target: the WeChat and QQ client stand-ins, the Weibo sharers (looked up by name, "RelaySina" and
// "RelayTencent"), and the application's own QR card. A share that went out posts "shareCountReport" on
// the default centre, which the screen showing the item answers (a share count, or a statistics event).
//
//   auto payload = MWRecordSharer::localRecordConvertData(*record);   // after the share upload
//   if (MWRecordSharer::isAllowShareByWeiXin()) MWRecordSharer::shareToWeixinFriends(payload);
//
// isAllowShareByWeiXin / isAllowShareByQQ tell the user themselves (an alert) when the client is missing
// or too old; the caller then does nothing more. The WeChat and QQ shares check again themselves and answer
// false only when that check failed; a share the client refused still answers true.
//
// Pictures: the WeChat thumbnail is the payload's picture as JPEG under 32 KiB (quality 1.0, then once
// more at the quality that would bring the first size to 32768 bytes), else the application icon. A
// picture is only ever read from a local file here: nothing is downloaded while sharing.
//
// Thread contract: main thread only (alerts and windows).
#include <memory>
#include <string>

#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

class CDRecord;
class MWCourse;
class MWParticipatedData;

inline constexpr const char* kMWShareCountReportNotification = "shareCountReport";

// The share payload.
struct MWShareData {
    std::string author;
    std::string recordName;
    std::string audioUrl;
    std::string imageUrl;
    std::string webShareUrl;
    ui::ImagePtr recordImage; // the thumbnail's source, may be unset
    bool isLocalShare = false;
    bool isEducationShare = false;
};

class MWRecordSharer {
public:
    MWRecordSharer() = delete;

    static constexpr size_t kWeixinThumbLimit = 32767;

    // A course as a payload: its name, author "我家宝宝", audio, picture and share address ("" when the
    // course has none); not local, a course.
    static MWShareData localEducationConvertData(const MWCourse& course);
    // One of the user's own recordings, after the share upload gave it its addresses: its name, author
    // "我家宝宝", the share audio and page addresses ("" for a missing page), no picture address; local.
    // The picture is the photo wall's cover when signed in and the cover is usable.
    static MWShareData localRecordConvertData(CDRecord& record);
    // An uploaded entry of someone: its name, author, audio, picture and share page; not local. The
    // picture is the entry picture's cached file when there is one (the application icon when that file
    // does not decode), else the photo wall's cover.
    static MWShareData convertData(const MWParticipatedData& entry);
    // One of the user's own entries: its name, author "我家宝宝", its share page as the audio address, no
    // page address; local; the photo wall's cover as picture.
    static MWShareData localMyRecordConvertData(const MWParticipatedData& entry);
    // The photo wall's cover picture, or null when signed out, without a usable cover, or unreadable.
    static ui::ImagePtr photoWallCover();
    // The WeChat thumbnail bytes of a picture (see the picture rule above); the icon's bytes without one.
    static std::vector<uint8_t> weixinThumbData(const ui::ImagePtr& image);

    // Whether the client is installed and supports sharing; otherwise an alert tells the user which, and
    // the answer is false.
    static bool isAllowShareByWeiXin();
    static bool isAllowShareByQQ();

    // The long share text (Weibo, text messages) and the short one (WeChat and QQ descriptions) of the
    // payload: local first, then a course, then an online recording.
    static std::string shareContent(const MWShareData& data);
    static std::string shareContentForShot(const MWShareData& data);

    // Each shares the payload to its target; a share that the client accepted posts "shareCountReport".
    // False only when the client check failed (its alert is showing) and nothing was sent.
    static bool shareToWeixinFriends(const MWShareData& data);
    static bool shareToWeixinCircleOfFriends(const MWShareData& data);
    static bool shareToQQ(const MWShareData& data);
    static bool shareToQzone(const MWShareData& data);
    // Hand the payload to the Weibo sharers by name; the caller first makes its screen the one they
    // present from (setSharePresenter).
    static void shareToSina(const MWShareData& data);
    static void shareToTencent(const MWShareData& data);

    // ---- Recommending the application ----
    // The recommendation text, and the application's short download address that follows it.
    static std::string recommendationText();
    static std::string applicationLink();
    // Each checks its client first (an alert tells the user when it cannot share) and answers false only
    // then; a client that does not take the message still answers true. WeChat gets the icon as thumbnail.
    static bool shareApplicationToWeiChat();
    static bool shareApplicationToWeiChatOfFriends();
    static bool shareApplicationToQQ();
    static bool shareApplicationToQzone();
    // Make `presenter` the Weibo sharers' screen and hand them the picture with the recommendation.
    static void shareApplicationToMicroOfSina(const std::shared_ptr<ui::ViewController>& presenter);
    static void shareApplicationToMicroOfTencent(const std::shared_ptr<ui::ViewController>& presenter);
    // The QR card on the application window.
    static void shareApplicationWithQuickMark();

    // The screen the Weibo sharers present their views from (not retained; the sharing kit's root screen).
    static void setSharePresenter(const std::shared_ptr<ui::ViewController>& screen);
    static std::shared_ptr<ui::ViewController> sharePresenter();

    // The picture a QQ, Qzone or Sina Weibo share carries when the payload has no web picture address.
    static std::string defaultSharePictureAddress();
};
