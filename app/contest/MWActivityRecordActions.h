#pragma once
// The public counters of an entry and the five requests behind them (all micro-cloud JSON commands):
// - 511 MWARGetInfoAction: an entry's counters ({"id"}); the delegate hears an MWActivityRecordData. A reply
//   that cannot be read is reported as error -5 of "com.garrow.service".
// - 509 MWARPraiseAction: praise an entry ({"id"}); the delegate hears the reply's "ret" as a
//   std::shared_ptr<int64_t>. The server allows one praise per user and entry in 24 hours and answers a
//   repeated one with return code 40 (error 40 of "com.garrow.service").
// - 510 MWARPlayCountAction: count one playback ({"itemlist": [{"id", "increment": 1}]}); reports like 509.
// - 525 MWReportAudioAction ({"id"}) and 527 MWReportPhotoAction ({"user"}): reports of abuse, on the older
//   micro-cloud envelope with "api_version" 3; the delegate hears an empty data value.
// The contest id given to 509 and 510 is kept but not sent. Each action is an MWContestRequestAction: a
// request still running makes start() do nothing.
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>

#include "app/contest/MWContestRequestAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

// The counters of one entry, read from a 511 "response" object (missing or unusable members read 0).
struct MWActivityRecordData {
    uint32_t recordID = 0;      // "id"
    uint32_t praiseNum = 0;     // "praise": praises overall
    uint32_t listenNum = 0;     // "count": playbacks overall
    uint32_t state = 0;         // "state": 1 when the signed-in user has praised it within 24 hours
    uint32_t gamePraiseNum = 0; // "gpraise": praises counted for the entry's contest
    uint32_t gameListenNum = 0; // "gcount": playbacks counted for the entry's contest
    uint32_t shareNum = 0;      // "sharecount"
    uint32_t commentNum = 0;    // "comment_count"

    static MWActivityRecordData fromResponse(const core::Json& response);
    bool operator==(const MWActivityRecordData&) const = default;
};

// The body {"id": entry} of 511, 509 and 525, on the envelope that Envelope gives.
template <int64_t CID, class Envelope> class MWEntryIDService : public Envelope {
public:
    static constexpr int64_t kCID = CID;
    explicit MWEntryIDService(uint32_t id) : id_(id) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override { return core::Json{{"id", id_}}; }

private:
    uint32_t id_;
};

// The older micro-cloud envelope with the signed-in caller's fields and "api_version" 3.
class MWReportBaseService : public MWMCBaseService {
public:
    core::Json requestHeader() override;
};

using MWARGetInfoService = MWEntryIDService<511, MWNewMCBaseService>;
using MWARPraiseService = MWEntryIDService<509, MWNewMCBaseService>;
using MWReportAudioService = MWEntryIDService<525, MWReportBaseService>;

class MWARPlayCountService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 510;
    explicit MWARPlayCountService(uint32_t id) : id_(id) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override {
        return core::Json{{"itemlist", core::Json::array({core::Json{{"id", id_}, {"increment", 1}}})}};
    }

private:
    uint32_t id_;
};

class MWReportPhotoService : public MWReportBaseService {
public:
    static constexpr int64_t kCID = 527;
    explicit MWReportPhotoService(int64_t user) : user_(user) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override { return core::Json{{"user", user_}}; }

private:
    int64_t user_;
};

class MWARGetInfoAction : public MWContestRequestAction {
public:
    explicit MWARGetInfoAction(uint32_t id) : id_(id) {}
    uint32_t entryID() const { return id_; }

protected:
    std::shared_ptr<MWBaseService> makeService() const override;
    core::Result<MWActionData> answer(const core::Json& reply) override;

private:
    uint32_t id_;
};

// 509 and 510: an entry and its contest; the delegate hears the reply's "ret".
class MWARCounterAction : public MWContestRequestAction {
public:
    MWARCounterAction(uint32_t id, uint32_t gameID) : id_(id), gameID_(gameID) {}
    uint32_t entryID() const { return id_; }
    uint32_t gameID() const { return gameID_; }

protected:
    core::Result<MWActionData> answer(const core::Json& reply) override;

private:
    uint32_t id_;
    uint32_t gameID_;
};

class MWARPraiseAction : public MWARCounterAction {
public:
    using MWARCounterAction::MWARCounterAction;

protected:
    std::shared_ptr<MWBaseService> makeService() const override;
};

class MWARPlayCountAction : public MWARCounterAction {
public:
    using MWARCounterAction::MWARCounterAction;

protected:
    std::shared_ptr<MWBaseService> makeService() const override;
};

// 525 and 527: the delegate hears an empty data value.
class MWReportAction : public MWContestRequestAction {
protected:
    core::Result<MWActionData> answer(const core::Json& reply) override;
};

class MWReportAudioAction : public MWReportAction {
public:
    explicit MWReportAudioAction(uint32_t audioID) : audioID_(audioID) {}

protected:
    std::shared_ptr<MWBaseService> makeService() const override;

private:
    uint32_t audioID_;
};

class MWReportPhotoAction : public MWReportAction {
public:
    explicit MWReportPhotoAction(int64_t userID) : userID_(userID) {}

protected:
    std::shared_ptr<MWBaseService> makeService() const override;

private:
    int64_t userID_;
};
