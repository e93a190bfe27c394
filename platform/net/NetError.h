#pragma once
// Errors of the HTTP client: core::Error with the domain kHttpErrorDomain and one of the codes below.
// The codes are stable: callers map them (a connection failure is told apart from every other failure).
#include <cstdint>
#include <string>

#include "platform/core/Error.h"

namespace net {

inline constexpr const char* kHttpErrorDomain = "net.http";

enum HttpErrorCode : int64_t {
    kConnectionFailureError = 1, // refused, unresolvable host, connection dropped
    kRequestTimedOutError = 2,   // silence past the time-out (after the retries), or the total time-out
    kAuthenticationError = 3,
    kRequestCancelledError = 4,      // cancel() was called
    kUnableToCreateRequestError = 5, // bad URL or the transfer could not be set up
    kInternalErrorWhileBuildingRequest = 6,
    kFileManagementError = 8, // a body file or a download file could not be read or written
    kTooMuchRedirectionError = 9,
    kCompressionError = 11,      // gzip or inflate failed
    kHttpStatusError = 12,       // a non-2xx answer where one is not acceptable (file downloads)
    kBadContentRangeError = 13,  // a 206 answer whose "Content-Range" does not continue the file
    kResponseTooLargeError = 14, // a reply kept in memory passed the request's maxResponseBytes
    kDiskFullError = 15,         // a download file could not be written or moved: the disk has no room
    kResumeMismatchError = 16,   // a resumed download's whole file does not have the digest the server gave
};

inline core::Error makeHttpError(HttpErrorCode code, std::string message) {
    return core::Error{kHttpErrorDomain, code, std::move(message)};
}

} // namespace net
