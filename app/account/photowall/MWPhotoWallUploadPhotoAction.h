#pragma once
// The photo upload: one picture, cropped to its centred square and compressed to JPEG (quality 0.5), sent
// as the raw body of one POST to "/BabyShowUpload/babyshow_upload.php" on the JSON host. The user id, the
// ticket and the picture's MD5 and SHA-1 travel in the one query parameter "path": Base64 of the
// TEA-enciphered text "user=..&ticket=..&md5=..&sha=..", percent-encoded so that "+", "/" and "=" reach
// the server unchanged. The address holds a secret: it is never logged.
//
// On success the new photo is added to the local mirror at once (one row, index = highest + 1, and the
// uploaded bytes as its image and icon files) before the notification.
//
// Result: MWPhotoWallUploadPhotoActionNotification on the main thread, {"ret": code}, naming the action:
// 0 success, 5 the wall is full, 3 the server's code 3, -1 any other failure (signed out, no picture,
// transport failure, a reply that is not a JSON object, a success without a numeric "id", a text "url"
// and a "zoomurl", a photo whose row could not be stored). Exactly one post per started upload unless it is
// cancelled before its reply.
//
// Threads: main thread, except the query value, which the service computes on a thread of its own.
// Ownership: create with std::make_shared; the owner keeps the action until its post (releasing cancels).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/Image.h"

class MWNetCallRequest;

class MWPhotoWallUploadPhotoServiceDelegate {
public:
    virtual ~MWPhotoWallUploadPhotoServiceDelegate() = default;
    virtual void onSucceedWithResponse(const core::Json& reply) = 0;
    // The parsed reply, or nothing (no request, transport failure, not a JSON object).
    virtual void onFailedWithResponse(const std::optional<core::Json>& reply) = 0;
};

class MWPhotoWallUploadPhotoService : public net::HttpRequestDelegate,
                                      public std::enable_shared_from_this<MWPhotoWallUploadPhotoService> {
public:
    static constexpr const char* kUploadPath = "/BabyShowUpload/babyshow_upload.php";

    explicit MWPhotoWallUploadPhotoService(std::weak_ptr<MWPhotoWallUploadPhotoServiceDelegate> delegate)
        : delegate_(std::move(delegate)) {}
    ~MWPhotoWallUploadPhotoService() override;

    // Computes the query value on a new thread, then sends from the main thread; returns at once.
    void startWithData(std::vector<uint8_t> data);
    // The "path" value before percent-encoding; nothing without data, user id or ticket. Any thread.
    static std::optional<std::string> pathStringWithImageData(const std::vector<uint8_t>& data);
    // The upload address for a "path" value (percent-encoded here). Never log it.
    static std::string uploadURL(const std::string& pathValue);
    // Detaches from the request and cancels it: the delegate hears nothing more.
    void cancel();

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

private:
    void send(const std::optional<std::string>& pathValue, const std::vector<uint8_t>& body);
    void fail(const std::optional<core::Json>& reply);

    std::weak_ptr<MWPhotoWallUploadPhotoServiceDelegate> delegate_;
    std::shared_ptr<MWNetCallRequest> request_;
    bool cancelled_ = false;
};

class MWPhotoWallUploadPhotoAction : public MWPhotoWallUploadPhotoServiceDelegate,
                                     public std::enable_shared_from_this<MWPhotoWallUploadPhotoAction> {
public:
    ~MWPhotoWallUploadPhotoAction() override;

    // Squares and compresses the picture, then uploads it (a missing picture posts -1).
    void startWithImage(const ui::ImagePtr& image);
    // Uploads JPEG bytes as they are (the picture already squared and compressed).
    void startWithImageData(std::vector<uint8_t> jpeg);
    void cancel();

    const std::vector<uint8_t>& imageData() const { return imageData_; }
    bool isRunning() const { return service_ != nullptr; }

    void onSucceedWithResponse(const core::Json& reply) override;
    void onFailedWithResponse(const std::optional<core::Json>& reply) override;

private:
    void post(int64_t code);

    std::vector<uint8_t> imageData_;
    std::shared_ptr<MWPhotoWallUploadPhotoService> service_;
};
