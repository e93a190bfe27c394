#pragma once
// MWUserDefaults: the app's settings store over the standard user-defaults domain (core::UserDefaults).
// Generic typed accessors by key, and one named accessor pair per key so that callers never spell a key.
// A write is seen by every later read at once and saved with the other writes of the main-loop turn when
// the turn ends (see core::UserDefaults); the shell saves at background and terminate.
//
// Rules every caller relies on: writing a null value, or 0.0 through setDouble(), leaves the key as it
// was (delete a key with deleteKey()); an empty string is stored. A missing key reads as 0, false,
// nothing, or the substitute default its getter names. Day strings are "yyyy-MM-dd" in the device's
// time zone.
//
// The Qzone share access token and open id are secrets: their accessors keep them in the keychain, not in
// the settings file (a value left in the settings by an earlier version moves to the keychain when read).
//
// Thread contract: every method may be called from any thread (the domain locks internally).
// Notifications posted by setters are delivered on the calling thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"

class MWUserDefaults {
public:
    // ---- Generic accessors ----
    static void setValue(const core::Json& value, const std::string& key);
    static void setInteger(int64_t value, const std::string& key);
    static void setBool(bool value, const std::string& key);
    static void setDouble(double value, const std::string& key);
    static void setString(const std::string& value, const std::string& key);
    static void setDate(core::TimePoint date, const std::string& key); // stores its day string
    static core::Json valueForKey(const std::string& key);             // null when absent
    static int64_t integerForKey(const std::string& key);
    static bool boolForKey(const std::string& key);
    static double doubleForKey(const std::string& key);
    static std::optional<std::string> stringForKey(const std::string& key);
    static core::Json dateForKey(const std::string& key); // the stored day string as it is
    static void deleteKey(const std::string& key);
    // A value that changes many times a minute (a counter): read at once, but written with the settings'
    // next save instead of a save of its own (see core::UserDefaults::setDeferred); a kill may lose it
    // until then.
    static void setIntegerDeferred(int64_t value, const std::string& key);
    // Writes what is pending now, on the calling thread. False when the file could not be written (logged;
    // the changes stay pending).
    static bool synchronize();

    // ---- Shared instance ----
    static std::shared_ptr<MWUserDefaults> sharedUserDefault();
    int64_t coverVersion() const { return internalVersion(); }
    void setCoverVersion(int64_t v) { setInternalVersion(v); }

    // ---- Launch, version and prompts ----
    static int64_t internalVersion();
    static void setInternalVersion(int64_t v);
    static std::optional<std::string> internalVersionNum();
    static void setInternalVersionNum(const std::string& v);
    static bool newVersionWelcomeFlag(); // key made from the bundle's "CFBundleVersion"
    static void setNewVersionWelcomeFlag(bool v);
    static bool welcomePage();
    static void setWelcomePage(bool v);
    static bool isDBUpdateToLastest();
    static void setIsUpdateToLastest(bool v);
    static bool needForceUpdateHomeData();
    static void setNeedForceUpdateHomeData();
    static void resetNeedForceUpdateHomeData();
    static bool forceUpdate();
    static void setForceUpdate(bool v);
    static std::optional<std::string> forceUpdateMessage();
    static void setForceUpdateMessage(const std::string& v);
    static int64_t necessarySoftUpdateStamp();
    static void setNecessarySoftUpdateStamp(int64_t v);
    static bool shouldShowNeedUpdateFlagInTabBar();
    static void setShowNeedUpdateFlagInTabBar(bool v);
    static int64_t systemConfigurationGuide();
    static void setSystemConfigurationGuide(int64_t v);
    static bool LRCGuide();
    static void setLRCGuide(bool v);
    static core::Json reviewInfo();
    static void setReviewInfo(const core::Json& v);
    static core::Json parentingContinuousUsed();
    static void setParentingContinuousUsedWithDic(const core::Json& v);

    // ---- Playback ----
    static int64_t normalPlayMode();
    static void setNormalPlayMode(int64_t v);
    static bool newlyLanchFlagForPlaybackMode();
    static void setNewlyLanchFlagForPlaybackMode(bool v);
    static bool isNormalPlayingViewPlaylistPage();
    static bool isNormalPlayingViewPicturePage();
    // Page 0 playlist, 1 picture, 2 lyrics; see the table in the implementation.
    static void setPageIndex(uint32_t page, bool withLrc);
    // Also true whenever the companion is switched off.
    static bool isCurrentPlayingModeNormal();
    static void setCurrentPlayingModeNormal(bool v);
    static std::optional<std::string> lastDateOfJumpingPlayingController();
    static void setLastDateOfJumpingPlayingController(const std::string& day);
    static void setDateOfLastJumpInPlayingController();   // today
    static void resetDateOfLastJumpInPlayingController(); // ""
    static bool shouldPlayZiruDaziWelcomeAnimation();     // stored day differs from today
    static float userSaveVolume();
    static void setUserSaveVolume(float v);
    static uint64_t alarmMode();
    static void setAlarmMode(uint64_t v);
    static int64_t alarmIndex(); // 9999 when absent
    static void setAlarmIndex(int64_t v);
    static double saveFlow();
    static void setSaveFlow(double v); // 0.0 leaves the previous value
    static void removeSaveFlow();
    static core::Json saveFlowAndDate();
    static void setSaveFlowAndDate(const core::Json& v);

    // ---- Companion character ----
    static int64_t currentSuitID();
    static void setCurrentSuitID(int64_t v);
    static bool hasZiruDaziHelpPageShown();
    static void setZiruDaziHelpPageShown();
    static bool isZiruDaziSwitchOff();
    // Posts "MWZiruDaziSwitchOffNotification" or "MWZiruDaziSwitchOnNotification".
    static void setZiruDaziSwitchOff(bool off);
    static int64_t zirudaziRelaxIntervalSeconds(); // 1800 when absent or 0
    static void setZirudaziRelaxintervalSeconds(int64_t v);
    static std::string zirudaziSleepTimeString(); // "22:00:00" when absent or empty
    static void setZirudaziSleepTimeString(const std::string& v);
    static bool hasZiruDaziPlayedMissUAudioToday();
    static void setZiruDaziPlayedMissUAudioToday();
    static bool hasZiruDaziPlayedSleepAudioToday();
    static void setZiruDaziPlayedSleepAudioToday();
    static void resetZiruDaziPlayedSleepAudioToday(); // "UNDEFINED"
    static core::Json ziruDaziSkinInfo();
    static void setZiruDaziSkinRequestInfo(const core::Json& v);
    static bool ziruDaziSkinUpdateShow();
    static void setZirudaziSkinUpdateShow(bool v);
    static int64_t ziruDaziSkinLastUpdateStamp();
    static void setZirudaziSkinLastUpdateStamp(int64_t v);

    // ---- Library, age and sharing ----
    static int64_t localSortIndex();
    static void setLocalSortIndex(int64_t v);
    static int64_t localBadgeCounts();
    static void setLocalBadgeCounts(int64_t v);
    static int64_t localVideoBadgeCounts();
    static void setLocalVideoBadgeCounts(int64_t v);
    static int64_t downloadingBadgeCounts();
    static void setDownloadingBadgeCounts(int64_t v);
    static int64_t downloadingVideoBadgeCounts();
    static void setDownloadingVideoBadgeCounts(int64_t v);
    static int64_t maxLocalStory();
    static void setMaxLocalStory(int64_t v);
    static int64_t userAgeID();
    static void setUserAgeID(int64_t v);
    static int64_t sharedStroyID();
    static void setShareStroyID(int64_t v);
    // Kept in the keychain. A nullopt leaves the stored value.
    static std::optional<std::string> qZoneShareAccessToken();
    static void setQzoneShareAccessToken(const std::optional<std::string>& v);
    static std::optional<std::string> qZoneShareOpenId();
    static void setQzoneShareOpenId(const std::optional<std::string>& v);
    static std::optional<core::TimePoint> qZoneShareExpirationDate();
    static void setQzoneShareExpirationDate(core::TimePoint date);
    // Signing out of Qzone: the token and open id leave the keychain, the expiry leaves the settings.
    static void removeQzoneShareSignIn();

    // ---- Contest, recordings and activities ----
    static int64_t matchRankDefaultType();
    static void setMatchRankDefaultType(int64_t v);
    static bool shouldAutoRefreshHotList();
    static void setHotListTimeStamp();
    static bool shouldAutoRefreshNewList();
    static void setNewListTimeStamp();
    static std::optional<core::TimePoint> goodVioceAboveTwiceDate();
    static void setGoodVioceAboveTwiceDate(core::TimePoint date);
    static int64_t goodViocePlayCount();
    static void setGoodViocePlayCount(int64_t v);
    static std::optional<core::TimePoint> localRecordCountDate();
    static void setLocalRecordCountDate(core::TimePoint date);
    static std::optional<core::TimePoint> localRecordAboveTwiceDate();
    static void setLocalRecordAboveTwice(core::TimePoint date);
    static int64_t localRecordPlayCount();
    static void setLocalRecordPlayCount(int64_t v);
    static bool hadShowActivityInfoFirstTime();
    static void setHadShowActivityInfoFirstTime(bool v);
    static bool hadShowActiviyAlertUnLoginFirstTime();
    static void setHadShowActiviyAlertUnLoginFirstTime(bool v);

    // ---- Statistics, messages and advertising ----
    static bool hasReportedCountsToday();
    static void setReportedCountsToday();
    static bool hasReportedCountOfLocalStoriesToday();
    static void setHasReportedCountOfLocalStoriesToday();
    static bool statisticsRecordSwitch();
    static void setStatisticsRecordSwitch(bool v);
    static bool statisticsReportSwitch();
    static void setStatisticsReportSwitch(bool v);
    static int64_t statisticsReportedTimeStamp();
    static void setStatisticsReportedTimeStamp(); // start of today
    static void clearStatisticsReportedTimeStamp();
    // Seconds between message polls: the stored value, or 60 when it is absent or under 10 s.
    static constexpr int64_t kMessageCenterIntervalDefault = 60;
    static constexpr int64_t kMessageCenterIntervalFloor = 10;
    static int64_t messageCenterInterval();
    static void setMessageCenterInterval(int64_t v);
    static bool GDT_isFullScreenSwitchOn();
    // Store the flag and post "MWGDTFullScreenSwitchValueChangedNotification" / "...Banner..." with
    // {"switch": flag}.
    static void GDT_setFullScreenSwitchOn(bool on);
    // Draw the switch from an online-configuration value p in ten-thousandths (1..10000; anything else,
    // or a value without an integer, is off); the notification is posted in every case.
    static void GDT_setFullScreenSwitchObject(const core::Json& value);
    static void GDT_onCloseFullScreen();
    static void GDT_resetFullScreenCloseCount();
    static bool GDT_canShowFullScreen();
    static int64_t GDT_FullScreenMaxCloseCount(); // stores 99999999 first when absent
    static void GDT_setFullScreenMaxCloseCount(int64_t v);
    static void GDT_setFullScreenMaxCloseCountObject(const core::Json& value);
    static bool GDT_isBannerSwitchOn();
    static void GDT_setBannerSwitchOn(bool on);
    static void GDT_setBannerSwitchObject(const core::Json& value);
    static bool isGDTBannerSwitchOff();
    static void setGDTBannerSwitchOff(bool v);
    static bool isGDTInterstitialSwitchOff();
    static void setGDTInterstitialSwitchOff(bool v);
};
