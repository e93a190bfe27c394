#include "app/player/lrc/MWLRCManager.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/foundation/MWAStory.h"
#include "app/player/lrc/MWLRCCache.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/HttpRequest.h"

namespace {

bool isNetAddress(const std::string& path) {
    return path.rfind("http", 0) == 0;
}

} // namespace

MWLRCManager::~MWLRCManager() {
    if (request_) request_->clearDelegatesAndCancel();
}

void MWLRCManager::getLRCArrByPath(const std::string& pathOrAddress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isNetAddress(pathOrAddress)) {
        MWLRCCache cache;
        cache.setStory(story_);
        if (auto cached = cache.lrcByURL(pathOrAddress); cached && !cached->empty()) {
            reportSuccess(*cached);
            return;
        }
        startFetch(pathOrAddress);
        return;
    }
    auto bytes = core::files::readAll(pathOrAddress);
    auto text = bytes ? decodeLyricBytes(*bytes) : std::nullopt;
    if (!text) {
        reportFailure();
        return;
    }
    reportSuccess(*text);
}

core::Result<std::vector<MWOneLineLrcInfo>>
MWLRCManager::getLRCArrByPathError(const std::string& pathOrAddress) {
    auto fail = [this](core::Error error) -> core::Result<std::vector<MWOneLineLrcInfo>> {
        getLRCFailed();
        return error;
    };
    if (isNetAddress(pathOrAddress)) {
        return fail(core::Error{kErrorDomain, kRemoteAddressCode, kRemoteAddressMessage});
    }
    constexpr std::string_view kFileScheme = "file://";
    const std::string path =
        pathOrAddress.rfind(kFileScheme, 0) == 0 ? pathOrAddress.substr(kFileScheme.size()) : pathOrAddress;
    errno = 0;
    auto bytes = core::files::readAll(path);
    if (!bytes) {
        const int err = errno != 0 ? errno : EIO;
        return fail(
            core::Error{core::files::kDomain, err, "cannot read " + path + ": " + std::strerror(err)});
    }
    if (!core::isValidUtf8(*bytes)) {
        return fail(core::Error{core::files::kDomain, EILSEQ, "cannot read " + path + " as UTF-8"});
    }
    if (bytes->empty()) {
        return fail(core::Error{kErrorDomain, kEmptyTextCode, kEmptyTextMessage});
    }
    return getLRCSuccess(*bytes);
}

void MWLRCManager::getLRCArrByStory(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    setStory(story);
    if (!story) return;
    if (auto address = story->lrcShowAddress(); address && !address->empty()) getLRCArrByPath(*address);
}

void MWLRCManager::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
}

void MWLRCManager::startFetch(const std::string& address) {
    cancel();
    receivedData_.clear();
    request_ = net::HttpRequest::create(address);
    std::weak_ptr<MWLRCManager> weak = weak_from_this();
    request_->setCompletionHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock(); self && self->request_ == r) self->fetchFinished(r);
    });
    request_->setFailedHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock(); self && self->request_ == r) self->fetchFailed();
    });
    request_->startAsynchronous();
}

void MWLRCManager::fetchFinished(const std::shared_ptr<net::HttpRequest>& request) {
    const int status = request->responseStatusCode();
    request_.reset();
    // An error page is not lyrics: it is neither shown nor cached, so a later load fetches again.
    if (status < 200 || status > 299) {
        reportFailure();
        return;
    }
    receivedData_ = request->responseData();
    auto text = decodeLyricBytes(receivedData_);
    if (!text) {
        reportFailure();
        return;
    }
    MWLRCCache cache;
    cache.setStory(story_);
    cache.saveLRC(receivedData_, request->url());
    reportSuccess(*text);
}

void MWLRCManager::fetchFailed() {
    request_.reset();
    reportFailure();
}

void MWLRCManager::reportSuccess(const std::string& text) {
    auto lines = getLRCSuccess(text);
    if (auto d = delegate()) d->getSuccess(lines);
}

void MWLRCManager::reportFailure() {
    if (auto d = delegate()) d->getFailed();
}

bool MWLRCManager::saveDataToLocal(const std::string& path) const {
    STORYAPP_DCHECK_MAIN_THREAD();
    core::files::remove(path);
    return core::files::writeAtomically(path, receivedData_).ok();
}
