/*
 * Posts an audio file to the share endpoint and keeps the two addresses from the reply for the
 * delegate to read. uploadShareAudioWithFilePath() derives the query from the file's digests and
 * the login, and the request's handlers lead back to finished() or failed(), which report to the
 * delegate. request_ names the one upload whose answer counts: the completion and failure of any
 * other request are ignored. Only a complete reply replaces the stored addresses, so after a
 * failure they may still be those of an earlier share.
 */
#include "app/recording/upload/MWShareUploadManager.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/community/MWSharePreparingView.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/transport/MWNetCallRequest.h"
#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Base64.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Url.h"

namespace {

// Its requests are cancelled when it leaves the slot.
core::SharedSlot<MWShareUploadManager>& shareUploadSlot() {
    // Allocated once and not deleted, so no destructor of the slot runs during static destruction
    // at exit.
    static auto* slot = new core::SharedSlot<MWShareUploadManager>(
        {.retire = [](const std::shared_ptr<MWShareUploadManager>& released) {
            released->cancelAllRequst();
        }});
    return *slot;
}

// A value that is present but empty counts as missing, so parameterText() then takes the short
// form.
bool shareNonEmpty(const std::optional<std::string>& s) {
    return s && !s->empty();
}

} // namespace

std::shared_ptr<MWShareUploadManager> MWShareUploadManager::sharedInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return shareUploadSlot().get();
}

void MWShareUploadManager::destoryInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    shareUploadSlot().reset();
}

std::optional<std::string> MWShareUploadManager::parameterText(const std::string& bytes) {
    if (bytes.empty()) return std::nullopt;
    // Both digests are of the raw file bytes, the same bytes that are posted as the body.
    const std::string md5 = core::digest::md5Hex(bytes);
    const std::string sha = core::digest::sha1Hex(bytes);
    if (md5.empty() || sha.empty()) return std::nullopt;
    const std::string uuid = MWUtilityClass::cfUUIDfromKeyChain();
    auto user = MWAccountCommonMethod::tencentGarrowUser();
    auto ticket = MWAccountCommonMethod::tencentAccessToken();
    if (shareNonEmpty(user) && shareNonEmpty(ticket)) {
        return "uuid=" + uuid + "&user=" + *user + "&ticket=" + *ticket + "&md5=" + md5 + "&sha=" + sha;
    }
    // The leading "&" is part of the text as sent; the tests compare it character for character.
    return "&uuid=" + uuid + "&md5=" + md5 + "&sha=" + sha;
}

std::optional<std::string> MWShareUploadManager::pathStringWithAudioData(const std::string& bytes) {
    auto text = parameterText(bytes);
    if (!text) return std::nullopt;
    // The cipher's output is binary, hence the Base64 step before it can go into an address.
    auto enciphered =
        GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(text->data()), text->size()),
                         GWTeaKeyGenerator::teaKeyOfCID());
    return core::base64::encode(
        std::string_view(reinterpret_cast<const char*>(enciphered.data()), enciphered.size()));
}

void MWShareUploadManager::uploadShareAudioWithFilePath(const std::string& path) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Only the newest upload may answer: an earlier one still running is cancelled, never left to report.
    cancelAllRequst();
    // An empty path, an unreadable file and an empty file all end in a failure report made before
    // this method returns, so the delegate must be set beforehand.
    auto bytes = path.empty() ? std::nullopt : core::files::readAll(path);
    auto param = bytes ? pathStringWithAudioData(*bytes) : std::nullopt;
    if (!bytes || bytes->empty() || !param) {
        reportFailed();
        return;
    }
    // The Base64 text is percent-escaped: "+", "/" and "=" would otherwise change meaning in a query.
    const std::string url = MWServerHosts::jsonURL(kSharePath) +
                            "?path=" + core::url::percentEscape(*param, "!*'();:@&=+$,/?%#[]");
    auto request = MWNetCallRequest::requestWithURL(url);
    // The key serves the reply, which may come enciphered; the audio body itself goes out plain.
    request->setTeaKey(GWTeaKeyGenerator::teaKeyOfCID());
    request->setAllowTeaEncryptedResponse(true);
    request->setShouldTeaEncryptRequestBody(false);
    // Moves the bytes away, so it has to come after the digests in param were computed.
    request->setPostBody(std::move(*bytes));
    // The manager owns the request and the request owns its handlers; a strong reference here
    // would close a cycle and keep all of them alive.
    std::weak_ptr<MWShareUploadManager> weak = weak_from_this();
    request->setCompletionHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) self->finished(r);
    });
    request->setFailedHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) self->failed(r);
    });
    request->setUploadProgressHandler([weak](uint64_t done, uint64_t total) {
        auto self = weak.lock();
        // A total of 0 would mean dividing by zero. Otherwise 5000 of 20000 bytes gives 0.25.
        if (self && total > 0)
            self->setProgress(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
    });
    // Set before the start, because finished() and failed() drop a request that is not request_,
    // and its outcome would go unreported.
    request_ = request;
    request->startAsynchronous();
}

void MWShareUploadManager::cancelAllRequst() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!request_) return;
    // request_ is emptied before the cancel, so a handler running during it fails the identity
    // check and reports nothing. The local keeps the request alive until the call returns.
    auto request = std::move(request_);
    request_.reset();
    request->clearDelegatesAndCancel();
}

void MWShareUploadManager::setProgress(float progress) {
    MWSharePreparingView::sharedInstance()->setUploadProgress(progress);
}

void MWShareUploadManager::failed(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    // Cleared before reporting: the delegate sees isUploading() as false and can start another
    // upload from its callback without this one wiping it out.
    request_.reset();
    reportFailed();
}

void MWShareUploadManager::finished(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    request_.reset();
    const std::string body = request->responseData();
    // A reply without a body would leave the waiting panel up for ever: it is a failure like any other.
    if (body.empty()) {
        reportFailed();
        return;
    }
    // Parsing without exceptions: malformed text yields a discarded value. Valid JSON that is not
    // an object, such as a list, is refused as well.
    auto reply = core::Json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) {
        reportFailed();
        return;
    }
    auto audio = MWDictionaryActionData::stringForKey(reply, "audio");
    auto url = MWDictionaryActionData::stringForKey(reply, "url");
    // All three must hold, so the two addresses change together or not at all: a reply with "ret"
    // 0 and "audio" but no "url" is a failure.
    if (MWDictionaryActionData::integerForKey(reply, "ret") != 0 || !audio || !url) {
        reportFailed();
        return;
    }
    shareAudioUrl_ = std::move(audio);
    shareWebUrl_ = std::move(url);
    reportFinish();
}

void MWShareUploadManager::reportFinish() {
    // If the delegate is already gone nobody is told, but the new addresses remain stored.
    if (auto d = shareDelegate_.lock()) d->sharePrepareWorkFinish();
}

void MWShareUploadManager::reportFailed() {
    if (auto d = shareDelegate_.lock()) d->sharePrepareWorkFailed();
}
