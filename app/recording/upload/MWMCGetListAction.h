#pragma once
// MWMCGetListAction: the signed-in user's uploaded recordings as the server lists them, matched with the
// recordings kept on this device.
//
//     auto list = std::make_shared<MWMCGetListAction>();
//     list->setActionDelegate(me); list->start();
//     ... onAction(data: an MWListInfo with every listed entry) or onAction(error)
//
// The server's list is the own upload list (command 508, MWMyParticipatedService), asked page after page
// (99 entries a page, each page after the record id of the last entry received) until it holds "total"
// entries or a page brings nothing new. Only a complete list is matched: a recording is gone from the
// server only when the whole list does not name it.
//
// Matching (convertResponseDataToCDRecord): every local recording with a server id (upload_GWService_ID)
// that the list does not hold gets its server state cleared (MWAccountLogoutManager::
// cleanServerStateWithRecords); the others are left as they are. It runs on the serial work queue; the
// delegate hears the list afterwards, on the main thread.
//
// Failures, reported before anything is matched: signed out, -30002 of "com.garrow.ZazizUvuzoErrorDomain"
// at once and nothing sent; the server's code 11 or 12 (the login is no longer accepted) signs the user out
// (GWSignUpManager::logOutTencent) and reports -30001 of that domain; any other error unchanged.
//
// The app's own check (checkUploadedList) runs whenever the signed-in user's own baby-show page loads its
// works: one shared action, started unless it is still running, kept until the next check.
//
// Thread contract: main thread (start, cancel, the replies); the matching runs on the serial work queue.
// The owner keeps the action until it answers; a cancelled action reports nothing.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"

class MWListInfo;
class MWMyParticipatedAction;

class MWMCGetListAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    static constexpr const char* kErrorDomain = "com.garrow.ZazizUvuzoErrorDomain";

    MWMCGetListAction();

    // Starts the app's shared check of the server's list against the local recordings, unless it is running
    // (signed out it ends at once with -30002). Returns the shared action.
    static std::shared_ptr<MWMCGetListAction> checkUploadedList();
    // The shared action, if a check was started (null after the slot was reset).
    static std::shared_ptr<MWMCGetListAction> sharedCheck();

    void start() override;
    void cancel() override;
    bool isSending() const { return page_ != nullptr || matching_; }

    // Every entry received so far, in the server's order; countInNet = the server's total.
    const std::shared_ptr<MWListInfo>& listInfo() const { return listInfo_; }

    // On the calling thread's store context: clears the server state of every recording whose server id
    // is not among `serverIDs` (decimal texts). Returns the server ids whose state was cleared.
    static std::vector<std::string> convertResponseDataToCDRecord(const std::set<std::string>& serverIDs);

    // The server ids cleared by the last completed match.
    const std::vector<std::string>& cleanedRecordIDs() const { return cleanedRecordIDs_; }

    // MWBaseActionDelegate: the answers of the page request.
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

private:
    void startPage(int32_t lastID);
    void match();

    std::shared_ptr<MWListInfo> listInfo_;
    std::shared_ptr<MWMyParticipatedAction> page_;
    std::set<int32_t> seen_;
    std::vector<std::string> cleanedRecordIDs_;
    bool matching_ = false;
    bool cancelled_ = false;
};
