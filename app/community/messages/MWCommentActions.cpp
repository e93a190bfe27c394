/*
 * Fetches the comments of a recording and posts new ones one at a time. A list action sends one
 * request, and its receiveData() turns the reply into an MWListInfo, reading the JSON leniently.
 * Posts share one instance kept in postCommentSlot(): the head of sendArr_ is the post in flight,
 * and its answer takes it off the queue, is reported under the caller's tag and lets the next one
 * go. Once the queue is empty the instance leaves the slot, so a later post starts a new one that
 * needs its delegate set again.
 */
#include "app/community/messages/MWCommentActions.h"

#include <algorithm>

#include "app/community/messages/MWCommentData.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Numbers.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Screen.h"

namespace {

using D = MWDictionaryActionData;

// The poster of comments; it forgets its delegate when it leaves the slot.
core::SharedSlot<MWPostCommentAction>& postCommentSlot() {
    // Allocated once and never deleted, so no static destructor runs for the slot at exit.
    static auto* slot = new core::SharedSlot<MWPostCommentAction>(
        {.retire = [](const std::shared_ptr<MWPostCommentAction>& gone) { gone->setActionDelegate({}); }});
    return *slot;
}

} // namespace

// ---- list -------------------------------------------------------------------------------------------

void MWGetCommentListService::updateRequestHeader(core::Json& header) {
    header["definition"] = MWNewMCBaseService::definitionForScale(ui::Screen::main().scale());
}

core::Json MWGetCommentListService::postObject() {
    return core::Json{{"story_id", storyID_}, {"last", int64_t{lastID_}}, {"limit", 99}};
}

MWGetCommentListAction::~MWGetCommentListAction() {
    if (service()) service()->cancel();
}

void MWGetCommentListAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A held service marks a running request. receiveData() releases it, after which the same
    // action can be started again.
    if (service()) return;
    MWBaseAction::sendService(std::make_shared<MWGetCommentListService>(storyID_, lastID_));
}

void MWGetCommentListAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate may drop the last outside reference to this action while it hears the result;
    // keep holds it until the method ends.
    auto keep = shared_from_this();
    // Released before reporting, so that a delegate calling start() from its callback is not
    // turned away.
    releaseService();
    if (onError(response)) return;
    const core::Json* r = D::dictionaryForKey(response.reply, "response");
    const core::Json body = r ? *r : core::Json::object();
    auto info = std::make_shared<MWListInfo>();
    const core::Json* total = D::numberForKey(body, "total");
    // A missing, boolean or non-numeric total becomes 0, and one too large for 32 bits is clamped:
    // 1e15 gives 2147483647.
    info->setCountInNet(total && !total->is_boolean() ? core::Numbers::clampTo<int32_t>(*total).value_or(0)
                                                      : 0);
    MWListInfo::Entries entries;
    if (const core::Json* comments = D::arrayForKey(body, "comments")) {
        for (const auto& entry : *comments) {
            if (!entry.is_object()) continue;
            auto c = MWCommentData::fromDictionary(entry);
            // The total is not lowered for a dropped entry, so a reply with total 3 and one
            // deleted comment gives two rows and a count of 3.
            if (MWCommentData::isDeleted(c->delReason)) continue;
            entries.emplace_back(std::move(c));
        }
    }
    info->setResult(std::move(entries));
    reportData(MWActionData(info));
}

// ---- post -------------------------------------------------------------------------------------------

core::Json MWPostCommentService::postObject() {
    core::Json body = core::Json::object();
    if (data_.message) body["msg"] = *data_.message;
    if (data_.replyID != -1) body["reply_id"] = int64_t{data_.replyID};
    body["story_id"] = data_.storyID;
    return body;
}

// Strips blanks from the front and answers true at the first other character. A tab, an
// ideographic space and then "a" loses one byte, then three, and stops at the "a".
bool MWPostCommentAction::isPostableText(const std::optional<std::string>& text) {
    if (!text) return false;
    // ASCII white space and the ideographic space count as blank.
    std::string_view s = *text;
    while (!s.empty()) {
        if (s[0] == ' ' || s[0] == '\t' || s[0] == '\n' || s[0] == '\r' || s[0] == '\v' || s[0] == '\f') {
            // The ideographic space is three bytes in UTF-8 and must go as a whole. With fewer
            // than three bytes left, substr() gives a shorter piece that does not match.
            s.remove_prefix(1);
        } else if (s.substr(0, 3) == "\xE3\x80\x80") {
            s.remove_prefix(3);
        } else {
            return true;
        }
    }
    return false;
}

bool MWPostCommentAction::addStoryID(int32_t storyID, const std::optional<std::string>& message, int replyID,
                                     int tag) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isPostableText(message)) return false;
    shareAction()->addData(MWPostCommentData{message, replyID, storyID, tag});
    return true;
}

void MWPostCommentAction::setDelegate(std::weak_ptr<MWBaseActionDelegate> delegate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Creates an instance when none exists. There is one delegate for the whole queue, so the last
    // one set also hears the answers to posts queued earlier.
    shareAction()->setActionDelegate(std::move(delegate));
}

std::shared_ptr<MWPostCommentAction> MWPostCommentAction::shareAction() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return postCommentSlot().get();
}

std::shared_ptr<MWPostCommentAction> MWPostCommentAction::currentAction() {
    return postCommentSlot().peek();
}

void MWPostCommentAction::destoryAction() {
    STORYAPP_DCHECK_MAIN_THREAD();
    postCommentSlot().reset();
}

MWPostCommentAction::~MWPostCommentAction() {
    if (service()) service()->cancel();
}

void MWPostCommentAction::addData(MWPostCommentData data) {
    sendArr_.push_back(std::move(data));
    // With more than one post queued the head is already in flight, and receiveData() sends the
    // rest in turn.
    if (sendArr_.size() == 1) sendService();
}

void MWPostCommentAction::sendService() {
    // A delegate may post again while it hears an answer. If the queue was empty, addData() has
    // then already sent the new head, and the call from receiveData() must not send it twice.
    if (service() || sendArr_.empty()) return;
    MWBaseAction::sendService(std::make_shared<MWPostCommentService>(sendArr_.front()));
}

void MWPostCommentAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (sendArr_.empty()) return;
    // Copied and taken off before the delegate is told, since a post made from the callback
    // changes the queue.
    const MWPostCommentData head = sendArr_.front();
    sendArr_.pop_front();
    if (response.kError) {
        reportError(*response.kError);
    } else {
        const core::Json* r = D::dictionaryForKey(response.reply, "response");
        // A reply without an id is still reported as a success, with a null "net".
        core::Json net = r && r->contains("id") ? (*r)["id"] : core::Json();
        reportData(MWActionData(std::make_shared<core::Json>(core::Json{{"local", head.tag}, {"net", net}})));
    }
    if (!sendArr_.empty()) {
        // The delegate may have emptied or refilled the slot during the report; only an instance
        // that still sits there may clear it.
        sendService();
    } else if (postCommentSlot().peek().get() == this) {
        destoryAction();
    }
}
