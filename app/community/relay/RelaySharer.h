#pragma once
// RelaySharer: the base of the Weibo sharers, with the sharing kit's pieces they stand on: the presenter
// (shows a sharer modally over Relay's root screen and keeps it alive), the credential store (keychain
// items per sharer id and key), the activity indicator and the kit's texts.
//
// A sharer lives for one share: shareItem() creates it and the presenter keeps it while its screens are
// shown and while any request it started has not reported back (the compose form hides the sharer
// before its requests are sent). Life: share → signed in (compose form) or sign-in pending (pendingAction
// 1) → tryPendingAction → compose form → send (one or more requests) → each request reports.
//
// Completion (sharerFinishedSending): a sharer announces at most one finished share: the first posts
// "weibo_share_success" {"weiboType": title} and then "shareCountReport"; later completions only show
// "Saved!" (and not even that once the campaign pop-up answered with "weibo_share_alert_success").
//
// Failure contract: a share asked for while offline is reported as failed (alert "Error" / "You must be
// online to share to <title>" / "Close"); nothing is queued for later.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/community/Relay.h"
#include "platform/core/Error.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/NavigationController.h"

inline constexpr const char* kWeiboShareSuccessNotification = "weibo_share_success";
inline constexpr const char* kShareCountReportNotification = "shareCountReport";
inline constexpr const char* kWeiboShareAlertSuccessNotification = "weibo_share_alert_success";
inline constexpr const char* kTokenRequestTicketErrorNotification = "tokenRequestTicketError";

// The kit's texts: looked up in the application's localisation table under the English text, falling back
// to that text; "%@" is replaced by `argument`.
std::string RelayLocalized(const std::string& english, const std::string& argument = {});

// The kit's small activity indicator. The last shown state is kept for tests.
class RelayActivityIndicator {
public:
    enum class State { Hidden, Activity, Completed };
    static void displayActivity(const std::string& text);
    static void displayCompleted(const std::string& text);
    static void hide();
    static State state();
    static std::string text();
    // Every text shown since the last reset (tests).
    static const std::vector<std::string>& history();
    static void resetHistory();
};

// The kit's credential store: generic-password keychain items addressed by sharer id and key name. Values
// are secrets: never logged.
class RelayCredentials {
public:
    static std::optional<std::string> get(const std::string& sharerId, const std::string& key);
    // False when the keychain refused the write (nothing usable stored).
    static bool set(const std::string& sharerId, const std::string& key, const std::string& value);
    static void remove(const std::string& sharerId, const std::string& key);
};

class RelaySharer : public ui::NavigationController {
public:
    static constexpr const char* kErrorDomain = "Relay";
    enum ErrorCode : int64_t {
        kOfflineError = 1,
        kReloginError = 2,
        kMissingPictureError = 3,
        kAuthorizeError = 4
    };

    RelaySharer();
    ~RelaySharer() override;

    // The presenter: makes the sharer share the item (the sharer is kept alive as described above) and
    // answers it; the caller does not own it.
    static std::shared_ptr<RelaySharer> shareItem(const std::shared_ptr<RelaySharer>& sharer,
                                                  const RelayItem& item);
    // Every sharer the presenter holds (tests, the command mode).
    static std::vector<std::shared_ptr<RelaySharer>> liveSharers();
    // Drops every held sharer (tests).
    static void resetLiveSharers();

    virtual std::string sharerTitle() const { return {}; }
    // The class name ("RelaySina", "RelayTencent").
    virtual std::string sharerId() const { return {}; }
    virtual bool canShareText() const { return false; }
    virtual bool canShareURL() const { return false; }
    virtual bool canShareImage() const { return false; }
    virtual bool canShareFile() const { return false; }
    // Types 1 to 4 by the capabilities; NO for any other type.
    bool canShareType(int type) const;
    virtual bool shouldAutoShare() const;

    RelayItem& item() { return item_; }
    const RelayItem& item() const { return item_; }
    void setItem(RelayItem item) { item_ = std::move(item); }
    int32_t pendingAction() const { return pendingAction_; }
    void setPendingAction(int32_t action) { pendingAction_ = action; }
    const std::optional<core::Error>& lastError() const { return lastError_; }
    bool announced() const { return s_; }
    bool showAlert() const { return m_showAlert_; }

    // authorize; when that fails pendingAction becomes 1; else tryToSend when shouldAutoShare, else show.
    virtual void share();
    virtual bool isAuthorized() { return true; }
    bool authorize();
    virtual void promptAuthorization();
    // Offline: reported as failed. Otherwise send (show again when send answers NO).
    void tryToSend();
    virtual bool send() { return false; }
    virtual void show() {}
    virtual void tryPendingAction();

    // The presenter shows / hides this sharer over the root screen.
    void presentSharer();
    void hideSharer(bool animated = true);

    // The kit's sending callbacks (the sharer is its own delegate).
    void sendDidStart();
    void sendDidFinish();
    void sendDidCancel() {}
    void sendDidFailWithError(const std::optional<core::Error>& error, bool shouldRelogin = false);
    void sendDidFailShouldRelogin();
    void hasShowAlert() { m_showAlert_ = true; }

    // Requests in flight keep the sharer alive (see the class comment).
    void requestStarted() { ++inFlight_; }
    void requestEnded();

    void viewDidDisappear(bool animated) override;

protected:
    void sharerStartedSending();
    void sharerFinishedSending();
    void sharerFailedWithError(const std::optional<core::Error>& error, bool shouldRelogin);
    // Drops the presenter's hold when nothing is shown, nothing is in flight and no sign-in is open.
    void releaseIfIdle();
    virtual bool isSigningIn() const { return false; }

    RelayItem item_;
    int32_t pendingAction_ = 0;
    std::optional<core::Error> lastError_;
    bool quiet_ = false;
    bool m_showAlert_ = false;
    bool s_ = false;
    int inFlight_ = 0;
    bool shown_ = false;
    core::ObserverToken alertObserver_;
};
