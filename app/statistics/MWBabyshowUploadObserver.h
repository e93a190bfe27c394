#pragma once
// MWBabyshowUploadObserver: reports an analytics event for every recording upload that succeeds
// ("MWRecordUploadActionSuccess", the uploaded recording as the user object, a std::shared_ptr<CDRecord>):
// "MWStat_4_3_RecordMatchFinishClicked" for a contest entry (gameID above 0), else
// "MWStat_4_3_RecordUploadFinishClicked" (also when the notification carries no recording).
//
//     auto observer = MWBabyshowUploadObserver::create();   // the start-up engine keeps one for the process
//
// Thread contract: created and destroyed on the main thread; the handler runs on the posting thread (the
// upload queue posts on the main thread). Destroying the observer removes its registration.
#include <memory>

#include "platform/core/NotificationCenter.h"

inline constexpr const char* kMWRecordUploadActionSuccessNotification = "MWRecordUploadActionSuccess";

class MWBabyshowUploadObserver {
    struct Token {};

public:
    static std::shared_ptr<MWBabyshowUploadObserver> create();
    explicit MWBabyshowUploadObserver(Token);

    void recordActivitySuccess(const core::Notification& notification);

private:
    core::ObserverToken token_;
};
