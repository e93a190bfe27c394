#include "app/foundation/MWSaveFailureNotice.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

void MWSaveFailureNotice::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Kept for the whole run (never destroyed: saves may fail on other threads while the process exits).
    static auto* token = new core::ObserverToken();
    *token = core::NotificationCenter::defaultCenter().addObserver(
        core::UserDefaults::kSaveFailedNotification, [](const core::Notification& n) {
            const bool diskFull = n.userInfo.is_object() && n.userInfo.value("diskFull", false);
            core::RunLoop::main()->post([diskFull] { show(diskFull); });
        });
}

void MWSaveFailureNotice::show(bool diskFull) {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (const auto& toast : ui::Application::shared().visibleToasts()) {
        if (toast->text() == kDiskFullText || toast->text() == kSaveFailedText) return;
    }
    ui::Toast::show(diskFull ? kDiskFullText : kSaveFailedText, kToastSeconds);
}
