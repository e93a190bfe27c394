#include "app/account/WebViewController.h"

#include <regex>

#include "app/account/MWAccountNotifications.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Url.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/net/NetError.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace {

std::string unescapeEntities(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string_view(entity).size(), plain);
        }
    }
    return text;
}

std::string attribute(const std::string& tag, const char* name) {
    const std::regex pattern(std::string("\\b") + name + "\\s*=\\s*\"([^\"]*)\"", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(tag, match, pattern)) return {};
    return unescapeEntities(match[1].str());
}

bool hasPrefixNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

// One picture of the page, fetched through the app's image queue (memory, disk, then network) and handed
// to the page view decoded.
class WebViewController::PictureFetch : public net::ImageRequestDelegate,
                                        public std::enable_shared_from_this<PictureFetch> {
public:
    PictureFetch(ui::HtmlImageReply reply, std::function<void(PictureFetch*)> done)
        : reply_(std::move(reply)), done_(std::move(done)) {}
    void start(const std::string& url) {
        request_ = std::make_shared<net::ImageRequest>(url);
        response_ = std::make_shared<MWURLImageResponse>();
        request_->setResponse(response_);
        request_->setDelegate(weak_from_this());
        MWNetImageView::sharedImageCache();
        request_->send();
    }
    void cancel() {
        reply_ = nullptr;
        if (request_) request_->cancel();
    }
    void requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>&) override {
        finish(response_->image());
    }
    void requestDidFailLoadWithError(const std::shared_ptr<net::ImageRequest>&, const core::Error&) override {
        finish(nullptr);
    }
    void requestDidCancelLoad(const std::shared_ptr<net::ImageRequest>&) override { finish(nullptr); }

private:
    void finish(ui::ImagePtr image) {
        auto keep = shared_from_this();
        if (auto reply = std::move(reply_)) reply(ui::HtmlImageData{{}, std::move(image)});
        if (auto done = std::move(done_)) done(this);
    }
    ui::HtmlImageReply reply_;
    std::function<void(PictureFetch*)> done_;
    std::shared_ptr<net::ImageRequest> request_;
    std::shared_ptr<MWURLImageResponse> response_;
};

WebViewController::WebViewController(std::string url, std::weak_ptr<signupCodeDelegate> delegate)
    : startURL_(std::move(url)), delegate_(std::move(delegate)) {}

WebViewController::~WebViewController() {
    if (request_) request_->clearDelegatesAndCancel();
    for (const auto& fetch : std::vector<std::shared_ptr<PictureFetch>>(pictureFetches_))
        fetch->cancel();
}

void WebViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto weak =
        std::weak_ptr<WebViewController>(std::static_pointer_cast<WebViewController>(shared_from_this()));
    auto cancelItem = std::make_shared<ui::BarButtonItem>("取消");
    cancelItem->setHandler([weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->cancel();
    });
    navigationItem()->setLeftBarButtonItem(cancelItem);
    ensurePageView();
    htmlView_->setFrame(view()->bounds());
    view()->addSubview(htmlView_);
    if (showsLoadingIndicator_) {
        loadingIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
        const ui::Rect bounds = view()->bounds();
        loadingIndicator_->setCenter(ui::Point{bounds.midX(), bounds.midY()});
        loadingIndicator_->setAutoresizingMask(
            ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
            ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
        view()->addSubview(loadingIndicator_);
    }
    loadURL(startURL_);
}

void WebViewController::setShowsLoadingIndicator(bool shows) {
    showsLoadingIndicator_ = shows;
}

void WebViewController::updateLoadingIndicator() {
    if (!loadingIndicator_) return;
    if (request_) {
        loadingIndicator_->startAnimating();
    } else {
        loadingIndicator_->stopAnimating();
    }
}

void WebViewController::loadURL(const std::string& url) {
    navigate(url, 0);
}

void WebViewController::navigate(const std::string& url, int redirects) {
    STORYAPP_DCHECK_MAIN_THREAD();
    stopLoading();
    if (auto delegate = delegate_.lock(); delegate && delegate->isCallbackURL(url)) {
        delegate->getCallbackURL(url, std::nullopt);
        return;
    }
    if (redirects > kMaxRedirects) {
        LOG_WARN("signin-page", "too many redirects");
        failLoad(
            net::makeHttpError(net::kTooMuchRedirectionError,
                               "The page redirected more than " + std::to_string(kMaxRedirects) + " times"));
        return;
    }
    redirects_ = redirects;
    currentURL_ = url;
    request_ = net::HttpRequest::create(url);
    request_->setShouldRedirect(false);
    request_->setDelegate(std::static_pointer_cast<WebViewController>(shared_from_this()));
    request_->startAsynchronous();
    updateLoadingIndicator();
    webViewDidStartLoad();
}

void WebViewController::stopLoading() {
    if (auto request = std::move(request_)) {
        request_.reset();
        request->clearDelegatesAndCancel();
    }
    updateLoadingIndicator();
}

void WebViewController::ensurePageView() {
    if (htmlView_) return;
    std::weak_ptr<WebViewController> weak = std::static_pointer_cast<WebViewController>(shared_from_this());
    htmlView_ = std::make_shared<ui::HtmlView>(ui::Rect{0, 0, 320, 416});
    htmlView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    htmlView_->setDelegate(weak.lock());
    htmlView_->setImageProvider([weak](const std::string& url, ui::HtmlImageReply reply) {
        if (auto self = weak.lock()) {
            self->fetchPicture(url, std::move(reply));
        } else {
            reply({});
        }
    });
}

void WebViewController::fetchPicture(const std::string& url, ui::HtmlImageReply reply) {
    // A picture address shown as the page: its bytes came with the page.
    if (pagePicture_ && pagePicture_->first == url) {
        reply(ui::HtmlImageData{pagePicture_->second, nullptr});
        return;
    }
    // Pages show pictures from the web only (never the app's own files).
    if (!hasPrefixNoCase(url, "http://") && !hasPrefixNoCase(url, "https://")) {
        reply({});
        return;
    }
    std::weak_ptr<WebViewController> weak = std::static_pointer_cast<WebViewController>(shared_from_this());
    auto fetch = std::make_shared<PictureFetch>(std::move(reply), [weak](PictureFetch* done) {
        auto self = weak.lock();
        if (!self) return;
        std::erase_if(self->pictureFetches_, [done](const auto& f) { return f.get() == done; });
    });
    pictureFetches_.push_back(fetch);
    fetch->start(url);
}

void WebViewController::htmlViewDidActivateLink(ui::HtmlView&, const std::string& url) {
    linkActivated(url);
}

void WebViewController::linkActivated(const std::string& url) {
    navigate(url, 0);
}

bool WebViewController::submitForm() {
    if (!form_) return htmlView_ && htmlView_->activateLinkWithClass("button");
    std::string query;
    for (const auto& [name, value] : form_->inputs) {
        if (!query.empty()) query += "&";
        query += core::url::percentEscape(name, "!*'();:@&=+$,/?%#[]") + "=" +
                 core::url::percentEscape(value, "!*'();:@&=+$,/?%#[]");
    }
    std::string target = resolve(currentURL_, form_->action.empty() ? currentURL_ : form_->action);
    target = target.substr(0, target.find('?'));
    navigate(query.empty() ? target : target + "?" + query, 0);
    return true;
}

void WebViewController::cancel() {
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginCancelNotification);
    stopLoading();
    delegate_.reset();
    dismissViewController(true);
}

void WebViewController::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    request_.reset();
    updateLoadingIndicator();
    lastStatus_ = request->responseStatusCode();
    if (lastStatus_ >= 300 && lastStatus_ < 400) {
        if (auto location = request->responseHeader("Location")) {
            navigate(resolve(currentURL_, *location), redirects_ + 1);
            return;
        }
    }
    const std::string body = request->responseString();
    const auto contentType = request->responseHeader("Content-Type");
    const std::string html = pageFor(currentURL_, contentType, body);
    pagePicture_.reset();
    if (contentType && hasPrefixNoCase(*contentType, "image/")) pagePicture_.emplace(currentURL_, body);
    // Forms are read from small pages only (the sign-in pages of services); big pages have none for us.
    form_ = html.size() <= kMaxFormPageBytes ? firstForm(html) : std::nullopt;
    showPage(html);
    webViewDidFinishLoad();
}

void WebViewController::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    request_.reset();
    updateLoadingIndicator();
    failLoad(request->error().value_or(net::makeHttpError(net::kConnectionFailureError, "The load failed")));
}

void WebViewController::failLoad(const core::Error& error) {
    lastStatus_ = 0;
    form_.reset();
    pagePicture_.reset();
    showPage(std::string("<html><body><p style=\"color:#666;text-align:center;margin-top:40px\">") +
             kLoadFailedText + "</p></body></html>");
    webViewDidFailLoad(error);
}

void WebViewController::showPage(const std::string& html) {
    ensurePageView();
    htmlView_->loadHTML(html, currentURL_);
    pageTitle_ = htmlView_->title();
    pageText_ = htmlView_->text();
    setTitle(pageTitle_);
    showTitleInBar();
}

void WebViewController::showTitleInBar() {
    // The bar builds its views from the item as it was when the page came on top, before the page's title was
    // known: it is shown again, as the navigation controller shows it, so that the title appears.
    auto nav = navigationController();
    if (!nav || nav->topViewController().get() != this) return;
    const auto& stack = nav->viewControllers();
    auto backItem = stack.size() >= 2 ? stack[stack.size() - 2]->navigationItem() : nullptr;
    std::weak_ptr<ui::NavigationController> weakNav = nav;
    nav->navigationBar()->showItem(navigationItem(), backItem, [weakNav] {
        if (auto n = weakNav.lock()) n->popViewController(true);
    });
}

std::string WebViewController::pageFor(const std::string& url, const std::optional<std::string>& contentType,
                                       const std::string& body) {
    std::string type = contentType.value_or("text/html");
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (type.starts_with("image/")) {
        return "<html><body style=\"margin:0;text-align:center\"><img style=\"max-width:100%\" src=\"" +
               core::htmlEscape(url) + "\"></body></html>";
    }
    if (type.starts_with("text/plain")) {
        return "<html><body><pre style=\"white-space:pre-wrap\">" + core::htmlEscape(body) +
               "</pre></body></html>";
    }
    return body;
}

std::optional<WebViewController::Form> WebViewController::firstForm(const std::string& html) {
    static const std::regex formPattern("<form\\b([^>]*)>([\\s\\S]*?)</form>", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(html, match, formPattern)) return std::nullopt;
    Form form;
    form.action = attribute(match[1].str(), "action");
    const std::string inner = match[2].str();
    static const std::regex inputPattern("<input\\b[^>]*>", std::regex::icase);
    for (auto it = std::sregex_iterator(inner.begin(), inner.end(), inputPattern);
         it != std::sregex_iterator(); ++it) {
        const std::string tag = it->str();
        const std::string name = attribute(tag, "name");
        if (!name.empty()) form.inputs[name] = attribute(tag, "value");
    }
    return form;
}

std::string WebViewController::resolve(const std::string& base, const std::string& reference) {
    return ui::HtmlView::resolveURL(base, reference);
}
