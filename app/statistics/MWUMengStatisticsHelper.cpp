/*
 * Decides whether page views and contest rank events go to MWTapLog, and applies the SDK's online
 * configuration. umengSetup() requests the configuration and observes its arrival; the
 * announcement drops the observers and reaches applyOnlineConfig(), which sets one process-wide
 * switch and then the stored defaults. The switch starts on, so events flow before a configuration
 * has arrived. A configuration that turns it off ends there and leaves the stored defaults as they
 * were. The begin and end methods read the switch at each call.
 */
#include "app/statistics/MWUMengStatisticsHelper.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <vector>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWDeviceFacts.h"
#include "app/statistics/MWTapLog.h"
#include "app/statistics/MWUMengABTest.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/sdk/Analytics.h"

namespace {

constexpr const char* kUMengMatchRankEvent = "ABTEST_4_0_MATCH_RANK";

// A local static is initialised on first use, and in a thread-safe way, so callers need no set-up
// first. It is atomic because applyOnlineConfig() may write it while other threads read it.
std::atomic<bool>& umengSwitch() {
    static std::atomic<bool> on{true};
    return on;
}

// The observations added by umengSetup; the first announcement removes them all. Never destroyed.
struct UMengObservers {
    std::mutex mutex;
    std::vector<core::ObserverToken> tokens;
};
UMengObservers& umengObservers() {
    static auto* observers = new UMengObservers;
    return *observers;
}

// Moves the list out under the lock. The return value is built before the lock is released, so the
// caller can destroy the tokens with no lock held.
std::vector<core::ObserverToken> umengTakeObservers() {
    auto& observers = umengObservers();
    std::lock_guard lock(observers.mutex);
    return std::move(observers.tokens);
}

// A text value of the configuration, or nothing when absent or not text.
std::optional<std::string> umengText(const core::Json& config, const char* key) {
    auto it = config.find(key);
    if (it == config.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

// A value of the configuration as it came, null when absent.
core::Json umengValue(const core::Json& config, const char* key) {
    auto it = config.find(key);
    return it == config.end() ? core::Json(nullptr) : *it;
}

// The integer value of a number or of a text (its leading integer); nothing for other kinds (booleans,
// containers, null) and for numbers beyond 64 bits.
std::optional<int64_t> umengIntegerValue(const core::Json& value) {
    if (value.is_string()) {
        return core::Numbers::leadingInteger(value.get<std::string>());
    }
    if (value.is_number()) {
        return core::Numbers::toInt64(value);
    }
    return std::nullopt;
}

// isspace() is undefined for negative values, and bytes of non-ASCII text can be negative as plain
// char, hence the casts. " 4.1 " becomes "4.1"; a text of blanks becomes empty.
std::string umengTrim(std::string_view text) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Runs `work` (MWTapLog calls, which run on the main run loop) when analytics are on at the time of the call.
template <typename F> void umengWhenOn(F&& work) {
    if (umengSwitch().load()) {
        work();
    }
}

} // namespace

void MWUMengStatisticsHelper::umengSetup() {
    // The request is only queued on the main run loop. When umengSetup() runs on the main thread,
    // the answer therefore can't arrive before the observer below has been added.
    MWTapLog::updateOnlineConfig();
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        sdk::kTapLogOnlineConfigDidFinishedNotification,
        [](const core::Notification& n) { umengOnlineConfigCallBack(n); });
    auto& observers = umengObservers();
    std::lock_guard lock(observers.mutex);
    observers.tokens.push_back(std::move(token));
}

// Two umengSetup() calls leave two tokens, and the first announcement drops both. Listening again
// takes another umengSetup().
void MWUMengStatisticsHelper::umengOnlineConfigCallBack(const core::Notification& notification) {
    // Removed outside the lock (a token's reset reaches the notification centre).
    umengTakeObservers().clear();
    applyOnlineConfig(notification.userInfo);
}

// The order matters: the switch comes first, then the filters, and the stored defaults only when
// neither has turned analytics off.
void MWUMengStatisticsHelper::applyOnlineConfig(const core::Json& config) {
    static std::mutex applying; // one configuration at a time
    std::lock_guard lock(applying);
    // Without a usable object, null for example, analytics go back on and the stored defaults stay
    // untouched.
    if (!config.is_object()) {
        umengSwitch() = true;
        return;
    }
    // Only "off", in any letter case, turns analytics off. "OFF" is lowered to "off" and matches;
    // an absent key, a value that isn't text or any other word leaves them on.
    auto switchText = umengText(config, "iphone_switch").value_or("");
    std::transform(switchText.begin(), switchText.end(), switchText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    umengSwitch() = switchText != "off";
    if (!umengSwitch()) {
        return;
    }
    const std::pair<const char*, std::string> filters[] = {
        {"iphone_device_filter", getDeviceVersion()},
        {"iphone_app_version_filter", shortVersionString()},
        {"iphone_system_version_filter", MWDeviceFacts::systemVersion()},
    };
    // One hit is enough, whether device, app version or system version. An absent filter counts as
    // empty text, which lists nothing.
    for (const auto& [key, name] : filters) {
        if (filterListsName(name, umengText(config, key).value_or(""))) {
            umengSwitch() = false;
            return;
        }
    }

    // Matched exactly, so "New" changes nothing, unlike the switch text above. "new" stores 22,
    // from which defaultMatchRankType() answers 22 % 10 = 2.
    if (auto rank = umengText(config, "iphone_match_default_rank")) {
        if (*rank == "new") {
            MWUserDefaults::setMatchRankDefaultType(MWUMengABTest::kOnlineNew);
        } else if (*rank == "hot") {
            MWUserDefaults::setMatchRankDefaultType(MWUMengABTest::kOnlineHot);
        }
    }
    // Both 30 and "30" are accepted. An absent key arrives as null, which yields no integer, so
    // the stored interval stays.
    if (auto interval = umengIntegerValue(umengValue(config, "iphone_41_message_center_interval"))) {
        MWUserDefaults::setMessageCenterInterval(*interval);
    }
    if (auto banner = umengText(config, "iphone_gdt_banner_switch")) {
        MWUserDefaults::setGDTBannerSwitchOff(*banner == "on");
    }
    if (auto interstitial = umengText(config, "iphone_gdt_intertitial_switch")) {
        MWUserDefaults::setGDTInterstitialSwitchOff(core::Numbers::boolValue(*interstitial));
    }
    // These three setters are called even when their key is absent, then with null, whereas the
    // settings above are skipped. The values are passed on as they came, with no check of their
    // kind.
    MWUserDefaults::GDT_setBannerSwitchObject(umengValue(config, "iphone_gdt_banner_probability"));
    MWUserDefaults::GDT_setFullScreenSwitchObject(umengValue(config, "iphone_gdt_fullscreen_probability"));
    MWUserDefaults::GDT_setFullScreenMaxCloseCountObject(
        umengValue(config, "iphone_gdt_fullscreen_max_close_count"));
}

// An empty inString gives false even for an empty subString; in any other text an empty subString
// is found at position 0 and gives true.
bool MWUMengStatisticsHelper::hasSubString(const std::string& subString, const std::string& inString) {
    return !inString.empty() && inString.find(subString) != std::string::npos;
}

// Compares whole entries, not parts. With the filter "4.0; 4.1 ;" the name "4.1" matches the
// second entry once trimmed; with "4.1.2;" it does not, nor with "4.0;4.1", where the last entry
// lacks its ";".
bool MWUMengStatisticsHelper::filterListsName(const std::string& name, const std::string& filter) {
    const std::string wanted = umengTrim(name);
    // Without this check an unknown name would equal the empty entry in ";;" and switch analytics
    // off.
    if (wanted.empty()) {
        return false;
    }
    std::string_view rest = filter;
    for (auto end = rest.find(';'); end != std::string_view::npos; end = rest.find(';')) {
        if (umengTrim(rest.substr(0, end)) == wanted) {
            return true;
        }
        // end + 1 is at most the remaining length, so a ";" as last character just leaves an empty
        // rest, and the next find() ends the loop.
        rest.remove_prefix(end + 1);
    }
    return false; // an entry without its ";" does not count
}

std::string MWUMengStatisticsHelper::getDeviceVersion() {
    return MWUtilityClass::getDeviceVersion();
}

// Reads the bundle's property list anew on each call. An unreadable list or a missing version
// gives an empty text, which filterListsName() matches with nothing.
std::string MWUMengStatisticsHelper::shortVersionString() {
    auto info = core::PropertyList::read(core::AppFolders::bundleResource("Info.plist"));
    if (!info || !info->is_object()) {
        return {};
    }
    return umengText(*info, "CFBundleShortVersionString").value_or("");
}

bool MWUMengStatisticsHelper::isAnalyticsOn() {
    return umengSwitch().load();
}

// Expects the full stored type, 11, 12, 21 or 22. The units digit that defaultMatchRankType()
// returns, 1 or 2, has no label, and neither has 0; the empty result makes the begin and end
// methods skip the event.
std::string MWUMengStatisticsHelper::matchRankLabel(int64_t rankType) {
    switch (rankType) {
    case MWUMengABTest::kLocalHot:
        return "本地最热";
    case MWUMengABTest::kLocalNew:
        return "本地最新";
    case MWUMengABTest::kOnlineHot:
        return "后台最热";
    case MWUMengABTest::kOnlineNew:
        return "后台最新";
    default:
        return {};
    }
}

void MWUMengStatisticsHelper::beginMatchRankType(int64_t rankType) {
    const std::string label = matchRankLabel(rankType);
    if (label.empty()) {
        return;
    }
    umengWhenOn([label] { MWTapLog::beginEvent(kUMengMatchRankEvent, label); });
}

// The label is derived again from the type, so pass the same type as to beginMatchRankType() for
// both events to carry the same label.
void MWUMengStatisticsHelper::endMatchRankType(int64_t rankType) {
    const std::string label = matchRankLabel(rankType);
    if (label.empty()) {
        return;
    }
    umengWhenOn([label] { MWTapLog::endEvent(kUMengMatchRankEvent, label); });
}

void MWUMengStatisticsHelper::beginLogPageView(const std::string& page) {
    umengWhenOn([page] { MWTapLog::beginLogPageView(page); });
}

void MWUMengStatisticsHelper::endLogPageView(const std::string& page) {
    umengWhenOn([page] { MWTapLog::endLogPageView(page); });
}

// This group has empty bodies: the calls send and store nothing, whatever the switch says.
void MWUMengStatisticsHelper::addRecordWithCoreDataErrorCode(int64_t, const std::string&) {}
void MWUMengStatisticsHelper::addDurationRecordWithTargetID(int64_t, double) {}
void MWUMengStatisticsHelper::addRecordWithEventID(int64_t, const std::string&) {}
void MWUMengStatisticsHelper::addRecordWithEventIDResourseID(int64_t, int64_t) {}
void MWUMengStatisticsHelper::addRecordWithEventIDTargetID(int64_t, int64_t) {}
void MWUMengStatisticsHelper::addRecordWithEventID(int64_t, int64_t, const std::string&) {}
void MWUMengStatisticsHelper::addRecordWithEventID(int64_t, int64_t, double) {}

// Restores the observers and the switch to their starting state. The defaults written through
// MWUserDefaults are not touched, so a test that changed them has to reset them itself.
void MWUMengStatisticsHelper::resetForTesting() {
    umengTakeObservers().clear();
    umengSwitch() = true;
}
