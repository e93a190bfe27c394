/*
 * Shows one course as a scrolling page of name and detail text and passes it on to share targets.
 * Data comes in through baseAction(), whose action answers into actionDidSuccess(); that keeps the
 * answered course in course_ and has layoutPage() build every view anew. Sharing runs from
 * clickShare() to the shared panel, which calls back shareItemClick() with a tag, and the text
 * message branch goes on through SmsShare() to messageComposeDidFinish(). Since the page hands
 * itself out with shared_from_this(), it must be owned by a shared_ptr before it appears or is
 * tapped.
 */
#include "app/courses/MWEducationPlayInfoController.h"

#include "app/courses/MWGetCourseaDetailAction.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Font.h"

namespace {

// One event serves all share targets; the label sent with it tells them apart.
constexpr const char* kEducationShareEvent = "MWStat_4_5_EducationShareClicked";

// Paragraphs separated by a blank line are shown with a single line break.
std::string singleLineBreaks(std::string text) {
    // The search goes on one past the break just written, so that break is not paired with the
    // next one. Three breaks in a row therefore become two, and four also become two, instead of
    // all of them shrinking to one.
    for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 1)) {
        text.replace(at, 2, "\n");
    }
    return text;
}

} // namespace

MWEducationPlayInfoController::MWEducationPlayInfoController() = default;

MWEducationPlayInfoController::~MWEducationPlayInfoController() {
    // A composer still on screen may outlive the page, so it is told to forget its delegate before
    // the page is gone.
    if (composer_) {
        composer_->setDelegate({});
    }
}

void MWEducationPlayInfoController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    // A page that comes back runs through the action and layoutPage() again, so the layout has to
    // cope with views left from the visit before.
    setForceRequestWhenAppear(true);
}

void MWEducationPlayInfoController::viewWillAppear(bool animated) {
    MWBaseActionViewController::viewWillAppear(animated);
    setNavBarTitle("内容详情");
    auto self = std::static_pointer_cast<MWEducationPlayInfoController>(shared_from_this());
    // Runs on each appearance; the helper removes the former right item before it sets the new
    // one, so buttons do not pile up in the bar.
    setRightItemFeedButtonWithImgName("education_infoShare.png", ui::Rect(260, 7, 52, 27), self,
                                      &MWEducationPlayInfoController::clickShare);
    MWUtilityClass::setValidPlayForParentingDic();
    MWUtilityClass::showReviewLogicInParental();
}

std::shared_ptr<MWBaseAction> MWEducationPlayInfoController::baseAction() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The action is made once, with the course held at that moment, and then reused. Call
    // setCourse() before the page first appears: a later call does not replace an action that
    // already exists.
    if (!currentAction()) {
        auto action = std::make_shared<MWGetCourseaDetailAction>(course_);
        action->setActionDelegate(
            std::static_pointer_cast<MWEducationPlayInfoController>(shared_from_this()));
        setBaseAction(action);
    }
    return currentAction();
}

void MWEducationPlayInfoController::actionDidSuccess(const std::shared_ptr<MWBaseAction>& action,
                                                     const MWActionData& data) {
    (void)action;
    // An answer that carries no MWCourse leaves the present course in place, and the page is still
    // laid out from it.
    if (auto answered = data.as<MWCourse>()) {
        course_ = answered;
    }
    layoutPage();
}

void MWEducationPlayInfoController::layoutPage() {
    // The page covers what its navigation controller gives it, below the bar (a page under a see-through
    // bar would be inset by the bar's height instead): the name and the text start below the bar.
    const ui::Rect area = view()->bounds();
    view()->setBackgroundColor(ui::Color::rgb(247, 247, 245));

    // Each answer lays the page out anew: the previous layout goes.
    if (scrollView_) {
        // Without this the old scroll view would stay in the page under the new one, since
        // resetting the pointer alone does not take it out of its superview.
        scrollView_->removeFromSuperview();
    }
    scrollView_ = std::make_shared<ui::ScrollView>(area);
    scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(true);
    scrollView_->setShowsVerticalScrollIndicator(true);
    scrollView_->setDelegate(std::static_pointer_cast<MWEducationPlayInfoController>(shared_from_this()));
    // A provisional height; the real one is set at the end, once the text has been measured.
    scrollView_->setContentSize(ui::Size{320, 10000});
    view()->addSubview(scrollView_);

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 20, 320, 45));
    titleLabel_->setText(course_ ? course_->strName().value_or("") : "");
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setFont(ui::Font::boldSystem(17));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setTextColor(ui::Color::rgb(53, 48, 47));
    scrollView_->addSubview(titleLabel_);

    info_ = std::make_shared<MWCustomLabel>(ui::Rect{});
    info_->setFont(ui::Font::system(17));
    info_->setTextAlignment(ui::TextAlignment::Left);
    info_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    info_->setNumberOfLines(0);
    info_->setLinesSpacing(15);
    info_->setTextColor(ui::Color::rgb(93, 93, 93));
    info_->setBackgroundColor(ui::Color::clear());
    // The conditional yields a temporary optional, and binding it to a const reference keeps it
    // alive to the end of the function. No course and a course without text both end as an empty
    // string.
    const auto& text = course_ ? course_->strInfo() : std::optional<std::string>{};
    info_->setText(text ? singleLineBreaks(*text) : std::string());
    // Measured only after font, line spacing and text are set, since the height depends on them.
    // The width of 300 must equal the width of the frame below, or the lines would wrap
    // differently from what was measured.
    const int height = info_->getAttributedStringHeightWidthValue(300);
    info_->setFrame(ui::Rect(16, titleLabel_->frame().maxY() + 10, 300, height));
    scrollView_->addSubview(info_);

    // The title ends at 20 + 45 = 65 and the text starts 10 lower, at 75. A text 400 high gives 75
    // + 400 + 100 = 575; an empty one of height 0 gives 175.
    scrollView_->setContentSize(ui::Size{320, info_->frame().maxY() + 100});
}

std::shared_ptr<ui::Button> MWEducationPlayInfoController::makeShareButton(const std::string& imgName,
                                                                           const ui::Rect& frame) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    // The picture has its own fixed size and does not follow `frame`, so a caller that passes a
    // frame other than 52 by 27 must change this too.
    auto picture = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 52, 27));
    picture->setImage(stretchedImageNamed(imgName, 20, 14));
    button->addSubview(picture);
    button->setAccessibilityLabel(kShareLabel); // a picture alone: named for tools that tap by text
    return button;
}

void MWEducationPlayInfoController::clickShare() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWStatHelper::reportEvent("MWStat_4_4_education_info_share");
    MWStatHelper::reportEvent("MWStat_4_5_EducationShareClickedInDetailPage");
    auto panel = MWShareView::sharedInstance();
    panel->modifyItems();
    // The panel is a single shared object, so the delegate is set on each tap; otherwise a choice
    // could go to whichever page used the panel before.
    panel->setShareDelegate(std::static_pointer_cast<MWEducationPlayInfoController>(shared_from_this()));
    panel->show();
}

void MWEducationPlayInfoController::shareItemClick(int tag) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Without a course there is no payload: nothing is shared and nothing is reported.
    if (!course_) {
        return;
    }
    const MWShareData payload = MWRecordSharer::localEducationConvertData(*course_);
    // Each branch that reaches the report below sets the label first. A refused client and an
    // unknown tag return instead, so they leave no event behind.
    const char* label = nullptr;
    switch (tag) {
    case kMWShareTagWeChatFriend:
        if (!MWRecordSharer::isAllowShareByWeiXin()) return;
        MWRecordSharer::shareToWeixinFriends(payload);
        label = "WeiChat";
        break;
    case kMWShareTagWeChatMoments:
        if (!MWRecordSharer::isAllowShareByWeiXin()) return;
        MWRecordSharer::shareToWeixinCircleOfFriends(payload);
        label = "WeiFriend";
        break;
    case kMWShareTagQQ:
        if (!MWRecordSharer::isAllowShareByQQ()) return;
        MWRecordSharer::shareToQQ(payload);
        label = "QQ";
        break;
    case kMWShareTagQzone:
        // Unlike the WeChat and QQ branches, this one has no client check in front of it, so its
        // label is reported on each tap.
        MWRecordSharer::shareToQzone(payload);
        label = "QQZEONE";
        break;
    case kMWShareTagSinaWeibo:
        // The sharer presents from this page, so the presenter has to be set before the share
        // call.
        MWRecordSharer::setSharePresenter(shared_from_this());
        MWRecordSharer::shareToSina(payload);
        label = "SinaWB";
        break;
    case kMWShareTagTencentWeibo:
        MWRecordSharer::setSharePresenter(shared_from_this());
        MWRecordSharer::shareToTencent(payload);
        label = "TencentWB";
        break;
    case kMWShareTagSms:
        // The label is reported even when SmsShare() can only show its alert: the event counts the
        // choice of target, not a sent message.
        SmsShare(payload);
        label = "SMS";
        break;
    default:
        return;
    }
    MWStatHelper::reportEvent(kEducationShareEvent, label);
}

void MWEducationPlayInfoController::SmsShare(const MWShareData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (sdk::MessageComposer::isAvailable() && sdk::MessageComposer::canSendText()) {
        // Kept in a member so that the composer lives on after this method returns, until
        // messageComposeDidFinish() lets it go.
        composer_ = sdk::MessageComposer::create();
        if (composer_) {
            composer_->setDelegate(
                std::static_pointer_cast<MWEducationPlayInfoController>(shared_from_this()));
            // The prefix ends with an opening bracket and quote, and the literal after the name
            // closes both, so the two strings must be changed together.
            composer_->setBody(std::string(kSmsBodyPrefix) + data.recordName + "”】,受益匪浅!" +
                               data.webShareUrl);
            composer_->present();
            return;
        }
    }
    // Also reached when create() gives no composer although texting is available; the first title
    // is shown then.
    const char* title = sdk::MessageComposer::isAvailable() ? "设备没有短信功能"
                                                            : "iOS版本过低,iOS4.0以上才支持程序内发送短信";
    auto alert =
        std::make_shared<ui::AlertView>(title, "", std::weak_ptr<ui::AlertViewDelegate>{}, "我知道了");
    alert->show();
}

void MWEducationPlayInfoController::messageComposeDidFinish(sdk::MessageComposer& composer,
                                                            sdk::MessageComposeResult result) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (result == sdk::MessageComposeResult::Sent) {
        core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
    }
    // The delegate is cleared before the reset because the reset may release the last reference;
    // `composer` must not be touched after it.
    composer.setDelegate({});
    composer_.reset();
}

void MWEducationPlayInfoController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Told apart by address: events of the page's own scroll view stop here.
    if (&scrollView != scrollView_.get()) {
        MWBaseActionViewController::scrollViewDidScroll(scrollView);
    }
}

void MWEducationPlayInfoController::scrollViewDidEndDragging(ui::ScrollView& scrollView,
                                                             bool willDecelerate) {
    if (&scrollView != scrollView_.get()) {
        MWBaseActionViewController::scrollViewDidEndDragging(scrollView, willDecelerate);
    }
}
