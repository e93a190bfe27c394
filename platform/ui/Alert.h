#pragma once
// Alerts, action sheets and toasts. Each is a view shown in an overlay window above the app's windows and
// recorded by the Application while on screen, so that tests find them (Application::topAlert()) and click
// their buttons (TestDriver::clickAlertButton or clickButtonAtIndex).
//
// A click sends clickedButtonAtIndex to the delegate, then dismisses (willDismiss, didDismiss). The
// delegate is not retained; the Application holds a shown alert until it is dismissed.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class AlertView;
class ActionSheet;
class TextField;
class Window;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void alertViewWillDismiss(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void alertViewDidDismiss(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual bool alertViewShouldEnableFirstOtherButton(AlertView&) { return true; }
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertView : public View {
public:
    AlertView(std::string title = {}, std::string message = {},
              std::weak_ptr<AlertViewDelegate> delegate = {}, std::string cancelButtonTitle = {},
              std::vector<std::string> otherButtonTitles = {});
    ~AlertView() override;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& t) {
        title_ = t;
        setNeedsLayout();
    }
    const std::string& message() const { return message_; }
    void setMessage(const std::string& m) {
        message_ = m;
        setNeedsLayout();
    }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    // A handler called after the delegate on a click (a block-style alert).
    void setClickHandler(std::function<void(AlertView&, int)> h) { clickHandler_ = std::move(h); }
    // Free-form information the caller carries to its delegate.
    core::Json& userInfo() { return userInfo_; }
    void setUserInfo(core::Json info) { userInfo_ = std::move(info); }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int firstOtherButtonIndex() const;
    // Index of the button with this title, or -1.
    int indexOfButtonWithTitle(const std::string& title) const;

    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle s);
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    // An extra view of the caller's (a progress bar, a spinner) shown under the title and message: the
    // alert keeps its x, width and height, puts its top 8 points under the texts (whatever y it had), puts
    // the text fields and buttons below it and grows to hold it, so it never covers a button. A new one
    // replaces the old; nullptr removes it.
    void setContentView(ViewPtr view);
    const ViewPtr& contentView() const { return contentView_; }

    void show();
    bool isVisible() const { return visible_; }
    // A person's click: delegate click, then dismissal with that index.
    void clickButtonAtIndex(int index);
    void dismissWithClickedButtonIndex(int index, bool animated);
    // Takes it off screen without telling the delegate or the application (Application::reset, which
    // drops its records itself): the overlay window and the alert no longer hold each other.
    void discard();

    void layoutSubviews() override;
    void describe(std::ostream& out) const override;
    bool isInternalSubview(const View& v) const override;
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }

private:
    void rebuildButtons();
    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::function<void(AlertView&, int)> clickHandler_;
    core::Json userInfo_ = core::Json::object();
    std::vector<std::string> buttonTitles_;
    int cancelIndex_ = -1;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    ViewPtr contentView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<Window> window_;
    bool visible_ = false;
};

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
    virtual void actionSheetDidDismiss(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
};

class ActionSheet : public View {
public:
    ActionSheet(std::string title = {}, std::weak_ptr<ActionSheetDelegate> delegate = {},
                std::string cancelButtonTitle = {}, std::string destructiveButtonTitle = {},
                std::vector<std::string> otherButtonTitles = {});
    ~ActionSheet() override;

    const std::string& title() const { return title_; }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
    void setClickHandler(std::function<void(ActionSheet&, int)> h) { clickHandler_ = std::move(h); }
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    int indexOfButtonWithTitle(const std::string& title) const;

    // Shows over the window of `view` (or the key window).
    void showInView(const ViewPtr& view);
    bool isVisible() const { return visible_; }
    void clickButtonAtIndex(int index);
    void dismissWithClickedButtonIndex(int index, bool animated);
    // As AlertView::discard().
    void discard();

    void layoutSubviews() override;
    void describe(std::ostream& out) const override;

private:
    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::function<void(ActionSheet&, int)> clickHandler_;
    std::vector<std::string> buttonTitles_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<Window> window_;
    bool visible_ = false;
};

// A short message that goes away by itself after its duration on the clock: near the foot of the screen
// (show) or in its middle (showCentred). The toast is as large as its whole text: lines broken at "\n"
// and wrapped at kMaxTextWidth, none cut or shortened. It stands above every alert and action sheet, in a
// window that takes no touches or keys: what lies under it still answers.
class Toast : public View {
public:
    static constexpr double kMaxTextWidth = 276;

    explicit Toast(std::string text);
    ~Toast() override;
    static std::shared_ptr<Toast> show(const std::string& text, double duration = 2.0);
    static std::shared_ptr<Toast> showCentred(const std::string& text, double duration = 2.0);
    const std::string& text() const { return text_; }
    void dismiss();
    void describe(std::ostream& out) const override;

private:
    std::string text_;
    std::shared_ptr<Window> window_;
    uint64_t timer_ = 0;
};

} // namespace ui
