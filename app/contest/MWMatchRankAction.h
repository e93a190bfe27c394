#pragma once
// The contest rank request (JSON command 515, micro-cloud path): one page of a contest's hottest, newest
// or overall list. Screens use client rank types; the request carries the wire type:
// - overall (1): wire 1, "lastid" 0, "percount" 99 (MWMatchRankTotalAction)
// - newest (2): wire 3, "percount" 21; first page "lastid" 0 (MWMatchRankNewRefreshAction), next pages the
//   last shown entry's record id (MWMatchRankNewLoadMoreAction, stamp 0)
// - hottest (3): wire 2, "lastid" 0, "percount" 51 (MWMatchRankHotAction)
// Any other client type sends no "type". The envelope is the plain micro-cloud one with "api_version" 3 and
// "definition" by screen scale: "stamp" 0, "user" 0, empty "ticket" and "openid" (the given stamp is kept
// but never sent).
//
// The delegate hears onAction(data) with an MWGVData (itemList of MWGVMetaData, total, stamp; a missing
// "itemlist" gives no entries) or onAction(error) with the service error. Nothing is cached here.
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>
#include <optional>

#include "app/contest/MWContestRequestAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// Client rank types (cache keys and tabs).
inline constexpr int32_t kMatchRankTotal = 1;
inline constexpr int32_t kMatchRankNew = 2;
inline constexpr int32_t kMatchRankHot = 3;

class MWMatchRankService : public MWMCBaseService {
public:
    static constexpr int64_t kCID = 515;
    MWMatchRankService(int32_t gameID, int32_t type, int32_t lastID, int32_t perCount, uint32_t stamp)
        : gameID_(gameID), type_(type), lastID_(lastID), percount_(perCount), stamp_(stamp) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override;
    void updateRequestHeader(core::Json& header) override;
    uint32_t stamp() const { return stamp_; }
    // The wire "type" of a client type; nothing for an unknown one.
    static std::optional<int32_t> wireType(int32_t clientType);

private:
    int32_t gameID_, type_, lastID_, percount_;
    uint32_t stamp_;
};

// start() sends a request unless one is in flight (MWContestRequestAction).
class MWMatchRankAction : public MWContestRequestAction {
public:
    MWMatchRankAction(int32_t gameID, int32_t type, int32_t lastID, int32_t perCount, uint32_t stamp)
        : gameID_(gameID), type_(type), lastID_(lastID), percount_(perCount), stamp_(stamp) {}
    static std::shared_ptr<MWGVData> readReply(const core::Json& reply);

    int32_t gameID() const { return gameID_; }
    int32_t type() const { return type_; }

protected:
    std::shared_ptr<MWBaseService> makeService() const override;
    core::Result<MWActionData> answer(const core::Json& reply) override;

private:
    int32_t gameID_, type_, lastID_, percount_;
    uint32_t stamp_;
};

class MWMatchRankTotalAction : public MWMatchRankAction {
public:
    MWMatchRankTotalAction(int32_t gameID, uint32_t stamp)
        : MWMatchRankAction(gameID, kMatchRankTotal, 0, 99, stamp) {}
};
class MWMatchRankHotAction : public MWMatchRankAction {
public:
    MWMatchRankHotAction(int32_t gameID, uint32_t stamp)
        : MWMatchRankAction(gameID, kMatchRankHot, 0, 51, stamp) {}
};
class MWMatchRankNewRefreshAction : public MWMatchRankAction {
public:
    MWMatchRankNewRefreshAction(int32_t gameID, uint32_t stamp)
        : MWMatchRankAction(gameID, kMatchRankNew, 0, 21, stamp) {}
};
class MWMatchRankNewLoadMoreAction : public MWMatchRankAction {
public:
    MWMatchRankNewLoadMoreAction(int32_t gameID, int32_t lastID)
        : MWMatchRankAction(gameID, kMatchRankNew, lastID, 21, 0) {}
};
