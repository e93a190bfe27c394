#pragma once
// MWUtilityClass: class methods shared by every feature, grouped by family. Each family's definitions live
// in a .cpp file of its own (MWUtilityClass+<Family>.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/JsonParse.h"
#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWAStory;

class MWUtilityClass {
public:
    MWUtilityClass() = delete;

    // ---- Folders and property lists ----
    // Paths are absolute. Path operations are pure, create nothing (except the "zire" folders) and may be
    // called from any thread; names joined here come from the app itself: a name from outside goes through
    // core::files::safeName() first.

    // Documents/daduZudod, the story folder (the app's data folder).
    static std::string getDaduZudodFolderPath();
    // The story folder joined with the name; the name may hold sub-folders ("recorders/a.mp3").
    static std::string fileWithPath(const std::string& name);
    // Documents/cacheFolder, the play cache.
    static std::string getStoryCacheFolderPath();
    static std::string fileWithCacheFolderPath(const std::string& name);
    // Documents/cacheFolder/videoCache.
    static std::string getVideoCacheFolderPath();
    static std::string getRecordsCacheFolderPath(); // Library/Caches/records_cache
    static std::string getImageCacheFolderPath();   // Library/Caches/ImageCache, the picture disk cache
    static std::string getEyeCareFolderPath();      // Documents/eyeCare
    static std::string ziruDaziFolderPath();        // story folder + "zirudazi" (not created)
    // story folder + "zire", and its "res", "cfg" and "zip" folders: created when missing, serialised.
    static std::string zireRootFolderPath();
    static std::string zireResourceFolderPath();
    static std::string zireConfigFolderPath();
    static std::string zireZipFolderPath();
    // Whether Documents/ageDate/ageDate.plist exists (the user has chosen an age).
    static bool isExistsAgePlist();
    // A stored recording path re-rooted onto the current story folder (from "recorders/" on); a path without
    // "recorders/" comes back unchanged.
    static std::string getNewRecordPathFrom(const std::string& storedPath);
    // The story folder's "<name>.plist": type 0 a dictionary, 1 an array, 2 the file's bytes (as
    // core::PropertyList data); nothing for another type, a missing or unreadable file, or a file holding
    // another kind of value.
    static std::optional<core::Json> readPlistFileWithPath(const std::string& name, int plistType);
    // Writes an array or dictionary atomically to the story folder's "<name>.plist"; false for null or on
    // failure.
    static bool writeDataToPlistFile(const core::Json& object, const std::string& name);
    // Writes a property-list value atomically to the path.
    static bool writeToFile(const std::string& path, const core::Json& object);
    // Marks the item as kept out of backups (extended attribute "user.com.apple.MobileBackup" = 1); true
    // when the attribute was set.
    static bool addSkipBackupAttributeToItemAtURL(const std::string& path);
    // Appends "<function> : <text>" (no line break) to Documents/log.txt. Lines from several threads are
    // written whole and in the order the calls took the log's lock. Never pass secrets.
    static void writeLogString(const std::string& text, const char* function);

    // ---- Device facts and the plain JSON envelope ----
    // Any thread.

    // The plain JSON request envelope: "app_name", "identifier", "app_version", "api_version" ("1.2"),
    // "request_name", "request_info", "channel" (213001) and, in the variant with an index, "index_id";
    // answered as the JSON bytes to post.
    static std::string requestPacking(const std::string& requestName, const core::Json& requestInfo);
    static std::string requestPacking(const std::string& requestName, const core::Json& requestInfo,
                                      const std::string& index);
    // The device identifier: a canonical upper-case UUID text kept in the keychain (generic-password item
    // "Password", in its account). Created once, under a lock; when the keychain cannot be written the
    // identifier made is still kept for this process (and the write retried on the next call), so a
    // failing keychain never yields a new identifier per call.
    static std::string cfUUIDfromKeyChain();
    static std::string generateUuidString();
    // The bundle's Info.plist "CFBundleVersion" ("" when missing).
    static std::string getBundleVersion();
    // The Info.plist "Internal Bundle version" as a number; -1 when absent or not a number.
    static int64_t getInternalBundleVersion();
    // The machine field of uname().
    static std::string getDeviceVersion();
    // Free bytes of the file system holding Documents; 0 when it cannot be told.
    static float getFreeDiskspace();
    // Free physical memory and this process's resident memory in megabytes; 2147483647.0 when unknown.
    static double availableMemory();
    static double appUsedMemory();
    // The main screen is exactly 320 x 568 points (main thread).
    static bool isIPhone5();
    // The rectangle moved up by the 20-point status bar on systems before 7 (this system reports 7.0).
    static ui::Rect rectWithiOS7(const ui::Rect& rect);
    static ui::Rect rectWithiOS7(const ui::Rect& rect, double systemVersion);

    // ---- New marks, badges and local counters ----
    // Any thread. Every read-modify-write of these property lists and settings runs under one lock, so
    // two threads never lose each other's change. Counts are stored as numbers (texts written by earlier
    // versions are still read).

    // A story is new unless its id is in "hasReadStory.plist", and when "LanchTime2" is stored, only when
    // its stamp is at or after it.
    static bool isNewStory(int64_t storyId, int64_t stamp);
    static bool isNewStory(const std::string& storyId, int64_t stamp);
    static void setStoryIsOld(int64_t storyId);
    static void setStoryIsOld(const std::string& storyId);
    static bool checkZiruDaziSkinIsNew(uint64_t skinId, uint64_t stamp);
    static void setZiruDaziSkinHasRead(uint64_t skinId);
    // "plistBookShowNew" of the entry in "bookFile.plist"; false when anything is missing.
    static bool isNewBook(const std::string& key);
    static void setBookIsOld(const std::string& key);
    // Adds n to "tabBarBadgeValue", posts "addBadgeToTabBar" (object the count as text, {"index": "3"}).
    static void setTabBarBadgeNumber(int n);
    static void setTabBarBadgeText(const std::string& text);
    // Counts one play of the story today in "recordPlayCount.plist" (0 is ignored).
    static void recordStoryPlayCount(int64_t storyId);
    static void recordStoryPlayCount(const std::string& storyId);
    // In an array of {"id", "count"} items: one more for the id, or a new item with count 1.
    static void plusRecordCount(int64_t storyId, core::Json& items);
    // Counts one download under "Mowlo_S_<name>_<id>" in "storyDownloadedCount.plist"; nothing when
    // either is empty.
    static void downloadCountStatistics(const std::string& storyName, const std::string& storyIdText);
    static void downloadCountStatistics(const std::shared_ptr<MWAStory>& story);
    // Counts several downloads ({name, id text} each, in order) in one rewrite of the file.
    static void downloadCountStatistics(const std::vector<std::pair<std::string, std::string>>& stories);
    // The counts of "storyDownloadedCount.plist"; nothing when the file is missing or holds no dictionary.
    static std::optional<core::Json> downloadCounts();
    // Takes reported counts off the file (a key reaching 0 goes), so downloads counted after the report
    // was read stay for the next one. False when the file could not be written.
    static bool removeDownloadCounts(const core::Json& sent);
    // Stores 100 under "max_local_story" when absent.
    static void configeMaxLocalStoriesCount();
    // "videoContentLength_cache.plist" of the video cache: created empty when missing; nothing when it
    // cannot be created.
    static std::optional<core::Json> getVideoContentLengthDic();
    static bool saveVideoCLWithID(const std::string& videoId, const core::Json& contentLength);
    // The stored content length, null when none.
    static core::Json getVideoContentLengthWithID(const std::string& videoId);
    // The video id of a loopback request path "/<id>_..." or "/<id>": digits only, else nothing.
    static std::optional<std::string> parseVideoIDWithURL(const std::string& path);
    // Removes the play-cache files of a story id (every quality), or a "<id>_save.mp4" video cache file.
    // Only names that stay inside the cache folders are acted on.
    static bool removecacheStory(const std::string& name);
    // Bytes of the play cache's mp3 files, the picture cache (banners excepted) and the video cache.
    static double getCacheTotalCapacity();

    // ---- Prompts ----
    // The store-review, parenting-share and eye-care counters, kept in the settings ("reviewInAppStore",
    // "UDKEY_PARENTING_CONTINUOUS_USED", "eyeCareUserSetCount", "eyeCarePlayCount", "eyeCareRecordDate").
    // Dates inside the records are property-list dates, compared by calendar day in the device's time
    // zone. Each read-modify-write runs under one lock. Main thread (showEyeCareAlert shows an alert);
    // the others may be called from any thread.
    // Counts a new day of use; posts "showReviewAlert" (no object) from the fourth different day on, until
    // the parent answered the prompt.
    static void showReviewLogic();
    // The last counted use day is not today (a missing date counts as today).
    static bool checkDateIsValid();
    static bool checkIsNeedToShowReview();
    static void showReviewLogicInParental();
    static bool checkIsNeedToShowReviewInParental();
    // true clears the whole review state; false marks the prompt answered for good.
    static void setShowReviewEnable(bool enable);
    // "Ask me later": the day count restarts at 1 and the later count rises (at most 4).
    static void resetReviewInfo();
    static void setValidPlayForParentingDic();
    static bool checkIsNeedToShowShare();
    // true clears the whole share state; false marks the prompt answered.
    static void setShowShare(bool show);
    // Keeps the two latest of the three dates and makes now the third.
    static void filterEarliestDate(core::Json& state);
    // How many of the three pairs of dates lie less than seven days apart (0 for fewer than three dates).
    static int caculateUseCountsWithDates(const std::vector<core::TimePoint>& dates);
    static bool checkIsBelowSevenDays(core::TimePoint a, core::TimePoint b);
    static bool isSameDate(std::optional<core::TimePoint> a, std::optional<core::TimePoint> b);
    // Counts one video start against the daily limit; true when the limit is reached (must not play).
    static bool eyeCarePlayCount();
    static void showEyeCareAlert();

    // ---- Formatting, dates, network checks and JSON parsing ----
    // Stateless; any thread, except checkNetWorkAndShowAlert (main thread). Dates are core::TimePoint on
    // core::Clock::shared(), in the device's time zone (core::TimeZone::defaultZone()); day strings are
    // "yyyy-MM-dd".

    // "%02d:%02d" of whole minutes and the remaining seconds: 65 gives "01:05", 3725 "62:05".
    static std::string changToTimeFormatWithString(int32_t seconds);
    // Megabytes as "%.1fM" below 1024, else gigabytes as "%.1fG" up to 999 G, else "999+G"; nothing for
    // a value that is not a number.
    static std::optional<std::string> changToDiskCapacity(double megabytes);
    // The statistics label of a count's range: "0", "小于0", "1-9", "10-19" ... "9990-9999", "10000+".
    static std::string numRangeWithTotal(int64_t count);
    // The text without any blank: spaces, tabs and the other Unicode space separators (not line breaks).
    static std::string removeWhiteSpaceInString(const std::string& text);
    // Whether the needle occurs in the text, ignoring case; false for an empty text.
    static bool isContainString(const std::string& needle, const std::string& text);
    // Whether the text is already a network address (begins with "http", so "https" too).
    static bool isNetUrl(const std::string& text);
    // Whether the text begins with "file://".
    static bool isDocumentURL(const std::string& text);
    // The last "/"-separated component of the address up to its first "." (the whole component when it
    // has none): the id of a picture address.
    static std::string getIdFromURL(const std::string& address);

    static std::string todayDateString();
    // Whether the date's day string is the given one (isDate:equalsToDateString:).
    static bool isDate(core::TimePoint date, const std::string& dayString);
    static bool isNowDateEqualsToDateString(const std::string& dayString);
    // Now in whole seconds since 1970 (the fraction dropped).
    static double nowTimeDouble();
    // year x 100 + month of today, e.g. 201312.
    static int32_t getCurrentYearAndMonth();
    static core::TimePoint stringToNSDate(int32_t secondsSince1970);
    // The calendar year of `to` minus that of `from` (31 December to 1 January gives 1); may be negative.
    static int32_t getDateToDateYears(core::TimePoint from, core::TimePoint to);
    // "%d年%d月%d日" of the instant's year, month and day.
    static std::string stringWithNSDateTime(int64_t secondsSince1970);

    // The network status: 0 none, 1 mobile, 2 Wi-Fi (net::Reachability's process-wide source).
    static int networkStatus();
    static bool isNetWifi();
    static bool isNet3G();
    static bool isNetWorkNotAvailable();
    // Whether a download may start now: false only on mobile while "DownloadWifiOnly" is set (without
    // any network it answers true; the download itself fails later).
    static bool isNetworkMatchWifiDownloadOnly();
    // True when there is a network; otherwise shows the alert "网络读取失败" / "当前无网络，请联网后重试。"
    // with the button "确定" and answers false. Main thread.
    static bool checkNetWorkAndShowAlert();

    // The JSON object of the bytes: an empty object for no data; nothing when the bytes are not JSON, the
    // top level is not an object, or the nesting is deeper than kMaxJsonDepth (which would exhaust the
    // stack). Never throws.
    static constexpr size_t kMaxJsonDepth = core::kMaxJsonDepth;
    static std::optional<core::Json> jsonParser(std::optional<std::string_view> data);
    // Runs `work` on a background thread, then `completion` (when given) on the main run loop.
    static void createThread(std::function<void()> work, std::function<void()> completion);
    // Whether the id is the story / record the player manager reports as playing (false when none plays).
    static bool isPlayingStory(const std::string& storyId);
    static bool isPlayingRecord(const std::string& recordId);
    // The player manager's ids of what plays now. It sits on a higher floor: the root sets these at launch
    // (installFoundationHooks in app/shell/wiring); unset, nothing plays. Any thread, as the manager's ids.
    struct PlayingIds {
        std::function<std::optional<std::string>()> storyId;
        std::function<std::optional<std::string>()> recordId;
    };
    static PlayingIds& playingIds();

    // ---- Resource addresses and pictures ----
    // Address helpers are pure (any thread); the picture and control makers are for the main thread.

    // "http://" + domain + "/" + the unscrambled path segment + "/" + resourceId; nothing when any of the
    // three is missing.
    static std::optional<std::string> getUrlWithDomain(const std::optional<std::string>& domain,
                                                       const std::optional<std::string>& encryptionString,
                                                       const std::optional<std::string>& resourceId);
    // The path segment unscrambled (same length, same characters; see MWResourcePathCode.h).
    static std::string urlDecryption(const std::string& scrambled);
    // The address with every "http://", "<domain>/" and "/<resourceName>" removed: the path segment
    // between them (the inverse of the address building, without scrambling).
    static std::string getEncryptStringFromDecryptString(const std::string& address,
                                                         const std::string& domain,
                                                         const std::string& resourceName);
    // The picture kind's name suffix (1 "_home" ... 16 "_riddle_answer_pic", others ""); from version 11 on
    // "_V<version><suffix>".
    static std::string getPicSuffix(int type, int picVersion);
    // The kind whose suffix the name ends with (case-sensitive), 0 when none.
    static int getTypeFromSuffix(const std::string& name);
    // The default picture with the story's name on "playerDefault.png": 580 x 380 pixels; the name in bold
    // 36-point text, or 360 / length points for a name longer than 10 characters (UTF-16 units).
    static ui::ImagePtr storyDefaultImageWithName(const std::string& name);
    // The font size storyDefaultImageWithName uses for the name.
    static int storyDefaultNameFontSize(const std::string& name);
    // The picture of a story without picture: "default_happy" on a light ground with the text under it.
    static ui::ImagePtr storyDefaultPictureImageWithName(const std::string& text);
    // The same with "正在缓冲，请稍后".
    static ui::ImagePtr storyDefaultPictureImage();
    // A picture view with the bundle picture of that name (kept by name when the bundle lacks it).
    static std::shared_ptr<ui::ImageView> createImageView(const std::string& imageName,
                                                          const ui::Rect& frame);
    // A custom button with the bundle picture for the normal state on a clear background; with a target,
    // the action runs on touch-up-inside.
    static std::shared_ptr<ui::Button> creatNomarlButton(const ui::Rect& frame, const std::string& fileName);
    template <typename T, typename M>
    static std::shared_ptr<ui::Button> creatNomarlButton(const ui::Rect& frame, const std::string& fileName,
                                                         const std::shared_ptr<T>& target, M action) {
        auto button = creatNomarlButton(frame, fileName);
        button->addTarget(target, action, ui::ControlEventTouchUpInside);
        return button;
    }
    // A button whose background is "<base>.png" normally and "<base>Selected.png" highlighted.
    static std::shared_ptr<ui::Button> creatImageSelectedButton(const ui::Rect& frame,
                                                                const std::string& baseName);
    template <typename T, typename M>
    static std::shared_ptr<ui::Button> creatImageSelectedButton(const ui::Rect& frame,
                                                                const std::string& baseName,
                                                                const std::shared_ptr<T>& target, M action) {
        auto button = creatImageSelectedButton(frame, baseName);
        button->addTarget(target, action, ui::ControlEventTouchUpInside);
        return button;
    }
    // A label with a clear background, bold 12-point system font, left-aligned.
    static std::shared_ptr<ui::Label> createLabel(const std::string& text, const ui::Rect& frame);
    // The lock screen's now-playing information: cleared, then the title under the album title with the
    // artwork when there is one. Without a title nothing changes; the artist is not shown. Main thread.
    static void setMediaInfo(const ui::ImagePtr& artwork, const std::optional<std::string>& title,
                             const std::optional<std::string>& artist);
};
