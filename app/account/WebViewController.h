#pragma once
// WebViewController: the sign-in page, and the platform web view the in-app browser is made of. Its view
// holds a ui::HtmlView that lays out and draws the page (HTML and CSS; pictures through the app's image
// queue and cache), loaded over the app's HTTP client with cookies kept. A picture address is shown as the
// picture, plain text as text. Every navigation, the first load, each redirect, each tapped link and each
// form submission, is first shown to the delegate: when the delegate claims the address (its callback),
// the navigation is refused and handed to the delegate instead of being loaded.
//
//   auto page = std::make_shared<WebViewController>(authorizeURL, manager);
//   navigation->present(page);   // viewDidLoad loads the address
//   ui::TestDriver::tapButton("授权并登录");   // a tap on the page's link goes through linkActivated
//   page->submitForm();          // the same from code: the page's first form, or its first button link
//
// Redirects are followed by the page itself (at most kMaxRedirects in a row), never by the HTTP client, so
// that a redirect to the callback is seen before anything is fetched from it. A page that redirects more
// (a loop) fails as a load that could not be made: the failure page shows kLoadFailedText and the load
// ends in webViewDidFailLoad with net::kTooMuchRedirectionError.
//
// Thread contract: main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpRequest.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/ViewController.h"

class signupCodeDelegate {
public:
    virtual ~signupCodeDelegate() = default;
    // Whether the address is the callback that ends the page (the page then does not load it).
    virtual bool isCallbackURL(const std::string& url) = 0;
    virtual void getCallbackURL(const std::string& url, const std::optional<std::string>& uin) = 0;
};

class WebViewController : public ui::ViewController,
                          public net::HttpRequestDelegate,
                          public ui::HtmlViewDelegate {
public:
    static constexpr int kMaxRedirects = 10;
    // What the page shows in place of a page that could not be loaded.
    static constexpr const char* kLoadFailedText = "网页无法打开";
    static constexpr size_t kMaxFormPageBytes = 8 * 1024;

    WebViewController(std::string url, std::weak_ptr<signupCodeDelegate> delegate);
    ~WebViewController() override;

    void viewDidLoad() override;

    // Loads an address (after asking the delegate).
    void loadURL(const std::string& url);
    // Presses the page's button: submits its first form (GET with its inputs as the query) or, without a
    // form, follows its first link styled as a button (class "button"), as a tap on it does; false when
    // the page has neither.
    bool submitForm();
    // A link of the page was tapped (resolved address). Loads it here after asking the delegate; the
    // in-app browser takes it over to apply its own rules.
    virtual void linkActivated(const std::string& url);
    // The Cancel button: posts "MWAccountLoginCancelNotification", stops loading, detaches the delegate
    // and dismisses the page.
    void cancel();
    void stopLoading();

    const std::string& currentURL() const { return currentURL_; }
    const std::string& pageTitle() const { return pageTitle_; }
    // The page's visible text, its blocks one a line.
    const std::string& pageText() const { return pageText_; }
    const std::shared_ptr<ui::HtmlView>& htmlView() const { return htmlView_; }
    bool isLoading() const { return request_ != nullptr; }
    // A grey spinner in the middle of the page while a load runs (the sign-in page has no other sign that
    // it waits for its server); off unless asked for, since the in-app browser shows its own waiting view.
    void setShowsLoadingIndicator(bool shows);
    const std::shared_ptr<ui::ActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }
    int lastStatus() const { return lastStatus_; }
    std::shared_ptr<signupCodeDelegate> delegate() const { return delegate_.lock(); }

    // Page parsing (no network; tests).
    struct Form {
        std::string action;
        std::map<std::string, std::string> inputs;
    };
    static std::optional<Form> firstForm(const std::string& html);
    static std::string resolve(const std::string& base, const std::string& reference);
    // What the page view is given for a reply: HTML as it is, a picture as a page showing it, plain text
    // as preformatted text (by the reply's "Content-Type").
    static std::string pageFor(const std::string& url, const std::optional<std::string>& contentType,
                               const std::string& body);

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;
    void htmlViewDidActivateLink(ui::HtmlView& view, const std::string& url) override;

protected:
    // A page's load, for subclasses: it began (each navigation the delegate let through, each followed
    // redirect), ended with the page shown, or failed (the request failed, or the page redirected past
    // kMaxRedirects) with the failure page shown.
    virtual void webViewDidStartLoad() {}
    virtual void webViewDidFinishLoad() {}
    virtual void webViewDidFailLoad(const core::Error& /*error*/) {}

private:
    void navigate(const std::string& url, int redirects);
    // Ends the load as failed: the failure page, then webViewDidFailLoad.
    void failLoad(const core::Error& error);
    void showPage(const std::string& html);
    // Puts the page's title (known once it has loaded) into the navigation bar, when the page is on top.
    void showTitleInBar();
    // The page view, made on first use (a page may load before its view is).
    void ensurePageView();
    void fetchPicture(const std::string& url, ui::HtmlImageReply reply);
    // Spins the loading indicator exactly while a load runs (when it is shown at all).
    void updateLoadingIndicator();

    std::string startURL_;
    std::weak_ptr<signupCodeDelegate> delegate_;
    std::shared_ptr<net::HttpRequest> request_;
    int redirects_ = 0;
    int lastStatus_ = 0;
    std::string currentURL_;
    std::string pageTitle_;
    std::string pageText_;
    std::optional<Form> form_;
    std::shared_ptr<ui::HtmlView> htmlView_;
    bool showsLoadingIndicator_ = false;
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
    std::optional<std::pair<std::string, std::string>> pagePicture_; // address and bytes of a picture page
    class PictureFetch;
    std::vector<std::shared_ptr<PictureFetch>> pictureFetches_;
};
