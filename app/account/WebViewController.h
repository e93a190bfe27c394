#pragma once
// WebViewController: the sign-in page. Its view shows one web page as text (title and body text; no HTML
// engine) loaded over the app's HTTP client with cookies kept. Every navigation, the first load, each
// redirect and each form submission, is first shown to the delegate: when the delegate claims the address
// (its callback), the navigation is refused and handed to the delegate instead of being loaded.
//
//   auto page = std::make_shared<WebViewController>(authorizeURL, manager);
//   navigation->present(page);   // viewDidLoad loads the address
//   page->submitForm();          // what a person's tap on the page's button does
//
// Redirects are followed by the page itself (at most kMaxRedirects in a row), never by the HTTP client, so
// that a redirect to the callback is seen before anything is fetched from it.
//
// Thread contract: main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpRequest.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class signupCodeDelegate {
public:
    virtual ~signupCodeDelegate() = default;
    // Whether the address is the callback that ends the page (the page then does not load it).
    virtual bool isCallbackURL(const std::string& url) = 0;
    virtual void getCallbackURL(const std::string& url, const std::optional<std::string>& uin) = 0;
};

class WebViewController : public ui::ViewController, public net::HttpRequestDelegate {
public:
    static constexpr int kMaxRedirects = 10;

    WebViewController(std::string url, std::weak_ptr<signupCodeDelegate> delegate);
    ~WebViewController() override;

    void viewDidLoad() override;

    // Loads an address (after asking the delegate).
    void loadURL(const std::string& url);
    // Submits the page's first form (GET with its inputs as the query); false when the page has no form.
    bool submitForm();
    // The Cancel button: posts "MWAccountLoginCancelNotification", stops loading, detaches the delegate
    // and dismisses the page.
    void cancel();
    void stopLoading();

    const std::string& currentURL() const { return currentURL_; }
    const std::string& pageTitle() const { return pageTitle_; }
    const std::string& pageText() const { return pageText_; }
    bool isLoading() const { return request_ != nullptr; }
    int lastStatus() const { return lastStatus_; }
    std::shared_ptr<signupCodeDelegate> delegate() const { return delegate_.lock(); }

    // Page parsing (no network; tests).
    struct Form {
        std::string action;
        std::map<std::string, std::string> inputs;
    };
    static std::optional<Form> firstForm(const std::string& html);
    static std::string titleOf(const std::string& html);
    static std::string textOf(const std::string& html);
    static std::string resolve(const std::string& base, const std::string& reference);

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

private:
    void navigate(const std::string& url, int redirects);
    void showPage();

    std::string startURL_;
    std::weak_ptr<signupCodeDelegate> delegate_;
    std::shared_ptr<net::HttpRequest> request_;
    int redirects_ = 0;
    int lastStatus_ = 0;
    std::string currentURL_;
    std::string pageTitle_;
    std::string pageText_;
    std::optional<Form> form_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> textLabel_;
};
