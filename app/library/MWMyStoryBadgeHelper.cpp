#include "app/library/MWMyStoryBadgeHelper.h"

#include <filesystem>
#include <mutex>

#include "app/foundation/MWUpdateOffer.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Thread.h"
#include "platform/core/ThreadChecker.h"

namespace mw_badge_counters {

// Guards every read-modify-write of the four counters. The settings store locks each access on its own,
// but an increment is a read and a write: without this lock two threads lose one of their increments.
std::mutex& counterMutex() {
    static auto* m = new std::mutex; // never destroyed: reached from worker threads up to exit
    return *m;
}

// The clock's time of the last step that asked for a save (under counterMutex()); 0 before the first.
double& lastCounterSave() {
    static double last = 0;
    return last;
}

// Under counterMutex(). A step is kept in memory for the settings' next save, unless the last step that
// asked for one is kCounterSaveInterval old (or the clock went back): then this one asks.
void storeStep(const char* key, int64_t v) {
    const double now = core::Clock::current();
    double& last = lastCounterSave();
    if (last == 0 || now < last || now - last >= MWMyStoryBadgeHelper::kCounterSaveInterval) {
        last = now;
        MWUserDefaults::setInteger(v, key);
        return;
    }
    MWUserDefaults::setIntegerDeferred(v, key);
}

void addToCounter(const char* key, int64_t n) {
    std::lock_guard lock(counterMutex());
    storeStep(key, MWUserDefaults::integerForKey(key) + n);
}

void decreaseCounterAboveZero(const char* key) {
    std::lock_guard lock(counterMutex());
    const int64_t v = MWUserDefaults::integerForKey(key);
    if (v > 0) storeStep(key, v - 1);
}

// A record is rare (a list opened): it is saved at the turn's end, and takes the unsaved steps along.
void setCounter(const char* key, int64_t v) {
    std::lock_guard lock(counterMutex());
    MWUserDefaults::setInteger(v, key);
}

int64_t readCounter(const char* key) {
    std::lock_guard lock(counterMutex());
    return MWUserDefaults::integerForKey(key);
}

constexpr const char* kLocalBadgeCount = "localBadgeCount";
constexpr const char* kLocalVideoBadgeCount = "localVideoBadgeCount";
constexpr const char* kDownloadingBadgeCount = "downloadingBadgeCount";
constexpr const char* kDownloadingVideoBadgeCount = "downloadingVideoBadgeCount";

// Screens observe these notifications and redraw: they must arrive on the main thread whoever raises them.
void postOnMain(const char* name) {
    if (core::isMainThread()) {
        core::NotificationCenter::defaultCenter().post(name);
        return;
    }
    std::string n = name;
    core::RunLoop::main()->post([n] { core::NotificationCenter::defaultCenter().post(n); });
}

void resetMarkFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    auto list = MWMyStoryBadgeHelper::readMarkList(path);
    if (!list) return;
    MWMyStoryBadgeHelper::writeMarkList(path, core::Json::array());
}

bool markListHasEntries(const std::string& path) {
    auto list = MWMyStoryBadgeHelper::readMarkList(path);
    return list && !list->empty();
}

} // namespace mw_badge_counters

using namespace mw_badge_counters;

int64_t MWMyStoryBadgeHelper::returnLocalBadgeCounts() {
    return readCounter(kLocalBadgeCount);
}

int64_t MWMyStoryBadgeHelper::returnLocalVideoBadgeCounts() {
    return readCounter(kLocalVideoBadgeCount);
}

int64_t MWMyStoryBadgeHelper::returnDownloadingBadgeCounts() {
    std::lock_guard lock(counterMutex());
    const int64_t total = MWUserDefaults::integerForKey(kDownloadingBadgeCount);
    if (MWUserDefaults::boolForKey("videoEnable")) return total;
    return total - MWUserDefaults::integerForKey(kDownloadingVideoBadgeCount);
}

void MWMyStoryBadgeHelper::recordLocalBadgeCounts(int64_t count) {
    setCounter(kLocalBadgeCount, count);
}

void MWMyStoryBadgeHelper::recordLocalVideoBadgeCounts(int64_t count) {
    setCounter(kLocalVideoBadgeCount, count);
}

void MWMyStoryBadgeHelper::recordDownloadingCounts(int64_t count) {
    setCounter(kDownloadingBadgeCount, count);
}

void MWMyStoryBadgeHelper::increaseLocalBadgeCounts() {
    addToCounter(kLocalBadgeCount, 1);
}

void MWMyStoryBadgeHelper::increaseLocalVideoBadgeCounts() {
    addToCounter(kLocalVideoBadgeCount, 1);
}

void MWMyStoryBadgeHelper::addDownloadingBadgeCounts(int64_t n) {
    addToCounter(kDownloadingBadgeCount, n);
}

void MWMyStoryBadgeHelper::addDownloadingVideoBadgeCounts(int64_t n) {
    addToCounter(kDownloadingVideoBadgeCount, n);
}

void MWMyStoryBadgeHelper::decreaseDownloadingBadgeCounts() {
    decreaseCounterAboveZero(kDownloadingBadgeCount);
}

void MWMyStoryBadgeHelper::decreaseDownloadingVideoBadgeCounts() {
    decreaseCounterAboveZero(kDownloadingVideoBadgeCount);
}

void MWMyStoryBadgeHelper::saveCounters() {
    (void)MWUserDefaults::synchronize(); // a failure was logged; the steps stay pending
}

std::string MWMyStoryBadgeHelper::newAddedFavoriteStoryFile() {
    return core::AppFolders::documents() + "/" + kNewAddedFavoriteStoryFileName;
}

std::string MWMyStoryBadgeHelper::newAddedCustomListsFile() {
    return core::AppFolders::documents() + "/" + kNewAddedCustomListsFileName;
}

void MWMyStoryBadgeHelper::resetNewAddedFavoriteStories() {
    STORYAPP_DCHECK_MAIN_THREAD();
    resetMarkFile(newAddedFavoriteStoryFile());
}

void MWMyStoryBadgeHelper::resetNewCustomLists() {
    STORYAPP_DCHECK_MAIN_THREAD();
    resetMarkFile(newAddedCustomListsFile());
}

std::optional<core::Json> MWMyStoryBadgeHelper::readMarkList(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return ec ? std::nullopt : std::optional(core::Json::array());
    auto value = core::PropertyList::read(path);
    if (!value || !value->is_array()) return std::nullopt;
    return value;
}

bool MWMyStoryBadgeHelper::writeMarkList(const std::string& path, const core::Json& array) {
    auto xml = core::PropertyList::toXml(array.is_array() ? array : core::Json::array());
    if (!xml) return false;
    return core::files::writeAtomically(path, *xml).ok();
}

void MWMyStoryBadgeHelper::showMineUpdate() {
    MWUserDefaults::setShowNeedUpdateFlagInTabBar(true);
    postOnMain(kShowMineBadgeIconNotification);
}

void MWMyStoryBadgeHelper::hideMineUpdate() {
    // Decided when the current main-loop turn ends: the caller may still be writing the mark file whose
    // emptying asked for the hide, and the sources must be read as the turn leaves them. The mark files are
    // read on the main thread only.
    core::RunLoop::main()->runAtEndOfTurn([] {
        if (hasNewsInMine()) return;
        MWUserDefaults::setShowNeedUpdateFlagInTabBar(false);
        core::NotificationCenter::defaultCenter().post(kHideMineBadgeIconNotification);
    });
}

bool MWMyStoryBadgeHelper::hasNewsInMine() {
    if (returnLocalBadgeCounts() >= 1) return true;
    if (MWUserDefaults::boolForKey("videoEnable") && returnLocalVideoBadgeCounts() >= 1) return true;
    if (returnDownloadingBadgeCounts() >= 1) return true;
    if (MWUpdateOffer::updateType() != 0) return true;
    return markListHasEntries(newAddedFavoriteStoryFile()) || markListHasEntries(newAddedCustomListsFile());
}
