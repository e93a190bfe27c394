/*
 * Serves one rank period of a home entry from the memory cache, or fetches a page from the server
 * and merges it into that cache. start() picks the path and may reset lastID_ to 0; receiveData()
 * reads the same field to choose between appending to the held MWListInfo and replacing it, so it
 * must not change while a request is running. On success both paths hand the cached list to
 * reportData().
 */
#include "app/home/discover/MWNewRankAction.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/home/discover/MWDiscoverComm.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/HomeStructures.h"

std::shared_ptr<MWRankCategory> MWRankCategory::rankCategoryWithRequestId(int32_t requestId,
                                                                          std::string name) {
    return std::make_shared<MWRankCategory>(requestId, std::move(name));
}

MWNewRankService::MWNewRankService(uint32_t homeID, uint32_t lastID, int32_t rankID)
    : homeID_(homeID), lastID_(lastID), rankID_(rankID) {}

std::shared_ptr<JceObject> MWNewRankService::getJceObj() {
    auto req = std::make_shared<SGetRankStorysReq>();
    req->uHomeID = homeID_;
    req->eID = rankID_;
    req->sComm = discover::listComm(lastID_);
    return req;
}

MWNewRankAction::MWNewRankAction(int64_t homeID, int64_t lastID, int32_t rankId)
    : homeID_(homeID), lastID_(lastID), rankID_(rankId) {}

void MWNewRankAction::start() {
    auto& ranks = MWDataManager::shareInstance()->ranklistsDic();
    std::shared_ptr<MWListInfo> cached;
    if (auto home = ranks.find(MWDataManager::key(homeID_)); home != ranks.end()) {
        if (auto list = home->second.find(MWDataManager::key(rankID_)); list != home->second.end())
            cached = list->second.as<MWListInfo>();
    }
    if (cached) {
        // With 99 stories held of 250, a request with a last id goes on to the server; with 250 of
        // 250 it is answered here. A last id of 0 takes whatever is held, even a partial list.
        if (cached->countInDataManager() >= cached->countInNet() || lastID_ == 0) {
            reportData(MWActionData(cached));
            return;
        }
    } else {
        // Nothing held for the period (never fetched, or the cache was dropped): a next page would stand
        // alone as the whole list, so fetch from the top.
        lastID_ = 0;
    }
    if (service()) return;
    sendService(
        std::make_shared<MWNewRankService>(discover::wireID(homeID_), discover::wireID(lastID_), rankID_));
}

void MWNewRankAction::receiveData(const MWServiceResponse& response) {
    // Keeps the action alive to the end of the method, since a delegate told of the result may
    // drop the last other reference.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SGetStoryxsResp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    std::vector<std::shared_ptr<MWAStory>> stories;
    if (rsp->vecStorys) {
        for (const SStoryx& record : *rsp->vecStorys) {
            // Converted one at a time so that the play count lands on the story made from the same
            // record; a skipped record cannot shift the pairing.
            auto converted = discover::storiesOf(std::vector<SStoryx>{record});
            if (converted.empty()) continue;
            converted.front()->setPressTime(discover::totalOf(record.uHitCount));
            stories.push_back(converted.front());
        }
    }
    auto& home = MWDataManager::shareInstance()->ranklistsDic()[MWDataManager::key(homeID_)];
    auto& slot = home[MWDataManager::key(rankID_)];
    auto info = slot.as<MWListInfo>();
    if (info && lastID_ != 0) {
        for (auto& entry : discover::entriesOf(stories))
            info->editableResult().push_back(std::move(entry));
    } else {
        // A first page replaces what was held.
        info = std::make_shared<MWListInfo>();
        info->setResult(discover::entriesOf(stories));
        slot = MWCacheValue(info);
    }
    info->setCountInNet(discover::totalOf(rsp->uTotal));
    reportData(MWActionData(info));
}
