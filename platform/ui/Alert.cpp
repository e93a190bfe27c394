/*
 * Puts alerts, action sheets and toasts on screen, each in a screen-sized overlay window of its
 * own, and takes them off again. While shown, the view holds its window through window_ and the
 * window holds the view as a subview, so a shown view stays alive until a dismiss or discard
 * breaks that loop. A button tap runs clickButtonAtIndex(), which tells the delegate, then the
 * click handler, and then dismisses. Showing and dismissing are both reported to the shared
 * Application, whereas discard() reports nothing. Toasts have no buttons and leave through a timer
 * on the main run loop.
 */
#include "platform/ui/Alert.h"

#include <algorithm>

#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
// Toasts stand above the dialogs: a message shown while an alert is up (a failed upload under its progress
// alert) would otherwise lie under the alert, in the same middle of the screen, and never be seen. Their
// windows take no touches, so taps and keys still reach the dialog beneath.
constexpr double kToastWindowLevel = static_cast<double>(WindowLevel::Alert) + 1;

// Puts `content` into a new screen-sized window above the app's (dimming what is under it when asked) and
// puts that window on screen. The app's key window stays key: alerts are found through the application.
std::shared_ptr<Window> showInOverlayWindow(const ViewPtr& content, double level, bool dim) {
    auto w = std::make_shared<Window>(Screen::main().bounds());
    w->setWindowLevel(level);
    w->setBackgroundColor(dim ? Color(0, 0, 0, 0.4) : Color::clear());
    w->addSubview(content);
    auto& app = Application::shared();
    // Read before addWindow() and set again after it, so the earlier key window is key at the end
    // even if adding a window changes that. With no key window beforehand there is nothing to put
    // back.
    auto previousKey = app.keyWindow();
    app.addWindow(w);
    if (previousKey) {
        app.setKeyWindow(previousKey);
    }
    return w;
}
} // namespace

// AlertView.

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : View(Rect(0, 0, kAlertWidth, 100)), title_(std::move(title)), message_(std::move(message)),
      delegate_(std::move(delegate)) {
    setBackgroundColor(Color::white(0.97));
    layer().setCornerRadius(7);
    setClipsToBounds(true);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystem(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(Font::system(14));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    addSubview(titleLabel_);
    addSubview(messageLabel_);
    // The cancel button goes in first and so takes index 0: "Cancel" with {"OK", "Later"} gives 0,
    // 1 and 2. With an empty cancel title cancelIndex_ stays -1 and the other buttons start at 0.
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    }
    for (const auto& t : otherButtonTitles) {
        addButtonWithTitle(t);
    }
}

AlertView::~AlertView() = default;

int AlertView::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    rebuildButtons();
    return static_cast<int>(buttonTitles_.size()) - 1;
}

// Replaces every Button with a new one made from buttonTitles_, so a Button taken from buttons()
// earlier is no longer part of the alert once a title is added. Position in buttonTitles_ is the
// index that clicks report.
void AlertView::rebuildButtons() {
    for (auto& b : buttons_) {
        b->removeFromSuperview();
    }
    buttons_.clear();
    for (size_t i = 0; i < buttonTitles_.size(); ++i) {
        auto b = Button::create(ButtonType::System);
        b->setTitle(buttonTitles_[i]);
        // Copied into the handler by value, so each button keeps its own index after the loop
        // moves on.
        int index = static_cast<int>(i);
        // The buttons are the alert's own subviews: they never outlive it while on screen.
        AlertView* alert = this;
        b->addHandler(ControlEventTouchUpInside,
                      [alert, index](Control&) { alert->clickButtonAtIndex(index); });
        addSubview(b);
        buttons_.push_back(b);
    }
    setNeedsLayout();
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttonTitles_[static_cast<size_t>(index)]
                                                   : std::string();
}

// Returns the lowest index that isn't the cancel button's. With cancel at 0 and two more buttons
// that is 1; with setCancelButtonIndex(2) on the same alert it is 0. It is -1 when there are no
// buttons or only the cancel button.
int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_) {
            return i;
        }
    }
    return -1;
}

int AlertView::indexOfButtonWithTitle(const std::string& title) const {
    // With duplicate titles the first one wins.
    auto it = std::find(buttonTitles_.begin(), buttonTitles_.end(), title);
    return it == buttonTitles_.end() ? -1 : static_cast<int>(it - buttonTitles_.begin());
}

// Throws away the present fields and makes new ones, even for the same style, so text typed so far
// is lost and pointers from textFieldAtIndex() go stale. Set the style before filling in a field.
void AlertView::setAlertViewStyle(AlertViewStyle s) {
    style_ = s;
    for (auto& f : fields_) {
        f->removeFromSuperview();
    }
    fields_.clear();
    int count = s == AlertViewStyle::Default ? 0 : s == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<TextField>();
        f->setBorderStyle(TextBorderStyle::RoundedRect);
        f->setFont(Font::system(14));
        // Index 1 exists only in the login style, where it is the password; index 0 is secure only
        // for SecureTextInput.
        f->setSecureTextEntry(s == AlertViewStyle::SecureTextInput || i == 1);
        addSubview(f);
        fields_.push_back(f);
    }
    setNeedsLayout();
}

void AlertView::setContentView(ViewPtr view) {
    if (contentView_) {
        contentView_->removeFromSuperview();
    }
    contentView_ = std::move(view);
    if (contentView_) {
        addSubview(contentView_);
    }
    setNeedsLayout();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index >= 0 && index < static_cast<int>(fields_.size()) ? fields_[static_cast<size_t>(index)]
                                                                  : nullptr;
}

// True only for a title or message label whose string is empty. Such a label remains a subview,
// since layout gives it zero height instead of removing it.
bool AlertView::isInternalSubview(const View& v) const {
    return (&v == titleLabel_.get() && title_.empty()) || (&v == messageLabel_.get() && message_.empty());
}

// Stacks title, message, content view, fields and buttons downwards with a running y, then sizes
// the alert to the final y. With a title 20 high, a message 17 high and two buttons: 18 + 20 + 4 +
// 17 + 12 + 44 = 115, so the alert is 270 by 115. The labels get their text here, which is why
// setTitle() and setMessage() need only ask for layout.
void AlertView::layoutSubviews() {
    View::layoutSubviews();
    double y = 18;
    double inner = kAlertWidth - 32;
    titleLabel_->setText(title_);
    messageLabel_->setText(message_);
    if (!title_.empty()) {
        Size s = titleLabel_->sizeThatFits({inner, 0});
        titleLabel_->setFrame(Rect(16, y, inner, s.height));
        y += s.height + 4;
    } else {
        titleLabel_->setFrame(Rect(16, y, inner, 0));
    }
    if (!message_.empty()) {
        Size s = messageLabel_->sizeThatFits({inner, 0});
        messageLabel_->setFrame(Rect(16, y, inner, s.height));
        y += s.height;
    } else {
        messageLabel_->setFrame(Rect(16, y, inner, 0));
    }
    if (contentView_) {
        // Only x, width and height are read back. The y written below is ignored on the next pass,
        // so repeated layouts give the same result.
        const Rect given = contentView_->frame();
        y += 8;
        contentView_->setFrame(Rect(given.x(), y, given.width(), given.height()));
        y += given.height();
    }
    y += 12;
    for (auto& f : fields_) {
        f->setFrame(Rect(16, y, inner, 26));
        y += 30;
    }
    // Two buttons side by side, otherwise one per row.
    size_t n = buttons_.size();
    // A pair shares one row, 135 points each. Three buttons take three full-width rows, 132 points
    // in all.
    if (n == 2) {
        buttons_[0]->setFrame(Rect(0, y, kAlertWidth / 2, kButtonHeight));
        buttons_[1]->setFrame(Rect(kAlertWidth / 2, y, kAlertWidth / 2, kButtonHeight));
        y += kButtonHeight;
    } else {
        for (auto& b : buttons_) {
            b->setFrame(Rect(0, y, kAlertWidth, kButtonHeight));
            y += kButtonHeight;
        }
    }
    Rect screen = Screen::main().bounds();
    // Sets bounds and centre, not a frame, so the width stays 270 in the alert's own coordinates
    // even when show() has given it a quarter turn.
    setBounds(Rect(0, 0, kAlertWidth, y));
    setCenter(screen.center());
}

// Does nothing if already visible. willPresent is sent before the overlay exists and before
// layout, so buttons or texts the delegate changes there are in the first layout; isVisible() is
// still false at that point. The transform is set on every show, to identity when the interface
// isn't turned, so an alert shown again doesn't keep an old turn.
void AlertView::show() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (visible_) {
        return;
    }
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) {
        d->willPresentAlertView(*this);
    }
    window_ = showInOverlayWindow(self, static_cast<double>(WindowLevel::Alert), true);
    layoutIfNeeded();
    // Over a screen laid out on its side (a full-screen video) the alert turns with it, so that it reads
    // upright as the screen is shown.
    setTransform(interfaceTurned() ? AffineTransform{0, 1, -1, 0, 0, 0} : AffineTransform::identity());
    visible_ = true;
    Application::shared().alertShown(self);
    if (auto d = delegate()) {
        d->didPresentAlertView(*this);
    }
}

void AlertView::clickButtonAtIndex(int index) {
    // Keeps the alert alive to the end of the method, since the delegate or the handler may
    // dismiss it and drop the last other reference.
    auto self = shared_from_this();
    if (auto d = delegate()) {
        d->alertViewClickedButtonAtIndex(*this, index);
    }
    if (clickHandler_) {
        // Called through a copy, so the handler may replace or clear clickHandler_ while it runs.
        auto h = clickHandler_;
        h(*this, index);
    }
    // If the delegate or handler has already dismissed the alert, this returns at once, and
    // willDismiss and didDismiss aren't sent a second time.
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    if (!visible_) {
        return;
    }
    // The window's subview list may hold the last reference, and removeFromSuperview() lets go of
    // it; members are still used after that.
    auto self = shared_from_this();
    if (auto d = delegate()) {
        d->alertViewWillDismiss(*this, index);
    }
    visible_ = false;
    removeFromSuperview();
    // Called while window_ still owns the window, so the pointer passed is valid; the reset comes
    // after.
    Application::shared().removeWindow(window_.get());
    window_.reset();
    Application::shared().alertDismissed(this);
    // Sent last, when the overlay is gone and the Application has been told, so the delegate can
    // show another alert from here.
    if (auto d = delegate()) {
        d->alertViewDidDismiss(*this, index);
    }
}

void AlertView::discard() {
    // Needed for the same reason as in dismissal: leaving the superview could otherwise destroy
    // the alert before window_ is reset.
    auto self = shared_from_this();
    visible_ = false;
    removeFromSuperview();
    window_.reset();
}

void AlertView::describe(std::ostream& out) const {
    out << " title=\"" << title_ << "\"";
    if (!message_.empty()) {
        out << " message=\"" << message_ << "\"";
    }
}

// ActionSheet.

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : View(Rect(0, 0, 320, 100)), title_(std::move(title)), delegate_(std::move(delegate)) {
    setBackgroundColor(Color::white(0.95));
    // Order differs from AlertView: destructive first, cancel last. "Delete", {"Copy", "Move"} and
    // "Cancel" get 0, 1, 2 and 3. An empty title adds no button and leaves its index at -1.
    if (!destructiveButtonTitle.empty()) {
        destructiveIndex_ = addButtonWithTitle(destructiveButtonTitle);
    }
    for (const auto& t : otherButtonTitles) {
        addButtonWithTitle(t);
    }
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    }
}

ActionSheet::~ActionSheet() = default;

// Appends a single button and keeps the existing ones, unlike AlertView, which rebuilds them all.
// Indexes already handed out stay valid.
int ActionSheet::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    int index = static_cast<int>(buttonTitles_.size()) - 1;
    auto b = Button::create(ButtonType::System);
    b->setTitle(title);
    ActionSheet* sheet = this; // the button is the sheet's own subview
    b->addHandler(ControlEventTouchUpInside, [sheet, index](Control&) { sheet->clickButtonAtIndex(index); });
    addSubview(b);
    buttons_.push_back(b);
    setNeedsLayout();
    return index;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttonTitles_[static_cast<size_t>(index)]
                                                   : std::string();
}

int ActionSheet::indexOfButtonWithTitle(const std::string& title) const {
    auto it = std::find(buttonTitles_.begin(), buttonTitles_.end(), title);
    return it == buttonTitles_.end() ? -1 : static_cast<int>(it - buttonTitles_.begin());
}

// Sits the sheet on the bottom edge, growing upwards. A title keeps 30 points free at the top, so
// a titled sheet with three buttons is 30 + 3 * 44 = 162 high, and on a screen 480 high its top is
// at 318.
void ActionSheet::layoutSubviews() {
    View::layoutSubviews();
    double y = title_.empty() ? 0 : 30;
    for (auto& b : buttons_) {
        b->setFrame(Rect(8, y, 304, kButtonHeight));
        y += kButtonHeight;
    }
    Rect screen = Screen::main().bounds();
    setFrame(Rect(0, screen.height() - y, 320, y));
}

void ActionSheet::showInView(const ViewPtr&) {
    if (visible_) {
        return;
    }
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    window_ = showInOverlayWindow(self, static_cast<double>(WindowLevel::Alert), true);
    // Places the sheet at the foot of the screen before it is marked visible and recorded.
    layoutIfNeeded();
    visible_ = true;
    Application::shared().sheetShown(self);
}

void ActionSheet::clickButtonAtIndex(int index) {
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) {
        d->actionSheetClickedButtonAtIndex(*this, index);
    }
    if (clickHandler_) {
        // Copied for the same reason as in AlertView: the handler may be changed during its own
        // call.
        auto h = clickHandler_;
        h(*this, index);
    }
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    if (!visible_) {
        return;
    }
    auto self = shared_from_this();
    // Cleared before the delegate hears anything, so a second dismissal from within didDismiss
    // returns early. The sheet sends no willDismiss.
    visible_ = false;
    removeFromSuperview();
    Application::shared().removeWindow(window_.get());
    window_.reset();
    Application::shared().sheetDismissed(this);
    if (auto d = delegate_.lock()) {
        d->actionSheetDidDismiss(*this, index);
    }
}

void ActionSheet::discard() {
    auto self = shared_from_this();
    visible_ = false;
    removeFromSuperview();
    window_.reset();
}

void ActionSheet::describe(std::ostream& out) const {
    if (!title_.empty()) {
        out << " title=\"" << title_ << "\"";
    }
}

// Toast.

Toast::Toast(std::string text) : View(Rect(0, 0, 200, 36)), text_(std::move(text)) {
    setBackgroundColor(Color(0, 0, 0, 0.75));
    layer().setCornerRadius(6);
    // Covers the toast view only; show() turns touches off for the surrounding window as well.
    setUserInteractionEnabled(false);
    auto label = std::make_shared<Label>();
    label->setText(text_);
    label->setTextColor(Color::whiteColor());
    label->setFont(Font::system(14));
    label->setTextAlignment(TextAlignment::Center);
    // Every line of the text, as many as it has or wraps to: a toast that says two things shows both.
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    // The text is measured at no more than kMaxTextWidth, then padded by 12 points on each side
    // and 8 above and below. Text measuring 100 by 17 gives a toast of 124 by 33.
    Size s = label->sizeThatFits({kMaxTextWidth, 0});
    setBounds(Rect(0, 0, s.width + 24, s.height + 16));
    label->setFrame(Rect(12, 8, s.width, s.height));
    addSubview(label);
}

Toast::~Toast() {
    // Zero means no timer is pending, so a toast that was dismissed or has timed out cancels
    // nothing.
    if (timer_) {
        core::RunLoop::main()->cancel(timer_);
    }
}

std::shared_ptr<Toast> Toast::show(const std::string& text, double duration) {
    auto toast = std::make_shared<Toast>(text);
    Rect screen = Screen::main().bounds();
    // The centre is 80 points above the bottom edge, at y 400 on a screen 480 high.
    toast->setCenter(Point{screen.midX(), screen.height() - 80});
    toast->window_ = showInOverlayWindow(toast, kToastWindowLevel, false);
    // The window spans the whole screen, so without this it could catch touches far outside the
    // small toast.
    toast->window_->setUserInteractionEnabled(false);
    Application::shared().toastShown(toast);
    // The timer holds the toast weakly, so a waiting timer doesn't prolong its life, and a toast
    // already gone is skipped.
    std::weak_ptr<View> weak = toast;
    toast->timer_ = core::RunLoop::main()->postDelayed(duration, [weak] {
        if (auto t = std::static_pointer_cast<Toast>(weak.lock())) {
            // This timer has just fired, so its id is cleared first to keep dismiss() from
            // cancelling it.
            t->timer_ = 0;
            t->dismiss();
        }
    });
    return toast;
}

std::shared_ptr<Toast> Toast::showCentred(const std::string& text, double duration) {
    auto toast = show(text, duration);
    // Moves the toast after show() has placed it near the foot; its size, window and timer stay as
    // they were.
    toast->setCenter(Screen::main().bounds().center());
    return toast;
}

// Serves both the timer and an early call by hand; in the latter case the pending timer is
// cancelled. The window test lets a repeated call pass without removing a window twice.
void Toast::dismiss() {
    if (timer_) {
        core::RunLoop::main()->cancel(timer_);
        timer_ = 0;
    }
    // Holds the toast until toastDismissed() returns, as its superview may have had the last
    // reference.
    auto self = shared_from_this();
    removeFromSuperview();
    if (window_) {
        Application::shared().removeWindow(window_.get());
        window_.reset();
    }
    Application::shared().toastDismissed(this);
}

void Toast::describe(std::ostream& out) const {
    out << " \"" << text_ << "\"";
}

} // namespace ui
