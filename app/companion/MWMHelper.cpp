#include "app/companion/MWMHelper.h"

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/store/Predicate.h"

namespace {
std::atomic<bool>& installQueued() {
    static auto* flag = new std::atomic<bool>(false);
    return *flag;
}

// Whether the job queued since the last reset has finished, and who waits for it (main thread only, but
// the generation, read by init() on any thread).
struct InstallWaiters {
    bool finished = false;
    std::atomic<uint64_t> generation{0}; // counts resets, so that a job of an earlier case finishes nothing
    std::vector<std::function<void()>> waiting;
};

InstallWaiters& waiters() {
    static auto* w = new InstallWaiters;
    return *w;
}

// The install job's completion, on the main loop.
void installFinished(uint64_t generation) {
    auto& w = waiters();
    if (generation != w.generation.load()) return;
    w.finished = true;
    auto waiting = std::move(w.waiting);
    w.waiting.clear();
    for (auto& done : waiting)
        done();
}
} // namespace

std::string MWMHelper::builtInPackagePath(int32_t suitID) {
    return core::Config::bundlePath() + "/zire/z-" + std::to_string(suitID) + ".zip";
}

void MWMHelper::init() {
    if (installQueued().exchange(true)) return;
    const uint64_t generation = waiters().generation.load();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [] { installMissingBuiltInSuits(); }, [generation] { installFinished(generation); }));
}

void MWMHelper::initAfterLaunch() {
    core::RunLoop::main()->post([] { init(); });
}

void MWMHelper::whenBuiltInSuitsInstalled(std::function<void()> done) {
    auto& w = waiters();
    if (w.finished) {
        done();
        return;
    }
    w.waiting.push_back(std::move(done));
    init();
}

bool MWMHelper::builtInSuitsInstalled() {
    return waiters().finished;
}

void MWMHelper::resetOnceGuard() {
    installQueued().store(false);
    auto& w = waiters();
    w.finished = false;
    ++w.generation;
    w.waiting.clear();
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
