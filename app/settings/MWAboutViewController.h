#pragma once
// The about page, the contest service statement and the recommended-apps list of the settings area.
//
// MWAboutViewController: the version ("v" + bundle version) over the page card, and five buttons: the
// support mail, the website and the two official Weibo pages (in-app browser, not animated) and the
// statement page. A triple tap anywhere shows the device id so that a user can quote it in feedback.
// Addresses leave the application only through MWOutsideAddress (http, https, mailto).
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class MWAboutViewController : public MWBaseViewController {
public:
    static constexpr const char* kTitle = "关于";
    static constexpr const char* kMailTitle = "联系我们";
    static constexpr const char* kWebsiteTitle = "官方网站";
    static constexpr const char* kTencentWeiboTitle = "腾讯官方微博";
    static constexpr const char* kSinaWeiboTitle = "新浪官方微博";
    static constexpr const char* kDisclaimerTitle = "服务声明";
    static constexpr const char* kDeviceIdAlertTitle =
        "您可以将该页的内容记录下来并反馈，以便我们更好地解决您的问题";

    MWAboutViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void mailClicked();
    void websiteClicked();
    void tencentWeiboClicked();
    void sinaWeiboClicked();
    void disclaimerClicked();
    void onTap();

    const std::shared_ptr<ui::View>& theView() const { return theView_; }
    const std::shared_ptr<ui::Label>& versionLabel() const { return versionLabel_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }

private:
    void pushWebPage(const std::string& address, const std::string& title);
    std::shared_ptr<ui::View> theView_;
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<ui::Label> versionLabel_;
};

// The statement page: the bundle's "disclaimer.txt" (empty when it cannot be read).
class MWDisclaimerViewController : public MWBaseViewController {
public:
    static constexpr const char* kTitle = "宝贝秀参赛服务声明";
    MWDisclaimerViewController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

private:
    std::shared_ptr<ui::TextView> textView_;
};
