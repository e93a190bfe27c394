#pragma once
// MWFeedbackViewController: the chat with the support staff. Section 0 is the staff's fixed welcome (with
// the link to the questions page, which opens in the in-app browser); section 1 lists the conversation the
// feedback SDK holds, the user's messages on the right (FBUserReplyCell), the staff's replies on the left
// (FBDevReplyCell). The welcome ends in the link text "常见问题", which opens the questions page's address
// (the address itself is not shown; a tap elsewhere on the welcome does nothing). When the
// keyboard comes up or goes away the table and the input bar move with it. While the page is shown it asks
// the SDK for the conversation every 3 s; a fetch that changes the number of entries scrolls to the end.
//
// Sending: a text that is empty or only blanks is not sent; any other text is shown at once and posted
// through the SDK. The field is cleared either way. A failed post shows "反馈失败" and the list falls back
// to what the SDK holds. The field keeps at most 199 characters before each edit.
//
// MWFeedbackCheck: at every activation the start-up engine calls check(); when the SDK reports new staff
// replies and no feedback page is on top of the selected tab, an alert offers to open one.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/sdk/Feedback.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

// A speech bubble row; `dev` places it on the left with the staff's picture.
class FBReplyCell : public ui::TableViewCell {
public:
    FBReplyCell(bool dev, ui::TableViewCellStyle style, const std::string& reuseId);
    const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
    bool isDev() const { return dev_; }
    void layoutSubviews() override;
    std::string className() const override { return dev_ ? "FBDevReplyCell" : "FBUserReplyCell"; }

private:
    bool dev_;
    std::shared_ptr<ui::ImageView> bgImageView_;
};

class MWFeedbackViewController : public MWBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::TextFieldDelegate,
                                 public ui::GestureRecognizerDelegate,
                                 public ui::LinkLabelDelegate,
                                 public sdk::FeedbackDelegate {
public:
    static constexpr const char* kTitle = "意见反馈";
    static constexpr const char* kSendTitle = "发送";
    static constexpr double kRefreshSeconds = 3.0;
    static constexpr size_t kMaxInputLength = 199;
    // The link text that ends the welcome and stands for the questions page's address.
    static constexpr const char* kWelcomeLinkText = "常见问题";
    // The welcome as shown: the greeting followed by the link text.
    static std::string welcomeText();

    MWFeedbackViewController();
    // For modal presentation: the page shows its own close button.
    static std::shared_ptr<MWFeedbackViewController> initWithEducation();
    ~MWFeedbackViewController() override;

    bool showLeftBack() const { return showLeftBack_; }
    void setShowLeftBack(bool v) { showLeftBack_ = v; }

    const std::vector<sdk::FeedbackEntry>& dataSource() const { return dataSource_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<ui::View>& inputView() const { return inputView_; }
    bool isRefreshing() const { return refreshTimer_.isValid(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void onClickDoneButton();
    // The welcome row's link.
    void openLink(const std::string& address);
    void linkLabelDidSelectLink(ui::LinkLabel& label, const std::string& url) override;
    // The keyboard's notices: over its animation time the table and the input bar make room for a keyboard
    // `keyboardHeight` high (0 when it goes away), and the table scrolls to the end.
    void keyboardWillChange(double keyboardHeight, double duration);
    void backButtonPress();

    // The SDK's answers.
    void getFinished(const std::optional<core::Error>& error) override;
    void postFinished(const std::optional<core::Error>& error) override;

    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    // The page's keyboard-hiding tap leaves enabled buttons alone.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer, ui::Point location) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;

    // The height of a row showing the text (font 14 wrapped at 250, plus 30; 30 without text).
    static double rowHeightForText(const std::string& text);

private:
    void layoutInputBar();
    void startRefreshTimer();
    void refreshData();
    void scrollToEnd();
    void hideKeyboard();

    bool showLeftBack_ = false;
    std::vector<sdk::FeedbackEntry> dataSource_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::View> inputView_;
    std::shared_ptr<ui::TextField> textField_;
    std::shared_ptr<ui::Button> doneButton_;
    core::Timer refreshTimer_;
    core::ObserverToken keyboardShowObserver_;
    core::ObserverToken keyboardHideObserver_;
    // The height of the keyboard the page made room for (0: none, the page at rest).
    double keyboardRoom_ = 0;
};

class MWFeedbackCheck {
public:
    static constexpr const char* kAlertTitle = "通知";
    static constexpr const char* kAlertMessage = "您的反馈已经被回复，去看看吧！";

    static std::shared_ptr<MWFeedbackCheck> shared();
    // Asks the SDK for new staff replies (its answer arrives as a notification).
    static void check();
    // The SDK's answer.
    void checkFinished(const core::Notification& notification);
    // The alert's "查看".
    void openFeedbackPage();

    const std::shared_ptr<ui::AlertView>& alert() const { return alert_; }

private:
    core::ObserverToken observer_;
    std::shared_ptr<ui::AlertView> alert_;
};
