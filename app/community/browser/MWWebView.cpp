/*
 * Runs one browser view: it sorts addresses, keeps the visited ones in a list with a current
 * index, and drives a platform web view, a waiting view, a button bar and a failure alert. New
 * addresses and activated links enter through loadWebRequest(), while the bar's buttons move
 * within the list; both end in load(). The platform view reports back through a listener, which
 * leads to webViewDidFinishLoad() or didFailLoadWithError(), and these clear the loading flag and
 * the waiting view. Callbacks hold weak pointers, so a late one finds no view and does nothing.
 * The view must be owned by a shared_ptr, since several steps call shared_from_this().
 */
#include "app/community/browser/MWWebView.h"

#include "app/community/browser/MWOutsideLink.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/NetError.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

namespace {

bool hasPrefixNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

// ---- toolbar ----------------------------------------------------------------------------------------

MWWebToolBar::MWWebToolBar(const ui::Rect& frame) : ui::View(frame) {}

// Building the buttons needs shared_from_this(), which does not work inside a constructor, so the
// bar is filled in after make_shared returns.
std::shared_ptr<MWWebToolBar> MWWebToolBar::create(const ui::Rect& frame) {
    auto bar = std::make_shared<MWWebToolBar>(frame);
    bar->initWebToolBarUI();
    return bar;
}

void MWWebToolBar::initWebToolBarUI() {
    setBackgroundColor(ui::Color::clear());
    auto background =
        std::make_shared<ui::ImageView>(ui::Rect{0, 0, frame().size.width, frame().size.height});
    if (auto picture = ui::Image::named("babyShow_Bottom.png"))
        background->setImage(picture->stretchable(160, 3));
    background->setUserInteractionEnabled(true);
    addSubview(background);

    // The bar holds the buttons and the buttons hold their handlers; a strong pointer here would
    // close that circle and keep the bar alive.
    std::weak_ptr<MWWebToolBar> weak = std::static_pointer_cast<MWWebToolBar>(shared_from_this());
    // Builds one button 80 points wide, raised 3 points above the bar's top edge. The op argument
    // is the delegate method to call on a press; the delegate is looked up at that moment, so it
    // may be set after the bar is built and may be gone by then.
    auto make = [&](double x, const char* normal, const char* disabled,
                    void (MWWebToolbarDelegate::*op)()) -> std::shared_ptr<ui::Button> {
        auto b = std::make_shared<ui::Button>(ui::Rect{x, -3, 80, frame().size.height});
        b->setImageNamed(normal);
        if (disabled) b->setImageNamed(disabled, ui::ControlStateDisabled);
        b->setBackgroundColor(ui::Color::clear());
        b->addHandler(ui::ControlEventTouchUpInside, [weak, op](ui::Control&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->eventDelegate_.lock()) (d.get()->*op)();
        });
        addSubview(b);
        return b;
    };
    goBackBtn_ = make(0, "webtoolbar_previous_normal43.png", "webtoolbar_previous_disabled43.png",
                      &MWWebToolbarDelegate::webToolbarGoBack);
    goBackBtn_->setAccessibilityLabel("后退");
    // Back and forward start disabled and stay so until syncWebToolbarStatus() reads the history.
    goBackBtn_->setEnabled(false);
    goForwardBtn_ = make(80, "webtoolbar_next_normal43.png", "webtoolbar_next_disabled43.png",
                         &MWWebToolbarDelegate::webToolbarGoForward);
    goForwardBtn_->setAccessibilityLabel("前进");
    goForwardBtn_->setEnabled(false);
    refreshBtn_ = make(160, "webtoolbar_refresh43.png", nullptr, &MWWebToolbarDelegate::webToolbarRefresh);
    refreshBtn_->setAccessibilityLabel("刷新");
    refreshBtn_->setTitleColor(ui::Color::gray(), ui::ControlStateDisabled);
}

void MWWebToolBar::setGoBackEnable(bool enable) {
    goBackBtn_->setEnabled(enable);
}

void MWWebToolBar::setGoForwardEnable(bool enable) {
    goForwardBtn_->setEnabled(enable);
}

// ---- platform web view ------------------------------------------------------------------------------

void MWPlatformWebView::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    // The base class must handle the response first, because the isLoading() test below depends on
    // what it made of it. An empty optional tells the listener that the load succeeded.
    WebViewController::requestFinished(request);
    // A redirect goes on loading: only the page's end is reported.
    if (!isLoading() && listener_) listener_(std::nullopt);
}

void MWPlatformWebView::webViewDidFailLoad(const core::Error& error) {
    if (listener_) listener_(error);
}

// With a handler set, the link is not followed here: MWWebView sends it through loadWebRequest(),
// so it gets the same address checks and history entry as any other address.
void MWPlatformWebView::linkActivated(const std::string& url) {
    if (linkHandler_) {
        linkHandler_(url);
    } else {
        WebViewController::linkActivated(url);
    }
}

// ---- web view ---------------------------------------------------------------------------------------

MWWebView::MWWebView(const ui::Rect& frame) : ui::View(frame) {}

// The observers need a weak pointer to the finished object, so they are added here and not in the
// constructor.
std::shared_ptr<MWWebView> MWWebView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWWebView>(frame);
    std::weak_ptr<MWWebView> weak = view;
    auto& center = core::NotificationCenter::defaultCenter();
    view->resignToken_ =
        center.addObserver(ui::kApplicationWillResignActiveNotification, [weak](const core::Notification&) {
            auto self = weak.lock();
            // Going inactive during a load leaves the waiting view up; it is taken down when that
            // load ends.
            if (self && !self->loading_) self->hideWaiting();
        });
    view->foregroundToken_ = center.addObserver(ui::kApplicationWillEnterForegroundNotification,
                                                [weak](const core::Notification&) {
                                                    if (auto self = weak.lock())
                                                        self->refreshWebToolbarStatus();
                                                });
    return view;
}

MWWebView::~MWWebView() {
    // The flag tells an alert still on screen from one the user has already closed but which
    // something else may still hold.
    if (auto alert = alert_.lock(); alert && bIsShowingAlert_) alert->dismissWithClickedButtonIndex(0, false);
    if (webView_) {
        // Both callbacks are cleared before stopLoading(), so anything the stop reports has no
        // receiver.
        webView_->setListener(nullptr);
        webView_->setLinkHandler(nullptr);
        webView_->stopLoading();
    }
}

int MWWebView::codeForFailure(const core::Error& error) {
    // Error codes have meaning only within their domain, so a code from another domain is not
    // compared with the HTTP ones.
    if (error.domain != net::kHttpErrorDomain) return kErrorOther;
    switch (error.code) {
    case net::kConnectionFailureError: {
        // A failed connection counts as "not connected" only when reachability is known and says
        // there is no network. A refused connection on a working network, or no reachability
        // object, gives kErrorCannotConnect.
        auto reach = net::Reachability::reachabilityForInternetConnection();
        return reach && !reach->isReachable() ? kErrorNotConnected : kErrorCannotConnect;
    }
    case net::kRequestCancelledError:
        return kErrorCancelled;
    case net::kTooMuchRedirectionError:
        return kErrorTooManyRedirects;
    case net::kUnableToCreateRequestError:
        return kErrorCannotShowURL;
    default:
        return kErrorOther;
    }
}

void MWWebView::loadWebRequest(const std::string& address) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (hasPrefixNoCase(address, "mailto:")) {
        MWOutsideLink::open(address);
        return;
    }
    if (!hasPrefixNoCase(address, "http://") && !hasPrefixNoCase(address, "https://")) {
        // Start and failure are both run, so the load state handler sees a complete load even
        // though nothing was requested. The history is left alone, so refresh does not return to
        // this address.
        webViewDidStartLoad();
        didFailLoadWithError(kErrorCannotShowURL);
        return;
    }
    // A new address drops the pages ahead of the current one.
    if (!history_.empty()) history_.resize(historyIndex_ + 1);
    // With A, B and C visited and the user back at A (index 0), loading D leaves A and D with
    // index 1. The entry is added before the outcome is known, so a page that fails can be retried
    // with refresh.
    history_.push_back(address);
    historyIndex_ = history_.size() - 1;
    load(address);
}

// Loads without touching the history, which lets back, forward and refresh share it after setting
// the index. The start step comes first so that the bar already exists when pageFrame() measures
// the room left for the page.
void MWWebView::load(const std::string& address) {
    webViewDidStartLoad();
    if (!webView_) {
        webView_ = std::make_shared<MWPlatformWebView>(address);
        std::weak_ptr<MWWebView> weak = std::static_pointer_cast<MWWebView>(shared_from_this());
        // The listener and the link handler must be in place before view() is called below, since
        // that call begins the first load.
        webView_->setListener([weak](const std::optional<core::Error>& failure) {
            auto self = weak.lock();
            if (!self) return;
            if (failure) {
                self->didFailLoadWithError(codeForFailure(*failure));
            } else {
                self->webViewDidFinishLoad();
            }
        });
        webView_->setLinkHandler([weak](const std::string& url) {
            if (auto self = weak.lock()) self->loadWebRequest(url);
        });
        auto page = webView_->view(); // loads the first address
        page->setFrame(pageFrame());
        page->setBackgroundColor(ui::Color::clear());
        // A page stops at its edges: no scroll view of the web view bounces past them.
        for (const auto& sub : page->subviews()) {
            if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(sub)) scroll->setBounces(false);
        }
        // Index 0 puts the page beneath the waiting view and the bar, which the start step may
        // already have added.
        insertSubview(page, 0);
    } else {
        webView_->loadURL(address);
    }
}

std::string MWWebView::pageTitle() const {
    // While a load is under way the title is empty, so the previous page's title is not passed off
    // as the new one's.
    if (loading_ || !webView_ || !webView_->isViewLoaded() || !webView_->htmlView()) return {};
    return webView_->htmlView()->title();
}

void MWWebView::webViewDidStartLoad() {
    // The flag is set before the handler is called, so a handler that asks isLoading() or
    // pageTitle() gets the new state.
    loading_ = true;
    showWaiting();
    if (needToShowToolBar_) showWebToolbar();
    if (loadStateHandler_) loadStateHandler_();
}

void MWWebView::webViewDidFinishLoad() {
    loading_ = false;
    hideWaiting();
    syncWebToolbarStatus();
    if (loadStateHandler_) loadStateHandler_();
}

void MWWebView::didFailLoadWithError(int code) {
    loading_ = false;
    hideWaiting();
    // The handler is told before the codes are filtered, so failures that show no alert, such as a
    // cancelled load, still end the loading state for it.
    if (loadStateHandler_) loadStateHandler_();
    if (code != kErrorCannotShowURL && code != kErrorNotConnected && code != kErrorCannotConnect &&
        code != kErrorTooManyRedirects)
        return;
    // A second failure while an alert is up adds none; alertViewClickedButtonAtIndex() clears the
    // flag and lets the next one show.
    if (bIsShowingAlert_) return;
    // This default text serves both kErrorNotConnected and kErrorCannotConnect.
    const char* message = "打不开该网页,因为它尚未接入互联网。";
    if (code == kErrorCannotShowURL) message = "打不开该网页,因为它无法连接到服务器。";
    if (code == kErrorTooManyRedirects) message = "打不开该网页,因为它重定向的次数过多。";
    auto alert = std::make_shared<ui::AlertView>(
        "无法打开网页", message, std::static_pointer_cast<MWWebView>(shared_from_this()), "确定");
    bIsShowingAlert_ = true;
    alert_ = alert;
    alert->show();
}

void MWWebView::alertViewClickedButtonAtIndex(ui::AlertView&, int) {
    bIsShowingAlert_ = false;
}

void MWWebView::showWaiting() {
    if (!bIsNeedToShowWaiting_) return;
    // A waiting view left from a load still under way is reused, so starting another load does not
    // stack a second one.
    if (!loadingView_) {
        loadingView_ = MWNewLoadingView::create();
        loadingView_->setFrame(bounds());
        loadingView_->setBackgroundColor(ui::Color::clear());
    }
    if (!loadingView_->superview()) addSubview(loadingView_);
}

void MWWebView::hideWaiting() {
    if (loadingView_) {
        loadingView_->removeFromSuperview();
        // Dropping the view makes the next load build a new one at the size the bounds have then.
        loadingView_.reset();
    }
}

// The bar lies 5 points above the bottom of the page, which ends 49 - 5 + 35 points above this view's.
ui::Rect MWWebView::toolbarFrame() const {
    // The page's height less the bar's 49 plus the 5 points the bar overlaps: the bar ends at the view's
    // foot. (No further 35 points come off: this view starts below the navigation bar, and taking them off
    // left a blank band under the bar.)
    const double height = frame().size.height - 49 + 5;
    // For a view 460 high, height is 416 and the bar starts at 411, so its 49 points end at 460.
    // The page ends at 416, which gives the 5 points of overlap.
    return ui::Rect{0, height - 5, 320, 49};
}

void MWWebView::showWebToolbar() {
    if (webToolBarView_) return;
    webToolBarView_ = MWWebToolBar::create(toolbarFrame());
    // The page is shortened only after webToolBarView_ is set, because pageFrame() checks that
    // member. On a first load there is no page yet and load() sets its frame.
    if (webView_ && webView_->isViewLoaded()) webView_->view()->setFrame(pageFrame());
    webToolBarView_->setEventDelegate(std::static_pointer_cast<MWWebView>(shared_from_this()));
    addSubview(webToolBarView_);
}

// Takes the smallest of the view's own height, the height left by the bar, and the room to the
// parent's foot. A view 480 high placed at y 44 in a parent 480 high, without a bar, gets a page
// of 436. The lower bound of 0 covers a view that starts below its parent's foot.
ui::Rect MWWebView::pageFrame() const {
    double height = bounds().height();
    if (webToolBarView_) height = std::min(height, frame().size.height - 49 + 5);
    if (auto parent = superview()) height = std::min(height, parent->bounds().height() - frame().y());
    return ui::Rect{0, 0, bounds().width(), std::max(0.0, height)};
}

void MWWebView::layoutSubviews() {
    ui::View::layoutSubviews();
    // A view fitted under the navigation bar after it was built takes its bar along.
    if (webToolBarView_ && webToolBarView_->frame() != toolbarFrame())
        webToolBarView_->setFrame(toolbarFrame());
    // The page is checked after the bar, and each frame is set only if it differs, so a layout
    // pass with no change in size sets nothing.
    if (webView_ && webView_->isViewLoaded() && webView_->view()->frame() != pageFrame())
        webView_->view()->setFrame(pageFrame());
}

void MWWebView::syncWebToolbarStatus() {
    if (!webToolBarView_) return;
    webToolBarView_->setGoBackEnable(canGoBack());
    webToolBarView_->setGoForwardEnable(canGoForward());
}

void MWWebView::refreshWebToolbarStatus() {
    if (webToolBarView_) syncWebToolbarStatus();
}

// Only the index moves: with A and B visited and B current, going back loads A and keeps B for the
// forward button. The guard stops the index from passing the start of the list.
void MWWebView::webToolbarGoBack() {
    if (!canGoBack()) return;
    --historyIndex_;
    load(history_[historyIndex_]);
}

void MWWebView::webToolbarGoForward() {
    if (!canGoForward()) return;
    ++historyIndex_;
    load(history_[historyIndex_]);
}

void MWWebView::webToolbarRefresh() {
    // The list is still empty if nothing but mailto or unsupported addresses has been given, and
    // there is then no entry to index.
    if (history_.empty()) return;
    load(history_[historyIndex_]);
}
