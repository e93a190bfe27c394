/*
 * Shows the comments of one recording and lets the user add a comment or reply to a row. comments_
 * holds the page's own list of rows: pages from the server are appended in onAction(), while a new
 * post goes in front at once as an echo, which postAnswered() later finds by its tag to give it
 * the server's id. The reply box lives from startComment() to closeReplyBox(), which saves its
 * text in memoryString_. The bar with the post button sits on the tab bar controller's view, so
 * the page has to put it up and take it down itself.
 */
#include "app/community/messages/MWCommentController.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/kit/common/MWTextField.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/TabBarController.h"

namespace {

// The page's counter of posted comments: the tag each echo carries until the server's id comes back. It
// starts at 0 for the run and is shared by every comment page.
int nextCommentTag() {
    static int counter = 0;
    return counter++;
}

} // namespace

MWCommentController::MWCommentController(int32_t storyID) : storyID_(storyID) {
    // The tab bar stays; the page lays its own bottom bar over it.
    setHidesBottomBarWhenPushed(false);
}

// By now weak pointers to this page have expired. That is how the check on the post queue tells
// this page's own delegate from that of another screen.
MWCommentController::~MWCommentController() {
    if (auto list = runningAction()) list->setActionDelegate({});
    // The post queue outlives the page: it forgets the page (a delegate that is gone) but keeps another
    // screen that posted since.
    if (auto post = MWPostCommentAction::currentAction(); post && post->actionDelegate().expired())
        post->setActionDelegate({});
    // The alert is not part of the page's view and can still be on screen, so its buttons are
    // disconnected here.
    if (loginAlert_ && loginAlert_->isVisible()) loginAlert_->setClickHandler({});
    if (bottomView_) bottomView_->removeFromSuperview();
}

void MWCommentController::viewDidLoad() {
    MWListViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(245, 246, 238));
    // Five points higher than the list places its table; the rope hangs in the table's header.
    const auto& table = tableView();
    ui::Rect f = table->frame();
    table->setFrame(ui::Rect(f.x(), f.y() - 5, f.width(), f.height()));
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::SingleLine);
    table->setSeparatorColor(ui::Color::rgb(219, 219, 205));

    // The keyboard's notices carry its height and its animation time; going away is a keyboard 0 high.
    std::weak_ptr<MWCommentController> weak =
        std::static_pointer_cast<MWCommentController>(shared_from_this());
    // The notification center keeps these handlers after this method returns, so they hold the
    // page weakly and do nothing once it has gone.
    auto& center = core::NotificationCenter::defaultCenter();
    keyboardShowObserver_ =
        center.addObserver(ui::kKeyboardWillShowNotification, [weak](const core::Notification& n) {
            if (auto page = weak.lock())
                page->keyboardWillChange(n.userInfo.value("height", 0.0), n.userInfo.value("duration", 0.0));
        });
    keyboardHideObserver_ =
        center.addObserver(ui::kKeyboardWillHideNotification, [weak](const core::Notification& n) {
            if (auto page = weak.lock()) page->keyboardWillChange(0, n.userInfo.value("duration", 0.0));
        });
}

void MWCommentController::viewWillAppear(bool animated) {
    MWListViewController::viewWillAppear(animated);
    setNavBarTitle("评论");
    // Appearing again without having disappeared keeps the bar that is in place; one that has lost
    // its superview is built anew.
    if (!bottomView_ || !bottomView_->superview()) makeBottomView();
}

void MWCommentController::viewWillDisappear(bool animated) {
    MWListViewController::viewWillDisappear(animated);
    // The bar is not inside the page's view, so it would stay on screen over the next page if it
    // were not removed here.
    removeBottomView();
}

// The bar with the post button: 320 by 87 points, its top 65 points above the screen's foot, on the tab
// bar controller's view (over the tab bar).
void MWCommentController::makeBottomView() {
    removeBottomView();
    auto tabs = tabBarController();
    // Without a tab bar controller the page has no bar, and restingFoot() falls back to a fixed
    // distance from the page's foot.
    if (!tabs || !tabs->view()) return;
    const double height = tabs->view()->bounds().height();
    // On a view 568 points high the bar starts at 503 and ends at 590, so its lowest 22 points lie
    // below the screen.
    bottomView_ = std::make_shared<ui::View>(ui::Rect{0, height - 65, 320, 87});
    bottomView_->setBackgroundColor(ui::Color::clear());
    bottomView_->setTag(kBottomViewTag);
    auto picture = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 320, 65});
    picture->setImage(ui::Image::named("newRecordPlay_bottomView.png"));
    bottomView_->addSubview(picture);
    postButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{87, 6, 145, 60});
    postButton_->setBackgroundImageNamed("postComment.png");
    postButton_->setTitle(kPostTitle);
    std::weak_ptr<MWCommentController> weak =
        std::static_pointer_cast<MWCommentController>(shared_from_this());
    // The page owns the button and the button owns this handler; a strong capture would keep all
    // of them alive in a circle.
    postButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock()) page->postButtonPressed();
    });
    bottomView_->addSubview(postButton_);
    tabs->view()->addSubview(bottomView_);
}

void MWCommentController::removeBottomView() {
    if (bottomView_) bottomView_->removeFromSuperview();
    bottomView_.reset();
    postButton_.reset();
}

std::shared_ptr<MWBaseAction> MWCommentController::action() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // While a list request runs, callers get that same action, so two requests never fetch the
    // same page side by side.
    if (auto running = runningAction()) return running;
    const int32_t last = comments_.empty() ? 0 : comments_.back()->commentID;
    auto list = std::make_shared<MWGetCommentListAction>(storyID_, last);
    list->setActionDelegate(std::static_pointer_cast<MWCommentController>(shared_from_this()));
    setAction(list);
    return list;
}

void MWCommentController::loadMore() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isLoading()) return;
    reloadTableViewDataSource();
}

std::shared_ptr<ui::TableViewCell>
MWCommentController::tableViewCellForRowAtIndexPath(const ui::IndexPath&, const std::string& id) {
    return MWCommentCell::create(id);
}

void MWCommentController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto* row = dynamic_cast<MWCommentCell*>(&cell);
    auto comment = object.as<MWCommentData>();
    if (!row || !comment) return;
    row->setCellDelegate(std::static_pointer_cast<MWCommentController>(shared_from_this()));
    row->setData(comment);
}

// An entry that is not a comment gets a fixed 77 points; updateTableViewCell() leaves the cell of
// such an entry as it is.
double MWCommentController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    auto comment = objectAtRow(ip.row).as<MWCommentData>();
    return comment ? MWCommentCell::heightFor(*comment) : 77;
}

void MWCommentController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    auto comment = objectAtRow(ip.row).as<MWCommentData>();
    if (comment) startComment(comment);
}

void MWCommentController::requestNullData() {
    // Nothing shown and nothing to come: no footer under the empty view.
    if (footer_) {
        footer_->removeFromSuperview();
        footer_.reset();
    }
    showErrorView(kNoCommentText, false);
}

// Hears both the list action and the post queue. Answers to posts are sorted out first, because
// they are JSON objects for postAnswered() and must not pass through the list's loading state.
void MWCommentController::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    if (std::dynamic_pointer_cast<MWPostCommentAction>(action)) {
        if (auto answer = data.as<core::Json>()) postAnswered(*answer);
        return;
    }
    auto info = data.as<MWListInfo>();
    if (!info) {
        MWListViewController::onAction(action, data);
        return;
    }
    // Each page follows the shown comments: the list hands the whole list on.
    MWListInfo::Entries all;
    all.reserve(comments_.size() + info->result().size());
    for (const auto& c : comments_)
        all.emplace_back(c);
    for (const auto& e : info->result()) {
        if (auto c = e.as<MWCommentData>()) all.emplace_back(std::move(c));
    }
    // With 99 comments shown and a page of 40 arriving, the base class is handed 139 entries,
    // together with the count from the newest reply.
    auto whole = std::make_shared<MWListInfo>();
    whole->setResult(std::move(all));
    whole->setCountInNet(info->countInNet());
    MWListViewController::onAction(action, MWActionData(whole));
    // Read back from itemArray() and not taken from the merged list, so that comments_ matches
    // what the base class has kept.
    comments_.clear();
    for (const auto& e : itemArray()) {
        if (auto c = e.as<MWCommentData>()) comments_.push_back(std::move(c));
    }
    if (!comments_.empty()) removeErrTips();
    // While more comments are to come the list's footer sits under the last row.
    if (footer_ && tableView()) {
        const auto& table = tableView();
        table->numberOfSections();
        footer_->setFrame(
            ui::Rect(0, table->contentSize().height, table->bounds().width(), table->bounds().height()));
        footer_->setHidden(false);
    }
}

void MWCommentController::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    // Posts run apart from the list, so a failed one must not touch the state of a list load that
    // may still be running.
    if (std::dynamic_pointer_cast<MWPostCommentAction>(action)) {
        // The echo stays in the list; only the user hears of the failure.
        ui::Toast::show(error.code == -7 ? kStoryDeletedText : kPostFailedText, 1.0);
        return;
    }
    setActionState(StateFailed);
    // Until the failed action is released, action() would hand it out again in place of a new
    // request.
    releaseAction();
    loadingHidden();
    doneLoadingTableViewData();
    // A failure while comments are shown, as when loading a further page, leaves the rows alone
    // and shows no error view.
    if (!comments_.empty()) return;
    // The code alone is not enough: -4 means "no network" only within this error domain.
    const bool offline = error.domain == "com.garrow.service" && error.code == -4;
    removeErrTips();
    showErrorView(offline ? kNoNetworkText : kLoadFailedText, true);
}

// ---- Posting ----

void MWCommentController::postButtonPressed() {
    startComment(nullptr);
}

// Opens the reply box. A tapped row passes its comment as the target of a reply; the post button
// passes null for a comment on the recording itself. Without a login the alert is shown and no box
// opens.
void MWCommentController::startComment(const std::shared_ptr<MWCommentData>& target) {
    STORYAPP_DCHECK_MAIN_THREAD();
    currentData_ = target;
    if (!MWAccountCommonMethod::isLogin()) {
        showLoginAlert();
        return;
    }
    // A box still open goes first (its text is kept).
    if (containerView_) closeReplyBox();
    currentData_ = target;
    std::weak_ptr<MWCommentController> weak =
        std::static_pointer_cast<MWCommentController>(shared_from_this());
    const auto bounds = view()->bounds();
    // The shade leaves the bottom bar uncovered.
    const double foot = restingFoot();
    shadeView_ = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.width(), foot});
    shadeView_->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addHandler([weak](ui::GestureRecognizer&) {
        if (auto page = weak.lock()) page->closeReplyBox();
    });
    shadeView_->addGestureRecognizer(tap);
    shadeView_->setAccessibilityLabel("关闭评论框");
    view()->addSubview(shadeView_);

    // The box rests on the bar's top edge: with the foot at 439 its 40 points start at 399.
    containerView_ = std::make_shared<ui::View>(ui::Rect{0, foot - 40, 320, 40});
    auto background = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 320, 40});
    background->setImage(stretchedImageNamed("commentBox.png", 30, 26));
    containerView_->addSubview(background);
    inputView_ = std::make_shared<ui::TextField>(ui::Rect{6, 5, 308, 30});
    inputView_->setReturnKeyType(ui::ReturnKeyType::Send);
    inputView_->setFont(ui::Font::system(15));
    inputView_->setBackgroundColor(ui::Color::clear());
    inputView_->setPlaceholder(target ? "回复" + target->userName.value_or("") + ":" : std::string());
    // Text left unsent in an earlier box comes back here, even when this box answers someone else.
    inputView_->setText(memoryString_);
    inputView_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(
        std::static_pointer_cast<MWCommentController>(shared_from_this())));
    containerView_->addSubview(inputView_);
    view()->addSubview(containerView_);
    // Comes last because the keyboard's notice moves containerView_, which has to exist and be in
    // the page by then.
    inputView_->becomeFirstResponder();
}

double MWCommentController::restingFoot() {
    const double height = view()->bounds().height();
    // The bar's top edge in the page's coordinates: 65 points above the screen's foot, which is the page's
    // foot less 65 when the page reaches the screen's foot and less when it ends above the tab bar.
    if (bottomView_ && bottomView_->superview()) {
        // The bar's frame is in the coordinates of the tab bar controller's view and has to be
        // converted. On a 568-point screen with a page from 64 to 519, the bar's top at 503
        // becomes 439 in the page, where the fallback below would give 455 - 65 = 390.
        const ui::Point top =
            bottomView_->superview()->convertPoint(bottomView_->frame().origin, view().get());
        if (top.y > 0 && top.y < height) return top.y;
    }
    // Used when there is no bar or its top lies outside the page; a page less than 65 points high
    // gives 0 and not a negative foot.
    return std::max(0.0, height - 65);
}

void MWCommentController::showLoginAlert() {
    std::weak_ptr<MWCommentController> weak =
        std::static_pointer_cast<MWCommentController>(shared_from_this());
    loginAlert_ = std::make_shared<ui::AlertView>("", kLoginMessage, std::weak_ptr<ui::AlertViewDelegate>(),
                                                  "取消", std::vector<std::string>{"登录"});
    loginAlert_->setClickHandler([weak](ui::AlertView& alert, int index) {
        auto page = weak.lock();
        // The button is told by its title, so the handler does not depend on the order in which
        // the alert numbers its buttons.
        if (page && alert.buttonTitleAtIndex(index) == "登录") GWSignUpManager::signInWithQQ(page);
    });
    loginAlert_->show();
}

// Does nothing when no box is open, so callers need not ask first. It leaves currentData_ alone:
// startComment() sets it for the next box and postComment() clears it after a post.
void MWCommentController::closeReplyBox() {
    if (inputView_) {
        // Has to be read before the field is dropped below. After a post the caller clears this
        // text again.
        memoryString_ = inputView_->text();
        inputView_->resignFirstResponder();
        inputView_->setHidden(true);
    }
    if (shadeView_) shadeView_->removeFromSuperview();
    if (containerView_) containerView_->removeFromSuperview();
    shadeView_.reset();
    containerView_.reset();
    inputView_.reset();
}

void MWCommentController::keyboardWillChange(double keyboardHeight, double duration) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto container = containerView_;
    // Notices also come for keyboards raised by other fields; without an open box there is nothing
    // to move.
    if (!container || !isViewLoaded()) return;
    // The keyboard rises from the window's foot: the box's foot goes to the keyboard's top edge in the
    // page's own coordinates, and back above the bottom bar when the keyboard goes.
    double bottom = restingFoot();
    if (keyboardHeight > 0) {
        if (auto window = view()->window()) {
            const double pageTop = view()->convertPoint(ui::Point{0, 0}, nullptr).y;
            // With a window 568 points high, a keyboard of 216 and the page starting at 64, the
            // box's foot goes to 568 - 216 - 64 = 288 and its top to 248.
            bottom = window->bounds().height() - keyboardHeight - pageTop;
        } else {
            // Without a window the page's own foot stands in for the foot of the screen.
            bottom = view()->bounds().height() - keyboardHeight;
        }
    }
    ui::Rect frame = container->frame();
    frame.origin.y = bottom - frame.height();
    // The animation holds the box itself and not the member, so closing the box meanwhile does not
    // leave it with a null view.
    ui::View::animate(std::max(0.0, duration), [container, frame] { container->setFrame(frame); });
}

// The callback given here and textFieldShouldReturn() both end in postComment() and drop its
// result: a refused text simply leaves the box open.
bool MWCommentController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange,
                                                          const std::string& replacement) {
    return MWTextField::commentBoxShouldChange(field, replacement, kMaxCommentLength,
                                               [this](const std::string& text) { (void)postComment(text); });
}

bool MWCommentController::textFieldShouldReturn(ui::TextField& field) {
    (void)postComment(field.text());
    // The return key needs nothing more from the field: after a post the box is closed already,
    // and after a refusal it stays as it was.
    return false;
}

// Lists the comment before the server has seen it and then queues the post. The order of the steps
// matters: the target is copied before it is cleared, the box is closed before its saved text is
// wiped, and the delegate is set after the post is queued.
bool MWCommentController::postComment(const std::string& text) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Blank text is not posted: nothing is listed and the box stays open.
    if (!MWPostCommentAction::isPostableText(text)) return false;
    // The limit counts UTF-16 units, so most emoji take two. The echo and the post both use the
    // cut text, so the row shows what is sent.
    const std::string message = core::utf16Prefix(text, kMaxCommentLength);
    auto echo = std::make_shared<MWCommentData>();
    echo->userName = MWAccountCommonMethod::userBabyName();
    echo->userID = MWAccountCommonMethod::tencentGarrowUserNumber();
    echo->setMessage(message);
    echo->userIcon = MWAccountCommonMethod::userBabyPic();
    // Stands in until postAnswered() brings the server's id; if the post fails, the echo keeps -1.
    echo->commentID = -1;
    // Converting a double outside the range of uint32_t is undefined in C++, so the time is first
    // held between 0 and 4294967295.
    echo->createTime = static_cast<uint32_t>(std::clamp(core::Clock::current(), 0.0, double(UINT32_MAX)));
    // A copy, because currentData_ is cleared before the target's id is needed for the post.
    const auto target = currentData_;
    if (target) {
        echo->reply_commentID = target->commentID;
        echo->reply_userID = target->userID;
        echo->reply_userName = target->userName;
    }
    // The position of a row cannot identify the echo later, since each further post moves it down
    // by one; the tag stays the same.
    echo->tag = nextCommentTag();

    // The echo becomes the first row at once.
    comments_.insert(comments_.begin(), echo);
    refreshRows();
    removeErrTips();
    closeReplyBox();
    // Must follow closeReplyBox(), which has just saved the posted text; otherwise the next box
    // would open with it.
    memoryString_.clear();
    currentData_.reset();
    (void)MWPostCommentAction::addStoryID(storyID_, message, target ? target->commentID : -1, echo->tag);
    // Set again for each post: when the queue runs empty its instance goes and the delegate with
    // it, so an earlier setting may be lost.
    MWPostCommentAction::setDelegate(std::static_pointer_cast<MWCommentController>(shared_from_this()));
    return true;
}

// The table draws from the item array and not from comments_, so a change made directly to
// comments_, such as a new echo, shows only after this copy and reload.
void MWCommentController::refreshRows() {
    MWBaseTableViewController::Items items;
    items.reserve(comments_.size());
    for (const auto& c : comments_)
        items.emplace_back(c);
    setItemArray(std::move(items));
    if (tableView()) tableView()->reloadData();
}

void MWCommentController::postAnswered(const core::Json& answer) {
    if (!answer.is_object()) return;
    const auto local = answer.find("local");
    const auto net = answer.find("net");
    // Without a whole-number tag there is no telling which echo is meant, so the answer is
    // ignored.
    if (local == answer.end() || !local->is_number_integer()) return;
    const int64_t tag = local->get<int64_t>();
    // Tags are handed out from one counter for all comment pages, so at most one echo matches. An
    // answer to a post made on another page finds none here and changes nothing.
    for (const auto& comment : comments_) {
        if (comment->tag != tag) continue;
        // A post answered without an id leaves the echo at -1. An id outside 32 bits is clamped:
        // 5000000000 becomes 2147483647.
        if (net != answer.end() && net->is_number_integer())
            comment->commentID =
                static_cast<int32_t>(std::clamp<int64_t>(net->get<int64_t>(), INT32_MIN, INT32_MAX));
        return;
    }
}

void MWCommentController::fingureClick(int32_t userID) {
    auto nav = navigationController();
    // Outside a navigation controller there is nowhere to push the user's page, so the tap has no
    // effect.
    if (!nav) return;
    nav->pushViewController(MWSomebodyHomePageController::initWithUserId(static_cast<uint32_t>(userID)),
                            true);
}
