#pragma once
// MWBaseAction: what a screen talks to instead of the server. A screen makes an action, sets itself as the
// actionDelegate and calls start(); the action answers once, with onAction(action, data) or
// onAction(action, error). An action owns at most one service at a time (or combines other actions) and is
// that service's delegate: the service hands it the response through receiveData().
//
// Subclass pattern (single service):
//   start():       answer from the catalogue cache synchronously when it holds the answer; stop when a
//                  service is in flight; else make the service, set this as its delegate, hold it, send.
//   receiveData(): release the service first; if onError(response) returns an error, stop (the delegate
//                  has been told); else convert, cache where the feature caches, and reportData().
//
// Threads: main thread only (asserted in debug builds); start() may answer before it returns. Ownership:
// create with std::make_shared; the owner keeps the action while it is busy; the delegate is not retained, so
// an answer for a gone delegate is dropped. Observations made with observe() end with the action.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"
#include "app/protocol/transport/MWBaseService.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"

class MWBaseAction;
class MWAStory;
class MWStory;
class MWGVData;
class MWGVMetaData;
struct SStory;
struct SStoryx;

// What an action delivers: a list result, a domain object, an array or a dictionary, held as any object
// (read back with as<T>()); empty for "no data".
using MWActionData = MWCacheValue;

// Both methods are optional (empty defaults).
class MWBaseActionDelegate {
public:
    virtual ~MWBaseActionDelegate() = default;
    virtual void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
        (void)action;
        (void)error;
    }
    virtual void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
        (void)action;
        (void)data;
    }
};

class MWBaseAction : public MWReceiveDataDelegate, public std::enable_shared_from_this<MWBaseAction> {
public:
    MWBaseAction() = default;
    ~MWBaseAction() override;
    MWBaseAction(const MWBaseAction&) = delete;
    MWBaseAction& operator=(const MWBaseAction&) = delete;

    // Sends the held service; nothing when none is held.
    virtual void start();
    virtual void startHeaderAction() {}
    // Cancels the held service: the delegate hears nothing of that request.
    virtual void cancel();
    // The error under kError, after telling the delegate; nothing (and nobody told) when there is none.
    virtual std::optional<core::Error> onError(const MWServiceResponse& response);

    std::weak_ptr<MWBaseActionDelegate> actionDelegate() const { return actionDelegate_; }
    void setActionDelegate(std::weak_ptr<MWBaseActionDelegate> d) { actionDelegate_ = std::move(d); }
    const std::shared_ptr<MWBaseService>& service() const { return service_; }
    void setService(std::shared_ptr<MWBaseService> s) { service_ = std::move(s); }
    int actionType() const { return actionType_; }
    void setActionType(int t) { actionType_ = t; }

    // ---- Conversions shared by list actions: plain functions of their input (no I/O, no cache) ----

    // A catalogue story record as a story value object.
    static std::shared_ptr<MWAStory> getStoryWithJceStory(const SStory& story, uint32_t albumID,
                                                          const std::string& albumName, uint32_t orderBy);
    static std::shared_ptr<MWAStory> getStoryWithJceStoryX(const SStoryx& story);
    // A JSON story reply ({"domain", "response": {"itemlist": [...]}}) as stories, in order.
    static std::vector<std::shared_ptr<MWAStory>> transformToNewStoryDataWithDic(const core::Json& reply);
    // Contest entries and users as rank entries, in order (non-object elements skipped).
    static std::vector<std::shared_ptr<MWGVMetaData>> convertToRankMetaData(const core::Json& entries,
                                                                            const std::string& domain);
    static std::vector<std::shared_ptr<MWGVMetaData>> storyConvertToRankMetaData(const core::Json& users,
                                                                                 const std::string& domain);
    // A JSON answer listing contest entries as one page; nothing when an entry is not an object.
    static std::shared_ptr<MWGVData> saveResponseData(const core::Json& answer);
    // A JSON story reply of the older catalogue as legacy story records, in order (non-object items
    // skipped; an empty list when "response"."itemlist" is no array).
    static std::vector<std::shared_ptr<MWStory>> transformToStoryDataWithDic(const core::Json& reply);

protected:
    // Tell the delegate (when there is one).
    void reportData(const MWActionData& data);
    void reportError(const core::Error& error);
    // Holds `service`, makes this action its delegate and sends it.
    void sendService(std::shared_ptr<MWBaseService> service);
    // Detaches, cancels and releases the held service.
    void releaseService();
    // Observes a notification for the action's lifetime.
    void observe(const std::string& name, core::NotificationCenter::Handler handler);

private:
    std::weak_ptr<MWBaseActionDelegate> actionDelegate_;
    std::shared_ptr<MWBaseService> service_;
    int actionType_ = 0;
    std::vector<core::ObserverToken> observations_;
};
