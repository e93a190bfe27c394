/*
 * Keeps rank pages in a map by string key, each with the time it was stored or last confirmed. A
 * lookup by contest and type tries memory first, then the persistent cache, and tells the caller
 * through the page's own flag whether to ask the server again. The overloads that take a ready key
 * work on the same map but leave the persistent cache alone.
 */
#include "app/contest/MWMatchRankDataManager.h"

#include "app/contest/BGVCacheHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {
core::SharedSlot<MWMatchRankDataManager>& matchRankSlot() {
    // The slot itself is never deleted, so it stays valid during static destruction at exit;
    // destroyInstance() only empties it.
    static auto* slot = new core::SharedSlot<MWMatchRankDataManager>();
    return *slot;
}
} // namespace

std::shared_ptr<MWMatchRankDataManager> MWMatchRankDataManager::sharedInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return matchRankSlot().get();
}
void MWMatchRankDataManager::destroyInstance() {
    matchRankSlot().reset();
}
bool MWMatchRankDataManager::exists() {
    return matchRankSlot().hasInstance();
}

uint32_t MWMatchRankDataManager::now32() {
    // Seconds since 1970 as the unsigned 32-bit value of the whole seconds.
    return static_cast<uint32_t>(static_cast<int64_t>(core::Clock::current()));
}

std::shared_ptr<MWGVData> MWMatchRankDataManager::getInfoWithMatchID(int32_t matchID, int32_t type) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string k = key(matchID, type);
    if (auto found = pages_.find(k); found != pages_.end()) {
        auto& entry = found->second;
        // With a stamp of 1000 and a clock now at 990, the difference wraps to 4294967286, far
        // above 1800, so the page counts as old.
        uint32_t age = now32() - entry.stamp; // unsigned: a clock set back gives a huge age
        entry.info->isNeedRequest = age > kFreshSeconds;
        return entry.info;
    }
    auto stored = BGVCacheHelper::getMatchDataByID(matchID, type);
    if (!stored) return nullptr;
    pages_[k] = Entry{stored, now32()};
    // Set by hand, because the entry has just been stamped now and would pass the age check
    // although the server has not confirmed it.
    stored->isNeedRequest = true;
    return stored;
}

void MWMatchRankDataManager::saveInfo(const std::shared_ptr<MWGVData>& info, int32_t matchID, int32_t type) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!info) return;
    pages_[key(matchID, type)] = Entry{info, now32()};
    BGVCacheHelper::setMatchData(info, matchID, type);
}

void MWMatchRankDataManager::modifyStampWithMatchID(int32_t matchID, int32_t type) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto found = pages_.find(key(matchID, type)); found != pages_.end()) found->second.stamp = now32();
}

void MWMatchRankDataManager::saveInfo(const std::shared_ptr<MWGVData>& info, const std::string& k) {
    pages_[k] = Entry{info, now32()};
}

std::shared_ptr<MWGVData> MWMatchRankDataManager::getInfo(const std::string& k) const {
    auto found = pages_.find(k);
    return found == pages_.end() ? nullptr : found->second.info;
}

bool MWMatchRankDataManager::enableRequest(const std::string& k, uint32_t interval) const {
    auto found = pages_.find(k);
    if (found == pages_.end()) return true;
    // An interval of 60 with a stamp of 100 allows the request from second 160 on.
    return now32() - found->second.stamp >= interval;
}
