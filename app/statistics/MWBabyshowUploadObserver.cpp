/*
 * Turns each successful recording upload into one analytics event, chosen by whether the recording
 * belongs to a contest. The registration lives in the token the observer holds, so it lasts as
 * long as the observer does.
 */
#include "app/statistics/MWBabyshowUploadObserver.h"

#include "app/foundation/CDRecord.h"
#include "app/statistics/MWStatHelper.h"

std::shared_ptr<MWBabyshowUploadObserver> MWBabyshowUploadObserver::create() {
    auto observer = std::make_shared<MWBabyshowUploadObserver>(Token{});
    // The handler holds the observer weakly; a strong pointer would form a cycle through the
    // token.
    std::weak_ptr<MWBabyshowUploadObserver> weak = observer;
    observer->token_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWRecordUploadActionSuccessNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->recordActivitySuccess(n);
            }
        });
    return observer;
}

MWBabyshowUploadObserver::MWBabyshowUploadObserver(Token) {}

void MWBabyshowUploadObserver::recordActivitySuccess(const core::Notification& notification) {
    const auto* record = notification.userObjectAs<std::shared_ptr<CDRecord>>();
    // Both the pointer to the user object and the shared pointer in it may be null. A gameID of 0
    // counts as a plain upload.
    const bool contestEntry = record && *record && (*record)->gameID() > 0;
    MWStatHelper::reportEvent(contestEntry ? "MWStat_4_3_RecordMatchFinishClicked"
                                           : "MWStat_4_3_RecordUploadFinishClicked");
}
