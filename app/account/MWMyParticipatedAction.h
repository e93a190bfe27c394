#pragma once
// MWMyParticipatedAction: the signed-in user's own uploaded entries, a page at a time (JSON command 508,
// signed-in micro-cloud envelope, body {"lastid": the record id of the last entry the caller has (0 for the
// first page), "percount": 99}). The delegate hears onAction(data) with an MWListInfo: result = this page's
// entries (MWParticipatedData, my-entries reading) in reply order, countInNet = "total", and the totals of
// praise, listens, comments and shares. Reading stops at the first "itemlist" element that is not an
// object (the entries before it are reported).
//
// Failures: signed out, error -30002 of "com.garrow.ZazizUvuzoErrorDomain" at once and nothing sent; server
// error 11 or 12 (the login is no longer accepted) signs the user out and reports -30001 of that domain;
// any other error unchanged, with needResend set.
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWListInfo;

class MWMyParticipatedService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 508;
    static constexpr uint32_t kPerCount = 99;
    explicit MWMyParticipatedService(int32_t lastID) : lastID_(lastID) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override {
        return core::Json{{"lastid", static_cast<uint32_t>(lastID_)}, {"percount", kPerCount}};
    }

private:
    int32_t lastID_;
};

class MWMyParticipatedAction : public MWBaseAction {
public:
    static constexpr const char* kErrorDomain = "com.garrow.ZazizUvuzoErrorDomain";

    explicit MWMyParticipatedAction(int32_t lastID);

    int32_t lastID() const { return lastID_; }
    void setLastID(int32_t v) { lastID_ = v; }
    bool needResend() const { return needResend_; }
    void setNeedResend(bool v) { needResend_ = v; }
    const std::shared_ptr<MWListInfo>& listInfo() const { return listInfo_; }

    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // Reads one reply into the list info (replacing result) and answers it.
    void convertResponseDataToListInfo(const core::Json& reply);
    void receiveFailed(const core::Error& error);
    void resetAction() { releaseService(); }
    bool isSending() const { return service() != nullptr; }
    void clearDataForRefresh();

private:
    int32_t lastID_;
    bool needResend_ = false;
    std::shared_ptr<MWListInfo> listInfo_;
};
