#pragma once
// MWHotRecommendAction: a contest's reference recordings (JSON command 536, signed-in micro-cloud envelope,
// "stamp" 0, {"gameid"}). The delegate hears a std::vector<std::shared_ptr<MWAStory>> (at most kMaxStories,
// in reply order) or the reply's error. A contest's list is asked for once: it is kept in
// MWMatchRankDataManager's hotRecommendData (under the contest id, without age limit) and later starts
// answer from there inside start(), sending nothing. A reply without "storys" is an empty list, kept like
// any other; elements that are not objects are skipped.
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

using MWHotRecommendList = std::vector<std::shared_ptr<MWAStory>>;

class MWHotRecommendService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 536;
    explicit MWHotRecommendService(uint32_t gameID) : gameID_(gameID) { setStamp(0); }
    int64_t theCID() override { return kCID; }
    core::Json postObject() override { return core::Json{{"gameid", gameID_}}; }

private:
    uint32_t gameID_;
};

class MWHotRecommendAction : public MWBaseAction {
public:
    static constexpr size_t kMaxStories = 20;

    explicit MWHotRecommendAction(uint32_t gameID) : gameID_(gameID) {}
    uint32_t gameID() const { return gameID_; }
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    // The stories of a reply, at most kMaxStories.
    static MWHotRecommendList readReply(const core::Json& reply);

private:
    uint32_t gameID_;
};
