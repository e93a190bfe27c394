#include "app/player/lrc/MWLRCManager.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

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

// GB 18030 → UTF-8 with iconv; nothing when the bytes are not GB 18030 (an invalid or cut-off sequence).
std::optional<std::string> gb18030ToUtf8(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        done = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false; // EILSEQ or EINVAL (a sequence cut at the end)
        break;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

} // namespace

MWLRCManager::~MWLRCManager() {
    if (request_) request_->clearDelegatesAndCancel();
}

std::optional<std::string> MWLRCManager::decodeLyricBytes(const std::string& bytes) {
    std::optional<std::string> text;
    // Valid UTF-8 is taken as it stands: read as GB 18030, UTF-8 Chinese text often decodes without error
    // into other characters, so the order matters. Text that is not UTF-8 is GB 18030 or unreadable.
    if (core::isValidUtf8(bytes)) {
        text = bytes;
        if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
    } else {
        text = gb18030ToUtf8(bytes);
    }
    if (!text || text->empty()) return std::nullopt;
    return text;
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

std::vector<MWOneLineLrcInfo> MWLRCManager::getLRCSuccess(const std::string& text) {
    std::vector<MWOneLineLrcInfo> lines;
    auto lrc = JSLrcParser::lrcValueWithStr(text);
    if (!lrc) return lines;
    lines.reserve(lrc->tags.size() + lrc->lyric.size());
    for (const auto& tag : lrc->tags) {
        MWOneLineLrcInfo line;
        line.timeORinfo = tag.name;
        line.content = tag.value;
        lines.push_back(std::move(line));
    }
    for (const auto& [time, content] : lrc->lyric) {
        MWOneLineLrcInfo line;
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, time);
        line.timeORinfo = ec == std::errc() ? std::string(buffer, end) : std::string("0");
        line.content = content;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<float> MWLRCManager::KeysSortLRC(const JSLrc& lrc) {
    std::vector<float> keys;
    keys.reserve(lrc.lyric.size());
    for (const auto& entry : lrc.lyric)
        keys.push_back(entry.first);
    return keys;
}

std::optional<std::string> MWLRCManager::timeToSecond(const std::string& tag) {
    if (tag.empty() || (tag.find('[') == std::string::npos && tag.find(']') == std::string::npos)) {
        return std::nullopt;
    }
    // "[mm:ss.xx]": minutes at index 1, seconds at index 4; short tags read what is there.
    const auto number = [&tag](size_t from, size_t length) {
        if (from >= tag.size()) return 0.0;
        const std::string part = tag.substr(from, length);
        double value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        return std::isfinite(value) ? value : 0.0;
    };
    char text[64];
    std::snprintf(text, sizeof text, "%f", number(1, 2) * 60 + number(4, 5));
    return std::string(text);
}

bool MWLRCManager::saveDataToLocal(const std::string& path) const {
    STORYAPP_DCHECK_MAIN_THREAD();
    core::files::remove(path);
    return core::files::writeAtomically(path, receivedData_).ok();
}
