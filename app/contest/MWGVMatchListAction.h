#pragma once
// MWGVMatchListAction: the contest list request (JSON command 514, signed-in micro-cloud envelope, "stamp"
// 0). A reply that carries a list (non-empty, or an explicitly empty "itemlist") replaces the cached contest
// list (BGVCacheHelper::setMatchList) and stores "match_list_last_request_stmap" (now, whole seconds) and
// "MWCurrentActivityCount" (contests running now); the delegate then hears onAction(data) with the
// contests (MWMatchDataList). A reply without a list changes nothing and reports empty data; a failure
// reports the error unchanged. Contests whose id is missing or not positive are dropped.
//
//   auto action = MWGVMatchListAction::initActionWith(0, 100);
//   action->setActionDelegate(owner);
//   action->start();
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// What the action reports: the contests in reply order.
using MWMatchDataList = std::vector<std::shared_ptr<MWMatchData>>;

class MWGVMatchListService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 514;
    MWGVMatchListService(int32_t lastID, int32_t count) : lastID_(lastID), count_(count) {}
    int64_t theCID() override { return kCID; }
    // {"lastid": last id, "percount": page size}.
    core::Json postObject() override { return core::Json{{"lastid", lastID_}, {"percount", count_}}; }

private:
    int32_t lastID_, count_;
};

class MWGVMatchListAction : public MWBaseAction {
public:
    MWGVMatchListAction(int32_t lastID, int32_t count) : lastID_(lastID), count_(count) {}
    static std::shared_ptr<MWGVMatchListAction> initActionWith(int32_t lastID, int32_t count) {
        return std::make_shared<MWGVMatchListAction>(lastID, count);
    }

    // Sends a new request (stamp 0); nothing while one is in flight.
    void start() override;
    // Cancels the request and releases the service: no report follows.
    void cancel() override;
    void receiveData(const MWServiceResponse& response) override;

    // The reply as a page: stamp, total, the kept contests (matchList) and isItemEmpty (an "itemlist" array
    // with no element).
    static std::shared_ptr<MWGVData> analyzeResponseData(const core::Json& reply);
    // Stores the number of contests running now under "MWCurrentActivityCount".
    static void saveCurrentActivitiesCountToUserDefaults(const MWMatchDataList& matches);
    // A query despite its name: whether the request is due by "match_list_last_request_stmap" and
    // "next_req_time" (no caller consults it; every start sends).
    static bool setRequestFrequencySwitchEnabled(bool enabled);

private:
    void requestSucceed(const core::Json& reply);
    int32_t lastID_, count_;
};
