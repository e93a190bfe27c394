#include "app/recording/upload/MWMCGetListAction.h"

#include <utility>

#include "app/account/MWAccountLogoutManager.h"
#include "app/account/MWMyParticipatedAction.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {
constexpr const char* kGetListTag = "recording.cloud-list";

// The app's check; a check still running when the slot is reset is cancelled.
core::SharedSlot<MWMCGetListAction>& uploadedListCheckSlot() {
    static auto* slot = new core::SharedSlot<MWMCGetListAction>(
        {.retire = [](const std::shared_ptr<MWMCGetListAction>& released) { released->cancel(); }});
    return *slot;
}
} // namespace

MWMCGetListAction::MWMCGetListAction() : listInfo_(std::make_shared<MWListInfo>()) {}

std::shared_ptr<MWMCGetListAction> MWMCGetListAction::checkUploadedList() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto check = uploadedListCheckSlot().get();
    if (!check->isSending()) check->start();
    return check;
}

std::shared_ptr<MWMCGetListAction> MWMCGetListAction::sharedCheck() {
    return uploadedListCheckSlot().peek();
}

void MWMCGetListAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isSending()) return;
    cancelled_ = false;
    listInfo_->editableResult().clear();
    listInfo_->setCountInNet(0);
    seen_.clear();
    startPage(0);
}

void MWMCGetListAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    cancelled_ = true;
    if (auto page = std::move(page_)) {
        page->setActionDelegate({});
        page->cancel();
    }
}

void MWMCGetListAction::startPage(int32_t lastID) {
    page_ = std::make_shared<MWMyParticipatedAction>(lastID);
    page_->setActionDelegate(
        std::weak_ptr<MWBaseActionDelegate>(std::static_pointer_cast<MWMCGetListAction>(shared_from_this())));
    // Signed out, the page answers at once from start().
    auto page = page_;
    page->start();
}

void MWMCGetListAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!page_ || action != page_) return;
    auto keep = shared_from_this();
    page_.reset();
    auto list = data.as<MWListInfo>();
    bool added = false;
    int32_t lastID = 0;
    if (list) {
        listInfo_->setCountInNet(list->countInNet());
        listInfo_->setTotalPraiseCount(list->totalPraiseCount());
        listInfo_->setTotalPlayCount(list->totalPlayCount());
        listInfo_->setTotalComment(list->totalComment());
        listInfo_->setTotalShare(list->totalShare());
        for (const auto& value : list->result()) {
            auto entry = value.as<MWParticipatedData>();
            if (!entry) continue;
            lastID = entry->recordID;
            // A server that repeats a page must not keep the paging going.
            if (seen_.insert(entry->recordID).second) {
                listInfo_->editableResult().push_back(value);
                added = true;
            }
        }
    }
    const bool complete = static_cast<int64_t>(listInfo_->result().size()) >= listInfo_->countInNet();
    if (added && !complete) {
        startPage(lastID);
        return;
    }
    if (!complete) {
        // The server stopped short of its own total: the list is not complete, so nothing may be taken as
        // gone from it.
        LOG_WARN(kGetListTag, "the upload list ended at " << listInfo_->result().size() << " of "
                                                          << listInfo_->countInNet() << " entries");
        reportError(core::Error{kErrorDomain, -10000, "incomplete upload list"});
        return;
    }
    match();
}

void MWMCGetListAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!page_ || action != page_) return;
    auto keep = shared_from_this();
    page_.reset();
    // The page request already signed the user out and turned 11 and 12 into -30001.
    reportError(error);
}

void MWMCGetListAction::match() {
    std::set<std::string> ids;
    for (const auto& value : listInfo_->result()) {
        if (auto entry = value.as<MWParticipatedData>()) ids.insert(std::to_string(entry->recordID));
    }
    matching_ = true;
    auto cleaned = std::make_shared<std::vector<std::string>>();
    auto self = std::static_pointer_cast<MWMCGetListAction>(shared_from_this());
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [ids = std::move(ids), cleaned] { *cleaned = convertResponseDataToCDRecord(ids); },
        [self, cleaned] {
            self->matching_ = false;
            if (self->cancelled_) return;
            self->cleanedRecordIDs_ = *cleaned;
            self->reportData(MWActionData(self->listInfo_));
        }));
}

std::vector<std::string>
MWMCGetListAction::convertResponseDataToCDRecord(const std::set<std::string>& serverIDs) {
    std::vector<std::string> cleanedIDs;
    auto records = CDRecord::findAllWithError();
    if (!records) {
        LOG_WARN(kGetListTag, "cannot read the recordings: " << records.error().message);
        return cleanedIDs;
    }
    std::vector<std::shared_ptr<CDRecord>> gone;
    for (const auto& record : *records) {
        auto id = record->upload_GWService_ID();
        if (!id || id->empty() || serverIDs.count(*id)) continue;
        gone.push_back(record);
        cleanedIDs.push_back(*id);
    }
    if (!gone.empty()) MWAccountLogoutManager::cleanServerStateWithRecords(gone);
    return cleanedIDs;
}
