/*
 * Fetches a batch of messages, merges it into the list held by listInfo_, rewrites the user's
 * cache file and reports the outcome to the delegate. start() sends the service and the answer
 * arrives in receiveData, which hands it to receiveSuccess or receiveFailed. The mode given to
 * start() is kept in bMessageCenter_ until the reply, where it decides which end of the list the
 * batch joins.
 */
#include "app/community/messages/MWMessageCenterFootAction.h"

#include <algorithm>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/community/messages/MWMessageCenterData.h"
#include "app/community/messages/MWTypedReads.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

namespace {
using D = MWDictionaryActionData;
} // namespace

MWMessageCenterFootAction::MWMessageCenterFootAction() : listInfo_(std::make_shared<MWListInfo>()) {}

MWMessageCenterFootAction::~MWMessageCenterFootAction() {
    if (service()) {
        service()->cancel();
    }
}

std::shared_ptr<MWMessageCenterFootAction>
MWMessageCenterFootAction::initWithMessageLastItem(const MessageList& lastItems) {
    auto action = std::make_shared<MWMessageCenterFootAction>();
    MWListInfo::Entries entries;
    entries.reserve(lastItems.size());
    for (const auto& m : lastItems) {
        if (m) entries.emplace_back(m);
    }
    action->listInfo_->setResult(std::move(entries));
    return action;
}

void MWMessageCenterFootAction::start(bool pageMode) {
    STORYAPP_DCHECK_MAIN_THREAD();
    releaseService();
    // Set before the request is sent, because receiveSuccess reads it when the reply is merged.
    bMessageCenter_ = pageMode;
    sendService(std::make_shared<MWMessageCenterService>());
}

void MWMessageCenterFootAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    releaseService();
}

MWMessageCenterFootAction::MessageList MWMessageCenterFootAction::messages() const {
    MessageList list;
    for (const auto& e : listInfo_->result()) {
        if (auto m = e.as<MWMessageCenterData>()) list.push_back(std::move(m));
    }
    return list;
}

void MWMessageCenterFootAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate may drop its reference to this action during the callback; this one keeps the
    // object alive until the method returns.
    auto keep = shared_from_this();
    // Released before the delegate is told, so that a start() made from within the callback does
    // not have its new service released here.
    releaseService();
    if (response.kError) {
        receiveFailed(*response.kError);
        return;
    }
    receiveSuccess(response.reply);
}

MWMessageCenterFootAction::MessageList
MWMessageCenterFootAction::addMessageList(MessageList list, const MessageList& batch, bool pageMode) {
    if (batch.empty()) return list;
    // Only the excess over the bound goes, from the old end of the list; a batch larger than the bound on
    // its own keeps its first kMaxMessages entries.
    const size_t total = list.size() + batch.size();
    if (total > kMaxMessages) {
        // Trimming is from the back in both modes and happens before the insert. With 990 messages
        // and a batch of 20, the total is 1010, so 10 go and 980 + 20 fill the bound. With 5
        // messages and a batch of 1200, all 5 go and 1000 of the batch are kept.
        const size_t drop = std::min(total - kMaxMessages, list.size());
        list.resize(list.size() - drop);
    }
    // Cannot underflow: after the trim the list holds at most kMaxMessages entries, even if it
    // came in longer.
    const size_t room = kMaxMessages - list.size();
    auto batchEnd = batch.begin() + static_cast<std::ptrdiff_t>(std::min(room, batch.size()));
    if (pageMode) {
        list.insert(list.end(), batch.begin(), batchEnd);
    } else {
        list.insert(list.begin(), batch.begin(), batchEnd);
    }
    return list;
}

core::Error MWMessageCenterFootAction::mappedError(const core::Error& error) {
    if (error.code == 11 || error.code == 12) {
        // The original domain, code and message are all replaced, so the delegate can recognise an
        // expired login by one domain and code.
        return core::Error{kMWLoginExpiredErrorDomain, kMWLoginExpiredErrorCode, ""};
    }
    return error;
}

void MWMessageCenterFootAction::receiveSuccess(const core::Json& reply) {
    const core::Json* responsePtr = D::dictionaryForKey(reply, "response");
    // A reply without a "response" dictionary reads as an empty one: total and count become 0, the
    // list stays as it was, and the delegate still gets data, not an error.
    const core::Json response = responsePtr ? *responsePtr : core::Json::object();
    const int32_t total = mw_messages::numberForKey<int32_t>(response, "total");
    const int32_t count = mw_messages::numberForKey<int32_t>(response, "count");

    MessageList batch;
    bool isNewMessage = false;
    if (const core::Json* msgs = D::arrayForKey(response, "msgs")) {
        batch.reserve(std::min(msgs->size(), kMaxMessages));
        for (const auto& entry : *msgs) {
            if (batch.size() >= kMaxMessages) {
                // Nothing past the bound can be kept; it still counts for the notice flag.
                const core::Json* t = D::valueForKey(entry, "type", D::Kind::Any);
                // A temporary message lets typeValue() read the type in the same way as for kept
                // entries, so 2 and "2" both count, without decoding the other fields.
                MWMessageCenterData probe;
                if (t) probe.type = *t;
                isNewMessage = isNewMessage || probe.typeValue() == MWMessageCenterData::kTypeSystem;
                continue;
            }
            auto m = MWMessageCenterData::fromDictionary(entry);
            if (m->typeValue() == MWMessageCenterData::kTypeSystem) {
                // Filled in before the merge, so the default icon goes into the cache file as well
                // as into the list.
                if (!m->icon || m->icon->empty()) {
                    if (auto icon = MWPhotoWallHelper::defaultIconURL()) m->icon = *icon;
                }
                isNewMessage = true;
            }
            batch.push_back(std::move(m));
        }
    }

    // An empty batch leaves both the list and the cache file alone; only the counters and the
    // notice flag below are updated.
    if (!batch.empty()) {
        MessageList merged = addMessageList(messages(), batch, bMessageCenter_);
        if (auto user = MWAccountCommonMethod::tencentGarrowUser()) {
            // Must run before the loop below moves the pointers out of merged; afterwards
            // writeCache would find only nulls and store a count of 0. The delegate gets the
            // merged list whether or not the write succeeds.
            MWMessageCenterData::writeCache(*user, merged, total);
        }
        MWListInfo::Entries entries;
        entries.reserve(merged.size());
        for (auto& m : merged)
            entries.emplace_back(std::move(m));
        listInfo_->setResult(std::move(entries));
    }
    listInfo_->setCountInNet(total);
    // This is the server's "count", not the length of the merged list.
    listInfo_->setTotalPlayCount(count);
    listInfo_->setIsNewMessage(isNewMessage);
    reportData(MWActionData(listInfo_));
}

void MWMessageCenterFootAction::receiveFailed(const core::Error& error) {
    reportError(mappedError(error));
}
