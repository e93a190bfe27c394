/*
 * Sends a subclass's body as one POST and turns the outcome into an MWServiceResponse for
 * postData(). defaultRequestMake() prepares the request and hands it to the base class; the
 * transport later calls back requestFinished() or requestFailed(). Both failure paths ask
 * reportsFailures() before they tell the delegate anything.
 */
#include "app/statistics/MWStatisticBaseService.h"

#include "app/protocol/transport/MWDeviceFacts.h"
#include "platform/core/Log.h"

std::string MWStatisticBaseService::serverURL() {
    return MWServerHosts::statURL();
}

void MWStatisticBaseService::defaultRequestMake() {
    auto request = MWNetCallRequest::requestWithURL(serverURL());
    request->setTimeOutSeconds(8.0);
    request->setNumberOfTimesToRetryOnTimeout(2);
    request->setDelegate(weak_from_this());
    // Without a body the request is still set up as a POST, only with no data appended.
    if (auto body = getPostData()) {
        request->appendPostData(*body);
    }
    request->setRequestMethod("POST");
    // The move leaves `request` empty, so its settings must all come before this line.
    setRequest(std::move(request));
    setBeginSendRequestDate(core::Clock::current());
}

void MWStatisticBaseService::requestFinished(const std::shared_ptr<net::HttpRequest>& finished) {
    // Keeps the object alive until the method returns, even if the delegate drops its last
    // reference inside postData().
    auto keep = shared_from_this();
    auto parsed = convertResponseDictionaryFromData(finished->responseData());
    if (parsed.error) {
        LOG_INFO("stat", "statistics reply is not a JSON object");
        if (reportsFailures()) {
            MWServiceResponse response = MWServiceResponse::failure(MWServiceError(kFailureCode));
            // The delegate gets an object in either case: a parsed array, for example, is replaced
            // by {}.
            response.reply =
                parsed.object && parsed.object->is_object() ? *parsed.object : core::Json::object();
            postData(response);
        }
        return;
    }
    std::optional<core::Error> error;
    int32_t ret = getReturnValueFromResponseInfo(*parsed.object, error);
    if (error || ret != kSuccessReturnValue) {
        LOG_INFO("stat", "statistics reply refused, ret " << ret);
        if (reportsFailures()) {
            MWServiceResponse response = MWServiceResponse::failure(MWServiceError(kFailureCode));
            response.reply = std::move(*parsed.object);
            postData(response);
        }
        return;
    }
    MWServiceResponse response;
    response.reply = std::move(*parsed.object);
    postData(response);
}

void MWStatisticBaseService::requestFailed(const std::shared_ptr<net::HttpRequest>&) {
    auto keep = shared_from_this();
    if (reportsFailures()) postData(MWServiceResponse::failure(MWServiceError(kFailureCode)));
}

core::Json MWStatisticBaseService::deviceInfo() {
    return MWDeviceFacts::deviceInfo();
}
