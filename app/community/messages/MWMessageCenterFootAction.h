#pragma once
// MWMessageCenterFootAction: one fetch of the signed-in user's new messages (JSON command 531, request
// {"limit": 99}; the server decides what is new). The fetched batch is merged into the list the action
// was created with and, when the batch is not empty, the user's cache file is rewritten.
//
//   auto action = MWMessageCenterFootAction::initWithMessageLastItem(currentList);
//   action->setActionDelegate(owner);
//   action->start(false);   // poll mode: the batch goes in front; page mode (true): after the list
//
// The delegate hears onAction(action, data) with the MWListInfo (result = the merged list of
// MWMessageCenterData; countInNet = "total", totalPlayCount = "count", isNewMessage = the batch held a
// system notice), or onAction(action, error); an error of code 11 or 12 (login no longer accepted) arrives
// as kMWLoginExpiredError.
//
// The list never grows past kMaxMessages: the excess over that bound is dropped from the old end.
//
// Threads and ownership as MWBaseAction (main thread; the owner keeps the action until it answers).
#include <cstdint>
#include <memory>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWMessageCenterData;

inline constexpr const char* kMWLoginExpiredErrorDomain = "com.garrow.ZazizUvuzoErrorDomain";
inline constexpr int kMWLoginExpiredErrorCode = -30001;

class MWMessageCenterService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 531;
    static constexpr uint64_t kLimit = 99;
    int64_t theCID() override { return kCID; }
    core::Json postObject() override { return core::Json{{"limit", kLimit}}; }
};

class MWMessageCenterFootAction : public MWBaseAction {
public:
    using MessageList = std::vector<std::shared_ptr<MWMessageCenterData>>;
    static constexpr size_t kMaxMessages = 1000;

    MWMessageCenterFootAction();
    ~MWMessageCenterFootAction() override;
    // A fetch that merges into `lastItems` (copied; empty for none).
    static std::shared_ptr<MWMessageCenterFootAction> initWithMessageLastItem(const MessageList& lastItems);

    // Sends the request; `pageMode` picks where the batch goes (see above).
    void start(bool pageMode);
    void start() override { start(false); }
    void cancel() override;
    void receiveData(const MWServiceResponse& response) override;

    const std::shared_ptr<MWListInfo>& listInfo() const { return listInfo_; }
    void setListInfo(std::shared_ptr<MWListInfo> info) { listInfo_ = std::move(info); }
    bool bMessageCenter() const { return bMessageCenter_; }
    // The messages of listInfo's result, in order.
    MessageList messages() const;

    // Merges `batch` into `list` (kept at kMaxMessages at most by dropping the old end); pure, for tests.
    static MessageList addMessageList(MessageList list, const MessageList& batch, bool pageMode);
    // Errors 11 and 12 (any domain) become the login-expired error; others pass unchanged.
    static core::Error mappedError(const core::Error& error);

private:
    void receiveSuccess(const core::Json& reply);
    void receiveFailed(const core::Error& error);

    std::shared_ptr<MWListInfo> listInfo_;
    bool bMessageCenter_ = false;
};
