#include "app/settings/MWFeedbackViewController.h"

#include <algorithm>
#include <cmath>

#include "app/community/MWWebViewController.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWSettingAddresses.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SdlWindowHost.h"

namespace {

constexpr const char* kDevCellId = "DEV_CELL_ID";
constexpr const char* kUserCellId = "USER_CELL_ID";
constexpr const char* kWelcomeCellId = "WEL_CELL_ID";
constexpr const char* kDevReply = "dev_reply";
constexpr double kTextWidth = 250;
constexpr int kWelcomeLabelTag = 77;

ui::Color pageColor() {
    return ui::Color::rgb(244, 243, 237);
}

ui::Size textSize(const std::string& text) {
    return ui::Font::system(14).sizeOfText(text, kTextWidth, 0, ui::LineBreakMode::WordWrap);
}

// Blank texts (only spaces, tabs, line breaks or ideographic spaces) are not worth sending.
bool isBlank(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++i;
        } else if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Where a finger lands on the link's last line in the label's own coordinates: the part of that line the
// link's text covers (the whole link when it fits on one line). Nothing when no link is laid out.
std::optional<ui::Rect> lastLineOfLink(const ui::LinkLabel& label) {
    const ui::Rect box = label.textRect();
    const double line = label.font().lineHeight();
    if (line <= 0 || box.height() <= 0) return std::nullopt;
    for (double top = box.y() + std::floor((box.height() - 1) / line) * line; top >= box.y(); top -= line) {
        double left = -1;
        double right = -1;
        for (double x = box.x() + 1; x < box.x() + box.width(); x += 2) {
            if (!label.linkAtPoint(ui::Point{x, top + line / 2})) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left >= 0) return ui::Rect(left - 1, top, right - left + 3, line);
    }
    return std::nullopt;
}

} // namespace

// ---- Cells ----

FBReplyCell::FBReplyCell(bool dev, ui::TableViewCellStyle style, const std::string& reuseId)
    : ui::TableViewCell(style, reuseId), dev_(dev) {
    setBackgroundColor(pageColor());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto picture = ui::Image::named(dev ? "fb_dev_reply" : "fb_user_reply");
    bgImageView_ = ui::make<ui::ImageView>(ui::Rect());
    if (picture) bgImageView_->setImage(picture->stretchable(20, 25));
    contentView()->addSubview(bgImageView_);
    auto label = textLabel();
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::system(14));
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setTextAlignment(ui::TextAlignment::Left);
}

void FBReplyCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    auto label = textLabel();
    const ui::Size size = textSize(label->text());
    if (dev_) {
        const double y = label->frame().y();
        label->setFrame(ui::Rect(25, y, kTextWidth, size.height + 6));
        bgImageView_->setFrame(ui::Rect(10, y - 2, size.width + 30, size.height + 12));
    } else {
        const double x = bounds().width() - size.width - 20;
        label->setFrame(ui::Rect(x, 20, size.width, size.height));
        bgImageView_->setFrame(ui::Rect(x - 6, 17, size.width + 20, size.height + 10));
    }
    // The bubble lies under the text.
    contentView()->sendSubviewToBack(bgImageView_);
}

// ---- Page ----

std::string MWFeedbackViewController::welcomeText() {
    return std::string(
               "您好，感谢您对蓝豆豆呀的支持，我是蓝豆豆呀的产品经理，如有任何问题欢迎反馈。常见问题解答请点"
               "击这里：") +
           kWelcomeLinkText;
}

MWFeedbackViewController::MWFeedbackViewController() {
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<MWFeedbackViewController> MWFeedbackViewController::initWithEducation() {
    auto page = std::make_shared<MWFeedbackViewController>();
    page->setShowLeftBack(true);
    return page;
}

MWFeedbackViewController::~MWFeedbackViewController() {
    refreshTimer_.invalidate();
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void MWFeedbackViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<MWFeedbackViewController>(shared_from_this());
    sdk::Feedback::shared().setAppkey(MWSettingAddresses::feedbackKey(),
                                      std::weak_ptr<sdk::FeedbackDelegate>(self));
    view()->setBackgroundColor(ui::Color::clear());
    // The keyboard's notices carry its height and its animation time; going away is a keyboard 0 high. A
    // keyboard of no height (the desktop's, typed on without one on screen) moves nothing: the input bar
    // stays at the foot, and its going away has nothing to put back.
    std::weak_ptr<MWFeedbackViewController> weakSelf = self;
    auto& center = core::NotificationCenter::defaultCenter();
    keyboardShowObserver_ =
        center.addObserver(ui::kKeyboardWillShowNotification, [weakSelf](const core::Notification& n) {
            auto page = weakSelf.lock();
            const double height = n.userInfo.value("height", 0.0);
            if (!page || !(height > 0)) return;
            page->keyboardRoom_ = height;
            page->keyboardWillChange(height, n.userInfo.value("duration", 0.0));
        });
    keyboardHideObserver_ =
        center.addObserver(ui::kKeyboardWillHideNotification, [weakSelf](const core::Notification& n) {
            auto page = weakSelf.lock();
            if (!page || !(page->keyboardRoom_ > 0)) return;
            page->keyboardRoom_ = 0;
            page->keyboardWillChange(0, n.userInfo.value("duration", 0.0));
        });

    const ui::Rect screen = ui::Screen::main().bounds();
    ui::Rect tableFrame(screen.x(), screen.y(), screen.width(), screen.height() - 40 + 20);
    tableView_ = ui::make<ui::TableView>(tableFrame, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setSeparatorColor(ui::Color::clear());
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);

    const double viewHeight = view()->bounds().height();
    inputView_ = ui::make<ui::View>(ui::Rect(0, viewHeight - 49 - 52, screen.width(), 49));
    inputView_->setBackgroundColor(ui::Color::rgb(245, 244, 244));
    auto fieldBackground = ui::make<ui::View>(ui::Rect(5, 5, 240, 31));
    fieldBackground->setBackgroundColor(ui::Color::rgb(227, 227, 227));
    textField_ = ui::make<ui::TextField>(ui::Rect(2, 4, 236, 25));
    textField_->setFont(ui::Font::system(20));
    textField_->setBackgroundColor(ui::Color::clear());
    textField_->setReturnKeyType(ui::ReturnKeyType::Done);
    textField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    fieldBackground->addSubview(textField_);
    inputView_->addSubview(fieldBackground);
    doneButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(250, 5, 64, 31));
    doneButton_->setTitle(kSendTitle);
    doneButton_->setBackgroundColor(ui::Color::rgb(107, 192, 39));
    doneButton_->addTarget(self, &MWFeedbackViewController::onClickDoneButton, ui::ControlEventTouchUpInside);
    inputView_->addSubview(doneButton_);
    view()->addSubview(inputView_);

    // A tap on the page puts the keyboard away without taking the tap from anything else.
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->setCancelsTouchesInView(false);
    tap->addTarget(self, &MWFeedbackViewController::hideKeyboard);
    tap->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
    view()->addGestureRecognizer(tap);
}

void MWFeedbackViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    view()->setBackgroundColor(pageColor());
    setNavBarTitle(kTitle);
    if (showLeftBack_) {
        setLeftItemButtonWithImgName("nav_back_downward.png", ui::Rect(0, 9, 50, 28),
                                     std::static_pointer_cast<MWFeedbackViewController>(shared_from_this()),
                                     &MWFeedbackViewController::backButtonPress);
    }
    layoutInputBar();
    startRefreshTimer();
    refreshData();
}

void MWFeedbackViewController::layoutInputBar() {
    // The navigation controller keeps the page below its bar, so the page's own height (not the screen's)
    // puts the input bar at the bottom and the table above it.
    const ui::Rect b = view()->bounds();
    inputView_->setFrame(ui::Rect(0, b.height() - 49, b.width(), 49));
    tableView_->setFrame(ui::Rect(0, 0, b.width(), b.height() - 49));
}

void MWFeedbackViewController::keyboardWillChange(double keyboardHeight, double duration) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!tableView_ || !inputView_) return;
    // The page's own height stands for the screen's, as in layoutInputBar (the page starts below the
    // navigation bar): the input bar sits over the keyboard and the table ends above the bar.
    const ui::Rect b = view()->bounds();
    std::weak_ptr<MWFeedbackViewController> weak =
        std::static_pointer_cast<MWFeedbackViewController>(shared_from_this());
    ui::View::animate(std::max(0.0, duration), [weak, b, keyboardHeight] {
        auto page = weak.lock();
        if (!page) return;
        page->tableView_->setFrame(ui::Rect(b.x(), b.y(), b.width(), b.height() - 104 - keyboardHeight));
        page->scrollToEnd();
        page->inputView_->setFrame(ui::Rect(b.x(), b.height() - 49 - 52 - keyboardHeight, b.width(), 86));
    });
}

void MWFeedbackViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    refreshTimer_.invalidate();
}

void MWFeedbackViewController::backButtonPress() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (showLeftBack_) {
        dismissViewController(true);
    } else if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

void MWFeedbackViewController::startRefreshTimer() {
    if (refreshTimer_.isValid()) return;
    refreshTimer_.start(kRefreshSeconds, true, [] { sdk::Feedback::shared().get(); });
}

void MWFeedbackViewController::refreshData() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const size_t before = dataSource_.size();
    dataSource_ = sdk::Feedback::shared().topicAndReplies();
    if (!tableView_) return;
    tableView_->reloadData();
    if (dataSource_.size() != before) scrollToEnd();
}

void MWFeedbackViewController::scrollToEnd() {
    if (!tableView_ || dataSource_.empty()) return;
    tableView_->scrollToRowAtIndexPath(ui::IndexPath{1, static_cast<int>(dataSource_.size()) - 1},
                                       ui::TableViewScrollPosition::Bottom, false);
}

void MWFeedbackViewController::hideKeyboard() {
    if (textField_) textField_->resignFirstResponder();
}

void MWFeedbackViewController::onClickDoneButton() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string text = textField_->text();
    if (!isBlank(text)) {
        dataSource_.push_back(sdk::FeedbackEntry{text, "user_reply", 0});
        tableView_->reloadData();
        scrollToEnd();
        sdk::Feedback::shared().post(text);
    }
    textField_->setText("");
    hideKeyboard();
}

void MWFeedbackViewController::openLink(const std::string& address) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto nav = navigationController();
    if (!nav) return;
    auto page = MWWebViewController::initWithUrlEducation(address, showLeftBack_);
    page->setTheTitle("常见问题");
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, true);
}

void MWFeedbackViewController::linkLabelDidSelectLink(ui::LinkLabel&, const std::string& url) {
    openLink(url);
}

void MWFeedbackViewController::getFinished(const std::optional<core::Error>& error) {
    if (!error) refreshData();
}

void MWFeedbackViewController::postFinished(const std::optional<core::Error>& error) {
    if (!error) return;
    auto alert = std::make_shared<ui::AlertView>("反馈失败", "请检查您的网络，稍后再试。",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "好的");
    alert->show();
    refreshData();
}

bool MWFeedbackViewController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange,
                                                               const std::string&) {
    if (core::utf16Length(field.text()) > kMaxInputLength)
        field.setText(core::utf16Prefix(field.text(), kMaxInputLength));
    return true;
}

bool MWFeedbackViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                   ui::Point location) {
    for (auto hit = view()->hitTest(location); hit; hit = hit->superview()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(hit)) return !button->isEnabled();
        if (hit == view()) break;
    }
    return true;
}

bool MWFeedbackViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

int MWFeedbackViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? 1 : static_cast<int>(dataSource_.size());
}

double MWFeedbackViewController::rowHeightForText(const std::string& text) {
    if (text.empty()) return 30;
    return textSize(text).height + 30;
}

double MWFeedbackViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.section == 0) return rowHeightForText(welcomeText());
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= dataSource_.size()) return 30;
    return rowHeightForText(dataSource_[static_cast<size_t>(ip.row)].content);
}

double MWFeedbackViewController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? 20 : 0;
}

ui::ViewPtr MWFeedbackViewController::viewForHeaderInSection(ui::TableView&, int section) {
    if (section != 0) return nullptr;
    auto header = ui::make<ui::View>(ui::Rect(0, 0, 320, 20));
    header->setBackgroundColor(ui::Color::clear());
    return header;
}

std::shared_ptr<ui::TableViewCell> MWFeedbackViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& ip) {
    if (ip.section == 0) {
        auto cell = std::dynamic_pointer_cast<FBReplyCell>(table.dequeueReusableCell(kWelcomeCellId));
        if (!cell) {
            cell = std::make_shared<FBReplyCell>(true, ui::TableViewCellStyle::Default, kWelcomeCellId);
            // The welcome text with its link: a tap on the link text opens the questions page. The address
            // is the link's target, not its text: a configured address means nothing to a reader.
            const std::string text = welcomeText();
            const ui::Size size = textSize(text);
            auto label = ui::make<ui::LinkLabel>(ui::Rect(25, 4, size.width, size.height + 6));
            label->setNumberOfLines(0);
            label->setLineBreakMode(ui::LineBreakMode::WordWrap);
            label->setFont(cell->textLabel()->font());
            label->setBackgroundColor(ui::Color::clear());
            label->setText(text);
            const size_t linkLength = std::string(kWelcomeLinkText).size();
            label->setLinks({{text.size() - linkLength, linkLength, MWSettingAddresses::feedbackFaqPage()}});
            label->setTag(kWelcomeLabelTag);
            label->setDelegate(std::static_pointer_cast<MWFeedbackViewController>(shared_from_this()));
            cell->contentView()->addSubview(label);
            // The link's words also name a spot to tap (the link's last line), so that a reader that finds
            // controls by their words (the command mode's tap) reaches the questions page as a finger does.
            if (auto spot = lastLineOfLink(*label)) {
                auto tapArea = ui::make<ui::View>(*spot);
                tapArea->setBackgroundColor(ui::Color::clear());
                tapArea->setAccessibilityLabel(kWelcomeLinkText);
                auto tap = std::make_shared<ui::TapGestureRecognizer>();
                std::weak_ptr<MWFeedbackViewController> weak =
                    std::static_pointer_cast<MWFeedbackViewController>(shared_from_this());
                tap->addHandler([weak](ui::GestureRecognizer&) {
                    if (auto page = weak.lock()) page->openLink(MWSettingAddresses::feedbackFaqPage());
                });
                tapArea->addGestureRecognizer(tap);
                label->addSubview(tapArea);
            }
            cell->textLabel()->setText(text);
            cell->textLabel()->setHidden(true);
        }
        return cell;
    }
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= dataSource_.size()) {
        return std::make_shared<FBReplyCell>(false, ui::TableViewCellStyle::Subtitle, kUserCellId);
    }
    const auto& entry = dataSource_[static_cast<size_t>(ip.row)];
    const bool dev = entry.type == kDevReply;
    const char* reuseId = dev ? kDevCellId : kUserCellId;
    auto cell = std::dynamic_pointer_cast<FBReplyCell>(table.dequeueReusableCell(reuseId));
    if (!cell) cell = std::make_shared<FBReplyCell>(dev, ui::TableViewCellStyle::Subtitle, reuseId);
    cell->textLabel()->setText(entry.content);
    cell->setNeedsLayout();
    return cell;
}

// ---- Reply check ----

std::shared_ptr<MWFeedbackCheck> MWFeedbackCheck::shared() {
    // Lives for the process (dropped only between tests and at exit), and its observer with it.
    static auto* slot = new core::SharedSlot<MWFeedbackCheck>({.make = [] {
        auto instance = std::make_shared<MWFeedbackCheck>();
        std::weak_ptr<MWFeedbackCheck> weak = instance;
        instance->observer_ = core::NotificationCenter::defaultCenter().addObserver(
            sdk::kFeedbackCheckFinishedNotification, [weak](const core::Notification& n) {
                if (auto self = weak.lock()) self->checkFinished(n);
            });
        return instance;
    }});
    return slot->get();
}

void MWFeedbackCheck::check() {
    shared();
    sdk::Feedback::checkWithAppkey(MWSettingAddresses::feedbackKey());
}

namespace {
bool feedbackPageOnTop() {
    auto nav = MWHelper::selectedNavigationController();
    return nav && std::dynamic_pointer_cast<MWFeedbackViewController>(nav->topViewController()) != nullptr;
}
} // namespace

void MWFeedbackCheck::checkFinished(const core::Notification& notification) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!notification.userInfo.is_object() || feedbackPageOnTop()) return;
    auto replies = notification.userInfo.find("newReplies");
    if (replies == notification.userInfo.end() || !replies->is_array() || replies->empty()) return;
    alert_ =
        std::make_shared<ui::AlertView>(kAlertTitle, kAlertMessage, std::weak_ptr<ui::AlertViewDelegate>(),
                                        "取消", std::vector<std::string>{"查看"});
    std::weak_ptr<MWFeedbackCheck> weak = shared();
    alert_->setClickHandler([weak](ui::AlertView&, int index) {
        auto self = weak.lock();
        if (!self) return;
        if (index == 1) self->openFeedbackPage();
        self->alert_.reset();
    });
    alert_->show();
}

void MWFeedbackCheck::openFeedbackPage() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (feedbackPageOnTop()) return;
    if (auto nav = MWHelper::selectedNavigationController())
        nav->pushViewController(std::make_shared<MWFeedbackViewController>(), true);
}
