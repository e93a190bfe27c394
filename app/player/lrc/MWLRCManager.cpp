/*
 * Turns a path or an http address into lyric line records and hands them to the delegate. A local
 * file or a cached text is parsed and reported inside the call; otherwise startFetch() sends a
 * request, fetchFinished() hands the reply to a worker thread, and parseFinished() comes back on
 * the main thread to cache the bytes and report. generation_ ties these steps together: a fetch or
 * a cancel changes it, and a result that carries an older number is dropped.
 */
#include "app/player/lrc/MWLRCManager.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "app/foundation/MWAStory.h"
#include "app/player/lrc/MWLRCCache.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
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
    // A running parse is bounded by kMaxLyricBytes; its result is posted to a manager that is gone.
    if (parsing_.valid()) parsing_.wait();
}

// With decode false the bytes must already be UTF-8, as a text from the cache is. An empty list
// differs from nullopt: a text that JSLrcParser gives nothing for yields an empty list and is
// reported as success, while nullopt leads to getFailed().
std::optional<std::vector<MWOneLineLrcInfo>> MWLRCManager::parseLyricBytes(const std::string& bytes,
                                                                           bool decode) {
    if (bytes.size() > kMaxLyricBytes) return std::nullopt;
    // Caught here because the worker runs this too: an exception there would stay in the future,
    // which is only waited on, and the delegate would hear nothing.
    try {
        if (!decode) return getLRCSuccess(bytes);
        auto text = decodeLyricBytes(bytes);
        if (!text) return std::nullopt;
        return getLRCSuccess(*text);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

void MWLRCManager::getLRCArrByPath(const std::string& pathOrAddress) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isNetAddress(pathOrAddress)) {
        MWLRCCache cache;
        cache.setStory(story_);
        // A cached text past the cap (an older build's) is passed over and fetched again.
        if (auto cached = cache.lrcByURL(pathOrAddress);
            cached && !cached->empty() && cached->size() <= kMaxLyricBytes) {
            reportSuccess(*cached);
            return;
        }
        startFetch(pathOrAddress);
        return;
    }
    // The size is asked first so that an oversized file is not read into memory. A file of exactly
    // 524288 bytes still loads; an unknown size counts as a failure.
    auto size = core::files::fileSize(pathOrAddress);
    auto bytes = size && *size <= kMaxLyricBytes ? core::files::readAll(pathOrAddress) : std::nullopt;
    auto lines = bytes ? parseLyricBytes(*bytes, true) : std::nullopt;
    if (!lines) {
        reportFailure();
        return;
    }
    reportLines(*lines);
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
    if (auto size = core::files::fileSize(path); size && *size > kMaxLyricBytes) {
        return fail(
            core::Error{core::files::kDomain, EFBIG, "cannot read " + path + ": too large for lyrics"});
    }
    // Cleared so that a value left by an earlier call is not taken for this read's error; EIO
    // stands in when the read fails without setting one.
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
    auto lines = parseLyricBytes(*bytes, false);
    if (!lines)
        return fail(core::Error{core::files::kDomain, ENOMEM, "cannot parse " + path + ": out of memory"});
    return std::move(*lines);
}

void MWLRCManager::getLRCArrByStory(const std::shared_ptr<MWAStory>& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    setStory(story);
    // With no story or no address nothing is loaded and the delegate is not called.
    if (!story) return;
    if (auto address = story->lrcShowAddress(); address && !address->empty()) getLRCArrByPath(*address);
}

void MWLRCManager::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    ++generation_;
    if (request_) {
        request_->clearDelegatesAndCancel();
        request_.reset();
    }
}

void MWLRCManager::startFetch(const std::string& address) {
    cancel();
    ++generation_;
    receivedData_.clear();
    request_ = net::HttpRequest::create(address);
    // A lyric reply is small; a larger one fails as it passes the cap, before it is kept.
    request_->setMaxResponseBytes(kMaxLyricBytes);
    // The handlers hold the manager weakly, so a pending request does not keep it alive, and the
    // comparison with request_ ignores a callback of a request that has since been replaced. The
    // manager must be owned by a shared_ptr, or this pointer is empty and no reply is handled.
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
    // Decoding and parsing run on a thread of their own; the main thread only gets the lines.
    if (parsing_.valid()) parsing_.wait();
    std::weak_ptr<MWLRCManager> weak = weak_from_this();
    const uint64_t generation = generation_;
    // The worker gets its own copy of the bytes, since a later startFetch() clears receivedData_
    // while the parse may still be reading.
    parsing_ =
        std::async(std::launch::async, [weak, bytes = receivedData_, url = request->url(), generation] {
            auto lines = parseLyricBytes(bytes, true);
            core::RunLoop::main()->post([weak, lines = std::move(lines), url, generation]() mutable {
                if (auto self = weak.lock()) self->parseFinished(std::move(lines), url, generation);
            });
        });
}

void MWLRCManager::parseFinished(std::optional<std::vector<MWOneLineLrcInfo>> lines, const std::string& url,
                                 uint64_t generation) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (generation != generation_) return; // cancelled, or a later load began
    if (!lines) {
        reportFailure();
        return;
    }
    MWLRCCache cache;
    cache.setStory(story_);
    // A matching generation means that no later fetch has replaced receivedData_, so these bytes
    // belong to this load. They are stored undecoded, because reading the cache decodes them.
    cache.saveLRC(receivedData_, url);
    reportLines(*lines);
}

void MWLRCManager::fetchFailed() {
    request_.reset();
    reportFailure();
}

void MWLRCManager::reportSuccess(const std::string& text) {
    auto lines = parseLyricBytes(text, false);
    if (!lines) {
        reportFailure();
        return;
    }
    reportLines(*lines);
}

void MWLRCManager::reportLines(const std::vector<MWOneLineLrcInfo>& lines) {
    if (auto d = delegate()) d->getSuccess(lines);
}

void MWLRCManager::reportFailure() {
    if (auto d = delegate()) d->getFailed();
}

// Writes the reply as received, not the decoded text. A load from the cache or a local file does
// not fill receivedData_.
bool MWLRCManager::saveDataToLocal(const std::string& path) const {
    STORYAPP_DCHECK_MAIN_THREAD();
    core::files::remove(path);
    return core::files::writeAtomically(path, receivedData_).ok();
}
