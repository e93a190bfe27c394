#include "app/foundation/MWSaveFailureNotice.h"

#include "app/foundation/MWStorageProblemNotice.h"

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
            // A path that cannot hold the file fails every save until the user clears it: that is told
            // once, with what to do, not as a toast on every save.
            if (n.userInfo.is_object() && n.userInfo.value("pathBlocked", false)) {
                MWStorageProblemNotice::report(n.userInfo.value("path", std::string()),
                                               "preferences not saved");
                return;
            }
            core::RunLoop::main()->post([diskFull] { showPreferencesFailure(diskFull); });
        });
    MWStorageProblemNotice::start();
}

void MWSaveFailureNotice::show(bool diskFull) {
    showToast(diskFull ? kDiskFullText : kSaveFailedText);
}

void MWSaveFailureNotice::showPreferencesFailure(bool diskFull) {
    showToast(diskFull ? kPreferencesDiskFullText : kSaveFailedText);
}

void MWSaveFailureNotice::showToast(const char* text) {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (const auto& toast : ui::Application::shared().visibleToasts()) {
        if (toast->text() == kDiskFullText || toast->text() == kSaveFailedText ||
            toast->text() == kPreferencesDiskFullText) {
            return;
        }
    }
    ui::Toast::show(text, kToastSeconds);
}
