#include "app/companion/MWMHelper.h"

#include <atomic>
#include <set>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/store/Predicate.h"

namespace {
std::atomic<bool>& installQueued() {
    static auto* flag = new std::atomic<bool>(false);
    return *flag;
}
} // namespace

std::string MWMHelper::builtInPackagePath(int32_t suitID) {
    return core::Config::bundlePath() + "/zire/z-" + std::to_string(suitID) + ".zip";
}

void MWMHelper::init() {
    if (installQueued().exchange(true)) return;
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock([] { installMissingBuiltInSuits(); }, {}));
}

void MWMHelper::resetOnceGuard() {
    installQueued().store(false);
}

void MWMHelper::installMissingBuiltInSuits() {
    std::set<int32_t> wanted(kBuiltInSuitIDs.begin(), kBuiltInSuitIDs.end());
    auto stored = CDMSuit::findAllWithError();
    if (!stored) {
        LOG_WARN("MWMHelper", "suits unreadable: " << stored.error().describe());
        return;
    }
    for (const auto& suit : stored.value())
        wanted.erase(suit->suit_id());
    if (wanted.empty()) return;
    for (int32_t id : wanted)
        MWMZipAnalysis::initZipPath(builtInPackagePath(id));
    (void)CDMEvent::saveCurrentContext();
    (void)CDMObject::saveCurrentContext();
    (void)CDMSuit::saveCurrentContext();
    MWUserDefaults::setCurrentSuitID(kDefaultSuitID);
}

CDMSuit::Objects MWMHelper::getAllSuitsSortedByDownloadStamp() {
    auto request = CDMSuit::defaultFetchRequest();
    request.predicate = store::Key("suit_type") == CDMSuit::kBackground;
    request.sortDescriptors.push_back({"stamp", false});
    auto found = CDMSuit::executeFetchRequest(request);
    return found ? found.value() : CDMSuit::Objects{};
}
