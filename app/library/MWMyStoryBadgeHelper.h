#pragma once
// MWMyStoryBadgeHelper: the personal tab's new-version mark. Main thread.
class MWMyStoryBadgeHelper {
public:
    static constexpr const char* kTabBarUpdateFlagKey = "udkey.TABBAR_UPDATE_FLAG";
    static constexpr const char* kShowMineBadgeIconNotification = "MWShowMineBadgeIconNotification";

    // Sets the stored flag, then posts "MWShowMineBadgeIconNotification" (no object).
    static void showMineUpdate();
};
