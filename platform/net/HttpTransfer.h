#pragma once
// Internal to the HTTP client (HttpClient*.cpp): one running attempt of a request on the network thread.
// Not part of the net API; touched only by the network thread.
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/net/BandwidthLimit.h"
#include "platform/net/DownloadCache.h"
#include "platform/net/HttpRequest.h"

namespace net {

class HttpClient;

namespace detail {

std::string trim(std::string s);

struct ContentRange {
    uint64_t first = 0;
    uint64_t last = 0;
    std::optional<uint64_t> total; // absent for "*"
    bool unsatisfied = false;      // "bytes */N"
};
// "bytes A-B/T", "bytes A-B/*" or "bytes */T"; nothing for anything else.
std::optional<ContentRange> parseContentRange(const std::string& value);
// A header holding one unsigned decimal number.
std::optional<uint64_t> parseLength(const HeaderMap& headers, const char* name);

} // namespace detail

// The failure of a file download that passed RequestConfig::maxDownloadBytes.
core::Error tooLargeDownload(uint64_t cap);
// A download file that could not be written (`what`: "write", "move"): kDiskFullError when errno says the
// disk has no room, else kFileManagementError.
core::Error fileWriteError(const std::string& path, int err, const char* what = "write");

// Progress figures waiting for the main loop. One delivery at a time is posted and it hands over the newest
// figures: a transfer moves many times between two turns of the main loop, and a post for each move would
// wake the main thread for figures already out of date.
struct PendingProgress {
    std::mutex mutex;
    bool posted = false;
    std::optional<std::pair<uint64_t, uint64_t>> download; // (done, total)
    std::optional<std::pair<uint64_t, uint64_t>> upload;
};

struct Transfer {
    HttpClient* client = nullptr;
    std::shared_ptr<HttpRequest> request;
    // The request's frozen configuration (lives as long as the request).
    const RequestConfig* config = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;

    // The request's memory body (HttpRequest::memoryBodyToSend), which outlives the transfer.
    std::string_view body;
    size_t bodyOffset = 0;
    FILE* bodyFile = nullptr;
    std::string bodyFilePath;
    uint64_t bodyLength = 0;

    bool toFile = false;
    std::string tempPath;
    FILE* out = nullptr; // unbuffered: bytes reach it through unwritten (see writeFileBytes)
    uint64_t resumeFrom = 0;
    uint64_t fileBytes = 0; // bytes of the download's file: the part resumed plus what this attempt received
    // Bytes received for the file and not written yet. Curl hands a reply over in pieces of 16 KiB, and a
    // write of each piece costs a call into the system for every 16 KiB (and a write of whatever one receive
    // brought, one for every receive); they are gathered and written when kFileWriteBytes have gathered,
    // before a progress figure is posted, when the socket has gone quiet (nothing more came between two looks
    // of the network thread, at most kQuietWriteMillis apart: HttpClient::writeQuietTransfers), and when
    // the attempt ends (not when it was cancelled). A reply that stalls therefore has what arrived in its
    // file a few milliseconds later.
    std::string unwritten;
    static constexpr size_t kFileWriteBytes = 1024 * 1024;
    static constexpr int kQuietWriteMillis = 2;
    uint64_t fileBytesSeen = 0; // fileBytes when the network thread last looked (writeQuietTransfers)
    bool discardBody = false;
    bool alreadyComplete = false;
    // Resume checks (RequestConfig::validateResume): the strong tag the partial file was begun with, and
    // the MD5 (hex) its whole file must have when no validator could be sent.
    std::string resumeTag;
    std::string resumeDigest;

    int status = 0;
    std::string statusMessage;
    HeaderMap headers;
    std::vector<std::string> setCookies;
    bool headersDone = false;
    bool wantsDownloadProgress = false;
    bool wantsUploadProgress = false;
    std::optional<core::Error> abortError;

    std::optional<DownloadCache::Entry> cached; // the stored reply whose validators were sent
    uint64_t bytesKept = 0;                     // body bytes held in memory by this attempt
    // The request's bandwidth limit (its frozen configuration holds it), or none: never held back.
    BandwidthLimit* limit = nullptr;
    bool paused = false; // waiting for the limit's tokens, or for the consumer (below)
    // A streamed reply's bytes posted to the main loop and not yet handed to the request (the posts hold it
    // too, and take their bytes off once delivered). Past kMaxStreamedInFlight the transfer pauses
    // (`waitingForConsumer`) until the main loop has taken half of them: a consumer that does not keep up, or
    // a main loop that does not run, slows the reply down instead of piling it up in memory.
    std::shared_ptr<std::atomic<uint64_t>> streamedInFlight = std::make_shared<std::atomic<uint64_t>>(0);
    static constexpr uint64_t kMaxStreamedInFlight = 4 * 1024 * 1024;
    bool waitingForConsumer = false;
    core::TimePoint lastActivity = 0;
    curl_off_t lastDl = -1, lastDlTotal = -1, lastUl = -1, lastUlTotal = -1;
    std::shared_ptr<PendingProgress> pendingProgress = std::make_shared<PendingProgress>();

    ~Transfer() { closeFiles(); }
    // Writes what is unwritten first, unless the request was cancelled (then it is dropped).
    void closeFiles();
    // Writes the unwritten bytes to the file and counts them read (HttpRequest::totalBytesRead counts bytes
    // in the file). False (abortError set) when the request was cancelled or the write failed.
    bool writeFileBytes();
    void touch() { lastActivity = core::Clock::current(); }
    // Posts `fn` with the request to the main run loop.
    void post(std::function<void(const std::shared_ptr<HttpRequest>&)> fn);
    // Hands progress figures to the main loop (see PendingProgress).
    void postProgress(bool upload, uint64_t done, uint64_t total);

    // The reply's headers are complete: stores them in the request and checks them. False aborts the
    // transfer (abortError set).
    bool headersEnded();
    // The download part of headersEnded(): checks the status and range and opens the temporary file.
    // Sets `partial` and `expected` as the request reports them.
    bool openDownload(uint64_t& partial, uint64_t& expected);
    // Resume checks (HttpClient+Resume.cpp). Before the transfer: adds "If-Range" to a resume, or starts
    // the file over when there is nothing to check it by.
    void prepareValidatedResume(HeaderMap& headers);
    // A reply that begins the file (it has just been started over): records its validator beside it. False
    // (abortError set) when the record could not be written for want of room.
    bool recordResumeValidator();
    // Removes the record of the temporary file (when resumes are validated).
    void dropResumeValidator();
    // A 206: false (abortError set) when it names another version than the partial file's.
    bool resumedReplyMatches();
    // At the end of a resumed download checked by digest: the whole file must have it.
    core::Status checkResumedDigest();
    // After a download's body ended: flushes and closes the file, then moves (or inflates) it to the
    // destination. An error fails the request.
    core::Status completeDownload();
    // A 304 answer to a request that sent the cached validators: the stored reply becomes the reply.
    void answerFromCache();
    // Stores a complete 200 memory reply in the request's download cache.
    void storeInCache();
    // Keeps a chunk of a memory reply, within the request's cap.
    bool keepInMemory(const char* bytes, size_t n);

    static size_t onHeader(char* buffer, size_t size, size_t count, void* user);
    static size_t onWrite(char* buffer, size_t size, size_t count, void* user);
    static size_t onRead(char* buffer, size_t size, size_t count, void* user);
    static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);
};

} // namespace net
