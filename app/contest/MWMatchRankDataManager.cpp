#include "app/contest/MWMatchRankDataManager.h"

namespace {
std::shared_ptr<MWMatchRankDataManager>& instance() {
    static std::shared_ptr<MWMatchRankDataManager> p;
    return p;
}
} // namespace

std::shared_ptr<MWMatchRankDataManager> MWMatchRankDataManager::sharedInstance() {
    if (!instance()) {
        instance() = std::make_shared<MWMatchRankDataManager>();
    }
    return instance();
}
void MWMatchRankDataManager::destroyInstance() {
    instance().reset();
}
bool MWMatchRankDataManager::exists() {
    return instance() != nullptr;
}
