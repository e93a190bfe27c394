/*
 * Asks the server for stories matching a keyword and for suggested search words. Both actions send
 * one service at a time from start() and handle its reply in receiveData(). Search results go only
 * to the delegate as a new list, whereas the hot words are also saved in the user defaults and
 * their arrival time in MWDataManager.
 */
#include "app/home/discover/MWGetSearchAction.h"

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/home/discover/MWDiscoverComm.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/HomeStructures.h"
#include "platform/core/Clock.h"

MWGetSearchService::MWGetSearchService(uint32_t lastID, std::string key)
    : lastID_(lastID), key_(std::move(key)) {}

std::shared_ptr<JceObject> MWGetSearchService::getJceObj() {
    auto req = std::make_shared<SSearchReq>();
    req->sComm = discover::listComm(lastID_);
    req->strKey = key_;
    return req;
}

MWGetSearchAction::MWGetSearchAction(int64_t lastID, std::string strKey)
    : lastID_(lastID), key_(std::move(strKey)) {}

void MWGetSearchAction::start() {
    // A start() during a running request is dropped; the key and last id are fixed at
    // construction, so another keyword needs another action.
    if (service()) return;
    sendService(std::make_shared<MWGetSearchService>(discover::wireID(lastID_), key_));
}

void MWGetSearchAction::receiveData(const MWServiceResponse& response) {
    // Keeps the action alive if its delegate lets go of it while being told.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SSearchResp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    // A fresh list per reply, so one page can't alter another already handed out. The count is the
    // server's total and may exceed the entries here.
    auto info = std::make_shared<MWListInfo>();
    info->setResult(discover::entriesOf(discover::storiesOf(rsp->vecStorys)));
    info->setCountInNet(discover::totalOf(rsp->uTotal));
    reportData(MWActionData(info));
}

std::shared_ptr<JceObject> MWHotWordsService::getJceObj() {
    // This request has no struct of its own; the common block is the whole body.
    return std::make_shared<SComm>(discover::bareComm());
}

void MWHotWordsAction::start() {
    if (service()) return;
    sendService(std::make_shared<MWHotWordsService>());
}

void MWHotWordsAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SGetHotWordsResp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    // Words and time are saved before the delegate is told, so it can read both from its callback.
    // The error paths above return earlier and leave the saved words and time as they were.
    MWUserDefaults::setValue(core::Json(rsp->vecWords), kHotWordsKey);
    MWDataManager::shareInstance()->setLastRequestHotWordsDate(core::Clock::shared()->now());
    reportData(MWActionData(std::make_shared<Words>(rsp->vecWords)));
}
