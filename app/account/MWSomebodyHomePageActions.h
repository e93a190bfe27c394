#pragma once
// Another user's baby-show page reads two micro-cloud calls:
// - MWGetSomebodyInfoAction: the user's profile and photo wall (command 518, {"user": id}), answered as an
//   MWHomePageData holding the profile fields and photos.
// - MWGetSomebodyUploadListAction: one page of the user's uploaded works (command 532, {"user", "lastid",
//   "percount"}), answered as an MWHomePageData holding only the totals and `uploads`.
// Both add "definition" (1 below screen scale 2, else 2) to the common header. A reply with an error goes
// to onAction(action, error) and nothing else happens.
//
// Each action holds at most one running service: a second start() while one runs does nothing.
// Threads: main thread only. Ownership: create with std::make_shared; releasing an action cancels it.
#include <cstdint>
#include <memory>

#include "app/account/MWHomePageData.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWGetSomebodyInfoService : public MWMCBaseService {
public:
    explicit MWGetSomebodyInfoService(uint32_t userId) : userId_(userId) {}
    int64_t theCID() override { return 518; }
    core::Json requestHeader() override;
    core::Json postObject() override { return core::Json{{"user", int64_t(userId_)}}; }

private:
    uint32_t userId_;
};

class MWGetSomebodyUploadListService : public MWMCBaseService {
public:
    MWGetSomebodyUploadListService(uint32_t userId, uint32_t lastId, uint32_t count)
        : userId_(userId), lastId_(lastId), count_(count) {}
    int64_t theCID() override { return 532; }
    core::Json requestHeader() override;
    core::Json postObject() override {
        return core::Json{
            {"user", int64_t(userId_)}, {"lastid", int64_t(lastId_)}, {"percount", int64_t(count_)}};
    }

private:
    uint32_t userId_;
    uint32_t lastId_;
    uint32_t count_;
};

class MWGetSomebodyInfoAction : public MWBaseAction {
public:
    explicit MWGetSomebodyInfoAction(uint32_t userId) : userId_(userId) {}
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The profile of a 518 reply ("response"."user"); members of another type read as missing (0, none).
    static std::shared_ptr<MWHomePageData> profileOfReply(const core::Json& reply);

private:
    uint32_t userId_;
};

class MWGetSomebodyUploadListAction : public MWBaseAction {
public:
    MWGetSomebodyUploadListAction(uint32_t userId, uint32_t lastId, uint32_t count)
        : userId_(userId), lastId_(lastId), count_(count) {}
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The totals and works of a 532 reply ("response").
    static std::shared_ptr<MWHomePageData> worksOfReply(const core::Json& reply);

private:
    uint32_t userId_;
    uint32_t lastId_;
    uint32_t count_;
};
