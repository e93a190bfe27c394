#pragma once
// The HTTP request of every server call: net::HttpRequest with the system's additions.
//
// - TEA: with shouldTeaEncryptRequestBody the body (gzipped first when shouldCompressRequestBody) is
//   enciphered with teaKey; a reply whose headers mark it enciphered is deciphered with the same key, then
//   inflated when its headers mark it compressed. So a WUP body is TEA(gzip(packet)) and a JSON body
//   TEA(JSON).
// - Headers: either the separate gzip and cipher headers ("Accept-Encoding", "Content-Encoding",
//   "Accept-Encrypt", "Content-Encrypt"), or, with allowStatEncrypt, the two statistics headers
//   ("QQ-S-Encrypt", "QQ-S-ZIP") in their place.
// - mowloNetCallDelegate is told requestStartedOnRquestThread() on the network thread before the body and
//   headers are built, so it may still set the URL and the body.
// - With shouldContinueWhenAppEntersBackground the request holds a background task of the application
//   (ui::Application::beginBackgroundTask) from its start on the network thread until it ends, however it
//   ends (finished, failed, cancelled, or destroyed without an end); when the task expires first, the
//   request is cancelled.
//
// Reply contract: responseData() is computed once and answers the same bytes on every read. A reply that is
// announced enciphered and does not verify with the key, or announced compressed and does not inflate, is a
// bad answer: responseData() is empty and responseDecodeError() tells why. It never hands on zero-filled or
// still-compressed bytes.
//
// The reply is deciphered and inflated on the network thread before finished is delivered.
//
// Threads: configure on the main thread before startAsynchronous() (or from requestStartedOnRquestThread);
// like every setter of net::HttpRequest, the setters here are refused once the request has started. The
// flags are atomic. Callbacks as net::HttpRequest.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/Application.h"

class MWNetCallRequest;

// Told on the request's own thread, before the body and headers are built. Must be safe off the main thread.
class MWNetCallDelegate {
public:
    virtual ~MWNetCallDelegate() = default;
    virtual void requestStartedOnRquestThread(const std::shared_ptr<MWNetCallRequest>& request) = 0;
};

class MWNetCallRequest : public net::HttpRequest {
public:
    // Error of a reply that does not decipher or inflate (domain of the HTTP client, code compression).
    static constexpr const char* kBadReplyMessage = "The reply could not be deciphered or inflated";

    explicit MWNetCallRequest(std::string url);
    ~MWNetCallRequest() override;
    static std::shared_ptr<MWNetCallRequest> requestWithURL(std::string url);

    std::string teaKey() const;
    void setTeaKey(std::string key);
    bool shouldTeaEncryptRequestBody() const { return teaEncryptBody_.load(); }
    void setShouldTeaEncryptRequestBody(bool on) {
        if (acceptsConfiguration("setShouldTeaEncryptRequestBody")) {
            teaEncryptBody_.store(on);
        }
    }
    // Only announces ("Accept-Encrypt"); whether a reply is deciphered follows its headers alone.
    bool allowTeaEncryptedResponse() const { return allowTeaResponse_.load(); }
    void setAllowTeaEncryptedResponse(bool on) {
        if (acceptsConfiguration("setAllowTeaEncryptedResponse")) {
            allowTeaResponse_.store(on);
        }
    }
    bool allowStatEncrypt() const { return allowStatEncrypt_.load(); }
    void setAllowStatEncrypt(bool on) {
        if (acceptsConfiguration("setAllowStatEncrypt")) {
            allowStatEncrypt_.store(on);
        }
    }
    // Whether the request asks for a background task while it runs (see above).
    bool shouldContinueWhenAppEntersBackground() const { return continueInBackground_.load(); }
    void setShouldContinueWhenAppEntersBackground(bool on) {
        if (acceptsConfiguration("setShouldContinueWhenAppEntersBackground")) {
            continueInBackground_.store(on);
        }
    }
    // The enciphered body as built (empty until the body is built or when no TEA was asked for).
    std::string teaEncryptedPostBody() const;
    std::string teaEncryptedPostBodyFilePath() const;
    void setTeaEncryptedPostBodyFilePath(std::string path);

    std::weak_ptr<MWNetCallDelegate> mowloNetCallDelegate() const;
    void setMowloNetCallDelegate(std::weak_ptr<MWNetCallDelegate> delegate);

    // "Content-Encrypt" containing "qencrypt"; without that header, "QQ-S-Encrypt" containing "mttecr2".
    bool isResponseTeaEncrypted() const;
    // "Content-Encoding" containing "gzip"; without that header, "QQ-S-ZIP" containing "gzip".
    bool isResponseCompressed() const override;
    std::string responseData() override;
    // Why responseData() is empty for a reply that had a body; nothing when it decoded.
    std::optional<core::Error> responseDecodeError();
    // The background task the request holds now (kInvalidBackgroundTask: none).
    ui::Application::BackgroundTaskIdentifier backgroundTask() const;

protected:
    core::Status buildPostBody() override;
    void buildRequestHeaders() override;
    core::Status decodeResponse() override;
    void requestDidEnd() override;

private:
    // Network thread, at the start of the build: begins the task when the request asks for one and has
    // not ended yet.
    void beginBackgroundTaskIfAsked();
    // Any thread: ends the task the request holds, if any, and forgets it.
    void endBackgroundTask();
    struct Decoded {
        std::string bytes;
        std::optional<core::Error> error;
    };
    Decoded decode() const;
    std::shared_ptr<MWNetCallRequest> self();

    std::atomic<bool> teaEncryptBody_{false};
    std::atomic<bool> allowTeaResponse_{true};
    std::atomic<bool> allowStatEncrypt_{false};
    std::atomic<bool> continueInBackground_{false};

    mutable std::mutex mwMutex_;
    std::string teaKey_;
    std::string teaEncryptedPostBody_;
    std::string teaEncryptedPostBodyFilePath_;
    std::weak_ptr<MWNetCallDelegate> netCallDelegate_;
    // The decoded reply, once computed for a finished request.
    std::optional<std::string> decoded_;
    std::optional<core::Error> decodeError_;
    ui::Application::BackgroundTaskIdentifier backgroundTask_ = ui::Application::kInvalidBackgroundTask;
    bool ended_ = false; // the end was delivered: no task may begin any more
};

// The image loader's completeness check: a download is short only when the reply announced a length and
// fewer (or more) bytes arrived; a reply without "Content-Length" is taken as whole.
struct NxRequestLoaderCheck {
    static constexpr const char* kDownloadUnFinishDomain = "GWNx.downloadUnFinish";
    static bool isDownloadShort(uint64_t bytesReceived, std::optional<uint64_t> expectedLength) {
        return expectedLength.has_value() && *expectedLength != bytesReceived;
    }
    static core::Error downloadUnFinishError() { return core::Error{kDownloadUnFinishDomain, 1, ""}; }
};
