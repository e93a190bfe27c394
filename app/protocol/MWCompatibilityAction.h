#pragma once
// The story-record compatibility refresh: sends the ids of stored stories to the story servant's
// "compatibility" function, brings the stored records up to date on the serial work queue (fresh
// addresses; folder entries of unknown age get the fresh album context and the all-ages plan, or only the
// all-ages plan for stories the server no longer knows), and then reports both lists.
//
// The shared instance is the start-up check: after its update it marks the story database up to date
// (MWUserDefaults::setIsUpdateToLastest); instances made with an id array set no mark.
//
// Threads: main thread (start, the answer, the mark and the report); the library update runs on the
// serial work queue's thread, and the report follows only after it, so a receiver of "found" reads
// records already updated. A failed request reaches the delegate as an error and changes nothing.
// Ownership: create with std::make_shared; the queued update keeps the action alive until it reported.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"

class MWAStory;

// What the delegate's onAction(action, data) receives (data.as<MWCompatibilityReport>()).
struct MWCompatibilityReport {
    std::vector<std::shared_ptr<MWAStory>> found; // the server's records, in answer order
    std::vector<int64_t> unfound;                 // ids the server does not know, in answer order
    std::vector<int64_t> array;                   // the ids the action was started with
};

class MWCompatibilityService : public MWWupBaseService {
public:
    explicit MWCompatibilityService(std::vector<int64_t> storyIDs) : storyIDs_(std::move(storyIDs)) {}
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "compatibility"; }
    std::string wupResponseClass() const override { return "SCompatibilityResp"; }

private:
    std::vector<int64_t> storyIDs_;
};

class MWCompatibilityAction : public MWBaseAction {
public:
    MWCompatibilityAction() = default;
    explicit MWCompatibilityAction(std::vector<int64_t> storyIDs) : array_(std::move(storyIDs)) {}
    ~MWCompatibilityAction() override;

    // The shared instance (no ids until its owner sets them), kept for the whole process (a
    // core::SharedSlot).
    static std::shared_ptr<MWCompatibilityAction> instance();

    const std::vector<int64_t>& array() const { return array_; }
    void setArray(std::vector<int64_t> ids) { array_ = std::move(ids); }

    // Sends a new request for the current ids.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

private:
    std::vector<int64_t> array_;
};
