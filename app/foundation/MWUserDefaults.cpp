/*
 * Keeps the app's settings, flags, counters and day marks in the standard preferences, giving each
 * a typed getter and setter over a fixed key. Most setters go through setValue() to
 * storeInDefaults(), which logs a failed save and tells the caller nothing; getters read the same
 * domain and put in a default where a missing value would mislead. "Done today" questions compare
 * a stored day text with today's, so they turn false by themselves when the day changes. The Qzone
 * credentials go to the keychain instead, and are moved there from the settings on first read. The
 * companion and advertising switches also post a notification, after the new value is stored.
 */
#include "app/foundation/MWUserDefaults.h"

#include <cstdlib>

#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Dates.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/Random.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/UserDefaults.h"

using core::Json;

namespace {

// Asked for anew at each access, not cached, because the standard domain can be replaced
// (UserDefaults::resetStandard()); a kept pointer would go on writing to the old one. The shared
// pointer holds the domain for the length of the call.
std::shared_ptr<core::UserDefaults> domain() {
    return core::UserDefaults::standard();
}

// The last step of the ordinary setters. The log names the key but not the value, so no user data
// reaches it.
void storeInDefaults(const std::string& key, Json value) {
    core::Status status = domain()->set(key, std::move(value));
    if (!status) LOG_WARN("settings", "cannot save the setting " << key);
}

// Uses the same formatter as setDate(), so that a day mark and today's text can be compared as
// plain strings.
std::string defaultsToday() {
    return MWDateCategories::stringValue(core::Clock::current());
}

// A plain text comparison: a missing value, a value that is not a string, and any other day, even
// a later one after the clock was set back, all answer false.
bool defaultsIsToday(const std::string& key) {
    return MWUserDefaults::stringForKey(key) == defaultsToday();
}

std::optional<core::TimePoint> defaultsDayOf(const std::string& key) {
    auto text = MWUserDefaults::stringForKey(key);
    if (!text) return std::nullopt;
    return core::parseDate(*text, "yyyy-MM-dd");
}

// The integer of an online-configuration value, when it has one (numbers and texts do).
std::optional<int64_t> intValueOf(const Json& v) {
    // Null, arrays and objects have no integer here. The callers treat that differently:
    // drawSwitch() answers off, while the close limit keeps its stored value.
    if (v.is_boolean() || v.is_number() || v.is_string()) return core::Numbers::integerValue(v);
    return std::nullopt;
}

// Turns a configured weight from 1 to 10000 into one random yes or no. The weight becomes "one in
// 10000 / p": 100 gives r % 100 == 0, one draw in a hundred; 5000 gives r % 2, every second one on
// average. The division is whole, so from 5001 up the divisor is 1 and the answer is always yes.
bool drawSwitch(const Json& value) {
    auto p = intValueOf(value);
    // The range check also guards the arithmetic below: 0 would divide by zero, and a weight above
    // 10000 would make 10000 / p zero and so the remainder undefined.
    if (!p || *p < 1 || *p > 10000) return false;
    // Unsigned, so that the remainder cannot be negative.
    uint32_t r = static_cast<uint32_t>(core::Random::shared()->next());
    return r % static_cast<uint32_t>(10000 / *p) == 0;
}

// Secrets of the Qzone share sign-in live in the keychain.
constexpr const char* kQzoneService = "qZoneShare";

// Looks in the keychain first and in the plain settings only when nothing is there, so a keychain
// item wins over a leftover copy.
std::optional<std::string> secret(const std::string& key) {
    auto keychain = core::Keychain::shared();
    if (auto item = keychain->find(core::KeychainQuery{kQzoneService, key, std::nullopt})) return item->data;
    // An earlier version kept it in the plain settings: move it.
    auto legacy = domain()->string(key);
    if (!legacy) return std::nullopt;
    // The plain copy goes only after the keychain has taken the value. When the keychain refuses,
    // the copy stays, the caller still gets the value, and the next read tries the move again.
    if (keychain->set(core::KeychainQuery{kQzoneService, key, std::nullopt},
                      {kQzoneService, key, "", *legacy})) {
        (void)domain()->remove(key);
    }
    return legacy;
}

// No value means "leave as is", not "delete"; deleting is the work of removeQzoneShareSignIn().
// When the keychain refuses, the credential is not written to the plain settings as a fallback,
// and whatever was stored before stays.
void setSecret(const std::string& key, const std::optional<std::string>& value) {
    if (!value) return;
    core::Status status = core::Keychain::shared()->set(core::KeychainQuery{kQzoneService, key, std::nullopt},
                                                        {kQzoneService, key, "", *value});
    if (!status) {
        LOG_WARN("settings", "cannot keep a share credential in the keychain");
        return;
    }
    (void)domain()->remove(key);
}

// Key texts are the stored format, here and in the methods below, odd spellings included: changing
// one makes the value that installed apps already saved under it unreachable.
constexpr const char* kPlaylistPage = "UDKEY_NormalPlayingViewPlaylistOrPictureView";
constexpr const char* kPicturePage = "UDKEY_NormalPlayingViewPictureViewOrLrcView";
constexpr const char* kLastJump = "udkey.last_date_jump_to_playing_controller";
constexpr const char* kSwitchOff = "udkey.zire_zire_switch";
constexpr const char* kFullScreenSwitch = "udkey.gdt.full_screen.switch";
constexpr const char* kCloseCount = "udkey.gdt.full_screen.close_count";
constexpr const char* kMaxCloseCount = "udkey.gdt.full_screen.max_close_count";
constexpr const char* kBannerSwitch = "udkey.gdt.banner.switch";
// Stands for "no limit": a close count that is not expected to be reached, so
// GDT_canShowFullScreen() needs no special case.
constexpr int64_t kNoMaxCloseCount = 99999999;

} // namespace

// ---- Generic accessors ----

void MWUserDefaults::setValue(const Json& value, const std::string& key) {
    // Null is ignored, not stored, so the earlier value stays. Use deleteKey() to clear a setting.
    if (value.is_null()) return;
    storeInDefaults(key, value);
}
void MWUserDefaults::setInteger(int64_t value, const std::string& key) {
    setValue(Json(value), key);
}
void MWUserDefaults::setBool(bool value, const std::string& key) {
    setValue(Json(value), key);
}
void MWUserDefaults::setDouble(double value, const std::string& key) {
    // Zero is dropped and the earlier value stays: after 2.5, setting 0.0 still reads 2.5. A
    // setting for which zero is a real value must go through setValue(), as setUserSaveVolume()
    // does.
    if (value == 0.0) return;
    storeInDefaults(key, Json(value));
}
void MWUserDefaults::setString(const std::string& value, const std::string& key) {
    setValue(Json(value), key);
}
void MWUserDefaults::setDate(core::TimePoint date, const std::string& key) {
    // Stored as day text, not as a time; defaultsDayOf() is its typed reader.
    setValue(Json(MWDateCategories::stringValue(date)), key);
}
Json MWUserDefaults::valueForKey(const std::string& key) {
    return domain()->object(key);
}
int64_t MWUserDefaults::integerForKey(const std::string& key) {
    return domain()->integer(key);
}
bool MWUserDefaults::boolForKey(const std::string& key) {
    return domain()->boolean(key);
}
double MWUserDefaults::doubleForKey(const std::string& key) {
    return domain()->doubleValue(key);
}
// Gives strings only, without conversion: a number stored under the key answers nothing, not its
// digits.
std::optional<std::string> MWUserDefaults::stringForKey(const std::string& key) {
    Json v = domain()->object(key);
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}
// Gives the raw value, which for a date stored by setDate() is its text; nothing is parsed here.
Json MWUserDefaults::dateForKey(const std::string& key) {
    return valueForKey(key);
}
void MWUserDefaults::deleteKey(const std::string& key) {
    if (!domain()->remove(key)) LOG_WARN("settings", "cannot save the removal of " << key);
}

// Bypasses setValue() and storeInDefaults() for the domain's setDeferred(), but logs a refusal in
// the same way.
void MWUserDefaults::setIntegerDeferred(int64_t value, const std::string& key) {
    if (!domain()->setDeferred(key, Json(value))) LOG_WARN("settings", "cannot save the setting " << key);
}

// Returns whether the save worked, where the setters only log a failure; call it when the caller
// must know.
bool MWUserDefaults::synchronize() {
    if (auto status = domain()->synchronize(); !status) {
        LOG_WARN("settings", "settings not saved: " << status.error().message);
        return false;
    }
    return true;
}

std::shared_ptr<MWUserDefaults> MWUserDefaults::sharedUserDefault() {
    // Allocated once and never freed, so a late caller at exit cannot meet a destroyed slot.
    static auto* slot = new core::SharedSlot<MWUserDefaults>();
    return slot->get();
}

// ---- Launch, version and prompts ----

int64_t MWUserDefaults::internalVersion() {
    return integerForKey("CoverInternalBundleVersion");
}
void MWUserDefaults::setInternalVersion(int64_t v) {
    setInteger(v, "CoverInternalBundleVersion");
}
std::optional<std::string> MWUserDefaults::internalVersionNum() {
    return stringForKey("CoverVersionNumber");
}
void MWUserDefaults::setInternalVersionNum(const std::string& v) {
    setString(v, "CoverVersionNumber");
}
// The bundle version is part of the key, so after an update the flag is looked up under a new key
// where nothing is stored yet. The flags of earlier versions stay under their own keys.
bool MWUserDefaults::newVersionWelcomeFlag() {
    return boolForKey("udkey.install.new_version_welcome_flag_" + MWUtilityClass::getBundleVersion());
}
void MWUserDefaults::setNewVersionWelcomeFlag(bool v) {
    setBool(v, "udkey.install.new_version_welcome_flag_" + MWUtilityClass::getBundleVersion());
}
bool MWUserDefaults::welcomePage() {
    return boolForKey("udkey.install.welcomepage");
}
void MWUserDefaults::setWelcomePage(bool v) {
    setBool(v, "udkey.install.welcomepage");
}
bool MWUserDefaults::isDBUpdateToLastest() {
    return boolForKey("DBIsLastest");
}
void MWUserDefaults::setIsUpdateToLastest(bool v) {
    setBool(v, "DBIsLastest");
}
bool MWUserDefaults::needForceUpdateHomeData() {
    return boolForKey("ForceUpdateHomeData4600");
}
void MWUserDefaults::setNeedForceUpdateHomeData() {
    setBool(true, "ForceUpdateHomeData4600");
}
void MWUserDefaults::resetNeedForceUpdateHomeData() {
    setBool(false, "ForceUpdateHomeData4600");
}
bool MWUserDefaults::forceUpdate() {
    return boolForKey("udkey.checkin.forceupdate");
}
// Changes the flag only; the message that goes with it has its own key and stays as it was.
void MWUserDefaults::setForceUpdate(bool v) {
    setBool(v, "udkey.checkin.forceupdate");
}
std::optional<std::string> MWUserDefaults::forceUpdateMessage() {
    return stringForKey("udkey.checkin.forceupdate.message");
}
void MWUserDefaults::setForceUpdateMessage(const std::string& v) {
    setString(v, "udkey.checkin.forceupdate.message");
}
int64_t MWUserDefaults::necessarySoftUpdateStamp() {
    return integerForKey("necessarySoftUpdateStamp");
}
void MWUserDefaults::setNecessarySoftUpdateStamp(int64_t v) {
    setInteger(v, "necessarySoftUpdateStamp");
}
bool MWUserDefaults::shouldShowNeedUpdateFlagInTabBar() {
    return boolForKey("udkey.TABBAR_UPDATE_FLAG");
}
void MWUserDefaults::setShowNeedUpdateFlagInTabBar(bool v) {
    setBool(v, "udkey.TABBAR_UPDATE_FLAG");
}
int64_t MWUserDefaults::systemConfigurationGuide() {
    return integerForKey("systemConfigurationShow");
}
void MWUserDefaults::setSystemConfigurationGuide(int64_t v) {
    setInteger(v, "systemConfigurationShow");
}
bool MWUserDefaults::LRCGuide() {
    return boolForKey("udkey.show.lrcguide");
}
void MWUserDefaults::setLRCGuide(bool v) {
    setBool(v, "udkey.show.lrcguide");
}
Json MWUserDefaults::reviewInfo() {
    return valueForKey("reviewInAppStore");
}
// Null is ignored by setValue(), so passing it does not clear the stored info.
void MWUserDefaults::setReviewInfo(const Json& v) {
    setValue(v, "reviewInAppStore");
}
Json MWUserDefaults::parentingContinuousUsed() {
    return valueForKey("UDKEY_PARENTING_CONTINUOUS_USED");
}
void MWUserDefaults::setParentingContinuousUsedWithDic(const Json& v) {
    setValue(v, "UDKEY_PARENTING_CONTINUOUS_USED");
}

// ---- Playback ----

int64_t MWUserDefaults::normalPlayMode() {
    return integerForKey("UDKEY_ZiruDaziPlaybackMode");
}
void MWUserDefaults::setNormalPlayMode(int64_t v) {
    setInteger(v, "UDKEY_ZiruDaziPlaybackMode");
}
bool MWUserDefaults::newlyLanchFlagForPlaybackMode() {
    return boolForKey("UDKEY_NEWLY_LAUNCH_PLAYMODE");
}
void MWUserDefaults::setNewlyLanchFlagForPlaybackMode(bool v) {
    setBool(v, "UDKEY_NEWLY_LAUNCH_PLAYMODE");
}
bool MWUserDefaults::isNormalPlayingViewPlaylistPage() {
    return boolForKey(kPlaylistPage);
}
bool MWUserDefaults::isNormalPlayingViewPicturePage() {
    return boolForKey(kPicturePage);
}

// The three pages with lyrics are held as two flags. To get the page back, ask for the playlist
// first: true is page 0; otherwise picture true is page 1, and both false is page 2.
void MWUserDefaults::setPageIndex(uint32_t page, bool withLrc) {
    // withLrc: 0 -> playlist YES, picture YES; 1 -> NO, YES; 2 -> NO, NO.
    // without: 0 -> playlist YES; 1 -> playlist NO; the picture key stays. Any other page changes nothing.
    if (withLrc) {
        if (page > 2) return;
        setBool(page == 0, kPlaylistPage);
        setBool(page < 2, kPicturePage);
    } else {
        if (page > 1) return;
        setBool(page == 0, kPlaylistPage);
    }
}

// The companion's off switch overrides the stored mode: while it is off this answers true whatever
// setCurrentPlayingModeNormal() stored. The stored mode is untouched and counts again once the
// companion is switched on.
bool MWUserDefaults::isCurrentPlayingModeNormal() {
    return isZiruDaziSwitchOff() || boolForKey("udkey.playing_mode.zire_zire");
}
void MWUserDefaults::setCurrentPlayingModeNormal(bool v) {
    setBool(v, "udkey.playing_mode.zire_zire");
}
std::optional<std::string> MWUserDefaults::lastDateOfJumpingPlayingController() {
    return stringForKey(kLastJump);
}
void MWUserDefaults::setLastDateOfJumpingPlayingController(const std::string& day) {
    setString(day, kLastJump);
}
void MWUserDefaults::setDateOfLastJumpInPlayingController() {
    setString(defaultsToday(), kLastJump);
}
void MWUserDefaults::resetDateOfLastJumpInPlayingController() {
    setString("", kLastJump);
}
// True until setDateOfLastJumpInPlayingController() has run today. Asking does not mark the day,
// so the caller has to.
bool MWUserDefaults::shouldPlayZiruDaziWelcomeAnimation() {
    return !defaultsIsToday(kLastJump);
}
float MWUserDefaults::userSaveVolume() {
    return static_cast<float>(doubleForKey("SoundPipe.user.volume"));
}
void MWUserDefaults::setUserSaveVolume(float v) {
    // Goes through setValue() because setDouble() drops zero: a volume turned down to 0 would
    // otherwise come back as the previous one.
    setValue(Json(static_cast<double>(v)), "SoundPipe.user.volume");
}
uint64_t MWUserDefaults::alarmMode() {
    return static_cast<uint64_t>(integerForKey("udkey.alarm.mode"));
}
void MWUserDefaults::setAlarmMode(uint64_t v) {
    setValue(Json(v), "udkey.alarm.mode");
}
int64_t MWUserDefaults::alarmIndex() {
    // Looks at the raw value first, to tell a missing index from a stored 0: index 0 is returned
    // as 0, and only a missing one gives 9999.
    return valueForKey("udkey.alarm.index").is_null() ? 9999 : integerForKey("udkey.alarm.index");
}
void MWUserDefaults::setAlarmIndex(int64_t v) {
    setInteger(v, "udkey.alarm.index");
}
double MWUserDefaults::saveFlow() {
    return doubleForKey("SaveFlow");
}
// A value of 0 changes nothing, since setDouble() ignores it; removeSaveFlow() is the way to clear
// the figure.
void MWUserDefaults::setSaveFlow(double v) {
    setDouble(v, "SaveFlow");
}
// Leaves the record of saveFlowAndDate() alone, which is kept under a key of its own.
void MWUserDefaults::removeSaveFlow() {
    deleteKey("SaveFlow");
}
Json MWUserDefaults::saveFlowAndDate() {
    return valueForKey("SaveFlowAndDateNum");
}
void MWUserDefaults::setSaveFlowAndDate(const Json& v) {
    setValue(v, "SaveFlowAndDateNum");
}

// ---- Companion character ----

int64_t MWUserDefaults::currentSuitID() {
    return integerForKey("zirudazi_current_suit_id");
}
void MWUserDefaults::setCurrentSuitID(int64_t v) {
    setInteger(v, "zirudazi_current_suit_id");
}
bool MWUserDefaults::hasZiruDaziHelpPageShown() {
    return boolForKey("udkey.zire.help_page_shown_flag");
}
void MWUserDefaults::setZiruDaziHelpPageShown() {
    setBool(true, "udkey.zire.help_page_shown_flag");
}
bool MWUserDefaults::isZiruDaziSwitchOff() {
    return boolForKey(kSwitchOff);
}
void MWUserDefaults::setZiruDaziSwitchOff(bool off) {
    // Stored before the notification goes out, so an observer that asks isZiruDaziSwitchOff() sees
    // the new state. The notification is posted at every call, also when the value did not change
    // or could not be saved.
    setBool(off, kSwitchOff);
    core::NotificationCenter::defaultCenter().post(off ? "MWZiruDaziSwitchOffNotification"
                                                       : "MWZiruDaziSwitchOnNotification");
}
int64_t MWUserDefaults::zirudaziRelaxIntervalSeconds() {
    int64_t v = integerForKey("udkey.zirudazi.relax_interval");
    // Zero, as for an interval never set, reads as 1800 seconds, half an hour; a stored 600 is
    // returned as it is.
    return v == 0 ? 1800 : v;
}
void MWUserDefaults::setZirudaziRelaxintervalSeconds(int64_t v) {
    setInteger(v, "udkey.zirudazi.relax_interval");
}
std::string MWUserDefaults::zirudaziSleepTimeString() {
    auto v = stringForKey("udkey.zirudazi.sleep_time");
    // A missing or empty time gives ten in the evening. Any other text is returned unchecked, so
    // its form is up to whoever sets it.
    return v && !v->empty() ? *v : "22:00:00";
}
void MWUserDefaults::setZirudaziSleepTimeString(const std::string& v) {
    setString(v, "udkey.zirudazi.sleep_time");
}
bool MWUserDefaults::hasZiruDaziPlayedMissUAudioToday() {
    return defaultsIsToday("UDKEY_ZiruDaziLastPlayedMissUDate");
}
void MWUserDefaults::setZiruDaziPlayedMissUAudioToday() {
    setString(defaultsToday(), "UDKEY_ZiruDaziLastPlayedMissUDate");
}
bool MWUserDefaults::hasZiruDaziPlayedSleepAudioToday() {
    return defaultsIsToday("UDKEY_ZiruDaziLastPlayedSleepDate");
}
void MWUserDefaults::setZiruDaziPlayedSleepAudioToday() {
    setString(defaultsToday(), "UDKEY_ZiruDaziLastPlayedSleepDate");
}
// Writes a text that can never equal a day, so hasZiruDaziPlayedSleepAudioToday() answers false
// again on the same day.
void MWUserDefaults::resetZiruDaziPlayedSleepAudioToday() {
    setString("UNDEFINED", "UDKEY_ZiruDaziLastPlayedSleepDate");
}
Json MWUserDefaults::ziruDaziSkinInfo() {
    return valueForKey("ziruDaziSkinInfo");
}
void MWUserDefaults::setZiruDaziSkinRequestInfo(const Json& v) {
    setValue(v, "ziruDaziSkinInfo");
}
bool MWUserDefaults::ziruDaziSkinUpdateShow() {
    return boolForKey("showZirudaziSkinUpdate");
}
void MWUserDefaults::setZirudaziSkinUpdateShow(bool v) {
    setBool(v, "showZirudaziSkinUpdate");
}
int64_t MWUserDefaults::ziruDaziSkinLastUpdateStamp() {
    return integerForKey("UDKEY_SHOW_ZIRUDAZI_SKIN_LAST_UPDATE_STAMP");
}
void MWUserDefaults::setZirudaziSkinLastUpdateStamp(int64_t v) {
    setInteger(v, "UDKEY_SHOW_ZIRUDAZI_SKIN_LAST_UPDATE_STAMP");
}

// ---- Library, age and sharing ----

int64_t MWUserDefaults::localSortIndex() {
    return integerForKey("localSortIndex");
}
void MWUserDefaults::setLocalSortIndex(int64_t v) {
    setInteger(v, "localSortIndex");
}
// The four badge counters, for stories and videos, local and downloading, have separate keys.
// Their setters replace the number; adding to it is up to the caller.
int64_t MWUserDefaults::localBadgeCounts() {
    return integerForKey("localBadgeCount");
}
void MWUserDefaults::setLocalBadgeCounts(int64_t v) {
    setInteger(v, "localBadgeCount");
}
int64_t MWUserDefaults::localVideoBadgeCounts() {
    return integerForKey("localVideoBadgeCount");
}
void MWUserDefaults::setLocalVideoBadgeCounts(int64_t v) {
    setInteger(v, "localVideoBadgeCount");
}
int64_t MWUserDefaults::downloadingBadgeCounts() {
    return integerForKey("downloadingBadgeCount");
}
void MWUserDefaults::setDownloadingBadgeCounts(int64_t v) {
    setInteger(v, "downloadingBadgeCount");
}
int64_t MWUserDefaults::downloadingVideoBadgeCounts() {
    return integerForKey("downloadingVideoBadgeCount");
}
void MWUserDefaults::setDownloadingVideoBadgeCounts(int64_t v) {
    setInteger(v, "downloadingVideoBadgeCount");
}
int64_t MWUserDefaults::maxLocalStory() {
    return integerForKey("ud_max_local_story");
}
void MWUserDefaults::setMaxLocalStory(int64_t v) {
    setInteger(v, "ud_max_local_story");
}
int64_t MWUserDefaults::userAgeID() {
    return integerForKey("userSelectAgeID");
}
void MWUserDefaults::setUserAgeID(int64_t v) {
    setInteger(v, "userSelectAgeID");
}
int64_t MWUserDefaults::sharedStroyID() {
    return integerForKey("shareStroyID");
}
void MWUserDefaults::setShareStroyID(int64_t v) {
    setInteger(v, "shareStroyID");
}
std::optional<std::string> MWUserDefaults::qZoneShareAccessToken() {
    return secret("qZoneShareAccessToken");
}
// Passing no value keeps the stored token, as setSecret() ignores it.
void MWUserDefaults::setQzoneShareAccessToken(const std::optional<std::string>& v) {
    setSecret("qZoneShareAccessToken", v);
}
std::optional<std::string> MWUserDefaults::qZoneShareOpenId() {
    return secret("qZoneShareOpenId");
}
void MWUserDefaults::setQzoneShareOpenId(const std::optional<std::string>& v) {
    setSecret("qZoneShareOpenId", v);
}
// Unlike the token and the open id, the expiry lives in the plain settings, and only as a day.
std::optional<core::TimePoint> MWUserDefaults::qZoneShareExpirationDate() {
    return defaultsDayOf("qZoneExpirationDate");
}
void MWUserDefaults::setQzoneShareExpirationDate(core::TimePoint date) {
    setDate(date, "qZoneExpirationDate");
}
// Both places must be cleared: with a copy left in the settings, the next secret() would find the
// keychain empty, take that copy and move it back, and the user would be signed in again.
void MWUserDefaults::removeQzoneShareSignIn() {
    for (const char* key : {"qZoneShareAccessToken", "qZoneShareOpenId"}) {
        (void)core::Keychain::shared()->remove(core::KeychainQuery{kQzoneService, key, std::nullopt});
        deleteKey(key); // a copy an earlier version left in the settings
    }
    deleteKey("qZoneExpirationDate");
}

// ---- Contest, recordings and activities ----

int64_t MWUserDefaults::matchRankDefaultType() {
    return integerForKey("udkey.default_match_rank");
}
void MWUserDefaults::setMatchRankDefaultType(int64_t v) {
    setInteger(v, "udkey.default_match_rank");
}
// True until setHotListTimeStamp() has run today, so marking the refresh is a separate call. The
// new list has its own key, and refreshing one does not hold back the other.
bool MWUserDefaults::shouldAutoRefreshHotList() {
    return !defaultsIsToday("udkey.videradur.auto_refresh.hot");
}
void MWUserDefaults::setHotListTimeStamp() {
    setString(defaultsToday(), "udkey.videradur.auto_refresh.hot");
}
bool MWUserDefaults::shouldAutoRefreshNewList() {
    return !defaultsIsToday("udkey.videradur.auto_refresh.new");
}
void MWUserDefaults::setNewListTimeStamp() {
    setString(defaultsToday(), "udkey.videradur.auto_refresh.new");
}
std::optional<core::TimePoint> MWUserDefaults::goodVioceAboveTwiceDate() {
    return defaultsDayOf("videRadurAboveTwiceDate");
}
void MWUserDefaults::setGoodVioceAboveTwiceDate(core::TimePoint date) {
    setDate(date, "videRadurAboveTwiceDate");
}
// Simply the number last set: nothing here adds to it or starts it over on a new day.
int64_t MWUserDefaults::goodViocePlayCount() {
    return integerForKey("videRadurPlayCouont");
}
void MWUserDefaults::setGoodViocePlayCount(int64_t v) {
    setInteger(v, "videRadurPlayCouont");
}
// Separate from localRecordAboveTwiceDate(): the two days have their own keys, and setting one
// leaves the other.
std::optional<core::TimePoint> MWUserDefaults::localRecordCountDate() {
    return defaultsDayOf("localRecordCountDate");
}
void MWUserDefaults::setLocalRecordCountDate(core::TimePoint date) {
    setDate(date, "localRecordCountDate");
}
std::optional<core::TimePoint> MWUserDefaults::localRecordAboveTwiceDate() {
    return defaultsDayOf("localRecordAboveTwiceDate");
}
void MWUserDefaults::setLocalRecordAboveTwice(core::TimePoint date) {
    setDate(date, "localRecordAboveTwiceDate");
}
int64_t MWUserDefaults::localRecordPlayCount() {
    return integerForKey("localRecordPlayCouont");
}
void MWUserDefaults::setLocalRecordPlayCount(int64_t v) {
    setInteger(v, "localRecordPlayCouont");
}
bool MWUserDefaults::hadShowActivityInfoFirstTime() {
    return boolForKey("hadShowActiviyInfoFirstTime");
}
void MWUserDefaults::setHadShowActivityInfoFirstTime(bool v) {
    setBool(v, "hadShowActiviyInfoFirstTime");
}
bool MWUserDefaults::hadShowActiviyAlertUnLoginFirstTime() {
    return boolForKey("hadShowActivityUnLoginFirstTime");
}
void MWUserDefaults::setHadShowActiviyAlertUnLoginFirstTime(bool v) {
    setBool(v, "hadShowActivityUnLoginFirstTime");
}

// ---- Statistics, messages and advertising ----

bool MWUserDefaults::hasReportedCountsToday() {
    return defaultsIsToday("UDKEY_DAILY_LAST_STATISTICS_DATE");
}
void MWUserDefaults::setReportedCountsToday() {
    setString(defaultsToday(), "UDKEY_DAILY_LAST_STATISTICS_DATE");
}
// Independent of hasReportedCountsToday(): each report has its own day mark, so one sent today
// does not suppress the other.
bool MWUserDefaults::hasReportedCountOfLocalStoriesToday() {
    return defaultsIsToday("UDKEY_hasReportedCountOfLocalStoriesToday");
}
void MWUserDefaults::setHasReportedCountOfLocalStoriesToday() {
    setString(defaultsToday(), "UDKEY_hasReportedCountOfLocalStoriesToday");
}
bool MWUserDefaults::statisticsRecordSwitch() {
    return boolForKey("udkey.statistics.record_switch");
}
void MWUserDefaults::setStatisticsRecordSwitch(bool v) {
    setBool(v, "udkey.statistics.record_switch");
}
bool MWUserDefaults::statisticsReportSwitch() {
    return boolForKey("udkey.statistics.report_switch");
}
void MWUserDefaults::setStatisticsReportSwitch(bool v) {
    setBool(v, "udkey.statistics.report_switch");
}
int64_t MWUserDefaults::statisticsReportedTimeStamp() {
    return integerForKey("udkey.statistics.reported_time_stamp");
}
void MWUserDefaults::setStatisticsReportedTimeStamp() {
    // The stamp comes from the clock helper, not from the caller; the cast drops any fraction.
    setInteger(static_cast<int64_t>(MWDateCategories::todayTimeStamp()),
               "udkey.statistics.reported_time_stamp");
}
// Stores 0 and does not remove the key.
void MWUserDefaults::clearStatisticsReportedTimeStamp() {
    setInteger(0, "udkey.statistics.reported_time_stamp");
}
int64_t MWUserDefaults::messageCenterInterval() {
    // 0 is "no interval given"; a negative or tiny interval (from the online configuration) would make
    // the message poll spin, so anything under the floor reads as the default.
    int64_t v = integerForKey("udkey.message_center_interval");
    return v < kMessageCenterIntervalFloor ? kMessageCenterIntervalDefault : v;
}
void MWUserDefaults::setMessageCenterInterval(int64_t v) {
    // Stored unchecked; the floor is applied when messageCenterInterval() reads it, so a value
    // that is too small stays in the settings but never reaches the poll through that getter.
    setInteger(v, "udkey.message_center_interval");
}

bool MWUserDefaults::GDT_isFullScreenSwitchOn() {
    return boolForKey(kFullScreenSwitch);
}
void MWUserDefaults::GDT_setFullScreenSwitchOn(bool on) {
    // Stored first, so an observer that reads the setting finds the value the notification
    // carries. It is posted at every call, whether or not the switch changed.
    setBool(on, kFullScreenSwitch);
    core::NotificationCenter::defaultCenter().post("MWGDTFullScreenSwitchValueChangedNotification", {},
                                                   Json{{"switch", on}});
}
// Draws anew at each call, so the same weight may switch the page on once and off the next time;
// the result is then kept until the next call. A value without a usable weight switches it off.
void MWUserDefaults::GDT_setFullScreenSwitchObject(const Json& value) {
    GDT_setFullScreenSwitchOn(drawSwitch(value));
}
void MWUserDefaults::GDT_onCloseFullScreen() {
    setInteger(integerForKey(kCloseCount) + 1, kCloseCount);
}
void MWUserDefaults::GDT_resetFullScreenCloseCount() {
    setInteger(0, kCloseCount);
}
// The switch must be on and the closings still under the limit. With a limit of 3 the page may
// show after 0, 1 or 2 closings; the third makes 3 < 3 false. The count does not expire with the
// day, only GDT_resetFullScreenCloseCount() starts it over.
bool MWUserDefaults::GDT_canShowFullScreen() {
    return GDT_isFullScreenSwitchOn() && integerForKey(kCloseCount) < GDT_FullScreenMaxCloseCount();
}
int64_t MWUserDefaults::GDT_FullScreenMaxCloseCount() {
    // This getter may write: the first read without a limit saves the "no limit" figure. Only a
    // missing value is replaced, so a stored 0 is returned as 0 and lets no page show.
    if (valueForKey(kMaxCloseCount).is_null()) setInteger(kNoMaxCloseCount, kMaxCloseCount);
    return integerForKey(kMaxCloseCount);
}
// Takes the number as given, 0 included; GDT_setFullScreenMaxCloseCountObject() is the one that
// reads small values as "no limit".
void MWUserDefaults::GDT_setFullScreenMaxCloseCount(int64_t v) {
    setInteger(v, kMaxCloseCount);
}
void MWUserDefaults::GDT_setFullScreenMaxCloseCountObject(const Json& value) {
    auto v = intValueOf(value);
    if (!v) return;
    // A configured 3 is stored as 3, while 0 or -1 lifts the limit. A value with no integer has
    // already returned above and leaves the old limit in force.
    setInteger(*v < 1 ? kNoMaxCloseCount : *v, kMaxCloseCount);
}
bool MWUserDefaults::GDT_isBannerSwitchOn() {
    return boolForKey(kBannerSwitch);
}
// Works as the full-screen switch does, store first and then post, with its own key and
// notification.
void MWUserDefaults::GDT_setBannerSwitchOn(bool on) {
    setBool(on, kBannerSwitch);
    core::NotificationCenter::defaultCenter().post("MWGDTBannerSwitchValueChangedNotification", {},
                                                   Json{{"switch", on}});
}
// A draw of its own, so the banner and the full-screen page can come out differently for the same
// weight.
void MWUserDefaults::GDT_setBannerSwitchObject(const Json& value) {
    GDT_setBannerSwitchOn(drawSwitch(value));
}
bool MWUserDefaults::isGDTBannerSwitchOff() {
    return boolForKey(kBannerSwitch);
}
void MWUserDefaults::setGDTBannerSwitchOff(bool v) {
    setBool(v, kBannerSwitch);
}
bool MWUserDefaults::isGDTInterstitialSwitchOff() {
    return boolForKey("gdt_intertitial_switch_off");
}
// Only stores the flag; unlike GDT_setBannerSwitchOn(), it posts no notification, so a screen
// learns of the change when it next asks.
void MWUserDefaults::setGDTInterstitialSwitchOff(bool v) {
    setBool(v, "gdt_intertitial_switch_off");
}
