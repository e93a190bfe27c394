/*
 * Runs the share editor from sign-in to close. Loading the view registers two observers, builds
 * the text view and counter, and fills in the text once, so the share data must be set before
 * that. Each appearance calls userLogin, which either reuses the stored sign-in or starts one
 * whose answer arrives through the tencent callbacks. Taps on the bar go to segmentChanged, which
 * checks the text before handing it to shareToQzone. Most outcomes end in dismissSharePage, at
 * once or through closeTimer_, and isInOauthing_ and isLoginCancel_ decide what a return to the
 * foreground does.
 */
#include "app/community/qzone/MWQzoneShareController.h"

#include <cstdio>

#include "app/foundation/MWSettingAddresses.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationItem.h"

namespace {

constexpr const char* kAddSharePermission = "add_share";

// Works on bytes, which suits UTF-8 since '%' and '@' never occur inside a multi-byte character.
// Inserted values are not scanned again, so a recording named "%@" stays as it is. With too few
// values the remaining markers are copied literally; surplus values are ignored.
std::string format(const char* pattern, std::initializer_list<std::string> values) {
    // Fills each "%@" in turn, as the platform's string formatting does.
    std::string out;
    auto next = values.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == '@' && next != values.end()) {
            out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

MWQzoneShareController::MWQzoneShareController() = default;

MWQzoneShareController::~MWQzoneShareController() {
    if (oauth_) oauth_->setDelegate({});
}

// Needs a shared_ptr owner already in place, because shared_from_this throws without one. That
// rules out calls from the constructor or destructor, so the set-up that needs a weak pointer
// waits for viewDidLoad.
std::shared_ptr<MWQzoneShareController> MWQzoneShareController::self() {
    return std::static_pointer_cast<MWQzoneShareController>(shared_from_this());
}

void MWQzoneShareController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    std::weak_ptr<MWQzoneShareController> weak = self();
    auto& center = core::NotificationCenter::defaultCenter();
    cancelObserver_ = center.addObserver(kLoginCancelNotification, [weak](const core::Notification&) {
        if (auto s = weak.lock()) s->loginCancel();
    });
    activeObserver_ =
        center.addObserver(ui::kApplicationDidBecomeActiveNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->appDidBecomeActive();
        });
    // Must be set before the view appears, since userLogin passes it to authorize. initUI then has
    // to precede fillTextAndBar, which writes into the views it makes.
    permission_ = {kAddSharePermission};
    initUI();
    fillTextAndBar();
}

void MWQzoneShareController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Without a valid session the keyboard waits: tencentDidLogin gives the text view focus once
    // QQ has answered.
    if (userLogin()) textView_->becomeFirstResponder();
}

void MWQzoneShareController::initUI() {
    view()->setBackgroundColor(ui::Color::whiteColor());
    const double width = view()->bounds().width();
    textView_ = ui::make<ui::TextView>(ui::Rect(0, 0, width, 170));
    textView_->setFont(ui::Font::system(15));
    textView_->setBackgroundColor(ui::Color::clear());
    textView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    textView_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self()));
    view()->addSubview(textView_);
    // Sits directly under the 170-high text view, its right edge 15 from the view's: at width 320
    // it spans 155 to 305. The text view's delegate callbacks write to this label, so it must
    // exist before the first edit.
    textCounter_ = ui::make<ui::Label>(ui::Rect(width - 165, 170, 150, 40));
    textCounter_->setFont(ui::Font::boldSystem(18));
    textCounter_->setTextColor(ui::Color::black());
    textCounter_->setTextAlignment(ui::TextAlignment::Right);
    textCounter_->setBackgroundColor(ui::Color::clear());
    textCounter_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin);
    view()->addSubview(textCounter_);
}

void MWQzoneShareController::fillTextAndBar() {
    textView_->setText(shareContent());
    // Setting the text from code does not reach the delegate's did-change callback, so the counter
    // is refreshed by hand.
    updateCounter();
    // A momentary three-part control as the bar's left item, half the view wide.
    const double width = view()->bounds().width() / 2;
    auto segments = ui::make<ui::View>(ui::Rect(0, 0, width, 30));
    // The tag carries the index into kSegments that segmentChanged switches on, so both orders
    // must agree. In a 320-wide view the control is 160 wide and the buttons start at 0, 53.3 and
    // 106.7.
    for (int i = 0; i < 3; ++i) {
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect(i * width / 3, 0, width / 3, 30));
        button->setTitle(kSegments[i]);
        button->setTitleColor(ui::Color::rgb(0, 122, 255));
        button->setTag(i);
        // A strong pointer here would form a cycle: controller, navigation item, button, handler,
        // controller.
        std::weak_ptr<MWQzoneShareController> weak = self();
        button->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control& sender) {
            if (auto s = weak.lock()) s->segmentChanged(sender.tag());
        });
        segments->addSubview(button);
    }
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(segments));
}

// The first matching kind wins: application, then local recording, then course, then somebody's
// recording. Only the last names the author, so its pattern takes three values instead of two.
std::string MWQzoneShareController::shareContent() const {
    if (isApplicationShare_) {
        return "我最近用了一个叫‘蓝豆豆呀’的免费软件，故事、童话特别多，还有儿歌、国学和古诗朗诵，每周都会更"
               "新，"
               "这下不用愁给孩子每天讲故事了，推荐你也用用吧~" +
               MWSettingAddresses::downloadPage();
    }
    if (shareData_.isLocalShare)
        return format("来听听我家宝宝在#蓝豆豆呀#里的录音《%@》,真是太棒了!%@",
                      {shareData_.recordName, shareData_.webShareUrl});
    if (shareData_.isEducationShare)
        return format("我正在听蓝豆豆呀里的【“%@”】,受益匪浅!%@",
                      {shareData_.recordName, shareData_.webShareUrl});
    return format("来听听“%@”在#蓝豆豆呀#里的录音《%@》,真是太棒了!快来赞一下吧!%@",
                  {shareData_.author, shareData_.recordName, shareData_.webShareUrl});
}

std::shared_ptr<sdk::TencentOAuth> MWQzoneShareController::makeOAuth() {
    return sdk::TencentOAuth::create(MWSettingAddresses::qqAppId(),
                                     std::weak_ptr<sdk::TencentSessionDelegate>(self()));
}

bool MWQzoneShareController::userLogin() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto token = MWUserDefaults::qZoneShareAccessToken();
    auto openId = MWUserDefaults::qZoneShareOpenId();
    auto expiry = MWUserDefaults::qZoneShareExpirationDate();
    oauth_ = makeOAuth();
    // The three values count only together; if one is absent the new object gets none of them and
    // has no stored session to offer.
    if (token && openId && expiry) {
        oauth_->setAccessToken(*token);
        oauth_->setOpenId(*openId);
        oauth_->setExpirationDate(*expiry);
    }
    if (oauth_->isSessionValid()) return true;
    // Detaching the old object keeps its late answers from reaching this controller. The
    // replacement starts the authorization without the stale token.
    oauth_->setDelegate({});
    oauth_ = makeOAuth();
    oauth_->authorize(permission_);
    // While this is set, appDidBecomeActive returns early. No token may be stored yet at that
    // point, and its check would close the editor in the middle of the sign-in.
    isInOauthing_ = true;
    return false;
}

void MWQzoneShareController::tencentDidLogin() {
    isInOauthing_ = false;
    textView_->becomeFirstResponder();
    MWUserDefaults::setQzoneShareAccessToken(oauth_->accessToken());
    MWUserDefaults::setQzoneShareOpenId(oauth_->openId());
    MWUserDefaults::setQzoneShareExpirationDate(oauth_->expirationDate());
}

// Cancelling and failing are treated alike, so the argument is ignored.
void MWQzoneShareController::tencentDidNotLogin(bool) {
    isInOauthing_ = false;
    dismissAfter(0.2);
}

void MWQzoneShareController::tencentDidLogout() {
    isInOauthing_ = false;
    MWUserDefaults::removeQzoneShareSignIn();
}

// Starts no close timer, so the editor stays open behind the notice. If no sign-in is stored, the
// next return to the foreground closes it through checkShowSharePage.
void MWQzoneShareController::tencentDidNotNetWork() {
    isInOauthing_ = false;
    showAlertWithContent("网络不给力哦！");
}

void MWQzoneShareController::appDidBecomeActive() {
    if (isInOauthing_) return;
    checkShowSharePage();
    if (!isLoginCancel_) textView_->becomeFirstResponder();
}

// Tests presence only; whether the stored date has passed is judged in userLogin by
// isSessionValid.
void MWQzoneShareController::checkShowSharePage() {
    if (!MWUserDefaults::qZoneShareAccessToken() || !MWUserDefaults::qZoneShareOpenId() ||
        !MWUserDefaults::qZoneShareExpirationDate())
        loginCancel();
}

// Reached from the cancel notification and from checkShowSharePage. The flag is never cleared
// again, which stops appDidBecomeActive from giving focus back to an editor that is closing.
void MWQzoneShareController::loginCancel() {
    isLoginCancel_ = true;
    textView_->resignFirstResponder();
    dismissSharePage();
}

void MWQzoneShareController::updateCounter() {
    // Counts UTF-16 units, so an emoji outside the basic plane uses two. The cast to int lets the
    // result go negative: 141 units give -1, shown in red, while 0 stays black.
    const int remaining = kMaxLength - static_cast<int>(core::utf16Length(textView_->text()));
    char text[64];
    std::snprintf(text, sizeof text, "还能输入%s%i 字", "", remaining);
    textCounter_->setText(text);
    textCounter_->setTextColor(remaining < 0 ? ui::Color::redColor() : ui::Color::black());
}

void MWQzoneShareController::segmentChanged(int index) {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (index) {
    case 0:
        cancel();
        dismissViewController(true);
        break;
    case 1:
        showAlertWithContent("解除绑定成功");
        // The stored sign-in is erased in tencentDidLogout, when the SDK reports the logout, not
        // here.
        if (oauth_) oauth_->logout();
        dismissAfter(1.0);
        break;
    case 2: {
        // Nothing is trimmed, so three spaces are sent. Exactly 140 units pass and 141 raise the
        // alert. A refused text starts no close timer, leaving the editor open for correction.
        const size_t length = core::utf16Length(textView_->text());
        if (length > static_cast<size_t>(kMaxLength)) {
            auto alert = std::make_shared<ui::AlertView>("信息过长.", "最多只能输入140个字.",
                                                         std::weak_ptr<ui::AlertViewDelegate>(), "关闭");
            alert->show();
        } else if (length == 0) {
            showAlertWithContent("信息不能为空");
        } else {
            shareToQzone();
        }
        break;
    }
    default:
        break;
    }
}

// The length rules live in segmentChanged; a direct call sends the text as it stands.
void MWQzoneShareController::shareToQzone() {
    STORYAPP_DCHECK_MAIN_THREAD();
    sdk::AddShareParams params;
    params.title = isApplicationShare_ ? "蓝豆豆呀" : shareData_.recordName;
    params.comment = textView_->text();
    params.summary = "";
    // A picture address that cannot be opened is left out and the share still goes ahead. An
    // application share carries no picture.
    if (!isApplicationShare_ && ui::Application::shared().canOpenURL(shareData_.imageUrl))
        params.images = {shareData_.imageUrl};
    params.url = isApplicationShare_ ? MWSettingAddresses::downloadPage() : shareData_.webShareUrl;
    params.nswb = "1";
    if (oauth_ && oauth_->addShareWithParams(params)) {
        // Posted only after the SDK accepts the share, so refused ones are not counted.
        core::NotificationCenter::defaultCenter().post("shareCountReport");
        showAlertWithContent("分享成功");
    } else {
        showAlertWithContent("分享失败");
    }
    // Closes after success and failure alike, with the same one second that the notice stays
    // visible.
    dismissAfter(1.0);
}

void MWQzoneShareController::showAlertWithContent(const std::string& text) {
    // The timer below only hides a notice; the hidden view is removed here when the next one is
    // shown, so notices do not pile up.
    if (auto old = view()->viewWithTag(kNoticeTag)) old->removeFromSuperview();
    const ui::Rect b = view()->bounds();
    auto notice = ui::make<ui::View>(ui::Rect(0, 0, b.width(), b.height() / 2));
    notice->setTag(kNoticeTag);
    // Centres the label in the notice, which covers the upper half of the view: for 320 by 480 it
    // lies at x 60 to 260 and y 100 to 140.
    auto label = ui::make<ui::Label>(ui::Rect((b.width() - 200) / 2, b.height() / 4 - 20, 200, 40));
    label->setText(text);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.8));
    notice->addSubview(label);
    view()->addSubview(notice);
    std::weak_ptr<ui::View> weakNotice = notice;
    noticeTimer_.start(1.0, false, [weakNotice] {
        if (auto n = weakNotice.lock()) n->setHidden(true);
    });
}

void MWQzoneShareController::dismissSharePage() {
    cancel();
    dismissViewController(true);
}

// The weak pointer lets the controller go away before the delay ends; the callback then does
// nothing.
void MWQzoneShareController::dismissAfter(double seconds) {
    std::weak_ptr<MWQzoneShareController> weak = self();
    closeTimer_.start(seconds, false, [weak] {
        if (auto s = weak.lock()) s->dismissSharePage();
    });
}
