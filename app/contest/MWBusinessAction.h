#pragma once
// MWBusinessAction / MWBusinessService: the business-items request (JSON command 427 on "/story/", body
// {"type", "height" 0, "width" 0}). For activities (type 3) the envelope's "stamp" is the "stamp" of the
// activity list file "activityData.plist" (0 when missing). A reply is read into an MWListInfo: result =
// the items (MWBusinessData) in reply order, delList = "del", stamp = the top-level "stamp"; it is kept in
// MWDataManager's businessDic under the type ("%d") and reported. An item that is not an object fails the
// whole reply with error -5 of "com.garrow.service" and no result.
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWListInfo;

class MWBusinessService : public MWNewBaseService {
public:
    static constexpr int64_t kCID = 427;
    explicit MWBusinessService(int32_t type) : type_(type) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override;
    void updateRequestHeader(core::Json& header) override;
    // The "stamp" of the story folder's "activityData.plist" as a double; 0 when missing or unreadable.
    static double getActivtiyStampFromLocalPlist();

private:
    int32_t type_;
};

class MWBusinessAction : public MWBaseAction {
public:
    explicit MWBusinessAction(int32_t type) : type_(type) {}
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The reply as a list info; an error (-5) when an item is not an object.
    static core::Result<std::shared_ptr<MWListInfo>> readReply(const core::Json& reply);

private:
    int32_t type_;
};
