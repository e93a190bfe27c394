/*
 * Runs the send-and-answer cycle its subclasses share: the service is released before the delegate
 * hears answer()'s data or error, so that callback may call start() again.
 */
#include "app/contest/MWContestRequestAction.h"

#include "platform/core/ThreadChecker.h"

void MWContestRequestAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(makeService());
}

void MWContestRequestAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto answered = answer(response.reply);
    if (answered) {
        reportData(*answered);
    } else {
        reportError(answered.error());
    }
}
