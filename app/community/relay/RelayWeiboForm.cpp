#include "app/community/relay/RelayWeiboForm.h"

#include "app/community/relay/RelayOAuthSharer.h"
#include "platform/core/Text.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SdlWindowHost.h"

namespace {

// The bar items' place in the 44-point navigation bar.
constexpr double kBarMargin = 8;
constexpr double kBarItemTop = (44 - 30) / 2.0;
constexpr double kFollowWidth = 74;
// The segmented control's outline and dividers.
const ui::Color kSegmentLine = ui::Color::rgb(120, 120, 120);

} // namespace

RelayWeiboForm::RelayWeiboForm(std::weak_ptr<RelayWeiboFormDelegate> delegate, std::string tooLongText,
                               std::string sharerId, std::string serviceTitle)
    : delegate_(std::move(delegate)), tooLongText_(std::move(tooLongText)), sharerId_(std::move(sharerId)),
      serviceTitle_(std::move(serviceTitle)) {
    imageView_ = std::make_shared<ui::ImageView>();
}

void RelayWeiboForm::setPicture(ui::ImagePtr picture) {
    imageView_->setImage(std::move(picture));
}

void RelayWeiboForm::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<RelayWeiboForm>(shared_from_this());
    view()->setBackgroundColor(ui::Color::whiteColor());
    const double width = view()->bounds().size.width;

    // The three actions as a momentary segmented control in bar style: cancel, unbind, send, in one
    // rounded outline with a line between segments. The bar shows custom item views where their frames put
    // them: this one at its left margin, the follow box at its right, both centred in its height.
    auto segments = std::make_shared<ui::View>(ui::Rect{kBarMargin, kBarItemTop, width / 2, 30});
    segments->setBackgroundColor(ui::Color::white(1.0, 0.6));
    segments->layer().setCornerRadius(5);
    segments->layer().setBorderWidth(1);
    segments->layer().setBorderColor(kSegmentLine);
    segments->setClipsToBounds(true);
    const char* titles[] = {"取消", "解除绑定", "发送"};
    for (int i = 0; i < 3; ++i) {
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{i * width / 6, 0, width / 6, 30});
        button->setTitle(titles[i]);
        button->setTitleColor(ui::Color::black());
        // The small bold type of a bar-style segmented control: "解除绑定" fits its third of the control.
        button->titleLabel()->setFont(ui::Font::boldSystem(12));
        button->setTag(i);
        std::weak_ptr<RelayWeiboForm> weak = self;
        button->addHandler(ui::ControlEventTouchUpInside, [weak, i](ui::Control&) {
            if (auto form = weak.lock()) form->segmentChanged(i);
        });
        segments->addSubview(button);
        if (i > 0) {
            auto divider = std::make_shared<ui::View>(ui::Rect{i * width / 6 - 0.5, 0, 1, 30});
            divider->setBackgroundColor(kSegmentLine);
            divider->setUserInteractionEnabled(false);
            segments->addSubview(divider);
        }
    }
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(segments));

    // The service's name in the room the two items leave: the bar centres a title view, so this one is
    // as wide as twice the distance from the middle to the follow box and holds its text right of the
    // segmented control. It takes no touches (the items lie over it).
    const double titleLeft = kBarMargin + width / 2 + 4;
    const double titleRight = width - kBarMargin - kFollowWidth - 4;
    if (!serviceTitle_.empty() && titleRight > titleLeft) {
        const double half = titleRight - width / 2;
        auto titleView = std::make_shared<ui::View>(ui::Rect{0, 0, 2 * half, 44});
        titleView->setUserInteractionEnabled(false);
        titleLabel_ = std::make_shared<ui::Label>(
            ui::Rect{titleLeft - (width / 2 - half), 0, titleRight - titleLeft, 44});
        titleLabel_->setText(serviceTitle_);
        titleLabel_->setFont(ui::Font::boldSystem(15));
        titleLabel_->setTextAlignment(ui::TextAlignment::Center);
        titleLabel_->setTextColor(ui::Color::black());
        titleLabel_->setBackgroundColor(ui::Color::clear());
        titleView->addSubview(titleLabel_);
        navigationItem()->setTitleView(titleView);
    }

    followButton_ = ui::Button::create(
        ui::ButtonType::Custom, ui::Rect{width - kBarMargin - kFollowWidth, kBarItemTop, kFollowWidth, 30});
    followButton_->setImageNamed(ifFollowUs_ ? "CheckboxDone.png" : "CheckboxNone.png");
    // The box is a picture: its text is for the reader of the screen.
    followButton_->setAccessibilityLabel("关注");
    std::weak_ptr<RelayWeiboForm> weak = self;
    followButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto form = weak.lock()) form->clickFollowBtn();
    });
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(followButton_));

    textView_ = std::make_shared<ui::TextView>(ui::Rect{0, 0, width, 0});
    textView_->setFont(ui::Font::system(15));
    textView_->setBackgroundColor(ui::Color::whiteColor());
    textView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    textView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
    view()->addSubview(textView_);
    textView_->becomeFirstResponder();

    if (imageView_->image()) view()->addSubview(imageView_);
    // The keyboard comes with the text view's first response; each notice lays the form out anew for the
    // keyboard it announces (0 high: none shows on this screen, and the form reaches the screen's foot).
    auto& center = core::NotificationCenter::defaultCenter();
    keyboardObserver_ =
        center.addObserver(ui::kKeyboardWillShowNotification, [weak](const core::Notification& n) {
            if (auto form = weak.lock())
                form->keyboardWillShow(n.userInfo.is_object() ? n.userInfo.value("height", 0.0) : 0.0);
        });
    keyboardHideObserver_ =
        center.addObserver(ui::kKeyboardWillHideNotification, [weak](const core::Notification&) {
            if (auto form = weak.lock()) form->keyboardWillShow(0);
        });
    // The form's view is sized to the room under the bar after it loads: lay out again for that height.
    view()->setLayoutHandler([weak](ui::View&) {
        if (auto form = weak.lock()) form->layoutForKeyboard();
    });
    layoutForKeyboard();
}

void RelayWeiboForm::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    keyboardObserver_ = {};
    keyboardHideObserver_ = {};
}

void RelayWeiboForm::keyboardWillShow(double keyboardHeight) {
    keyboardHeight_ = std::max(0.0, keyboardHeight);
    layoutForKeyboard();
}

void RelayWeiboForm::layoutForKeyboard() {
    if (!textView_) return;
    const double width = view()->bounds().size.width;
    const double keyboardTop = std::max(0.0, view()->bounds().size.height - keyboardHeight_);
    textView_->setFrame(ui::Rect{0, 0, width, std::max(0.0, keyboardTop - 25)});
    if (auto picture = imageView_->image()) {
        const auto size = picture->size();
        const double longer = std::max(size.width, size.height);
        const double shorter = std::max(1.0, std::min(size.width, size.height));
        imageView_->setFrame(ui::Rect{5, keyboardTop - 40, 38 * longer / shorter, 38});
    }
    layoutCounter();
}

void RelayWeiboForm::clickFollowBtn() {
    ifFollowUs_ = !ifFollowUs_;
    if (followButton_) followButton_->setImageNamed(ifFollowUs_ ? "CheckboxDone.png" : "CheckboxNone.png");
}

void RelayWeiboForm::updateCounter() {
    if (!counter_) {
        counter_ = std::make_shared<ui::Label>();
        counter_->setBackgroundColor(ui::Color::clear());
        counter_->setOpaque(false);
        counter_->setFont(ui::Font::boldSystem(18));
        counter_->setTextAlignment(ui::TextAlignment::Right);
        counter_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin);
        view()->addSubview(counter_);
        layoutCounter();
    }
    const int length = textView_ ? static_cast<int>(core::utf16Length(textView_->text())) : 0;
    const int remaining = limit() - length;
    counter_->setText("还能输入" + std::to_string(remaining) + " 字");
    counter_->setTextColor(remaining < 0 ? ui::Color::redColor() : ui::Color::black());
}

void RelayWeiboForm::layoutCounter() {
    if (!counter_ || !textView_) return;
    const auto frame = textView_->frame();
    counter_->setFrame(ui::Rect{frame.size.width - 165, frame.size.height - 15, 150, 40});
}

void RelayWeiboForm::segmentChanged(int index) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (index == 0) {
        delegate->hideFromForm();
        return;
    }
    if (index == 1) {
        auto self = std::static_pointer_cast<RelayWeiboForm>(shared_from_this());
        auto alert = std::make_shared<ui::AlertView>("解除绑定", "你确定要解除绑定吗?",
                                                     std::static_pointer_cast<ui::AlertViewDelegate>(self),
                                                     "取消", std::vector<std::string>{"解除绑定"});
        alert->show();
        return;
    }
    const int length = textView_ ? static_cast<int>(core::utf16Length(textView_->text())) : 0;
    if (length > limit()) {
        std::make_shared<ui::AlertView>("信息过长.", tooLongText_, std::weak_ptr<ui::AlertViewDelegate>(),
                                        "关闭")
            ->show();
        return;
    }
    if (length == 0) {
        std::make_shared<ui::AlertView>("信息为空.", "信息不能为空.", std::weak_ptr<ui::AlertViewDelegate>(),
                                        "关闭")
            ->show();
        return;
    }
    auto keep = std::static_pointer_cast<RelayWeiboForm>(shared_from_this());
    delegate->hideFromForm();
    delegate->sendForm(*this);
    if (ifFollowUs_) delegate->followAccount();
}

void RelayWeiboForm::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    if (buttonIndex != 1) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->hideFromForm();
    RelayOAuthSharer::logout(sharerId_);
}
