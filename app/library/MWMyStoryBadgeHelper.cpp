#include "app/library/MWMyStoryBadgeHelper.h"

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/NotificationCenter.h"

void MWMyStoryBadgeHelper::showMineUpdate() {
    MWUserDefaults::setBool(true, kTabBarUpdateFlagKey);
    core::NotificationCenter::defaultCenter().post(kShowMineBadgeIconNotification);
}
