// Downloads into files: the answer's status and "Content-Range" decide whether the temporary file is
// continued, started over or left alone, and a complete download moves (or inflates) to its destination.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/core/Files.h"
#include "platform/net/Gzip.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/NetError.h"

namespace net {

namespace detail {

std::optional<ContentRange> parseContentRange(const std::string& value) {
    std::string v = trim(value);
    if (v.rfind("bytes ", 0) != 0) {
        return std::nullopt;
    }
    v = trim(v.substr(6));
    auto slash = v.find('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    std::string range = v.substr(0, slash), total = v.substr(slash + 1);
    ContentRange r;
    try {
        size_t used = 0;
        if (total != "*") {
            r.total = std::stoull(total, &used);
            if (used != total.size()) {
                return std::nullopt;
            }
        }
        if (range == "*") {
            r.unsatisfied = true;
            return r.total ? std::optional(r) : std::nullopt;
        }
        auto dash = range.find('-');
        if (dash == std::string::npos || range.empty() ||
            !std::isdigit(static_cast<unsigned char>(range[0]))) {
            return std::nullopt;
        }
        r.first = std::stoull(range.substr(0, dash), &used);
        if (used != dash) {
            return std::nullopt;
        }
        std::string last = range.substr(dash + 1);
        r.last = std::stoull(last, &used);
        if (used != last.size() || r.last < r.first) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return r;
}

} // namespace detail

bool Transfer::openDownload(uint64_t& partial, uint64_t& expected) {
    // A cancelled request never creates or truncates its file: its owner may have deleted it already.
    std::lock_guard<std::mutex> writeLock(request->fileWriteMutex_);
    if (request->isCancelled()) {
        abortError = makeHttpError(kRequestCancelledError, "The request was cancelled");
        return false;
    }
    bool is2xx = status >= 200 && status < 300;
    auto rangeHeader = headers.find("Content-Range");
    std::optional<detail::ContentRange> range;
    if (rangeHeader != headers.end()) {
        range = detail::parseContentRange(rangeHeader->second);
    }
    if (status == 416 && resumeFrom > 0 && range && range->unsatisfied && range->total == resumeFrom) {
        // The partial file already holds the whole resource (a run ended before moving it).
        alreadyComplete = true;
        discardBody = true;
        partial = resumeFrom;
        expected = resumeFrom;
        return true;
    }
    if (!is2xx) {
        abortError = makeHttpError(kHttpStatusError, "HTTP status " + std::to_string(status));
        return false;
    }
    if (!config->allowCompressedResponse) {
        // Bytes as they are were asked for: an encoded reply is not the file, and is never written to it.
        auto encoding = headers.find("Content-Encoding");
        if (encoding != headers.end() && !encoding->second.empty() &&
            strcasecmp(encoding->second.c_str(), "identity") != 0) {
            abortError = makeHttpError(kCompressionError, "An encoded reply (" + encoding->second +
                                                              ") to a download that asked for none");
            return false;
        }
    }
    if (status == 206) {
        if (!range || range->unsatisfied || range->first != resumeFrom) {
            abortError =
                makeHttpError(kBadContentRangeError, "Content-Range does not continue the partial file at " +
                                                         std::to_string(resumeFrom));
            return false;
        }
        if (!resumedReplyMatches()) {
            return false;
        }
        partial = resumeFrom;
        expected = range->total ? *range->total : resumeFrom + expected;
        if (config->maxDownloadBytes && expected > config->maxDownloadBytes) {
            abortError = tooLargeDownload(config->maxDownloadBytes);
            return false;
        }
        fileBytes = resumeFrom;
        if (resumeFrom == 0) dropResumeValidator();
        out = core::files::openFile(tempPath, resumeFrom > 0 ? "ab" : "wb");
    } else {
        // A full reply: the partial file, if any, starts over.
        if (config->maxDownloadBytes && expected > config->maxDownloadBytes) {
            abortError = tooLargeDownload(config->maxDownloadBytes);
            return false;
        }
        resumeFrom = 0;
        fileBytes = 0;
        // The old version's record goes before its bytes do: a record never describes bytes it did not begin.
        dropResumeValidator();
        out = core::files::openFile(tempPath, "wb");
    }
    if (!out) {
        abortError = fileWriteError(tempPath, errno);
        return false;
    }
    std::setvbuf(out, nullptr, _IONBF, 0); // written in large pieces already (see Transfer::unwritten)
    return resumeFrom > 0 || recordResumeValidator();
}

core::Status Transfer::completeDownload() {
    if (!writeFileBytes()) {
        closeFiles();
        return *abortError;
    }
    bool flushed = !out || core::files::flushFile(out);
    const int flushError = errno;
    closeFiles();
    if (!flushed) {
        return fileWriteError(tempPath, flushError);
    }
    if (auto checked = checkResumedDigest(); !checked) {
        return checked;
    }
    if (!config->removeTemporaryAfterDownload) {
        return core::Status::success();
    }
    std::lock_guard<std::mutex> writeLock(request->fileWriteMutex_);
    if (request->isCancelled()) {
        return makeHttpError(kRequestCancelledError, "The request was cancelled");
    }
    const std::string& destination = config->destinationPath;
    std::error_code ec;
    if (request->isResponseCompressed()) {
        // Inflated under the download's own cap when it has one.
        const size_t inflateCap =
            config->maxDownloadBytes
                ? static_cast<size_t>(std::min<uint64_t>(config->maxDownloadBytes, kMaxInflatedFileSize))
                : kMaxInflatedFileSize;
        if (auto status = inflateFile(tempPath, destination, inflateCap); !status) {
            return status;
        }
        std::filesystem::remove(tempPath, ec);
    } else if (tempPath != destination) {
        if (auto moved = core::files::rename(tempPath, destination); !moved) {
            return fileWriteError(destination, static_cast<int>(moved.error().code), "move");
        }
    }
    if (tempPath != destination) dropResumeValidator(); // its file is gone
    return core::Status::success();
}

} // namespace net
