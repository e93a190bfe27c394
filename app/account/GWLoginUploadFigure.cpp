#include "app/account/GWLoginUploadFigure.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Base64.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Url.h"

std::string GWLoginUploadFigure::queryText(const std::string& user, const std::string& ticket) {
    const std::string plain = user + "&&" + ticket;
    JceBytes sealed =
        GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()),
                         GWTeaKeyGenerator::teaKeyOfUploadImage());
    const std::string base64 =
        core::base64::encode(std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()));
    return core::url::percentEscape(base64, "!*'();:@&=+$,/?%#[]");
}

std::string GWLoginUploadFigure::uploadURL() {
    return MWServerHosts::jsonURL("/upload_picture/") + "/?" +
           queryText(MWAccountCommonMethod::tencentGarrowUser().value_or(""),
                     MWAccountCommonMethod::tencentAccessToken().value_or(""));
}

bool GWLoginUploadFigure::isAvatarAddress(const std::string& text) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string_view prefix(scheme);
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
            // One line of printable text: a reply with control characters is no address.
            for (unsigned char ch : text)
                if (ch < 0x21 || ch == 0x7f) return false;
            return true;
        }
    }
    return false;
}

void GWLoginUploadFigure::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request_) return;
    request_ = net::HttpRequest::create(uploadURL());
    request_->setRequestMethod("POST");
    request_->setPostBody(data_);
    request_->setDelegate(weak_from_this());
    request_->startAsynchronous();
}

void GWLoginUploadFigure::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    delegate_.reset();
    if (auto request = std::move(request_)) {
        request_.reset();
        request->clearDelegatesAndCancel();
    }
}

void GWLoginUploadFigure::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request != request_) return;
    request_.reset();
    const int status = request->responseStatusCode();
    if (status < 200 || status > 299) {
        finish(std::nullopt, core::Error{kUploadFigureErrorDomain, kBadStatus, "avatar upload refused"});
        return;
    }
    std::string body = request->responseString();
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' '))
        body.pop_back();
    if (!isAvatarAddress(body)) {
        finish(std::nullopt,
               core::Error{kUploadFigureErrorDomain, kBadAddress, "no avatar address in the reply"});
        return;
    }
    finish(body, std::nullopt);
}

void GWLoginUploadFigure::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request != request_) return;
    request_.reset();
    finish(std::nullopt,
           request->error().value_or(core::Error{kUploadFigureErrorDomain, kBadStatus, "upload failed"}));
}

void GWLoginUploadFigure::finish(const std::optional<std::string>& url,
                                 const std::optional<core::Error>& error) {
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->gwloginUploadFigureURL(keep, url, error);
}
