#pragma once
// MWWebViewController: the in-app browser page that screens push (or present) for a web address. It holds
// one MWWebView, created by the first load and reused for every later address.
//
//   auto page = std::make_shared<MWWebViewController>(url);
//   page->setShowToolBar(true);            // right after creating it, before it is shown
//   page->setTheTitle("活动");
//   navigation->pushViewController(page, true);
//
// The address given at creation loads when the page's view loads; an address set later (setUrlStr) loads
// at once in the same web view. The bottom bar is hidden while the page is pushed.
//
// The bar's title is the page's own title (setTheTitle) when it has one; a page given none, or given an
// address for a title, shows kLoadingTitle while the page loads and then the loaded page's <title>.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/ui/Color.h"

class MWWebView;

class MWWebViewController : public MWBaseViewController {
public:
    static constexpr const char* kLoadingTitle = "加载中";

    MWWebViewController();
    explicit MWWebViewController(std::string url);
    ~MWWebViewController() override;

    static std::shared_ptr<MWWebViewController> initWithUrl(const std::string& url);
    static std::shared_ptr<MWWebViewController> initWithUrlEducation(const std::string& url,
                                                                     bool isEducation);
    static std::shared_ptr<MWWebViewController> initWithUrlAndColor(const std::string& url,
                                                                    std::optional<ui::Color> color);
    static std::shared_ptr<MWWebViewController>
    initWithUrlAndColorEducation(const std::string& url, std::optional<ui::Color> color, bool isEducation);

    const std::string& url() const { return urlStr_; }
    const std::string& urlStr() const { return urlStr_; }
    // Keeps the address and loads it (once the view is loaded).
    void setUrlStr(const std::string& url);
    const std::string& theTitle() const { return theTitle_; }
    void setTheTitle(std::string title);
    // What the bar shows now (see above).
    std::string shownTitle() const;
    bool showToolBar() const { return showToolBar_; }
    void setShowToolBar(bool v);
    bool showLeftBack() const { return showLeftBack_; }
    void setShowLeftBack(bool v) { showLeftBack_ = v; }
    bool isEducation() const { return isEducation_; }
    void setIsEducation(bool v) { isEducation_ = v; }
    const std::optional<ui::Color>& bgColor() const { return bgColor_; }
    void setBgColor(std::optional<ui::Color> c) { bgColor_ = std::move(c); }
    const std::shared_ptr<MWWebView>& theWebView() const { return theWebView_; }

    void setHideBottomBar(bool hide);
    void setHideBackButton(bool) override {}
    void dismissController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void loadWebView(const std::string& url);
    // Puts shownTitle() in the bar, in the bar's style of this page.
    void showTitle();
    // A load started, finished or failed: the bar's title (once shown) reads shownTitle().
    void retitle();

    bool showToolBar_ = false;
    bool showLeftBack_ = false;
    bool isEducation_ = false;
    std::string urlStr_;
    std::string theTitle_;
    std::optional<ui::Color> bgColor_;
    std::shared_ptr<MWWebView> theWebView_;
};

// The same page titled for the official Weibo page.
class MWWeiboWebViewController : public MWWebViewController {
public:
    using MWWebViewController::MWWebViewController;
    void viewWillAppear(bool animated) override;
};
