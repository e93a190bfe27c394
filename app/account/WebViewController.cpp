#include "app/account/WebViewController.h"

#include <regex>

#include "app/account/MWAccountNotifications.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/Url.h"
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

} // namespace

WebViewController::WebViewController(std::string url, std::weak_ptr<signupCodeDelegate> delegate)
    : startURL_(std::move(url)), delegate_(std::move(delegate)) {}

WebViewController::~WebViewController() {
    if (request_) request_->clearDelegatesAndCancel();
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
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect{10, 10, 300, 30});
    textLabel_ = std::make_shared<ui::Label>(ui::Rect{10, 50, 300, 300});
    textLabel_->setNumberOfLines(0);
    view()->addSubview(titleLabel_);
    view()->addSubview(textLabel_);
    loadURL(startURL_);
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
        return;
    }
    redirects_ = redirects;
    currentURL_ = url;
    request_ = net::HttpRequest::create(url);
    request_->setShouldRedirect(false);
    request_->setDelegate(std::static_pointer_cast<WebViewController>(shared_from_this()));
    request_->startAsynchronous();
}

void WebViewController::stopLoading() {
    if (auto request = std::move(request_)) {
        request_.reset();
        request->clearDelegatesAndCancel();
    }
}

bool WebViewController::submitForm() {
    if (!form_) return false;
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
    lastStatus_ = request->responseStatusCode();
    if (lastStatus_ >= 300 && lastStatus_ < 400) {
        if (auto location = request->responseHeader("Location")) {
            navigate(resolve(currentURL_, *location), redirects_ + 1);
            return;
        }
    }
    const std::string html = request->responseString();
    pageTitle_ = titleOf(html);
    pageText_ = textOf(html);
    form_ = firstForm(html);
    showPage();
}

void WebViewController::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    request_.reset();
    lastStatus_ = 0;
    pageTitle_.clear();
    pageText_ = "网页无法打开";
    form_.reset();
    showPage();
}

void WebViewController::showPage() {
    setTitle(pageTitle_);
    if (titleLabel_) titleLabel_->setText(pageTitle_);
    if (textLabel_) textLabel_->setText(pageText_);
}

std::string WebViewController::titleOf(const std::string& html) {
    static const std::regex pattern("<title>([^<]*)</title>", std::regex::icase);
    std::smatch match;
    return std::regex_search(html, match, pattern) ? unescapeEntities(match[1].str()) : std::string();
}

std::string WebViewController::textOf(const std::string& html) {
    std::string body = html;
    static const std::regex head("<head>[\\s\\S]*?</head>", std::regex::icase);
    body = std::regex_replace(body, head, "");
    static const std::regex tags("<[^>]*>");
    body = std::regex_replace(body, tags, " ");
    static const std::regex spaces("\\s+");
    body = std::regex_replace(body, spaces, " ");
    while (!body.empty() && body.front() == ' ')
        body.erase(body.begin());
    while (!body.empty() && body.back() == ' ')
        body.pop_back();
    return unescapeEntities(body);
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
    if (reference.rfind("http://", 0) == 0 || reference.rfind("https://", 0) == 0) return reference;
    const auto schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return reference;
    const auto pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (!reference.empty() && reference.front() == '/') return origin + reference;
    std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    path = path.substr(0, path.find('?'));
    return origin + path.substr(0, path.rfind('/') + 1) + reference;
}
