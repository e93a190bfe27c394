#include "app/companion/MWCompanionLaunch.h"

#include "app/companion/MWMHelper.h"

void MWCompanionLaunch::didFinishLaunching() {
    MWMHelper::init();
}

void MWCompanionLaunch::didBecomeActive() {}
