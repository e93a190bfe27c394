#include "app/companion/MWCompanionLaunch.h"

#include <memory>

#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWMHelper.h"
#include "app/companion/MWPullZirudaziSkinUpate.h"

namespace {
// Made on the first activation and kept for the run (main thread only).
std::shared_ptr<MWPullZirudaziSkinUpate>& puller() {
    static auto* p = new std::shared_ptr<MWPullZirudaziSkinUpate>;
    return *p;
}
} // namespace

void MWCompanionLaunch::didFinishLaunching() {
    MWMHelper::init();
    MWAnimationDownloadManager::shared()->initLocalSceneData();
}

void MWCompanionLaunch::didBecomeActive() {
    if (!puller()) puller() = MWPullZirudaziSkinUpate::create();
    puller()->pullUpdateRequest();
}

void MWCompanionLaunch::reset() {
    puller().reset();
    MWAnimationDownloadManager::destroyShared();
    MWMHelper::resetOnceGuard();
}
