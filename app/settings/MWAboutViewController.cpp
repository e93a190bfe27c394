#include "app/settings/MWAboutViewController.h"

#include "app/community/MWWebViewController.h"
#include "app/foundation/MWSettingAddresses.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/settings/MWOutsideAddress.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

MWAboutViewController::MWAboutViewController() {
    setHidesBottomBarWhenPushed(true);
}

void MWAboutViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<MWAboutViewController>(shared_from_this());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(3);
    tap->addTarget(self, &MWAboutViewController::onTap);
    view()->addGestureRecognizer(tap);

    // The page card: the icon, the version and the five links.
    theView_ = ui::make<ui::View>(ui::Rect(0, 0, 320, 480));
    iconImageView_ = ui::make<ui::ImageView>(ui::Rect(115, 60, 90, 90));
    // The application's own icon (the story placeholder picture read as a missing picture).
    iconImageView_->setImage(ui::Image::named("Icon.png"));
    theView_->addSubview(iconImageView_);

    versionLabel_ = ui::make<ui::Label>(ui::Rect(215, 83, 100, 20));
    versionLabel_->setTextAlignment(ui::TextAlignment::Left);
    versionLabel_->setFont(ui::Font::boldSystem(18));
    versionLabel_->setBackgroundColor(ui::Color::clear());
    versionLabel_->setTextColor(ui::Color::rgb(6, 59, 104));
    // Appended rather than "v" + version: g++ 12 warns falsely (-Wrestrict) on that operator at -O2.
    std::string version = "v";
    version += MWUtilityClass::getBundleVersion();
    versionLabel_->setText(version);
    theView_->addSubview(versionLabel_);

    struct Link {
        const char* title;
        void (MWAboutViewController::*action)();
    };
    const Link links[] = {
        {kMailTitle, &MWAboutViewController::mailClicked},
        {kWebsiteTitle, &MWAboutViewController::websiteClicked},
        {kTencentWeiboTitle, &MWAboutViewController::tencentWeiboClicked},
        {kSinaWeiboTitle, &MWAboutViewController::sinaWeiboClicked},
        {kDisclaimerTitle, &MWAboutViewController::disclaimerClicked},
    };
    double y = 200;
    for (const auto& link : links) {
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(40, y, 240, 36));
        button->setTitle(link.title);
        button->setTitleColor(ui::Color::rgb(6, 59, 104));
        button->setBackgroundColor(ui::Color::rgb(236, 240, 244));
        button->addTarget(self, link.action, ui::ControlEventTouchUpInside);
        theView_->addSubview(button);
        y += 44;
    }
    view()->setFrame(ui::Screen::main().bounds());
    view()->addSubview(theView_);
    theView_->setCenter(view()->center());
}

void MWAboutViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    view()->setBackgroundColor(ui::Color::whiteColor());
    theView_->setBackgroundColor(ui::Color::whiteColor());
    setNavBarTitle(kTitle);
    ui::Rect f = theView_->frame();
    theView_->setFrame(ui::Rect(f.x(), -54, f.width(), f.height()));
}

void MWAboutViewController::mailClicked() {
    MWOutsideAddress::open(MWSettingAddresses::supportMail());
}

void MWAboutViewController::pushWebPage(const std::string& address, const std::string& title) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = std::make_shared<MWWebViewController>(address);
    page->setTheTitle(title);
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, false);
}

void MWAboutViewController::websiteClicked() {
    pushWebPage(MWSettingAddresses::officialWebsite(), "官方网站");
}

void MWAboutViewController::tencentWeiboClicked() {
    pushWebPage(MWSettingAddresses::tencentWeiboPage(), "腾讯官方微博");
}

void MWAboutViewController::sinaWeiboClicked() {
    pushWebPage(MWSettingAddresses::sinaWeiboPage(), "新浪官方微博");
}

void MWAboutViewController::disclaimerClicked() {
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<MWDisclaimerViewController>(), true);
}

void MWAboutViewController::onTap() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto alert = std::make_shared<ui::AlertView>(kDeviceIdAlertTitle, MWUtilityClass::cfUUIDfromKeyChain(),
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "OK");
    alert->show();
}

// ---- Statement page ----

MWDisclaimerViewController::MWDisclaimerViewController() {
    setHidesBottomBarWhenPushed(true);
}

void MWDisclaimerViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    const ui::Rect b = view()->bounds();
    textView_ = ui::make<ui::TextView>(ui::Rect(20, 0, b.width() - 40, b.height()));
    textView_->setFont(ui::Font::system(15));
    textView_->setBackgroundColor(ui::Color::clear());
    textView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    textView_->setTextColor(ui::Color::rgb(22, 44, 79));
    textView_->setEditable(false);
    auto text = core::files::readAll(core::Config::bundlePath() + "/disclaimer.txt");
    textView_->setText(text ? *text : std::string());
    view()->addSubview(textView_);
}

void MWDisclaimerViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
}
