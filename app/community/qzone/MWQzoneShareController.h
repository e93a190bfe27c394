#pragma once
// MWQzoneShareController: a small editor that posts a share to Qzone through the QQ SDK's add-share call.
// It signs the user in with QQ when no valid Qzone sign-in is stored, prefills a text about a recording, a
// course or the application, lets the user edit it under 140 characters and sends it with the item's
// title, picture and page address. Present it modally inside a navigation controller:
//
//   auto editor = std::make_shared<MWQzoneShareController>();
//   editor->setShareData(data);                       // or setIsApplicationShare(true)
//   screen->presentViewController(ui::NavigationController::create(editor), true);
//
// The bar's left item is a three-part control: 取消 (close), 解除绑定 (sign out, close after 1 s) and 发送
// (refuse a text over 140 characters or an empty one, else send; close 1 s later). The sign-in's token and
// open id are kept in the keychain (MWUserDefaults), never in the settings file.
//
// Thread contract: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/community/MWRecordSharer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/sdk/QQ.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class MWQzoneShareController : public ui::ViewController,
                               public ui::TextViewDelegate,
                               public sdk::TencentSessionDelegate {
public:
    static constexpr int kMaxLength = 140;
    static constexpr int kNoticeTag = 10;
    static constexpr const char* kLoginCancelNotification = "MWShareQzoneLoginCancel";
    static constexpr const char* kSegments[3] = {"取消", "解除绑定", "发送"};

    MWQzoneShareController();
    ~MWQzoneShareController() override;

    const MWShareData& shareData() const { return shareData_; }
    void setShareData(const MWShareData& data) { shareData_ = data; }
    bool isApplicationShare() const { return isApplicationShare_; }
    void setIsApplicationShare(bool v) { isApplicationShare_ = v; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The prefilled text.
    std::string shareContent() const;
    // Whether a valid sign-in exists; otherwise a sign-in through QQ starts and the answer is false.
    bool userLogin();
    void segmentChanged(int index);
    void shareToQzone();
    void cancel() {}
    void loginCancel();
    void appDidBecomeActive();
    void updateCounter();
    void showAlertWithContent(const std::string& text);

    // QQ's answers.
    void tencentDidLogin() override;
    void tencentDidNotLogin(bool cancelled) override;
    void tencentDidNotNetWork() override;
    void tencentDidLogout() override;

    void textViewDidBeginEditing(ui::TextView&) override { updateCounter(); }
    void textViewDidChange(ui::TextView&) override { updateCounter(); }
    void textViewDidEndEditing(ui::TextView&) override { updateCounter(); }

    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::Label>& textCounter() const { return textCounter_; }
    const std::shared_ptr<sdk::TencentOAuth>& oauth() const { return oauth_; }
    bool isInOauthing() const { return isInOauthing_; }
    bool isLoginCancel() const { return isLoginCancel_; }
    const std::vector<std::string>& permission() const { return permission_; }

private:
    std::shared_ptr<MWQzoneShareController> self();
    void initUI();
    void fillTextAndBar();
    void checkShowSharePage();
    void dismissSharePage();
    void dismissAfter(double seconds);
    std::shared_ptr<sdk::TencentOAuth> makeOAuth();

    MWShareData shareData_;
    bool isApplicationShare_ = false;
    std::vector<std::string> permission_;
    std::shared_ptr<sdk::TencentOAuth> oauth_;
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Label> textCounter_;
    bool isInOauthing_ = false;
    bool isLoginCancel_ = false;
    core::ObserverToken cancelObserver_;
    core::ObserverToken activeObserver_;
    core::Timer closeTimer_;
    core::Timer noticeTimer_;
};
