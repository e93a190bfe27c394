#pragma once
// The baby-show rank requests (signed-in micro-cloud JSON):
// - MWRankClassListAction, command 538 {"lastid", "percount"}: the rank classes, each with its first
//   entries (ctype 1) or users (ctype 2); classes of any other ctype are dropped. A reply with a
//   "response" is also written to the contest cache (BGVCacheHelper::setRankList).
// - MWRanklistAction, command 539 {"id", "lastid", "percount"}: one class's entries (ctype 1) or users
//   (ctype 2); any other ctype gives an empty page. Not cached here (the rank list screen stores pages).
// Both report onAction(data) with an MWGVData (classList for 538, itemList of MWGVMetaData for 539) or the
// error; the envelope's "stamp" is the stamp given with setStamp(). cancel() also forgets the delegate.
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>

#include "app/contest/MWContestRequestAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWRankClassListService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 538;
    MWRankClassListService(int32_t len, int32_t lastID) : len_(len), lastID_(lastID) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override {
        return core::Json{{"lastid", static_cast<uint32_t>(lastID_)},
                          {"percount", static_cast<uint32_t>(len_)}};
    }

private:
    int32_t len_, lastID_;
};

class MWRanklistService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 539;
    MWRanklistService(int32_t rankID, int32_t len, int32_t lastID)
        : rankID_(rankID), len_(len), lastID_(lastID) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override {
        return core::Json{{"id", static_cast<uint32_t>(rankID_)},
                          {"lastid", static_cast<uint32_t>(lastID_)},
                          {"percount", static_cast<uint32_t>(len_)}};
    }

private:
    int32_t rankID_, len_, lastID_;
};

// What 538 and 539 share: the envelope's "stamp" is the one given with setStamp(), and cancel() also forgets
// the delegate.
class MWRankPageAction : public MWContestRequestAction {
public:
    void setStamp(uint32_t stamp) { stamp_ = stamp; }
    void cancel() override;

protected:
    std::shared_ptr<MWBaseService> makeService() const final;
    virtual std::shared_ptr<MWNewMCBaseService> makeRankService() const = 0;

private:
    uint32_t stamp_ = 0;
};

class MWRankClassListAction : public MWRankPageAction {
public:
    MWRankClassListAction(int32_t len, int32_t lastID) : len_(len), lastID_(lastID) {}
    // The reply as a page of classes (nothing is cached by this function).
    static std::shared_ptr<MWGVData> readReply(const core::Json& reply);

protected:
    std::shared_ptr<MWNewMCBaseService> makeRankService() const override;
    core::Result<MWActionData> answer(const core::Json& reply) override;

private:
    int32_t len_, lastID_;
};

class MWRanklistAction : public MWRankPageAction {
public:
    MWRanklistAction(int32_t rankListID, int32_t visibleLen, int32_t lastID)
        : rankID_(rankListID), len_(visibleLen), lastID_(lastID) {}
    static std::shared_ptr<MWGVData> readReply(const core::Json& reply);

protected:
    std::shared_ptr<MWNewMCBaseService> makeRankService() const override;
    core::Result<MWActionData> answer(const core::Json& reply) override;

private:
    int32_t rankID_, len_, lastID_;
};
