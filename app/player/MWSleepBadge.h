#pragma once
// The sleep-timer badge of the playing screens: a small picture on the sleep button that shows the time
// the sleep alarm has left, and the alarm notifications that keep it current.
//
//     sleep_badge::observeAlarm(observers_, weak, &Screen::updateSleepButton,
//                               &Screen::handleFinishedNotification, &Screen::handleStopedNotification);
//     sleep_badge::update(*sleepImageView_, *sleepTextLabel_);
//
// Thread contract: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWWeakNotificationHandler.h"
#include "app/player/alarm/MWAlarmNotifications.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace sleep_badge {

// The badge shows the running alarm's time left in `text`, or hides when no alarm runs.
void update(ui::ImageView& badge, ui::Label& text);

// The alarm ended (finished or stopped): the badge hides and the button shows `buttonImage` again.
void clear(ui::ImageView& badge, ui::Button& button, const std::string& buttonImage);

// Observes every alarm, for as long as the tokens added to `observers` live: a start and a change of the
// time call `changed`, the end and a stop call `finished` and `stopped`, on the screen while it lives.
template <class Screen>
void observeAlarm(std::vector<core::ObserverToken>& observers, const std::weak_ptr<Screen>& weak,
                  void (Screen::*changed)(), void (Screen::*finished)(), void (Screen::*stopped)()) {
    observers.push_back(MWAlarmNotifications::addObserver(weakNotificationHandler(weak, changed), nullptr,
                                                          kMWAlarmDidStartedNotification));
    observers.push_back(MWAlarmNotifications::addObserver(weakNotificationHandler(weak, changed), nullptr,
                                                          kMWAlarmValueChangedNotification));
    observers.push_back(MWAlarmNotifications::addObserver(weakNotificationHandler(weak, finished), nullptr,
                                                          kMWAlarmDidFinishedNotification));
    observers.push_back(MWAlarmNotifications::addObserver(weakNotificationHandler(weak, stopped), nullptr,
                                                          kMWAlarmDidStopedNotification));
}

} // namespace sleep_badge
