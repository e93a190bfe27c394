#pragma once
// The activity detail requests (JSON commands on "/story/", the command-id envelope):
// - 429 MWActivityDetailAction ({"id"}): the text and links of an activity whose record the caller has;
// - 430 MWOneActivityWholeDetailAction ({"id", "type" 3, "height", "width" in pixels}): the same plus the
//   activity's record (title, picture, dates, ...), for callers that know only the id.
// Both report an MWActivityDetailData (businessData filled by 430 only) or the error of the reply.
// Values are taken only when they have the expected kind; a missing or mistyped value reads as empty or 0,
// a link that is not an object is skipped.
//
//   auto action = std::make_shared<MWActivityDetailAction>(301);
//   action->setActionDelegate(screen);
//   action->start();
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home/MWHomeBannerData.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWBusinessData.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWActivityDetailData {
public:
    uint32_t activityId = 0;
    std::string content;
    // The links in the server's order; urlTypes[i] is the "type" of urlList[i] (kept, not used: the router
    // decides by the address).
    std::vector<MWActivityUrlData> urlList;
    std::vector<uint32_t> urlTypes;
    std::shared_ptr<MWBusinessData> businessData; // 430 only

    // The "response" object of a 429 or 430 reply; `withBusinessData` reads the record's fields too.
    static std::shared_ptr<MWActivityDetailData> fromResponse(const core::Json& response,
                                                              bool withBusinessData);
};

class MWActivityDetailService : public MWNewBaseService {
public:
    static constexpr int64_t kCID = 429;
    explicit MWActivityDetailService(uint32_t activityId) : activityId_(activityId) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override { return core::Json{{"id", activityId_}}; }

private:
    uint32_t activityId_;
};

class MWOneActivityWholeDetailService : public MWNewBaseService {
public:
    static constexpr int64_t kCID = 430;
    MWOneActivityWholeDetailService(uint32_t activityId, uint32_t type)
        : activityId_(activityId), type_(type) {}
    int64_t theCID() override { return kCID; }
    // {"id", "type", "height", "width"}: the screen in pixels (points times the screen scale).
    core::Json postObject() override;

private:
    uint32_t activityId_;
    uint32_t type_;
};

class MWActivityDetailAction : public MWBaseAction {
public:
    explicit MWActivityDetailAction(uint32_t activityId) : activityId_(activityId) {}
    uint32_t activityId() const { return activityId_; }
    // Sends the request; nothing while one is in flight.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    uint32_t activityId_;
};

class MWOneActivityWholeDetailAction : public MWBaseAction {
public:
    // Business type 3 for activities.
    MWOneActivityWholeDetailAction(uint32_t activityId, uint32_t type)
        : activityId_(activityId), type_(type) {}
    uint32_t activityId() const { return activityId_; }
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    uint32_t activityId_;
    uint32_t type_;
};
