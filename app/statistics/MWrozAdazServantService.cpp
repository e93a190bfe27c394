/*
 * Carries one packet to the statistics servant and turns the reply into stored settings and a
 * delegate callback. The constructor reads the packet's function name, start() moves the bytes
 * into a request, and the request calls back requestFinished() or requestFailed(). Settings are
 * written before the delegate is told, so it can read the new values. The object must be owned by
 * a shared_ptr, because start() and the callbacks take references to it from itself.
 */
#include "app/statistics/MWrozAdazServantService.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/UniPacket.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"

namespace {
constexpr double kServantTimeOutSeconds = 80.0;
constexpr int kServantRetries = 2;
} // namespace

MWrozAdazServantService::MWrozAdazServantService(JceBytes data) : data_(std::move(data)) {
    // The function name of the packet, so the sender knows what is in flight before any reply.
    if (auto packet = UniPacket::fromData(JceByteView(data_.data(), data_.size()))) {
        requestFuncName_ = packet->sFuncName;
    }
}

// An exchange released before its reply takes its request with it.
MWrozAdazServantService::~MWrozAdazServantService() {
    if (request_) request_->clearDelegatesAndCancel();
}

std::shared_ptr<MWrozAdazServantService> MWrozAdazServantService::initWithData(JceBytes data) {
    return std::make_shared<MWrozAdazServantService>(std::move(data));
}

void MWrozAdazServantService::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The held request doubles as the "already started" mark. A second pass would post an empty
    // body, since data_ is emptied below.
    if (request_) return;
    auto request = MWNetCallRequest::requestWithURL(MWServerHosts::wupURL());
    request->setShouldCompressRequestBody(true);
    request->setAllowCompressedResponse(true);
    request->setTeaKey(GWTeaKeyGenerator::teaKeyOfStat());
    request->setShouldTeaEncryptRequestBody(true);
    request->setAllowTeaEncryptedResponse(true);
    request->setAllowStatEncrypt(true);
    request->setShouldContinueWhenAppEntersBackground(true);
    request->setTimeOutSeconds(kServantTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kServantRetries);
    // A weak reference, because the exchange already owns the request and a strong one back would
    // keep both alive for ever.
    request->setDelegate(weak_from_this());
    request->appendPostData(std::string(data_.begin(), data_.end()));
    // The request holds the body now.
    JceBytes().swap(data_);
    request_ = std::move(request);
    request_->startAsynchronous();
}

void MWrozAdazServantService::cancel() {
    // The delegate goes first, so nothing can reach it while the request is cancelled. The request
    // itself stays held, so a later start() does not send again.
    delegate_.reset();
    if (request_) request_->clearDelegatesAndCancel();
}

void MWrozAdazServantService::requestFinished(const std::shared_ptr<net::HttpRequest>& finished) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate may drop its reference to the exchange inside the callback; this one keeps the
    // object valid until the method returns.
    auto keep = shared_from_this();
    const int status = finished->responseStatusCode();
    std::string body = finished->responseData();
    std::optional<UniPacket> packet;
    if (status >= 200 && status < 300 && !body.empty()) {
        // The view only points into `body`, so that local must stay alive while the packet is
        // decoded.
        packet = UniPacket::fromData(JceByteView(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    }
    if (!packet) {
        LOG_INFO("stat-servant", requestFuncName_ << ": no readable reply (HTTP " << status << ")");
        throwServiceFailed();
        return;
    }
    funcName_ = packet->sFuncName;
    const int32_t ret = packet->attributes().intValueWithName("");
    returnCode_ = ret;
    if (ret == 0) {
        if (funcName_ == "regist") {
            reqStat_ = static_cast<int32_t>(packet->attributes().longlongValueWithName("uDevice"));
            // An id that is already stored is not overwritten by a later reply. The new one is
            // stored before the replay, so that code can read it.
            if (reqStat_ > 0 && MWRozAdazServantHelper::deviceID() == 0) {
                MWUserDefaults::setInteger(reqStat_, MWRozAdazServantHelper::kDeviceIdKey);
                MWRozAdazServantHelper::reportDeviceReceiveID();
            }
        } else if (funcName_ == "reports") {
            uTime_ = static_cast<uint32_t>(packet->attributes().longlongValueWithName("uTime"));
            MWUserDefaults::setInteger(uTime_, MWRozAdazServantHelper::kFirstTimeKey);
        } else if (funcName_ == "reportToken") {
            // With no token set on this exchange, the stored one is left as it was.
            if (!reportedToken_.empty())
                MWUserDefaults::setString(reportedToken_, MWRozAdazServantHelper::kTokenKey);
        } else if (funcName_ == "listenCourse") {
            core::NotificationCenter::defaultCenter().post(kMWEducationPlayNotification);
        }
    } else {
        LOG_INFO("stat-servant", funcName_ << " refused with code " << ret);
    }
    throwServiceSucceed();
}

void MWrozAdazServantService::requestFailed(const std::shared_ptr<net::HttpRequest>&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    LOG_INFO("stat-servant", requestFuncName_ << ": no answer");
    throwServiceFailed();
}

void MWrozAdazServantService::throwServiceSucceed() {
    // Locking holds the delegate for the length of the call; if it is already gone, the result is
    // dropped silently.
    if (auto d = delegate_.lock()) d->onServiceSucceed(shared_from_this());
}

void MWrozAdazServantService::throwServiceFailed() {
    if (auto d = delegate_.lock()) d->onServiceFailed(shared_from_this());
}
