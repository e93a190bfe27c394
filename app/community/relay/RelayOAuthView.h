#pragma once
// RelayOAuthView: the sign-in web page of the OAuth sharers (the account's web page, with its own cancel).
// Every navigation goes through one rule before anything is fetched:
// 1. An address with "#" is never loaded. When it is the registered OAuth 2.0 redirect
//    (relay_config::sinaRedirectURI(), exactly, followed by "#" or "?"), its fragment is read
//    (dialogDidSucceed): exactly the keys "access_token" and "expires_in"; a key given twice, an expiry
//    that is not a positive whole number or a missing token stores nothing and leaves the page open.
//    Otherwise the token is stored (keychain) with its expiry, the page closes and the sharer shares again.
// 2. The registered OAuth 1.0a callback (the sharer's authorizeCallbackURL, exactly, followed by "?" or
//    nothing) ends the page: its query pairs (as they arrive, still escaped) go to the sharer; a key given
//    twice reports a failed authorisation instead.
// 3. Anything else loads.
// A load failure (other than a cancellation) reports a failed authorisation.
// The page answers its sharer at most once: it lets go of it when it reports (or the sign-in is cancelled).
// It does not keep the sharer alive (the sharer holds the page while it signs in, and the presenter holds the
// sharer): an answer for a sharer that is gone is dropped.
// While a page loads, a white activity indicator spins as the bar's right item (made on first use, hidden
// when stopped); it stops when the page has loaded or its load failed.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/account/WebViewController.h"
#include "platform/ui/SimpleControls.h"

class RelayOAuthSharer;

class RelayOAuthView : public WebViewController {
public:
    static std::shared_ptr<RelayOAuthView> create(const std::string& url,
                                                  const std::shared_ptr<RelayOAuthSharer>& delegate);

    void viewDidLoad() override;

    // The should-start rule: true when the page must not load the address (it was handled or refused).
    bool claim(const std::string& url);
    // Reads and stores the OAuth 2.0 redirect's token; false when nothing was stored.
    bool dialogDidSucceed(const std::string& url);
    void cancelSignIn();

    // The value after "needle" up to the next "&" or the end, percent-unescaped; nothing when absent.
    static std::optional<std::string> getStringFromUrl(const std::string& url, const std::string& needle);

    // The sharer still waiting for this page's answer; null once answered, cancelled or gone.
    std::shared_ptr<RelayOAuthSharer> delegate() const { return delegate_.lock(); }

    // The load indicator in the bar; null until the first load started.
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    void startSpinner();
    void stopSpinner();

protected:
    void webViewDidStartLoad() override { startSpinner(); }
    void webViewDidFinishLoad() override { stopSpinner(); }
    // A failed load (a request that failed, a page that redirects without end) ends the sign-in as failed.
    void webViewDidFailLoad(const core::Error& error) override;

private:
    class Catcher;
    RelayOAuthView(const std::string& url, std::shared_ptr<Catcher> catcher);
    // The sharer waiting for the answer, taken: the page answers it at most once.
    std::shared_ptr<RelayOAuthSharer> takeDelegate();

    std::shared_ptr<Catcher> catcher_;
    // Not retained: the sharer owns this page (see above).
    std::weak_ptr<RelayOAuthSharer> delegate_;
    std::shared_ptr<ui::ActivityIndicatorView> spinner_;
};
