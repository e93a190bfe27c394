#pragma once
// The compose form of the Weibo sharers: the status text, a counter of the characters left (140, or 115
// with a picture), a follow box (on at creation) and three actions: "取消" (0) hides the sharer, "解除绑定"
// (1) asks, then hides the sharer and signs it out, "发送" (2) checks the length and hands the form to the
// sharer (sendForm), then asks it to follow the product's account when the box is on.
// The actions are a segmented control at the bar's left, the follow box is at its right, and the service's
// name stands between them. RelaySinaForm and RelayTencentForm differ only in their too-long text, sharer
// id, service name and follow operation.
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class RelayWeiboForm;

// What the form asks of its sharer.
class RelayWeiboFormDelegate {
public:
    virtual ~RelayWeiboFormDelegate() = default;
    virtual void sendForm(RelayWeiboForm& form) = 0;
    // followMeOauth2 (Sina Weibo) or followMe (Tencent Weibo).
    virtual void followAccount() = 0;
    virtual void hideFromForm() = 0;
};

class RelayWeiboForm : public ui::ViewController, public ui::TextViewDelegate, public ui::AlertViewDelegate {
public:
    // `serviceTitle`: the sharer's title, shown in the bar between the actions and the follow box.
    RelayWeiboForm(std::weak_ptr<RelayWeiboFormDelegate> delegate, std::string tooLongText,
                   std::string sharerId, std::string serviceTitle);

    void viewDidLoad() override;
    // Stops following the keyboard.
    void viewDidDisappear(bool animated) override;
    // Lays the text view, the thumbnail and the counter out above a keyboard `keyboardHeight` points high
    // over the foot of the form's view (the keyboard's will-show notice; 0, and before any notice: no
    // keyboard shows, as on the desktop, and the text reaches down to 25 points above the foot).
    void keyboardWillShow(double keyboardHeight);
    double keyboardHeight() const { return keyboardHeight_; }

    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::Label>& counter() const { return counter_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Button>& followButton() const { return followButton_; }
    // The service's name in the bar (none before the view loads).
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    bool hasAttachment() const { return hasAttachment_; }
    void setHasAttachment(bool on) { hasAttachment_ = on; }
    bool ifFollowUs() const { return ifFollowUs_; }
    const std::string& sharerId() const { return sharerId_; }
    // The limit of the text: 115 with a picture, else 140.
    int limit() const { return hasAttachment_ ? 115 : 140; }

    void setPicture(ui::ImagePtr picture);
    void clickFollowBtn();
    void updateCounter();
    void layoutCounter();
    void segmentChanged(int index);

    void textViewDidBeginEditing(ui::TextView&) override { updateCounter(); }
    void textViewDidChange(ui::TextView&) override { updateCounter(); }
    void textViewDidEndEditing(ui::TextView&) override { updateCounter(); }
    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override;

private:
    // Places the text view, the thumbnail and the counter for the keyboard last announced and the view's
    // height now.
    void layoutForKeyboard();

    std::weak_ptr<RelayWeiboFormDelegate> delegate_;
    std::string tooLongText_;
    std::string sharerId_;
    std::string serviceTitle_;
    std::shared_ptr<ui::Label> titleLabel_;
    double keyboardHeight_ = 0;
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Label> counter_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Button> followButton_;
    core::ObserverToken keyboardObserver_;
    core::ObserverToken keyboardHideObserver_;
    bool hasAttachment_ = false;
    bool ifFollowUs_ = true;
};

class RelaySinaForm : public RelayWeiboForm {
public:
    explicit RelaySinaForm(std::weak_ptr<RelayWeiboFormDelegate> delegate)
        : RelayWeiboForm(std::move(delegate), "新浪微博最多只能输入140个字.", "RelaySina", "新浪微博") {}
};

class RelayTencentForm : public RelayWeiboForm {
public:
    explicit RelayTencentForm(std::weak_ptr<RelayWeiboFormDelegate> delegate)
        : RelayWeiboForm(std::move(delegate), "腾讯微博最多只能输入140个字.", "RelayTencent", "腾讯微博") {}
};
