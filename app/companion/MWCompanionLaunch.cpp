#include "app/companion/MWCompanionLaunch.h"

#include <memory>

#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWMHelper.h"
#include "app/companion/MWPullZirudaziSkinUpate.h"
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
    MWMHelper::init();
    MWAnimationDownloadManager::shared()->initLocalSceneData();
}

void MWCompanionLaunch::didBecomeActive() {
    skinPullerSlot().get()->pullUpdateRequest();
}

void MWCompanionLaunch::reset() {
    skinPullerSlot().reset();
    MWAnimationDownloadManager::destroyShared();
    MWMHelper::resetOnceGuard();
}
