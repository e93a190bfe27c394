/*
 * Keeps the badge in step with the shared alarm: a text from the helper shows it, and no text
 * hides it.
 */
#include "app/player/MWSleepBadge.h"

#include "app/player/alarm/MWAlarm.h"
#include "app/player/alarm/MWAlarmHelper.h"
#include "platform/core/ThreadChecker.h"

namespace sleep_badge {

void update(ui::ImageView& badge, ui::Label& text) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto left = MWAlarmHelper::sleepBadgeText(MWAlarm::sharedInstance());
    // With no text the label keeps its old string.
    if (left) text.setText(*left);
    badge.setHidden(!left);
}

void clear(ui::ImageView& badge, ui::Button& button, const std::string& buttonImage) {
    STORYAPP_DCHECK_MAIN_THREAD();
    badge.setHidden(true);
    button.setImageNamed(buttonImage);
}

} // namespace sleep_badge
