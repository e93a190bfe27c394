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
// The class shortcuts make a sharer of the named kind, fill its item and share:
//
//   RelaySharer::shareText<RelaySina>("晚安故事");
//   RelaySharer::shareURL<RelayTencent>("https://…", "标题");
//
// Sign-in: a sharer that needs it is signed in when the credential store holds a value for any field of
// its sign-in form. The base's form asks for a user name and a password ("username", "password"); the
// Weibo sharers sign in through RelayOAuthSharer instead and never open it.
//
// The kit's sending notifications (kRelaySendDid…) are posted with the sharer as object after its own
// callbacks ran.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/community/Relay.h"
#include "app/community/relay/RelayFieldsForm.h"
#include "platform/core/Error.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/NavigationController.h"

inline constexpr const char* kWeiboShareSuccessNotification = "weibo_share_success";
inline constexpr const char* kShareCountReportNotification = "shareCountReport";
inline constexpr const char* kWeiboShareAlertSuccessNotification = "weibo_share_alert_success";
inline constexpr const char* kTokenRequestTicketErrorNotification = "tokenRequestTicketError";
inline constexpr const char* kRelaySendDidStartNotification = "RelaySendDidStartNotification";
inline constexpr const char* kRelaySendDidFinishNotification = "RelaySendDidFinishNotification";
inline constexpr const char* kRelaySendDidFailWithErrorNotification = "RelaySendDidFailWithErrorNotification";
inline constexpr const char* kRelaySendDidCancelNotification = "RelaySendDidCancelNotification";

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
    // The class shortcuts: a new sharer of kind S (S::create()) gets an item of type 1, 1, 3, 2 or 4 and
    // shares it; the sharer is answered, the caller does not own it.
    template <class S> static std::shared_ptr<S> shareURL(const std::string& url) {
        return startShare(S::create(), RelayItem::itemWithURL(url));
    }
    template <class S> static std::shared_ptr<S> shareURL(const std::string& url, const std::string& title) {
        return startShare(S::create(), RelayItem::itemWithURL(url, title));
    }
    template <class S> static std::shared_ptr<S> shareImage(ui::ImagePtr image, const std::string& title) {
        return startShare(S::create(), RelayItem::itemWithImage(std::move(image), title));
    }
    template <class S> static std::shared_ptr<S> shareText(const std::string& text) {
        return startShare(S::create(), RelayItem::itemWithText(text));
    }
    template <class S>
    static std::shared_ptr<S> shareFile(const std::string& data, const std::string& filename,
                                        const std::string& mimeType, const std::string& title) {
        return startShare(S::create(), RelayItem::itemWithFile(data, filename, mimeType, title));
    }
    // Whether a fresh sharer of kind S is signed in.
    template <class S> static bool isServiceAuthorized() { return S::create()->isAuthorized(); }
    // The kit's sign-out: removes the sign-in form's keys of the sharer id from the credential store.
    static void logout(const std::string& sharerId);
    // The sharer ids most recently used for an item type, newest first (the kit's favourites; user
    // default "RelayFavorites_<type>").
    static std::vector<std::string> favoriteSharersForType(int type);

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
    // What the kit asks of a sharer kind; YES in the base.
    virtual bool shareRequiresInternetConnection() const { return true; }
    virtual bool canShareOffline() const { return true; }
    virtual bool requiresAuthentication() const { return true; }
    virtual bool canAutoShare() const { return true; }
    virtual bool canShare() const { return true; }
    // The user default "<sharerId>_shouldAutoShare".
    virtual bool shouldAutoShare() const;
    void setShouldAutoShare(bool on);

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
    // YES when no sign-in is needed or the credential store holds a value for any sign-in form field.
    virtual bool isAuthorized();
    bool authorize();
    // Online: the kit's sign-in form; offline: the alert "Offline" / "You must be online to login to %@".
    virtual void promptAuthorization();
    // The credential store's value of this sharer under `key`. A secret: never logged.
    std::optional<std::string> getAuthValueForKey(const std::string& key) const;

    // The kit's sign-in form: its fields, caption, check (every field filled) and storage (every field
    // kept in the credential store, then the pending share goes on).
    virtual std::vector<RelayFormField> authorizationFormFields() const;
    virtual std::string authorizationFormCaption() const;
    void authorizationFormShow();
    bool authorizationFormValidate(RelayFieldsForm& form);
    void authorizationFormSave(RelayFieldsForm& form);
    // The form's "Cancel": the sign-in and the pending share are dropped, the sharer hides.
    void authorizationFormCancelled();
    std::shared_ptr<RelayFieldsForm> pendingForm() const { return pendingForm_; }
    // Offline: reported as failed. Otherwise send (show again when send answers NO).
    void tryToSend();
    virtual bool send() { return false; }
    // The kit's generic share form (fields by item type, shareFormFieldsForType); its "Send" checks the
    // form (shareFormValidate), keeps the values on the item and sends (shareFormSave); its "Cancel"
    // hides the sharer and reports the cancel.
    virtual void show();
    virtual std::vector<RelayFormField> shareFormFieldsForType(int type) const;
    bool shareFormValidate(RelayFieldsForm& form);
    void shareFormSave(RelayFieldsForm& form);
    virtual void tryPendingAction();

    // The presenter shows / hides this sharer over the root screen.
    void presentSharer();
    void hideSharer(bool animated = true);

    // The kit's sending callbacks (the sharer is its own delegate).
    void sendDidStart();
    void sendDidFinish();
    void sendDidCancel();
    void sendDidFailWithError(const std::optional<core::Error>& error, bool shouldRelogin = false);
    void sendDidFailShouldRelogin();
    // The item's required field is present (RelayItem::validateItem).
    bool validateItem() const { return item_.validateItem(); }
    void hasShowAlert() { m_showAlert_ = true; }

    // Requests in flight keep the sharer alive (see the class comment).
    void requestStarted() { ++inFlight_; }
    void requestEnded();

    void viewDidDisappear(bool animated) override;

protected:
    // The shortcuts' common path: give the sharer the item and share, under the presenter's hold.
    template <class S> static std::shared_ptr<S> startShare(std::shared_ptr<S> sharer, RelayItem item) {
        startSharing(sharer, std::move(item));
        return sharer;
    }
    static void startSharing(const std::shared_ptr<RelaySharer>& sharer, RelayItem item);

    void sharerStartedSending();
    void sharerFinishedSending();
    void sharerFailedWithError(const std::optional<core::Error>& error, bool shouldRelogin);
    void sharerCancelledSending() {}
    void postKitNotification(const char* name);
    // Drops the presenter's hold when nothing is shown, nothing is in flight and no sign-in is open.
    void releaseIfIdle();
    virtual bool isSigningIn() const { return pendingForm_ != nullptr; }

    RelayItem item_;
    int32_t pendingAction_ = 0;
    std::optional<core::Error> lastError_;
    bool quiet_ = false;
    bool m_showAlert_ = false;
    bool s_ = false;
    int inFlight_ = 0;
    bool shown_ = false;
    std::shared_ptr<RelayFieldsForm> pendingForm_;
    core::ObserverToken alertObserver_;
};
