#pragma once
// What an HttpRequest asks for, as one value. The request's setters write it while the request is being
// configured; the request freezes it when it has been built on the network thread (after the
// requestStartedOnRequestThread hook, buildPostBody() and buildRequestHeaders()), and from then on the
// network thread reads only the frozen copy and every setter is refused.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace net {

class BandwidthLimit;
class DownloadCache;

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
// Header names compare without regard to case. Repeated reply headers are joined with ", ".
using HeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;

// A reply held in memory larger than this fails the request (kResponseTooLargeError): far above any reply
// the app keeps in memory (service replies, pictures, lyrics), low enough that a reply that never ends costs
// a bounded amount while it runs. Downloads to a file are bounded by the disk, streamed replies by their
// consumer.
inline constexpr uint64_t kDefaultMaxResponseBytes = 32ull * 1024 * 1024;

struct RequestConfig {
    std::string url;
    // "GET" by default. A non-empty body turns "GET", "HEAD" and "DELETE" into "POST" when the request
    // is built.
    std::string method = "GET";
    // Body in memory, or streamed from a file; one replaces the other through the setters.
    std::string postBody;
    std::string postBodyFile;
    HeaderMap headers;
    std::vector<std::pair<std::string, std::string>> cookies;
    bool useCookiePersistence = true;
    std::string userAgent;

    // Seconds without any byte moving after which an attempt times out (the client's default at creation).
    double timeOutSeconds = 10;
    // Seconds from the start of the first attempt after which the request fails whatever moves, so that a
    // reply which trickles for ever ends. 0 = no total limit.
    double totalTimeOutSeconds = 0;
    // How many times an attempt that timed out for silence starts again.
    int retriesOnTimeout = 0;
    // Cap on a reply body kept in memory (see kDefaultMaxResponseBytes).
    uint64_t maxResponseBytes = kDefaultMaxResponseBytes;

    bool compressBody = false;
    bool allowCompressedResponse = true;
    bool redirect = true;
    bool validatesCertificate = true;

    std::string destinationPath;
    std::string temporaryPath; // destination + ".download" when empty
    bool allowResume = false;
    // With allowResume: keep the validator of the reply that began the temporary file beside it
    // (HttpRequest::resumeValidatorPath) and continue the file only while the server still has that version
    // ("If-Range"); a file with nothing to check it by starts over. See HttpRequest::setValidatesResume.
    bool validateResume = false;
    bool removeTemporaryAfterDownload = true;
    // Cap on the file of a download, the resumed part included (0 = none: bounded by the disk only). A
    // reply announcing more is refused before the file is touched; one that grows past it stops there.
    uint64_t maxDownloadBytes = 0;
    bool streamsData = false;
    // The cap this request's body bytes, received and sent, count against (shared with the other requests
    // given the same limit); none: never held back. See BandwidthLimit.
    std::shared_ptr<BandwidthLimit> bandwidthLimit;
    // Revalidation cache of GET replies kept in memory (DownloadCache::defaultCache() at creation).
    // Building drops it for other methods, downloads to files and streamed replies.
    std::shared_ptr<DownloadCache> downloadCache;

    // The path bytes go to while a download runs.
    std::string temporaryDownloadPath() const {
        return temporaryPath.empty() && !destinationPath.empty() ? destinationPath + ".download"
                                                                 : temporaryPath;
    }
    bool isDownload() const { return !destinationPath.empty(); }
};

} // namespace net
