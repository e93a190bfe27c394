#pragma once
// MWMessageComposeController: the screen of a text message being written, which the app puts up modally
// whenever a feature presents the platform's composer (sdk::MessageComposer): a bar with "取消", the title
// "新信息" and "发送", the recipients line ("收件人:") and the message text, which the person may still edit.
// "发送" ends the composer as sent (with the text as it stands), "取消" as cancelled; either way the composer
// takes this screen down and then tells its delegate (the feature that presented it).
//
//   MWMessageComposeController::install();   // at launch: composers show over the key window from now on
//
// The screen holds its composer and nothing holds the screen but its presenter, so both go once it is
// dismissed. Where no window can show it, the composer says the device cannot send text, and the features
// show their "no text messages" alert instead.
//
// Thread contract: main thread only.
#include <memory>

#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class MWMessageComposeController : public ui::ViewController {
public:
    static constexpr const char* kTitle = "新信息";
    static constexpr const char* kRecipientsTitle = "收件人:";
    static constexpr double kBarHeight = 64;
    static constexpr double kRecipientsHeight = 44;
    // Why a share cannot compose a text message: the device has none, or the system is too old for one.
    static constexpr const char* kSmsUnavailableTitle = "设备没有短信功能";
    static constexpr const char* kSmsUnsupportedTitle = "iOS版本过低,iOS4.0以上才支持程序内发送短信";

    // The alert a share shows when it cannot compose: the reason as its title, with 我知道了.
    static void showCannotSendAlert();

    explicit MWMessageComposeController(std::shared_ptr<sdk::MessageComposer> composer);

    // Sets the platform composer's screen to this one, presented from the top of the key window.
    static void install();
    // The compose screen on the key window showing this composer, if any.
    static std::shared_ptr<MWMessageComposeController> showing(const sdk::MessageComposer& composer);

    void viewDidLoad() override;

    // The person's two answers.
    void send();
    void cancel();

    const std::shared_ptr<sdk::MessageComposer>& composer() const { return composer_; }
    const std::shared_ptr<ui::TextView>& bodyView() const { return bodyView_; }
    const std::shared_ptr<ui::Label>& recipientsLabel() const { return recipientsLabel_; }
    const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }

private:
    std::shared_ptr<sdk::MessageComposer> composer_;
    std::shared_ptr<ui::TextView> bodyView_;
    std::shared_ptr<ui::Label> recipientsLabel_;
    std::shared_ptr<ui::Button> sendButton_;
    std::shared_ptr<ui::Button> cancelButton_;
};
