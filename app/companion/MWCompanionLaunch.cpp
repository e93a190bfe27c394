#include "app/companion/MWCompanionLaunch.h"

#include <memory>

#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWMHelper.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/companion/MWPullZirudaziSkinUpate.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"

namespace {
// Made on the first activation and kept for the run (main thread only).
core::SharedSlot<MWPullZirudaziSkinUpate>& skinPullerSlot() {
    static auto* slot = new core::SharedSlot<MWPullZirudaziSkinUpate>(
        {.make = [] { return MWPullZirudaziSkinUpate::create(); }});
    return *slot;
}
} // namespace

void MWCompanionLaunch::didFinishLaunching() {
    // Both wait until the launch's turn (the first screen) is done: unpacking the built-in packages, and
    // reading the stored scene lists, which opens (on a first launch creates) the companion's store. What
    // reads the lists (the scene screens, the scene-update answer) comes in later turns.
    core::RunLoop::main()->post([] { MWAnimationDownloadManager::shared()->initLocalSceneData(); });
    // What a run that ended during a download or an unpacking left behind: the partial file (no download
    // owns one yet) and the staging folder (a job before any install of this run, on the same queue).
    MWAnimationDownloadManager::shared()->removeUnownedPartials();
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock([] { MWMZipAnalysis::removeLeftovers(); }, {}));
    MWMHelper::initAfterLaunch();
}

void MWCompanionLaunch::didBecomeActive() {
    skinPullerSlot().get()->pullUpdateRequest();
}

void MWCompanionLaunch::reset() {
    skinPullerSlot().reset();
    MWAnimationDownloadManager::destroyShared();
    MWMHelper::resetOnceGuard();
}
