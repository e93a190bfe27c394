#pragma once
// MWStatHelper: the statistics event API every feature calls, and the two local queues kept for the
// app's own statistics servant.
//
//     MWStatHelper::reportEvent("MWStat_4_3_HotListClicked");           // any thread, returns at once
//     MWStatHelper::beginEvent("MWTimeStat_4_4_VideoPlayedTime");       // ... endEvent(same name)
//     MWStatHelper::addPlayedCountWithStoryID(42);                      // queued on the serial work queue
//     auto rows = MWStatHelper::playedCounts();                         // main thread: read the queue
//     ... send rows; on a successful answer: MWStatHelper::clearPlayedCount(rows);
//
// Events go to both analytics SDKs: the first through MWTapLog (so its calls always run on the main run
// loop), the second as user actions (sdk::UserActionAnalytics). Every event operation checks its strings on
// the caller's thread and queues the SDK work on the main run loop; invalid names or labels are dropped
// silently and nothing reports an error (fire and forget).
//
// The queues live in the store "MWStatModel": entity MWStatStoryPlayedCount (one row per story id, a
// running count) and MWRecommModel (one row per event, never merged). Every write runs on the serial work
// queue (MWSingleOperationQueue); reads run on the caller's thread (the main thread). The one rule that keeps
// the queues honest: clear only what was sent, and only after the servant accepted it. clearPlayedCount
// subtracts the sent counts (plays added after the read survive) and clearRecommModel deletes only the sent
// rows, so nothing is lost and nothing is sent twice.
//
// Thread contract: the event operations and the queue writes may be called from any thread; init,
// appUsedBegin/End, reportCounts, reportCountOfLocalStory and the queue reads and send operations run on
// the main thread (their callers are). The timed-event table lives on the main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/store/ObjectID.h"

// One row of the played-count queue as read from the store.
struct MWStatStoryPlayedCount {
    int64_t storyID = 0;
    int64_t playedCount = 0;
    store::ObjectID objectID; // the stored row (clearPlayedCount finds it again by this)
};

// One row of the recommendation-record queue as read from the store.
struct MWRecommModel {
    int64_t storyID = 0;
    int32_t statType = 0;
    int64_t dIntegrity = 0; // 0 to 100; meaningful for statType 9 only
    store::ObjectID objectID;
};

class MWStatHelper {
public:
    MWStatHelper() = delete;

    // ---- Set-up and usage time (main thread) ----
    // Sets up both analytics SDKs once per process (later calls do nothing).
    static void init();
    // Opens a usage-time period, replacing any open one. appUsedEnd closes the open period and, when it
    // lasted longer than 0, records its whole milliseconds with the first SDK as the duration event
    // "MWTimeStat_4_4_AppUsedTime"; nothing when no period is open.
    static void appUsedBegin();
    static void appUsedEnd();
    static bool isAppUsedPeriodOpen();

    // ---- Events (any thread; the SDK calls run on the main run loop) ----
    // A non-empty name: first SDK event(name); second SDK user action (name, success, -1, 0, no params).
    static void reportEvent(const std::string& name);
    // Both non-empty: first SDK event(name, label); second SDK user action with {"name": label}. Nothing at
    // all when either is empty.
    static void reportEvent(const std::string& name, const std::string& label);
    // No checks: second SDK user action (name, success, -1, 0, {"count": count}) only.
    static void reportEvent(const std::string& name, int32_t count);
    // A non-empty name: first SDK duration event in whole milliseconds of seconds x 1000; second SDK user
    // action with {"time": whole seconds}.
    static void reportEventDuration(const std::string& name, double seconds);
    // Both non-empty: first SDK labelled duration event; second SDK user action with {"time": whole
    // seconds} (without the label).
    static void reportEventDuration(const std::string& name, const std::string& label, double seconds);
    // Timed events: first SDK begin/end, then the duration record of the second SDK, kept by name alone
    // (a labelled and an unlabelled timed event of one name share it). A begin while the record runs sends
    // the running period's whole seconds ({"time": s}, when above 0 seconds) and restarts it; an end sends
    // the period and stops it; an end without a running begin sends nothing to the second SDK.
    static void beginEvent(const std::string& name);
    static void endEvent(const std::string& name);
    static void beginEvent(const std::string& name, const std::string& label);
    static void endEvent(const std::string& name, const std::string& label);
    // A service call's outcome to the second SDK: elapsed whole milliseconds of costTime x 1000, size in
    // whole kilobytes of packageSize / 1024, and the parameters only when they are an object whose every
    // key is non-empty. Nothing for an empty id. Numbers beyond the 64-bit range saturate; NaN is sent as 0.
    static void onServiceID(const std::string& serviceId, bool isSucceed, double costTime, double packageSize,
                            const core::Json& params = nullptr);
    // The second SDK's duration record of a name (main thread; the timed-event operations above run them
    // in their main-run-loop work). vezaviDurationEvent: a running record (state 1 with a start) sends its
    // whole seconds when above 0; then the record keeps `date` as its start (none: no start) and `state`
    // (1 running, 2 ended). beginEventVezavi passes 1 and now, endEventVezavi 2 and no date.
    static void beginEventVezavi(const std::string& name);
    static void endEventVezavi(const std::string& name);
    static void vezaviDurationEvent(const std::string& name, int state, std::optional<core::TimePoint> date);
    // Present for callers; installs nothing (no caller needs the hook).
    static void reportEventName(const std::string& eventName, const std::string& className,
                                const std::string& selectorName);

    // ---- Daily library counts (main thread) ----
    // Once a calendar day: six labelled events with the library counts in buckets, then the daily flag.
    static void reportCounts();
    // Once a calendar day: sets the flag first, then three second-SDK count actions with the library sums.
    static void reportCountOfLocalStory();
    // The library's sums (MWMyStoriesManager, on the library floor above this one): the root sets them at
    // launch (installStatisticsHooks in app/shell/wiring). Unset, every sum is 0.
    struct LibraryCounts {
        std::function<int64_t()> recordCount; // the local recordings
        std::function<int64_t()> audioCount;  // the downloaded audio stories
        std::function<int64_t()> videoCount;  // the downloaded videos
    };
    static LibraryCounts& libraryCounts();

    // ---- Played-count queue ----
    // Adds 1 to the story's played count (one row per story id), on the serial work queue; any thread.
    static void addPlayedCountWithStoryID(int64_t storyID);
    // Every row, read on the calling thread (the main thread), in insertion order. Empty on a store error.
    static std::vector<MWStatStoryPlayedCount> playedCounts();
    // When at least one row exists: hands all rows to the servant (MWRozAdazServantHelper
    // sendListenStories). Main thread. The rows stay until the servant's success clears them. Rows still
    // waiting for the serial work queue are not in the store yet and go with a later report.
    static void reportPlayedCount();
    // After the servant accepted `sent`: on the serial work queue, takes each sent count off its row (found
    // by objectID, or by story id when the objectID is not set) and deletes the rows that reach 0, then
    // saves. Plays added after the read survive; a row deleted meanwhile is skipped. Call it once per
    // accepted send (the counts are subtracted). `done` (optional) runs on the main run loop afterwards.
    // Any thread.
    static void clearPlayedCount(const std::vector<MWStatStoryPlayedCount>& sent,
                                 std::function<void()> done = nullptr);

    // ---- Recommendation-record queue ----
    // Record types callers pass (the callers decide when).
    static constexpr int32_t kStatTypeDownloadQueued = 2;
    static constexpr int32_t kStatTypeDeleted = 3;
    static constexpr int32_t kStatTypeFavoriteAdded = 4;
    static constexpr int32_t kStatTypeFavoriteRemoved = 5;
    static constexpr int32_t kStatTypeAddedToList = 6;
    static constexpr int32_t kStatTypeRemovedFromList = 7;
    static constexpr int32_t kStatTypePlayedPastHalf = 8;
    static constexpr int32_t kStatTypeListenIntegrity = 9;
    // Appends one record (storyID, statType) on the serial work queue and saves; any thread.
    static void indRecommWithStoryID(int64_t storyID, int32_t statType);
    // Appends one record of type 9 with dIntegrity = integrityPercent(integrity); any thread.
    static void indRecommIntegrityWithStoryID(int64_t storyID, double integrity);
    // The dIntegrity value of a share heard: share x 100 truncated, 0 for negative or not a number,
    // capped at 100.
    static int64_t integrityPercent(double integrity);
    // Every record, read on the calling thread (the main thread), in insertion order. Empty on a store
    // error.
    static std::vector<MWRecommModel> recommModels();
    // When at least one record exists: hands all of them to the servant (MWRozAdazServantHelper
    // sendRecommModel). Main thread.
    static void reportRecommModel();
    // After the servant accepted `sent`: deletes exactly the sent rows (by objectID) on the serial work
    // queue and saves; records added after the read survive. `done` as for clearPlayedCount. Any thread.
    static void clearRecommModel(const std::vector<MWRecommModel>& sent,
                                 std::function<void()> done = nullptr);

    // Runs `done` on the main run loop once every queue write and clear handed over before this call has
    // been written. Any thread.
    static void whenQueuedWritesDone(std::function<void()> done);

    // ---- Tests ----
    // Forgets the timed-event table, the usage period, the queue writes not yet taken and the set-up (the
    // next init sets the SDKs up again). Main thread.
    static void resetForTesting();

private:
    static void clearTimedEvents();
    static void clearPendingWrites();
};
