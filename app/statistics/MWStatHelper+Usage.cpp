// MWStatHelper: analytics set-up, usage-time periods and the daily library counts.
#include <mutex>
#include <optional>

#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWStatHelper.h"
#include "app/statistics/MWTapLog.h"
#include "app/statistics/MWUMengStatisticsHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/sdk/Analytics.h"

namespace {

// One of the library's sums; 0 while the root has not said where they come from.
int64_t countOf(const std::function<int64_t()>& count) {
    // Calling an empty std::function would throw, so an unset source is tested for first.
    return count ? count() : 0;
}

// The start of the open usage period (main thread).
std::optional<core::TimePoint>& statUsedSince() {
    static std::optional<core::TimePoint> since;
    return since;
}

// The second SDK's build number and channel for this app.
constexpr const char* kStatActionsChannel = "213001";
// Kept as text, because a number would lose the leading zeros.
constexpr const char* kStatActionsBuildNumber = "0002";
constexpr const char* kStatCrashExcludedModule = "SogouInputIPhone4.dylib";
constexpr double kStatTapLogSendInterval = 300;
constexpr int kStatTapLogReportPolicy = 6;

// Whether the SDKs were set up in this process (tests may ask for a new set-up).
struct StatInitState {
    // Guards done, and init holds it for the whole set-up.
    std::mutex mutex;
    bool done = false;
};
StatInitState& statInitState() {
    // Allocated once and never freed, so the mutex stays usable while other statics are destroyed
    // at exit.
    static auto* state = new StatInitState;
    return *state;
}

} // namespace

void MWStatHelper::init() {
    auto& state = statInitState();
    // Held until the last SDK call returns, so a second caller on another thread waits and then
    // finds the set-up complete. The mutex is not recursive: nothing called below may call init
    // again.
    std::lock_guard lock(state.mutex);
    if (state.done) {
        return;
    }
    state.done = true;
    {
        auto& config = core::Config::shared();
        // First SDK: version, no crash reports of its own, send interval, start.
        sdk::TapLog::setAppVersion(MWUMengStatisticsHelper::shortVersionString());
        // Crash reporting is left to the second SDK's reporter, which is started at the end of
        // this set-up.
        sdk::TapLog::setCrashReportEnabled(false);
        sdk::TapLog::setLogSendInterval(kStatTapLogSendInterval);
        // The start follows the version, crash and interval settings so that they are in place
        // when the SDK begins to run.
        sdk::TapLog::startWithAppkey(config.string("sdk.analytics.app_key"), kStatTapLogReportPolicy,
                                     config.string("sdk.analytics.channel"));
        // Second SDK.
        sdk::UserActionAnalytics::setChannelID(kStatActionsChannel);
        sdk::UserActionAnalytics::setBuildNumber(kStatActionsBuildNumber);
        sdk::UserActionAnalytics::setAppKey(config.string("sdk.actions.app_key"));
        const std::string deviceId = MWUtilityClass::cfUUIDfromKeyChain();
        // An empty identifier skips only this call; the user id below is set either way.
        if (!deviceId.empty()) {
            sdk::UserActionAnalytics::setDeviceId(deviceId);
        }
        sdk::UserActionAnalytics::setUserId(deviceId);
        sdk::UserActionAnalytics::enableAnalytics();
        sdk::UserActionAnalytics::setEventRecordEnabled(true);
        sdk::UserActionAnalytics::setSpeedEnabled(true);
        sdk::UserActionAnalytics::setCrashEnabled(true);
        sdk::UserActionAnalytics::setNetFlowEnabled(true);
        // Its crash reporter.
        sdk::CrashReporter::setMergeUpload(false);
        sdk::CrashReporter::setCleanBeforeUpload(false);
        sdk::CrashReporter::excludeModule(kStatCrashExcludedModule, false, false);
        sdk::CrashReporter::setUploadStartEventImmediately(true);
        // Started last, after the upload options and the excluded module have been set.
        sdk::CrashReporter::start();
    }
}

void MWStatHelper::appUsedBegin() {
    statUsedSince() = core::Clock::current();
}

void MWStatHelper::appUsedEnd() {
    // A reference to the shared slot, not a copy, so the reset below really closes the period.
    auto& since = statUsedSince();
    if (!since) {
        return;
    }
    const double elapsed = core::Clock::current() - *since;
    // Closed before the length is looked at, so a second end finds no period and a length of 0 or
    // less still leaves the slot empty.
    since.reset();
    // The clock can stand still or be set back between begin and end; such a period is dropped
    // without an event.
    if (elapsed > 0) {
        // The clock counts in seconds: a period of 2.5 becomes 2500 milliseconds. This event goes
        // to the first SDK alone.
        MWTapLog::eventDurations("MWTimeStat_4_4_AppUsedTime",
                                 core::Numbers::clampFromDouble<int64_t>(elapsed * 1000.0));
    }
}

bool MWStatHelper::isAppUsedPeriodOpen() {
    return statUsedSince().has_value();
}

MWStatHelper::LibraryCounts& MWStatHelper::libraryCounts() {
    // Set once at launch and kept for the whole run.
    static auto* counts = new LibraryCounts();
    // A mutable reference, so the root can assign the whole struct at once. Nothing locks it, so
    // it must be set and read on the main thread.
    return *counts;
}

void MWStatHelper::reportCounts() {
    if (MWUserDefaults::hasReportedCountsToday()) {
        return;
    }
    const auto& library = libraryCounts();
    // All six numbers are read here, before the first event is queued. The array order is also the
    // order in which the events are sent.
    const std::pair<const char*, int64_t> counts[] = {
        {"MWStat_4_3_my_record_local_record_count", countOf(library.recordCount)},
        {"MWStat_4_3_download_audio_count", countOf(library.audioCount)},
        {"MWStat_4_3_download_video_count", countOf(library.videoCount)},
        {"MWStat_4_3_custom_playlist_count",
         static_cast<int64_t>(MWLocalStoryHandler::readUserDefinedFolders().size())},
        {"MWStat_4_3_favour_story_count",
         static_cast<int64_t>(MWLocalStoryHandler::readStorysFromMyLove().size())},
        {"MWStat_4_3_Recent_story_count",
         static_cast<int64_t>(MWLocalStoryHandler::readStorysFromHistory().size())},
    };
    for (const auto& [name, count] : counts) {
        // The label is a range, not the exact number: 3 goes out as 1-9 and 12 as 10-19. The
        // labelled overload sends it to both SDKs.
        reportEvent(name, MWUtilityClass::numRangeWithTotal(count));
    }
    // Set once the six events are queued, not once they are delivered; events lost after this
    // point are not repeated that day.
    MWUserDefaults::setReportedCountsToday();
}

void MWStatHelper::reportCountOfLocalStory() {
    if (MWUserDefaults::hasReportedCountOfLocalStoriesToday()) {
        return;
    }
    // The flag first: the sums are handed over at most once a day, whatever happens to the queued work.
    MWUserDefaults::setHasReportedCountOfLocalStoriesToday();
    const auto& library = libraryCounts();
    const int64_t audio = countOf(library.audioCount);
    const int64_t records = countOf(library.recordCount);
    const int64_t videos = countOf(library.videoCount);
    // The sums are read before posting and captured by value, so the posted work never calls into
    // the library. With 12 audio stories, 3 recordings and 2 videos it sends 12, 3 and 2, in that
    // order.
    core::RunLoop::main()->post([audio, records, videos] {
        sdk::UserActionAnalytics::onUserAction("MWCountStat_4_4_CountOfLocalStoriesSum", true, -1, 0,
                                               core::Json{{"count", audio}});
        sdk::UserActionAnalytics::onUserAction("MWCountStat_4_4_CountOfLocalRecordsSum", true, -1, 0,
                                               core::Json{{"count", records}});
        sdk::UserActionAnalytics::onUserAction("MWCountStat_4_4_CountOfLocalVideosSum", true, -1, 0,
                                               core::Json{{"count", videos}});
    });
}

void MWStatHelper::resetForTesting() {
    // Work already posted to the main run loop is not withdrawn and can fill the timed-event table
    // again, so a test should drain the loop before it resets.
    clearTimedEvents();
    clearPendingWrites();
    statUsedSince().reset();
    // The lock is taken only for the flag; the usage period above it belongs to the main thread
    // and needs none.
    std::lock_guard lock(statInitState().mutex);
    statInitState().done = false;
}
