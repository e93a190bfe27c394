/*
 * Uploads stored behaviour records in batches, one run at a time. A static try method checks
 * canReport(), then send() raises the sending flag and starts the shared MWStatisticsAction, which
 * fetches a batch and gives it to a new MWStatisticsService. The service reports back through a
 * weak delegate; accepted records are deleted, refused ones stay stored. Either way a 300 s timer
 * follows, after which the run sends again or ends through actionExit(). The flag and the slot
 * outlive a single batch and must change together.
 */
#include "app/statistics/MWStatisticsAction.h"

#include <limits>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/transport/MWDeviceFacts.h"
#include "app/statistics/MWStatisticsHelper.h"
#include "platform/core/JsonParse.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {
constexpr double kRecordsTimeOutSeconds = 8.0;
constexpr int kRecordsRetries = 2;

bool& sendingFlag() {
    static bool sending = false;
    return sending;
}
// The action of the run that uploads the records. The run ends with it: it is cancelled when it leaves the
// slot, and nothing is sending any more.
core::SharedSlot<MWStatisticsAction>& recordsActionSlot() {
    static auto* slot = new core::SharedSlot<MWStatisticsAction>(
        {.retire = [](const std::shared_ptr<MWStatisticsAction>& gone) {
            // Stops the timer and the request before the flag falls, so no late callback acts for
            // a run that is over.
            gone->cancel();
            sendingFlag() = false;
        }});
    return *slot;
}
} // namespace

// ---- Service ----

MWStatisticsService::MWStatisticsService(std::vector<std::shared_ptr<store::ManagedObject>> records)
    : records_(std::move(records)) {}

// Calls clearRequest() and not cancel(): cancel() goes on to requestFailed(), whose
// shared_from_this() throws once the last shared_ptr is gone.
MWStatisticsService::~MWStatisticsService() {
    clearRequest();
}

std::string MWStatisticsService::makeURL() const {
    return MWServerHosts::statURL();
}

core::Json MWStatisticsService::makeRequestInfo() const {
    core::Json list = core::Json::array();
    for (const auto& record : records_) {
        const double stamp = record->real("timeStamp");
        // Casting a double outside the uint64_t range is undefined, so the time is bounded first;
        // 1.8e19 lies just under 2^64 (about 1.845e19). For example 1398916800.7 becomes
        // 1398916800, while a negative, larger or NaN time becomes 0.
        const uint64_t seconds = stamp > 0 && stamp < 1.8e19 ? static_cast<uint64_t>(stamp) : uint64_t{0};
        const auto message = record->value("message");
        list.push_back({{"action_id", record->integer("eventID")},
                        {"object_id", record->integer("targetID")},
                        {"message", message.isNull() ? core::Json(nullptr) : core::Json(message.toString())},
                        {"timestamp", seconds}});
    }
    return list;
}

core::Json MWStatisticsService::makePostDictionary() const {
    return core::Json{{"app_name", "Mowlo"},
                      {"app_version", MWUtilityClass::getBundleVersion()},
                      {"identifier", MWUtilityClass::cfUUIDfromKeyChain()},
                      {"request_name", kRequestName},
                      {"channel", kChannel},
                      {"model", MWDeviceFacts::model()},
                      {"system_name", MWDeviceFacts::systemName()},
                      {"system_version", MWDeviceFacts::systemVersion()},
                      {"request_info", makeRequestInfo()}};
}

std::string MWStatisticsService::makePostData() const {
    return makePostDictionary().dump();
}

std::shared_ptr<MWNetCallRequest> MWStatisticsService::makeRequest() {
    auto request = MWNetCallRequest::requestWithURL(makeURL());
    request->setRequestMethod("POST");
    request->setShouldCompressRequestBody(true);
    request->setAllowCompressedResponse(true);
    request->setTimeOutSeconds(kRecordsTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kRecordsRetries);
    request->setDelegate(weak_from_this());
    request->appendPostData(makePostData());
    return request;
}

void MWStatisticsService::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // request_ stays set after the reply, so a second start() does nothing until clearRequest()
    // has run.
    if (request_) return;
    request_ = makeRequest();
    request_->startAsynchronous();
}

void MWStatisticsService::cancel() {
    // Detaching first keeps the transport from reporting the same request again; the null argument
    // then makes the error "cancelled".
    clearRequest();
    requestFailed(nullptr);
}

void MWStatisticsService::clearRequest() {
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
}

std::optional<core::Error> MWStatisticsService::onResponseData(const std::string& body) {
    auto reply = core::parseJson(body, MWUtilityClass::kMaxJsonDepth);
    // The type is tested before the value is read: 100 passes, but "100", 100.0 and a missing key
    // are refused.
    if (reply && reply->is_object() && reply->contains("ret") && (*reply)["ret"].is_number_integer() &&
        (*reply)["ret"].get<int64_t>() == 100) {
        return std::nullopt;
    }
    return core::Error{kErrorDomain, kErrorCode, ""};
}

void MWStatisticsService::requestFinished(const std::shared_ptr<net::HttpRequest>& finished) {
    auto keep = shared_from_this();
    const int status = finished->responseStatusCode();
    // The status decides first: a 500 reply fails even if its body says "ret": 100, and a 200
    // reply must still pass onResponseData().
    error_ = status >= 200 && status < 300 ? onResponseData(finished->responseData())
                                           : core::Error{kErrorDomain, kErrorCode, ""};
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (error_) {
        delegate->onServiceFailed(keep);
    } else {
        delegate->onServiceSucceed(keep);
    }
}

void MWStatisticsService::requestFailed(const std::shared_ptr<net::HttpRequest>& failed) {
    auto keep = shared_from_this();
    error_ =
        failed && failed->error() ? *failed->error() : core::Error{kErrorDomain, kErrorCode, "cancelled"};
    if (auto delegate = delegate_.lock()) delegate->onServiceFailed(keep);
}

// ---- Action ----

bool MWStatisticsAction::canReport() {
    return !sendingFlag() && MWStatisticsHelper::statisticsReportSwitch() &&
           MWStatisticsHelper::getRecordsCount() > 0;
}

// Ignores the batch threshold: 5 stored records are sent after launching, whereas an insert waits
// for 100.
bool MWStatisticsAction::tryToSendAfterLaunching() {
    if (!canReport()) return false;
    send();
    return true;
}

// True means only that the threshold was checked; with 99 records it is returned though nothing is
// sent.
bool MWStatisticsAction::tryToSendAfterInsertingRecord() {
    if (!canReport()) return false;
    sendIfRecordsEnough();
    return true;
}

// Serves both inserts and the timer after an accepted batch. For an insert below the threshold
// there is no run to end, and actionExit() just leaves the flag false.
void MWStatisticsAction::sendIfRecordsEnough() {
    if (MWStatisticsHelper::getRecordsCount() < kBatchThreshold) {
        actionExit();
    } else {
        send();
    }
}

void MWStatisticsAction::send() {
    // Raised before start(), because start() may find no records and lower it again through
    // actionExit(); set afterwards, it would stay true with no run and block later uploads.
    sendingFlag() = true;
    recordsActionSlot().get()->start();
}

void MWStatisticsAction::actionExit() {
    releaseAction();
    sendingFlag() = false;
}

void MWStatisticsAction::releaseAction() {
    recordsActionSlot().reset();
}

bool MWStatisticsAction::isSending() {
    return sendingFlag();
}

std::shared_ptr<MWStatisticsAction> MWStatisticsAction::currentAction() {
    return recordsActionSlot().peek();
}

void MWStatisticsAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto records = MWStatisticsHelper::getLimitedRecords();
    if (!records || records->empty()) {
        // Nothing to upload after all: the run ends rather than stay "sending" for ever.
        actionExit();
        return;
    }
    service_ = std::make_shared<MWStatisticsService>(std::move(*records));
    service_->setDelegate(weak_from_this());
    service_->start();
}

void MWStatisticsAction::onServiceSucceed(const std::shared_ptr<MWStatisticsService>& service) {
    auto keep = shared_from_this();
    // The records belong to the service, so they are used before service_ is dropped. Dropping it
    // makes isUploading() false, while the sending flag stays true and blocks a second run during
    // the wait.
    MWStatisticsHelper::deleteRecords(service->records());
    service_.reset();
    std::weak_ptr<MWStatisticsAction> weak = weak_from_this();
    delayed_.start(kDelaySeconds, false, [weak] {
        if (auto self = weak.lock()) self->serviceDidSucceed();
    });
}

void MWStatisticsAction::onServiceFailed(const std::shared_ptr<MWStatisticsService>&) {
    auto keep = shared_from_this();
    LOG_INFO("statistics", "behaviour records not accepted; kept for a later run");
    service_.reset();
    std::weak_ptr<MWStatisticsAction> weak = weak_from_this();
    delayed_.start(kDelaySeconds, false, [weak] {
        if (auto self = weak.lock()) self->serviceDidFailed();
    });
}

void MWStatisticsAction::serviceDidSucceed() {
    // sendIfRecordsEnough() may end the run and release this very action, so a reference is held
    // until the method returns.
    auto keep = shared_from_this();
    sendIfRecordsEnough();
}

// After a failure the run ends even if 100 or more records remain; they wait for the next insert
// or launch.
void MWStatisticsAction::serviceDidFailed() {
    auto keep = shared_from_this();
    actionExit();
}

void MWStatisticsAction::cancel() {
    delayed_.invalidate();
    if (service_) {
        // The member is emptied and the delegate cleared before the request is stopped, so no
        // callback reaches an action that is being retired.
        auto service = std::move(service_);
        service->setDelegate({});
        service->clearRequest();
    }
}
