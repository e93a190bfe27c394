#include "app/protocol/transport/MWNetCallRequest.h"

#include <utility>

#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Log.h"
#include "platform/net/Gzip.h"
#include "platform/net/NetError.h"

namespace {

bool headerContains(const std::optional<std::string>& value, const char* token) {
    return value && value->find(token) != std::string::npos;
}

JceByteView bytesOf(const std::string& s) {
    return JceByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

} // namespace

MWNetCallRequest::MWNetCallRequest(std::string url) : net::HttpRequest(std::move(url)) {}

MWNetCallRequest::~MWNetCallRequest() {
    // A request dropped without an end (its end never delivered) lets go of its task all the same.
    endBackgroundTask();
}

std::shared_ptr<MWNetCallRequest> MWNetCallRequest::requestWithURL(std::string url) {
    return std::make_shared<MWNetCallRequest>(std::move(url));
}

std::shared_ptr<MWNetCallRequest> MWNetCallRequest::self() {
    return std::static_pointer_cast<MWNetCallRequest>(shared_from_this());
}

std::string MWNetCallRequest::teaKey() const {
    std::lock_guard lock(mwMutex_);
    return teaKey_;
}
void MWNetCallRequest::setTeaKey(std::string key) {
    if (!acceptsConfiguration("setTeaKey")) {
        return;
    }
    std::lock_guard lock(mwMutex_);
    teaKey_ = std::move(key);
}
std::string MWNetCallRequest::teaEncryptedPostBody() const {
    std::lock_guard lock(mwMutex_);
    return teaEncryptedPostBody_;
}
std::string MWNetCallRequest::teaEncryptedPostBodyFilePath() const {
    std::lock_guard lock(mwMutex_);
    return teaEncryptedPostBodyFilePath_;
}
void MWNetCallRequest::setTeaEncryptedPostBodyFilePath(std::string path) {
    if (!acceptsConfiguration("setTeaEncryptedPostBodyFilePath")) {
        return;
    }
    std::lock_guard lock(mwMutex_);
    teaEncryptedPostBodyFilePath_ = std::move(path);
}
std::weak_ptr<MWNetCallDelegate> MWNetCallRequest::mowloNetCallDelegate() const {
    std::lock_guard lock(mwMutex_);
    return netCallDelegate_;
}
void MWNetCallRequest::setMowloNetCallDelegate(std::weak_ptr<MWNetCallDelegate> delegate) {
    if (!acceptsConfiguration("setMowloNetCallDelegate")) {
        return;
    }
    std::lock_guard lock(mwMutex_);
    netCallDelegate_ = std::move(delegate);
}

ui::Application::BackgroundTaskIdentifier MWNetCallRequest::backgroundTask() const {
    std::lock_guard lock(mwMutex_);
    return backgroundTask_;
}

void MWNetCallRequest::beginBackgroundTaskIfAsked() {
    // The desktop always multitasks: only the request's own flag decides.
    if (!shouldContinueWhenAppEntersBackground()) {
        return;
    }
    std::weak_ptr<MWNetCallRequest> weak = self();
    const auto task = ui::Application::beginBackgroundTask([weak] {
        // Time is up before the request ended: let go of the task and give up the request.
        if (auto request = weak.lock()) {
            request->endBackgroundTask();
            request->cancel();
        }
    });
    bool endedMeanwhile = false;
    {
        std::lock_guard lock(mwMutex_);
        endedMeanwhile = ended_;
        if (!endedMeanwhile) {
            backgroundTask_ = task;
        }
    }
    if (endedMeanwhile) {
        // A cancel was delivered while the request was being built: nothing holds the task.
        ui::Application::endBackgroundTask(task);
    }
}

void MWNetCallRequest::endBackgroundTask() {
    ui::Application::BackgroundTaskIdentifier task = ui::Application::kInvalidBackgroundTask;
    {
        std::lock_guard lock(mwMutex_);
        task = std::exchange(backgroundTask_, ui::Application::kInvalidBackgroundTask);
    }
    if (task != ui::Application::kInvalidBackgroundTask) {
        ui::Application::endBackgroundTask(task);
    }
}

void MWNetCallRequest::requestDidEnd() {
    {
        std::lock_guard lock(mwMutex_);
        ended_ = true;
    }
    endBackgroundTask();
}

core::Status MWNetCallRequest::buildPostBody() {
    // The request starts here on the network thread: first the background task, then the delegate.
    beginBackgroundTaskIfAsked();
    // The last moment the delegate may still change the address or the body.
    if (auto delegate = mowloNetCallDelegate().lock()) {
        delegate->requestStartedOnRquestThread(self());
    }
    if (auto status = net::HttpRequest::buildPostBody(); !status) {
        return status;
    }
    if (!shouldTeaEncryptRequestBody()) {
        return core::Status::success();
    }
    if (!postBodyFilePath().empty()) {
        // Enciphering a streamed body is not supported; sending it in the clear would break the contract.
        return net::makeHttpError(net::kInternalErrorWhileBuildingRequest,
                                  "A body streamed from a file cannot be enciphered");
    }
    std::string plain = bodyToSend();
    if (plain.empty()) {
        return core::Status::success();
    }
    JceBytes sealed = GWCrypt::encrypt(bytesOf(plain), teaKey());
    std::string wire(sealed.begin(), sealed.end());
    {
        std::lock_guard lock(mwMutex_);
        teaEncryptedPostBody_ = wire;
    }
    setBodyToSend(std::move(wire));
    return core::Status::success();
}

void MWNetCallRequest::buildRequestHeaders() {
    net::HttpRequest::buildRequestHeaders();
    if (allowStatEncrypt()) {
        // The statistics pair replaces the whole gzip and cipher family; the body is still transformed.
        removeRequestHeader("Accept-Encoding");
        removeRequestHeader("Content-Encoding");
        removeRequestHeader("Accept-Encrypt");
        removeRequestHeader("Content-Encrypt");
        addRequestHeader("QQ-S-Encrypt", "mttecr2");
        addRequestHeader("QQ-S-ZIP", "gzip");
        return;
    }
    if (allowTeaEncryptedResponse()) {
        addRequestHeader("Accept-Encrypt", "qencrypt");
    }
    // Announced whenever the flag is set, as the server reads it; an empty body stays empty.
    if (shouldTeaEncryptRequestBody()) {
        addRequestHeader("Content-Encrypt", "qencrypt");
    }
}

bool MWNetCallRequest::isResponseTeaEncrypted() const {
    if (auto encrypt = responseHeader("Content-Encrypt")) {
        return headerContains(encrypt, "qencrypt");
    }
    return headerContains(responseHeader("QQ-S-Encrypt"), "mttecr2");
}

bool MWNetCallRequest::isResponseCompressed() const {
    if (auto encoding = responseHeader("Content-Encoding")) {
        return headerContains(encoding, "gzip");
    }
    return headerContains(responseHeader("QQ-S-ZIP"), "gzip");
}

MWNetCallRequest::Decoded MWNetCallRequest::decode() const {
    Decoded out;
    out.bytes = rawResponseData();
    if (!out.bytes.empty() && isResponseTeaEncrypted()) {
        auto plain = GWCrypt::decrypt(bytesOf(out.bytes), teaKey());
        if (plain) {
            out.bytes.assign(plain->begin(), plain->end());
        } else {
            out.bytes.clear();
            out.error = net::makeHttpError(net::kCompressionError, kBadReplyMessage);
        }
    }
    if (!out.error && !out.bytes.empty() && isResponseCompressed()) {
        auto inflated = core::gunzip(out.bytes);
        if (inflated) {
            out.bytes = std::move(*inflated);
        } else {
            out.bytes.clear();
            out.error = net::makeHttpError(net::kCompressionError, kBadReplyMessage);
        }
    }
    if (out.error) {
        // The address may carry account parameters: it is not logged.
        LOG_WARN("net", "bad reply: " << out.error->message);
    }
    return out;
}

core::Status MWNetCallRequest::decodeResponse() {
    // A reply that does not decode still finishes: the service tells a bad answer from a failed call
    // (responseDecodeError) and maps each to its own error.
    Decoded decoded = decode();
    std::lock_guard lock(mwMutex_);
    decoded_ = std::move(decoded.bytes);
    decodeError_ = std::move(decoded.error);
    return core::Status::success();
}

std::string MWNetCallRequest::responseData() {
    {
        std::lock_guard lock(mwMutex_);
        if (decoded_) {
            return *decoded_;
        }
    }
    Decoded decoded = decode();
    auto s = state();
    if (s == State::Finished || s == State::Failed) {
        std::lock_guard lock(mwMutex_);
        decoded_ = decoded.bytes;
        decodeError_ = decoded.error;
    }
    return decoded.bytes;
}

std::optional<core::Error> MWNetCallRequest::responseDecodeError() {
    (void)responseData();
    std::lock_guard lock(mwMutex_);
    return decodeError_;
}
