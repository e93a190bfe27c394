#pragma once
// GWLoginUploadFigure: uploads a new avatar picture to the user service and answers with the address the
// service gives it.
//
//   auto upload = std::make_shared<GWLoginUploadFigure>(pngBytes);
//   upload->setDelegate(owner);
//   upload->start();
//
// The request is a POST of the PNG bytes unchanged to "<user service>/upload_picture//?<query>", where the
// query is the Base64 text of the TEA encipherment (image-upload key) of "<user id>&&<ticket>",
// percent-escaped so that "+", "/" and "=" survive the query. The address carries the ticket: it is never
// logged.
//
// The answer counts only when the status is 2xx and the body is an http or https address; anything else
// reaches the delegate as an error (domain kUploadFigureErrorDomain), never as an address.
//
// Threads: main thread. Ownership: the owner keeps the upload; the delegate is not retained.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/net/HttpRequest.h"

class GWLoginUploadFigure;

class GWLoginUploadFigureDelegate {
public:
    virtual ~GWLoginUploadFigureDelegate() = default;
    // Exactly one of url and error is set.
    virtual void gwloginUploadFigureURL(const std::shared_ptr<GWLoginUploadFigure>& upload,
                                        const std::optional<std::string>& url,
                                        const std::optional<core::Error>& error) = 0;
};

class GWLoginUploadFigure : public net::HttpRequestDelegate,
                            public std::enable_shared_from_this<GWLoginUploadFigure> {
public:
    static constexpr const char* kUploadFigureErrorDomain = "com.garrow.account.upload";
    enum Code : int64_t { kBadStatus = 1, kBadAddress = 2 };

    explicit GWLoginUploadFigure(std::string pngBytes) : data_(std::move(pngBytes)) {}
    static std::shared_ptr<GWLoginUploadFigure> initWithData(std::string pngBytes) {
        return std::make_shared<GWLoginUploadFigure>(std::move(pngBytes));
    }

    // Starts the upload unless one is in flight.
    void start();
    // Cancels the request and forgets the delegate: nothing is delivered afterwards.
    void cancel();
    bool isRunning() const { return request_ != nullptr; }

    void setDelegate(std::weak_ptr<GWLoginUploadFigureDelegate> delegate) { delegate_ = std::move(delegate); }

    // The query text for a user id and ticket (no network).
    static std::string queryText(const std::string& user, const std::string& ticket);
    // The whole upload address.
    static std::string uploadURL();
    // Whether a reply body is an address the app may store as the avatar.
    static bool isAvatarAddress(const std::string& text);

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

private:
    void finish(const std::optional<std::string>& url, const std::optional<core::Error>& error);

    std::string data_;
    std::shared_ptr<net::HttpRequest> request_;
    std::weak_ptr<GWLoginUploadFigureDelegate> delegate_;
};
