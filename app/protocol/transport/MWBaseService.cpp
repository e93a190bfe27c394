/*
 * Carries one server call from building the request to handing its result to the delegate.
 * sendServiceRequest() builds and starts request_; the HTTP layer then calls requestFinished() or
 * requestFailed(), and the reply is read as a packet or as JSON, depending on protocolType_.
 * Success and failure both end in postData() as one MWServiceResponse, with failures mapped to
 * MWServiceError codes. request_ stays set after an answer, so the service sends again only after
 * cancel(), which also drops the delegate. The sending, cancelling and delivery steps belong to
 * the main thread.
 */
#include "app/protocol/transport/MWBaseService.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>

#include "app/foundation/MWStatSink.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWRequestData.h"
#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/UniPacket.h"
#include "platform/core/Config.h"
#include "platform/core/JsonParse.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/NetError.h"

namespace {

// Two retries after the first try mean that a call timing out each time fails after about 3 x 8 =
// 24 seconds.
constexpr double kJsonTimeOutSeconds = 8.0;
constexpr int kJsonRetries = 2;
// The code reported for a call that failed in transport.
constexpr int64_t kTransportFailureReportCode = -7734;

// Falls back to the local machine when the key is not configured. The result has no trailing
// slash, so callers add a path that starts with one.
std::string hostURL(const char* key) {
    return "http://" + core::Config::shared().string(key, "127.0.0.1");
}

// A JSON value as a whole 32-bit number: numbers (fractions dropped) and texts holding a number.
std::optional<int64_t> wholeNumber(const core::Json& value) {
    // The result is 64 bits wide; the callers below check the 32-bit range themselves.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) {
        // is_number_integer() is also true for unsigned values, so these are split off first: one
        // above the int64_t maximum is refused instead of wrapping to a negative number.
        if (value.is_number_unsigned()) {
            auto u = value.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return static_cast<int64_t>(u);
        }
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The limit lies just under 2^63 (about 9.22e18), because casting a larger double to
        // int64_t is undefined. Within it the cast drops the fraction: 3.9 gives 3 and -3.9 gives
        // -3.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // from_chars() accepts neither leading blanks nor a plus sign, so both are stepped over by
        // hand. Parsing stops at the first character that is no digit: " +12" and "12abc" both
        // give 12, "3.7" gives 3, and "abc" or a number too large for int64_t gives nothing.
        size_t start = s.find_first_not_of(" \t");
        if (start == std::string::npos) return std::nullopt;
        const char* first = s.data() + start;
        if (*first == '+') ++first;
        int64_t out = 0;
        auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), out);
        if (ec != std::errc() || ptr == first) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// The deepest nesting of arrays and objects, outside strings.

} // namespace

// --- Hosts -------------------------------------------------------------------------------------------

std::string MWServerHosts::wupURL() {
    return hostURL("host.wup") + "/";
}
// The path is joined as it is and must bring its own leading slash.
std::string MWServerHosts::jsonURL(const std::string& path) {
    return hostURL("host.json") + path;
}
std::string MWServerHosts::legacyJsonURL() {
    return hostURL("host.legacy_json");
}
std::string MWServerHosts::statURL() {
    return hostURL("host.stat") + core::Config::shared().string("path.stat", "/stat/");
}

// --- Service -----------------------------------------------------------------------------------------

MWBaseService::MWBaseService() = default;

MWBaseService::~MWBaseService() {
    beginSendRequestDate_.reset();
    if (request_) {
        // The request may outlive this service, so it is detached to keep it from calling back.
        request_->clearDelegatesAndCancel();
    }
}

void MWBaseService::sendServiceRequest() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A second call while request_ is held does nothing, which prevents a double send.
    if (request_) {
        return;
    }
    defaultRequestMake();
    if (request_) {
        request_->startAsynchronous();
    }
}

std::string MWBaseService::serverURL() {
    return MWServerHosts::legacyJsonURL();
}

void MWBaseService::defaultRequestMake() {
    auto request = MWNetCallRequest::requestWithURL(serverURL());
    request->setTeaKey(GWTeaKeyGenerator::teaKeyOfCID());
    request->setShouldTeaEncryptRequestBody(true);
    request->setAllowTeaEncryptedResponse(true);
    request->setTimeOutSeconds(kJsonTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kJsonRetries);
    // A weak reference avoids a cycle, since this service owns the request. It also means the
    // service must be held by a shared_ptr, or no answer would reach it.
    request->setDelegate(weak_from_this());
    if (auto body = getPostData()) {
        request->appendPostData(*body);
    }
    request_ = std::move(request);
    // The start time from which rqdReportWithRetCode() works out the cost of the call.
    beginSendRequestDate_ = core::Clock::current();
}

std::string MWBaseService::convertData(const MWRequestData& data) const {
    return data.envelope().dump();
}

void MWBaseService::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate goes first, so nothing that happens while the request is cancelled can reach
    // it. Clearing request_ then allows a new send, for which the delegate has to be set again.
    serviceDelegate_.reset();
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
}

void MWBaseService::postData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto delegate = serviceDelegate_.lock()) {
        delegate->receiveData(response);
    }
}

void MWBaseService::rqdReportWithRetCode(int64_t code) {
    std::string function = wupFunction();
    // Nothing is reported for a service that names no function or has not built its request yet.
    // Code 0 counts as success and sends no failure parameter.
    if (function.empty() || !beginSendRequestDate_) {
        return;
    }
    double cost = core::Clock::current() - *beginSendRequestDate_;
    core::Json params = nullptr;
    if (code != 0) {
        params = core::Json{{"param_FailCode", code}};
    }
    // The plain body as the service built it (before gzip and TEA), whichever family made the request.
    const double packageSize = request_ ? static_cast<double>(request_->postBody().size()) : 0.0;
    MWStatSink::onServiceID(function, code == 0, cost, packageSize, params);
}

void MWBaseService::postNotificationWithUserInfo(const core::Json& userInfo) {
    STORYAPP_DCHECK_MAIN_THREAD();
    core::NotificationCenter::defaultCenter().post(requestCID_, core::NotificationObject(shared_from_this()),
                                                   userInfo);
}

void MWBaseService::requestFinished(const std::shared_ptr<net::HttpRequest>& finished) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Keep this service alive through delivery: the delegate usually releases it in receiveData().
    auto keep = shared_from_this();
    // Only a MWNetCallRequest can tell that its body failed to decode; for any other request the
    // body is taken as it came.
    auto call = std::dynamic_pointer_cast<MWNetCallRequest>(finished);
    std::string body = call ? call->responseData() : finished->responseData();
    bool undecodable = call && call->responseDecodeError().has_value();
    if (protocolType_ == kWupReply) {
        handleWupReply(body);
    } else {
        handleJsonReply(body, undecodable);
    }
}

void MWBaseService::requestFailed(const std::shared_ptr<net::HttpRequest>& failed) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // Reported before delivery, because the delegate may cancel this service in receiveData(), and
    // the report still reads the body size from request_.
    rqdReportWithRetCode(kTransportFailureReportCode);
    postData(MWServiceResponse::failure(errorForTransportFailure(failed->error())));
}

// Only a connection failure from the HTTP domain gives -4. Any other failure, or none given,
// becomes -3.
core::Error MWBaseService::errorForTransportFailure(const std::optional<core::Error>& error) {
    if (error && error->domain == net::kHttpErrorDomain && error->code == net::kConnectionFailureError) {
        return MWServiceError(-4);
    }
    return MWServiceError(-3);
}

void MWBaseService::handleWupReply(const std::string& body) {
    JceByteView bytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    // An empty body is not handed to the parser, and ends in error 1 like an unreadable one.
    // Neither reaches the report below, as there is no return code to send.
    auto packet = body.empty() ? std::nullopt : UniPacket::fromData(bytes);
    if (!packet) {
        postData(MWServiceResponse::failure(MWServiceError(1)));
        return;
    }
    // The full 32-bit return code: only 0 is success (256 is not 0, 259 is not 3).
    int32_t ret = packet->attributes().intValueWithName("");
    rqdReportWithRetCode(ret);
    if (ret == 3) {
        postData(MWServiceResponse::failure(MWServiceError(3)));
        return;
    }
    // The delegate sees -200 for any code other than 0 and 3, while the report above has the real
    // one: a return code of 7 is reported as 7 and delivered as -200.
    if (ret != 0) {
        postData(MWServiceResponse::failure(MWServiceError(-200)));
        return;
    }
    MWServiceResponse response;
    std::string attribute = wupRespond();
    std::string className = wupResponseClass();
    // An empty class name means that the answer is a plain number. Its presence is checked before
    // it is read, so a missing attribute leaves the response empty and ends in error 0 below.
    if (className.empty()) {
        auto number = packet->attributes().numberWithName(attribute);
        if (number) {
            response.number = packet->attributes().longlongValueWithName(attribute);
        }
    } else {
        response.data = packet->getObjectAttr(attribute, className);
    }
    if (!response.data && !response.number) {
        postData(MWServiceResponse::failure(MWServiceError(0)));
        return;
    }
    postData(response);
}

// The result has three forms: an object without error, an error alone (empty or unparsable body),
// or a value together with error 0 when the JSON is valid but not an object. The last form lets
// handleJsonReply() still pass the value on.
MWBaseService::ParsedReply MWBaseService::convertResponseDictionaryFromData(const std::string& data) {
    ParsedReply parsed;
    if (data.empty()) {
        parsed.error = MWServiceError(-2);
        return parsed;
    }
    // Nesting deeper than the parser can take safely counts as a reader failure (error 1).
    auto reply = core::parseJson(data, MWUtilityClass::kMaxJsonDepth);
    if (!reply) {
        parsed.error = MWServiceError(reply.error().code == core::kJsonTooDeep ? 1 : 0);
        return parsed;
    }
    core::Json value = std::move(*reply);
    if (value.is_object()) {
        parsed.object = std::move(value);
        return parsed;
    }
    parsed.object = std::move(value);
    parsed.error = MWServiceError(0);
    return parsed;
}

// The returned number counts only when `error` is still unset afterwards. A missing "ret" gives
// error -1, and one that is unreadable or out of range gives error 2.
int32_t MWBaseService::getReturnValueFromResponseInfo(const core::Json& reply,
                                                      std::optional<core::Error>& error) {
    if (!reply.is_object() || !reply.contains("ret")) {
        error = MWServiceError(-1);
        return -1;
    }
    auto value = wholeNumber(reply["ret"]);
    // Refuses a value that would wrap when narrowed: 3000000000 would become -1294967296.
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max()) {
        error = MWServiceError(2);
        return 0;
    }
    return static_cast<int32_t>(*value);
}

int32_t MWBaseService::getCIDValueFromResponseInfo(const core::Json& reply,
                                                   std::optional<core::Error>& error) {
    // Unlike "ret", a missing "cid" is no error and reads as 0; only a present but unusable one
    // sets error -6.
    if (!reply.is_object() || !reply.contains("cid")) {
        return 0;
    }
    auto value = wholeNumber(reply["cid"]);
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max()) {
        error = MWServiceError(-6);
        return 0;
    }
    return static_cast<int32_t>(*value);
}

// The listed codes lie inside the range 1 to 199, so they have to be handled before the range
// tests. For example 5 gives -7, 26 stays 26, 27 gives 2, 250 gives 1, and 300 or a negative code
// gives -5.
std::optional<core::Error> MWBaseService::errorForJsonReturnCode(int32_t ret) {
    switch (ret) {
    case 0:
        return std::nullopt;
    case 5:
        return MWServiceError(-7);
    case 11:
    case 12:
    case 26:
    case 40:
    case 41:
    case 42:
        return MWServiceError(ret);
    default:
        break;
    }
    if (ret >= 1 && ret <= 199) return MWServiceError(2);
    if (ret >= 200 && ret <= 299) return MWServiceError(1);
    return MWServiceError(-5);
}

void MWBaseService::handleJsonReply(const std::string& body, bool undecodable) {
    ParsedReply parsed;
    if (undecodable) {
        // A body arrived but did not decipher or inflate: not a JSON dictionary.
        parsed.error = MWServiceError(0);
    } else {
        parsed = convertResponseDictionaryFromData(body);
    }
    std::optional<core::Error> error = parsed.error;
    // With no error so far, parsed.object is sure to hold an object, so it can be dereferenced.
    // The return code is then judged only if it could be read.
    if (!error) {
        int32_t ret = getReturnValueFromResponseInfo(*parsed.object, error);
        if (!error) {
            error = errorForJsonReturnCode(ret);
        }
    }
    MWServiceResponse response;
    if (!error) {
        response.reply = std::move(*parsed.object);
        postData(response);
        return;
    }
    response.kError = error;
    // A failed reply still carries what the server sent, so the delegate can read its other
    // fields. When nothing was parsed, it gets an empty object.
    response.reply = parsed.object ? std::move(*parsed.object) : core::Json::object();
    postData(response);
}
