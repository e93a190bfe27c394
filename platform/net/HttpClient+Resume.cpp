// Validated resumes (RequestConfig::validateResume): a partial file is continued only while the server still
// has the version it was begun with. The reply that begins the file leaves its validator in a small record
// beside it; a resume sends it back in "If-Range", so that a changed file comes whole (200) and starts over
// instead of being stitched onto the old beginning.
//
// The record is ".<file name>.validator" in the file's folder, JSON {"etag", "lastModified", "md5"}, written
// in place (no temporary name, no sync: a record lost or cut by a crash reads as none, and a file without one
// starts over, which is safe). It is removed before the file is started over and written before the file's
// first byte, so a record never describes bytes of another version.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/Base64.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/NetError.h"

namespace net {

namespace {

struct ResumeValidator {
    std::string etag;
    std::string lastModified;
    std::string md5; // lower-case hex
};

bool isStrongTag(const std::string& tag) {
    return tag.size() >= 2 && tag.front() == '"' && tag.back() == '"';
}

std::string headerOf(const HeaderMap& headers, const char* name) {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : detail::trim(it->second);
}

// Base64 of the 16 bytes of an MD5 → hex; empty for anything else.
std::string md5HexFromBase64(const std::string& text) {
    auto raw = core::base64::decode(detail::trim(text));
    return raw && raw->size() == 16 ? core::digest::toHex(*raw) : std::string();
}

// The MD5 a reply gives of its whole body: "Content-MD5", or the "md5=" member of "Digest".
std::string md5Of(const HeaderMap& headers) {
    if (auto md5 = md5HexFromBase64(headerOf(headers, "Content-MD5")); !md5.empty()) {
        return md5;
    }
    const std::string digest = headerOf(headers, "Digest");
    size_t begin = 0;
    while (begin < digest.size()) {
        size_t end = digest.find(',', begin);
        if (end == std::string::npos) end = digest.size();
        std::string member = detail::trim(digest.substr(begin, end - begin));
        begin = end + 1;
        if (member.size() > 4 && strncasecmp(member.c_str(), "md5=", 4) == 0) {
            return md5HexFromBase64(member.substr(4));
        }
    }
    return {};
}

std::optional<ResumeValidator> readValidator(const std::string& path) {
    auto bytes = core::files::readAll(path);
    if (!bytes) return std::nullopt;
    auto json = core::Json::parse(*bytes, nullptr, false);
    if (!json.is_object()) return std::nullopt; // cut short: says nothing
    auto text = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return ResumeValidator{text("etag"), text("lastModified"), text("md5")};
}

} // namespace

std::string HttpRequest::resumeValidatorPath(const std::string& temporaryPath) {
    std::filesystem::path path(temporaryPath);
    return (path.parent_path() / ("." + path.filename().string() + ".validator")).string();
}

void Transfer::prepareValidatedResume(HeaderMap& headers) {
    resumeTag.clear();
    resumeDigest.clear();
    auto record = readValidator(HttpRequest::resumeValidatorPath(tempPath));
    if (record && isStrongTag(record->etag)) {
        headers["If-Range"] = record->etag;
        resumeTag = record->etag;
    } else if (record && !record->lastModified.empty()) {
        headers["If-Range"] = record->lastModified;
    } else if (record && !record->md5.empty()) {
        resumeDigest = record->md5; // a plain range; the whole file is checked at the end
    } else {
        // Nothing tells whether the server's file is still the one these bytes came from.
        resumeFrom = 0;
    }
}

void Transfer::dropResumeValidator() {
    if (!config->validateResume) return;
    std::error_code ec;
    std::filesystem::remove(HttpRequest::resumeValidatorPath(tempPath), ec);
}

bool Transfer::recordResumeValidator() {
    if (!config->validateResume) return true;
    core::Json record = core::Json::object();
    if (auto etag = headerOf(headers, "ETag"); !etag.empty()) record["etag"] = etag;
    if (auto modified = headerOf(headers, "Last-Modified"); !modified.empty())
        record["lastModified"] = modified;
    if (auto md5 = md5Of(headers); !md5.empty()) record["md5"] = md5;
    if (record.empty()) return true; // nothing to check a resume by: the next attempt starts over
    const std::string path = HttpRequest::resumeValidatorPath(tempPath);
    const std::string bytes = record.dump();
    // The file was dropped with the old version's bytes (dropResumeValidator): a half-written record (a
    // crash, a full disk) is cut JSON, which reads as none. No temporary name and rename: they would cost
    // a file and a rename on the network thread for every download that begins.
    const int fd = core::files::openForWriting(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && core::files::writeAll(fd, bytes);
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) return true;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (core::files::isDiskFull(err)) {
        // The file would fill a disk that cannot hold a few bytes more: fail as the file's own write would.
        abortError = fileWriteError(path, err);
        return false;
    }
    LOG_WARN("net", "the resume record " << path << " could not be written; a resume will start over");
    return true;
}

bool Transfer::resumedReplyMatches() {
    if (resumeTag.empty()) return true;
    const std::string tag = headerOf(headers, "ETag");
    if (!isStrongTag(tag) || tag == resumeTag) return true;
    // A server that ignored "If-Range": these bytes belong to another version.
    abortError = makeHttpError(kBadContentRangeError, "The range comes from another version (" + tag +
                                                          ", the partial file has " + resumeTag + ")");
    return false;
}

core::Status Transfer::checkResumedDigest() {
    if (resumeDigest.empty() || resumeFrom == 0) return core::Status::success(); // not resumed by digest
    auto md5 = core::digest::md5HexOfFile(tempPath);
    if (md5 && *md5 == resumeDigest) return core::Status::success();
    std::lock_guard<std::mutex> writeLock(request->fileWriteMutex_);
    std::error_code ec;
    std::filesystem::remove(tempPath, ec);
    dropResumeValidator();
    return makeHttpError(kResumeMismatchError,
                         "The resumed file does not have the digest the server gave; it is discarded");
}

} // namespace net
