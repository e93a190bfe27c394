#pragma once
// MWWebView: the in-app browser's view. It shows one web page through the platform web view (the page
// view of WebViewController: the page laid out and drawn by ui::HtmlView, scrolling, with its pictures), a
// waiting view while a page loads, an optional back/forward/refresh bar (MWWebToolBar) and, for the
// failures a person can act on, one alert. A tapped link of the page is loaded as loadWebRequest loads an
// address (same rules, and it joins the history).
//
//   auto web = std::make_shared<MWWebView>(frame);
//   web->setNeedToShowToolBar(true);
//   web->loadWebRequest("https://example.com/");
//
// Addresses: http and https load here; mailto goes out through MWOutsideLink; anything else fails as
// code 101 ("cannot show the address"). Load failures map to the platform's codes: a connection that
// could not be made -1004, no network at all -1009, cancelled -999, a page that redirects without end
// -1007, anything else -1. Only 101, -1009, -1004 and -1007 show the alert, and only when none is on
// screen; the page shows the platform web view's failure text meanwhile. The alert belongs to the view:
// when the view goes (its page closed), an alert still shown goes with it.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/WebViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class MWNewLoadingView;

class MWWebToolbarDelegate {
public:
    virtual ~MWWebToolbarDelegate() = default;
    virtual void webToolbarGoBack() {}
    virtual void webToolbarGoForward() {}
    virtual void webToolbarRefresh() {}
    virtual void webToolbarMore() {}
};

class MWWebToolBar : public ui::View {
public:
    explicit MWWebToolBar(const ui::Rect& frame);
    static std::shared_ptr<MWWebToolBar> create(const ui::Rect& frame);

    void setGoBackEnable(bool enable);
    void setGoForwardEnable(bool enable);
    void setEventDelegate(std::weak_ptr<MWWebToolbarDelegate> d) { eventDelegate_ = std::move(d); }
    const std::shared_ptr<ui::Button>& goBackBtn() const { return goBackBtn_; }
    const std::shared_ptr<ui::Button>& goForwardBtn() const { return goForwardBtn_; }
    const std::shared_ptr<ui::Button>& refreshBtn() const { return refreshBtn_; }

private:
    void initWebToolBarUI();
    std::shared_ptr<ui::Button> goBackBtn_;
    std::shared_ptr<ui::Button> goForwardBtn_;
    std::shared_ptr<ui::Button> refreshBtn_;
    std::weak_ptr<MWWebToolbarDelegate> eventDelegate_;
};

// The platform web view as the browser uses it: the page view of WebViewController, reporting each
// finished or failed load to its owner and handing tapped links to it.
class MWPlatformWebView : public WebViewController {
public:
    using Listener = std::function<void(const std::optional<core::Error>& failure)>;
    using LinkHandler = std::function<void(const std::string& url)>;
    explicit MWPlatformWebView(std::string url) : WebViewController(std::move(url), {}) {}
    void setListener(Listener l) { listener_ = std::move(l); }
    void setLinkHandler(LinkHandler h) { linkHandler_ = std::move(h); }
    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void linkActivated(const std::string& url) override;

protected:
    void webViewDidFailLoad(const core::Error& error) override;

private:
    Listener listener_;
    LinkHandler linkHandler_;
};

class MWWebView : public ui::View, public MWWebToolbarDelegate, public ui::AlertViewDelegate {
public:
    static constexpr int kErrorCannotShowURL = 101;
    static constexpr int kErrorNotConnected = -1009;
    static constexpr int kErrorCannotConnect = -1004;
    static constexpr int kErrorCancelled = -999;
    static constexpr int kErrorTooManyRedirects = -1007;
    static constexpr int kErrorOther = -1;

    explicit MWWebView(const ui::Rect& frame);
    static std::shared_ptr<MWWebView> create(const ui::Rect& frame);
    ~MWWebView() override;

    // Loads an address (see the rules above).
    void loadWebRequest(const std::string& address);

    bool needToShowToolBar() const { return needToShowToolBar_; }
    void setNeedToShowToolBar(bool v) { needToShowToolBar_ = v; }
    bool bIsNeedToShowWaiting() const { return bIsNeedToShowWaiting_; }
    void setBIsNeedToShowWaiting(bool v) { bIsNeedToShowWaiting_ = v; }
    bool bIsShowingAlert() const { return bIsShowingAlert_; }
    bool isLoading() const { return loading_; }
    const std::shared_ptr<MWNewLoadingView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<MWWebToolBar>& webToolBarView() const { return webToolBarView_; }
    const std::shared_ptr<MWPlatformWebView>& webView() const { return webView_; }
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < history_.size(); }
    std::string currentAddress() const { return history_.empty() ? std::string() : history_[historyIndex_]; }
    // The loaded page's own title (its <title>); empty while none has loaded or the page has none.
    std::string pageTitle() const;
    // Told (on the main thread) when a load starts, finishes or fails, so that the owner can follow
    // isLoading() and pageTitle().
    void setLoadStateHandler(std::function<void()> handler) { loadStateHandler_ = std::move(handler); }

    // The platform web view's delegate operations.
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void didFailLoadWithError(int code);

    void webToolbarGoBack() override;
    void webToolbarGoForward() override;
    void webToolbarRefresh() override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    void showWaiting();
    void hideWaiting();
    void showWebToolbar();
    void syncWebToolbarStatus();
    void refreshWebToolbarStatus();

    // The platform code of a failed request (see above).
    static int codeForFailure(const core::Error& error);

    // The page fills the view, less what lies past its screen's bottom (a page scrolls within what shows)
    // and above the bar when it is shown.
    ui::Rect pageFrame() const;
    ui::Rect toolbarFrame() const;
    void layoutSubviews() override;

private:
    void load(const std::string& address);

    std::shared_ptr<MWPlatformWebView> webView_;
    std::function<void()> loadStateHandler_;
    bool bIsShowingAlert_ = false;
    bool bIsNeedToShowWaiting_ = true;
    bool needToShowToolBar_ = false;
    bool loading_ = false;
    std::shared_ptr<MWNewLoadingView> loadingView_;
    std::shared_ptr<MWWebToolBar> webToolBarView_;
    std::vector<std::string> history_;
    size_t historyIndex_ = 0;
    std::weak_ptr<ui::AlertView> alert_;
    core::ObserverToken resignToken_;
    core::ObserverToken foregroundToken_;
};
