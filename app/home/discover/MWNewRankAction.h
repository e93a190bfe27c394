#pragma once
// The rank lists of a home entry: "getRankStorys" for one period, 99 stories a page, with a memory cache.
//
//   auto action = std::make_shared<MWNewRankAction>(homeID, lastShownStoryID, rankID);
//   action->setActionDelegate(screen);
//   action->start();   // onAction(action, MWListInfo of every story fetched so far) or an error
//
// Cache: MWDataManager::ranklistsDic()["<home id>"]["<rank id>"], an MWListInfo whose result() holds every
// story fetched so far for the period in order (each with ageID 99 and pressTime = its play count) and
// whose countInNet() is the last total. start() answers from it synchronously when it holds the period and
// everything is loaded or a first page is asked for (lastID 0).
//
// A next page asked for while the cache holds no list for the period (it was dropped while a screen kept
// its rows) starts over from the top: its answer is the new first page, never a lone later page that would
// then stand for the whole list.
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// One period of the rank screen.
class MWRankCategory {
public:
    static std::shared_ptr<MWRankCategory> rankCategoryWithRequestId(int32_t requestId, std::string name);
    MWRankCategory(int32_t requestId, std::string name) : requestId_(requestId), name_(std::move(name)) {}

    int32_t requestId() const { return requestId_; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    int64_t lastId() const { return lastId_; }
    void setLastId(int64_t v) { lastId_ = v; }

private:
    int32_t requestId_;
    std::string name_;
    int64_t lastId_ = 0;
};

class MWNewRankService : public MWWupBaseService {
public:
    MWNewRankService(uint32_t homeID, uint32_t lastID, int32_t rankID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getRankStorys"; }
    std::string wupResponseClass() const override { return "SGetStoryxsResp"; }

private:
    uint32_t homeID_;
    uint32_t lastID_;
    int32_t rankID_;
};

class MWNewRankAction : public MWBaseAction {
public:
    MWNewRankAction(int64_t homeID, int64_t lastID, int32_t rankId);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    int64_t homeID() const { return homeID_; }
    int64_t lastID() const { return lastID_; }
    int32_t rankID() const { return rankID_; }

private:
    int64_t homeID_;
    int64_t lastID_;
    int32_t rankID_;
};
