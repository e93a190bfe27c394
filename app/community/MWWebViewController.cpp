#include "app/community/MWWebViewController.h"

#include "app/community/browser/MWWebView.h"
#include "app/foundation/MWImageCategories.h"
#include "app/foundation/MWWebAddress.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

MWWebViewController::MWWebViewController() {
    setHidesBottomBarWhenPushed(true);
}

MWWebViewController::MWWebViewController(std::string url) : urlStr_(std::move(url)) {
    setHidesBottomBarWhenPushed(true);
}

MWWebViewController::~MWWebViewController() = default;

std::shared_ptr<MWWebViewController> MWWebViewController::initWithUrl(const std::string& url) {
    return std::make_shared<MWWebViewController>(url);
}

std::shared_ptr<MWWebViewController> MWWebViewController::initWithUrlEducation(const std::string& url,
                                                                               bool isEducation) {
    auto page = std::make_shared<MWWebViewController>();
    page->setIsEducation(isEducation);
    page->setUrlStr(url);
    return page;
}

std::shared_ptr<MWWebViewController>
MWWebViewController::initWithUrlAndColor(const std::string& url, std::optional<ui::Color> color) {
    auto page = std::make_shared<MWWebViewController>(url);
    page->setBgColor(std::move(color));
    return page;
}

std::shared_ptr<MWWebViewController>
MWWebViewController::initWithUrlAndColorEducation(const std::string& url, std::optional<ui::Color> color,
                                                  bool isEducation) {
    auto page = initWithUrlEducation(url, isEducation);
    page->setBgColor(std::move(color));
    return page;
}

void MWWebViewController::setUrlStr(const std::string& url) {
    STORYAPP_DCHECK_MAIN_THREAD();
    urlStr_ = url;
    if (isViewLoaded()) loadWebView(url);
}

void MWWebViewController::setTheTitle(std::string title) {
    if (title == theTitle_) return;
    theTitle_ = std::move(title);
    if (isViewLoaded()) setNewNavBarTitle(shownTitle());
}

std::string MWWebViewController::shownTitle() const {
    // An address is no title: the bar would show "http://127.0.0.1:3…", cut.
    if (!theTitle_.empty() && !MWIsWebAddress(theTitle_)) return theTitle_;
    if (!theWebView_ || theWebView_->isLoading()) return kLoadingTitle;
    return theWebView_->pageTitle();
}

void MWWebViewController::retitle() {
    // Only the words change: the bar's style and its buttons stay as viewWillAppear made them.
    const auto titleView = customTitleView();
    if (!titleView) return;
    for (const auto& sub : titleView->subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) label->setText(shownTitle());
    }
}

void MWWebViewController::showTitle() {
    if (bgColor_) {
        setNewNavBarTitle(shownTitle());
    } else {
        setNavBarTitle(shownTitle());
    }
}

void MWWebViewController::setShowToolBar(bool v) {
    showToolBar_ = v;
    if (theWebView_) theWebView_->setNeedToShowToolBar(v);
}

void MWWebViewController::setHideBottomBar(bool hide) {
    setHidesBottomBarWhenPushed(hide);
}

void MWWebViewController::dismissController() {
    if (presentingViewController()) dismissViewController(true);
}

void MWWebViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    if (!urlStr_.empty()) loadWebView(urlStr_);
}

void MWWebViewController::loadWebView(const std::string& url) {
    if (!theWebView_) {
        // The page's view already starts below the status and navigation bars, so the web view fills it: its
        // 20 points are not taken off a second time (that left a blank band at the foot).
        const double top = 0;
        const double width = view()->bounds().size.width;
        const double height = view()->bounds().size.height - top;
        theWebView_ = MWWebView::create(ui::Rect{0, top, width, height});
        // Built before the view is fitted under the navigation bar: the page and its bar follow the view.
        theWebView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        theWebView_->setBIsNeedToShowWaiting(true);
        theWebView_->setNeedToShowToolBar(showToolBar_);
        std::weak_ptr<MWWebViewController> weak =
            std::static_pointer_cast<MWWebViewController>(shared_from_this());
        theWebView_->setLoadStateHandler([weak] {
            if (auto self = weak.lock()) self->retitle();
        });
        view()->addSubview(theWebView_);
    }
    theWebView_->loadWebRequest(url);
}

void MWWebViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    if (bgColor_) {
        setNavBarBackgroundWithImage(MWImageCategories::imageWithColor(*bgColor_, ui::Size{320, 44}));
    }
    showTitle();
    if (showLeftBack_) {
        std::weak_ptr<MWWebViewController> weak =
            std::static_pointer_cast<MWWebViewController>(shared_from_this());
        auto button = std::make_shared<ui::Button>(ui::Rect{0, 9, 50, 28});
        button->setImageNamed("nav_back_downward.png");
        button->setAccessibilityLabel("返回");
        button->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->dismissController();
        });
        setLeftItemButton(button);
    }
}

void MWWebViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    setHideBottomBar(false);
}

void MWWeiboWebViewController::viewWillAppear(bool animated) {
    // The page's own title, kept when the page's <title> arrives.
    setTheTitle("官方微博");
    MWWebViewController::viewWillAppear(animated);
}
