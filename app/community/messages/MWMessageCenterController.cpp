/*
 * Fills the list from the signed-in user's cache when the page loads, then changes it through
 * actions that report back to onAction(). A footer pull or a tap on an error view starts a list
 * load, and its result replaces itemArray_ as a whole. A tapped row is kept in
 * curMessageCenterData_, which leads either to the reply box or to a command 517 fetch whose
 * single story goes to the play page opener. Running actions are known by the pointers
 * footerAction_ and msgInfoAction_, so a result from a superseded one is ignored, while comment
 * posts go through a shared queue and are recognised by type.
 */
#include "app/community/messages/MWMessageCenterController.h"

#include <algorithm>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWMessageCells.h"
#include "app/community/messages/MWMessageCenterData.h"
#include "app/community/messages/MWMessageCenterFootAction.h"
#include "app/community/messages/MWTypedReads.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/kit/common/MWDownLoadAlertView.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerManager.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"

namespace {

constexpr const char* kCellId = "MWMessageCenterCell";
constexpr const char* kEmptyText = "您还没有收到任何消息哦";
// The empty and error view's picture area, and its text inside that area under the picture.
const ui::Rect kEmptyPictureArea{36, 10, 250, 202};
// Relative to the picture area, not to the page: the text spans the area's full 250 points and
// ends at 120 + 80 = 200, just inside its height of 202.
const ui::Rect kEmptyTextFrame{0, 120, 250, 80};

// The result stays optional because storyData() tests for a missing string as well as for an empty
// one before it adds a suffix.
std::optional<std::string> optString(const core::Json& d, const std::string& key) {
    return MWDictionaryActionData::stringForKey(d, key);
}

} // namespace

// ---- command 517 ------------------------------------------------------------------------------------

MWGetStoryInfoAction::~MWGetStoryInfoAction() {
    if (service()) service()->cancel();
}

// The held service marks a request under way, so a second start() before the reply does nothing.
// receiveData() releases it.
void MWGetStoryInfoAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    // The wire id is unsigned, so a negative recordID_ would wrap: -1 is sent as 4294967295.
    sendService(std::make_shared<MWGetStoryInfoService>(static_cast<uint32_t>(recordID_)));
}

void MWGetStoryInfoAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate may drop its reference while the result is being reported: the page resets
    // msgInfoAction_ inside onAction(). This extra owner keeps the action alive until the method
    // returns.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    // A reply without a story is still reported as a success, with an empty itemList. openStory()
    // then opens nothing.
    reportData(MWActionData(storyData(response.reply)));
}

// Walks "response", then "story", then "user", and stops at the first level that is missing. The
// stamp is read before the story is looked for, so it is filled even when there is no entry.
std::shared_ptr<MWGVData> MWGetStoryInfoAction::storyData(const core::Json& reply) {
    using mw_messages::numberForKey;
    auto data = std::make_shared<MWGVData>();
    data->stamp = numberForKey<uint32_t>(reply, "stamp");
    const core::Json* response = MWDictionaryActionData::dictionaryForKey(reply, "response");
    const core::Json* story =
        response ? MWDictionaryActionData::dictionaryForKey(*response, "story") : nullptr;
    if (!story) return data;
    const core::Json& s = *story;
    auto m = std::make_shared<MWGVMetaData>();
    m->recordID = numberForKey<int32_t>(s, "id");
    m->recordName = optString(s, "name");
    m->duration = numberForKey<int32_t>(s, "seconds");
    m->creatTime = numberForKey<uint32_t>(s, "ctime");
    m->gameID = numberForKey<int32_t>(s, "gameid");
    m->gameCount = numberForKey<uint32_t>(s, "gcount");
    m->gamePraise = numberForKey<uint32_t>(s, "gpraise");
    m->sharecount = numberForKey<uint32_t>(s, "sharecount");
    m->shareURL = optString(s, "shareurl");
    m->commentNum = numberForKey<int32_t>(s, "comment_count");
    m->perPraiseCount = numberForKey<int32_t>(s, "praise");
    m->perPlayCount = numberForKey<int32_t>(s, "count");
    m->basepicurl = optString(s, "picurl");
    // The served address is only a base, and the suffix is joined on directly: a base ending in
    // "/a_" gives "/a_0" here and "/a_210" for the icon below. The test for empty keeps a missing
    // base from turning into the bare address "0".
    if (m->basepicurl && !m->basepicurl->empty()) m->picUrl = *m->basepicurl + "0";
    m->zoompicurl = optString(s, "zoompicurl");
    if (m->zoompicurl && !m->zoompicurl->empty()) m->iconPicUrl = *m->zoompicurl + "210";
    // rfind(prefix, 0) == 0 matches only at the start of the string, and case counts. An address
    // with another scheme, or a relative path, leaves audioUrl at its default.
    if (auto audio = optString(s, "audurl");
        audio && (audio->rfind("http://", 0) == 0 || audio->rfind("https://", 0) == 0))
        m->audioUrl = *audio;
    // get<std::string>() throws on a value of another type, hence the type test. A missing or
    // non-text intro leaves summary as it was.
    if (s.contains("intro") && s["intro"].is_string()) m->summary = s["intro"].get<std::string>();
    m->onLineDate = numberForKey<uint32_t>(s, "online");
    if (const core::Json* user = MWDictionaryActionData::dictionaryForKey(s, "user")) {
        const core::Json& u = *user;
        m->babyAge = numberForKey<int32_t>(u, "age");
        m->userDistrict = MWDictionaryActionData::numberTextForKey(u, "district");
        m->userFigure = optString(u, "figure");
        // The mask clears the top bit so that the cast to a signed int cannot turn negative:
        // 0x80000001 becomes 1, and small values pass unchanged.
        m->babyGender = static_cast<int32_t>(numberForKey<uint32_t>(u, "gender") & 0x7fffffff);
        m->author = optString(u, "name");
        // The user id is accepted both as JSON text and as a JSON number. Either form ends up in
        // the same authorID field.
        if (u.contains("id") && u["id"].is_string()) {
            m->authorID = core::Numbers::leadingInteger(u["id"].get<std::string>());
        } else {
            m->authorID = numberForKey<int64_t>(u, "id");
        }
        // A photo may be a plain string or an object with a "url". Entries that give neither are
        // skipped, so userPhotos can be shorter than the served array.
        if (const core::Json* photos = MWDictionaryActionData::arrayForKey(u, "photos")) {
            for (const auto& p : *photos) {
                if (p.is_string()) {
                    m->userPhotos.push_back(p.get<std::string>());
                } else if (auto url = optString(p, "url")) {
                    m->userPhotos.push_back(*url);
                }
            }
        }
    }
    // The entry is added even when its user part is missing, with the author fields left at their
    // defaults.
    data->itemList.push_back(m);
    data->total = 1;
    return data;
}

// ---- page -------------------------------------------------------------------------------------------

MWMessageCenterController::MWMessageCenterController() {
    setHidesBottomBarWhenPushed(true);
}

// The posting action belongs to the shared queue and can outlive the page, so its delegate is
// cleared along with those of the page's own actions. An open sheet is discarded too, as its
// handler would have no page left to act on.
MWMessageCenterController::~MWMessageCenterController() {
    if (auto post = MWPostCommentAction::currentAction()) post->setActionDelegate({});
    if (sheet_ && sheet_->isVisible()) sheet_->discard();
    if (footerAction_) footerAction_->setActionDelegate({});
    if (msgInfoAction_) msgInfoAction_->setActionDelegate({});
}

// shared_from_this() needs the page to be owned by a shared_ptr already, so the view must not be
// loaded from the constructor or for a page on the stack.
void MWMessageCenterController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    // The reply box rides on the keyboard; going away is a keyboard 0 high, and a keyboard that changes its
    // frame (another input method) is a keyboard showing again.
    std::weak_ptr<MWMessageCenterController> weakSelf =
        std::static_pointer_cast<MWMessageCenterController>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    // One handler serves both the show and the frame-change notice. It holds the page weakly, so
    // the notification centre does not keep a closed page alive, and a value missing from the
    // notice counts as 0.
    auto showing = [weakSelf](const core::Notification& n) {
        if (auto page = weakSelf.lock())
            page->keyboardWillChange(n.userInfo.value("height", 0.0), n.userInfo.value("duration", 0.0),
                                     n.userInfo.value("curve", 0u));
    };
    keyboardShowToken_ = center.addObserver(ui::kKeyboardWillShowNotification, showing);
    keyboardFrameToken_ = center.addObserver(ui::kKeyboardWillChangeFrameNotification, showing);
    keyboardHideToken_ =
        center.addObserver(ui::kKeyboardWillHideNotification, [weakSelf](const core::Notification& n) {
            if (auto page = weakSelf.lock())
                page->keyboardWillChange(0, n.userInfo.value("duration", 0.0), n.userInfo.value("curve", 0u));
        });
    view()->setBackgroundColor(ui::Color::whiteColor());
    const auto bounds = view()->bounds();
    // 20 points of margin under the navigation bar; the list then runs to the page's foot. The page's view
    // already starts below the status bar, so its 20 points are not taken off the height a second time
    // (that left a blank band under the list).
    tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 20, bounds.size.width, bounds.size.height - 20});
    // The page is built at the screen's size and then fitted under the bar: the list follows, so its last
    // rows scroll into view above the window's foot.
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setSeparatorColor(ui::Color::rgb(219, 219, 205));
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect{}));
    auto self = std::static_pointer_cast<MWMessageCenterController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);

    // With no signed-in user the list stays empty, and viewWillAppear() then shows the empty text.
    if (auto user = MWAccountCommonMethod::tencentGarrowUser()) {
        auto cache = MWMessageCenterData::readCache(*user);
        itemArray_ = std::move(cache.messages);
        countInNet_ = cache.total;
        totalPlayCount_ = cache.count;
    }
}

void MWMessageCenterController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    // This runs on each return to the page, for example from a story. The old empty view goes
    // first, so that views do not pile up and none stays over a filled list.
    removeEmptyView();
    if (!itemArray_.empty()) {
        tableView_->reloadData();
        // The row count alone decides here: four rows show no footer, five do. After a load,
        // onAction() compares with the server's count instead.
        if (itemArray_.size() > 4) showFooter();
        setRightButtonWithTitle("清空",
                                std::static_pointer_cast<MWMessageCenterController>(shared_from_this()),
                                &MWMessageCenterController::clearButtonPressed);
    } else {
        showEmptyView(kEmptyText, false);
    }
    setNavBarTitle("消息中心");
}

// "清空": the clear-all sheet.
void MWMessageCenterController::clearButtonPressed(ui::Button&) {
    std::weak_ptr<MWMessageCenterController> weak =
        std::static_pointer_cast<MWMessageCenterController>(shared_from_this());
    // The sheet is kept in a member so that the destructor can discard it. Since the page owns the
    // sheet, the click handler must hold the page weakly, or the two would keep each other alive.
    sheet_ = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "",
                                               std::vector<std::string>{"清空所有消息"});
    sheet_->setClickHandler([weak](ui::ActionSheet& sheet, int index) {
        auto page = weak.lock();
        // The choice is matched by its title, not by its index, so cancelling falls through
        // without clearing anything.
        if (page && sheet.buttonTitleAtIndex(index) == "清空所有消息") page->clearAllMessages();
    });
    sheet_->showInView(view());
}

void MWMessageCenterController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // The delegate is detached before cancel(), so cancelling cannot report back into a page that
    // is leaving. As no onAction() will follow, reloading_ has to be cleared here; otherwise the
    // footer would be told that a load is still running and refuse the next pull.
    if (footerAction_) {
        footerAction_->setActionDelegate({});
        footerAction_->cancel();
        footerAction_.reset();
        reloading_ = false;
    }
    // Dropping the story fetch also keeps a late reply from opening the play page after the user
    // has moved on.
    if (msgInfoAction_) {
        msgInfoAction_->setActionDelegate({});
        msgInfoAction_->cancel();
        msgInfoAction_.reset();
    }
}

// The delegate and reloading_ are set before start(), so a result reported from within start()
// finds the page ready and its clearing of the flag is not overwritten. A tap on an error view
// comes here as well, with an empty list.
void MWMessageCenterController::reloadTableViewDataSource() {
    STORYAPP_DCHECK_MAIN_THREAD();
    footerAction_ = MWMessageCenterFootAction::initWithMessageLastItem(itemArray_);
    footerAction_->setActionDelegate(std::static_pointer_cast<MWMessageCenterController>(shared_from_this()));
    reloading_ = true;
    footerAction_->start(true);
}

void MWMessageCenterController::showFooter() {
    canAddMore_ = true;
    tableView_->numberOfSections(); // lays out the rows so that the content height is current
    const double below = tableView_->contentSize().height;
    // The footer begins where the rows end: five rows of 85 points put it at y = 425. That offset
    // moves with each reload, so an existing footer is given the new frame instead of being
    // created again.
    const ui::Rect frame{0, below, tableView_->bounds().size.width, tableView_->bounds().size.height};
    if (!loadMoreFooterView_) {
        loadMoreFooterView_ = std::make_shared<MWLoadMoreFooterView>(frame);
        loadMoreFooterView_->setDelegate(std::weak_ptr<MWLoadMoreFooterDelegate>(
            std::static_pointer_cast<MWMessageCenterController>(shared_from_this())));
        tableView_->addSubview(loadMoreFooterView_);
    } else {
        loadMoreFooterView_->setFrame(frame);
    }
}

void MWMessageCenterController::removeFooter() {
    canAddMore_ = false;
    if (loadMoreFooterView_) {
        loadMoreFooterView_->removeFromSuperview();
        loadMoreFooterView_.reset();
    }
    // The list's foot returns to its place.
    auto table = tableView_;
    // The animation holds the table itself, not the page, and changes only the bottom inset,
    // leaving the other three edges alone.
    ui::View::animate(0.3, [table] {
        auto inset = table->contentInset();
        inset.bottom = 0;
        table->setContentInset(inset);
    });
}

void MWMessageCenterController::endFooterLoading() {
    // The flag is cleared before the footer is told, because the footer learns through
    // loadMoreTableFooterDataSourceIsLoading() whether a load runs.
    reloading_ = false;
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
}

// This and the drag callback below feed the list's movement to the footer. A pull that goes far
// enough comes back as loadMoreTableFooterDidTriggerRefresh().
void MWMessageCenterController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreScrollViewDidScroll(scrollView);
}

void MWMessageCenterController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    if (loadMoreFooterView_) loadMoreFooterView_->loadMoreScrollViewDidEndDragging(scrollView);
}

void MWMessageCenterController::showWaiting() {
    removeWaiting();
    waitingView_ = MWNewLoadingView::create();
    waitingView_->setFrame(view()->bounds());
    view()->addSubview(waitingView_);
}

void MWMessageCenterController::removeWaiting() {
    if (waitingView_) waitingView_->removeFromSuperview();
    waitingView_.reset();
}

// The cache file has to go together with the rows, or the next viewDidLoad() would bring them
// back. The page then leaves the stack, unless it is the stack's root, which cannot be popped.
void MWMessageCenterController::clearAllMessages() {
    itemArray_.clear();
    tableView_->reloadData();
    removeFooter();
    if (auto user = MWAccountCommonMethod::tencentGarrowUser()) MWMessageCenterData::removeCache(*user);
    if (auto nav = navigationController(); nav && nav->viewControllers().size() > 1)
        nav->popViewController(true);
}

int MWMessageCenterController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(itemArray_.size());
}

std::shared_ptr<ui::TableViewCell> MWMessageCenterController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& ip) {
    // The cast gives null both when no cell is free for reuse and when the cell is of another
    // class, so either case creates a new one.
    auto cell = std::dynamic_pointer_cast<MWMessageCenterCell>(table.dequeueReusableCell(kCellId));
    if (!cell) cell = MWMessageCenterCell::create(kCellId);
    const auto& m = itemArray_.at(static_cast<size_t>(ip.row));
    cell->setMessageCenterData(m);
    // The height must come from the same heightFor() as in heightForRowAtIndexPath(), since the
    // cell lays itself out for it before the table sets the frame.
    cell->update(ui::Rect{0, 0, table.bounds().size.width, MWMessageCenterCell::heightFor(*m)});
    return cell;
}

double MWMessageCenterController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return MWMessageCenterCell::heightFor(*itemArray_.at(static_cast<size_t>(ip.row)));
}

void MWMessageCenterController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // Shared ownership keeps the chosen message valid even if the list is cleared or reloaded
    // while the sheet or the reply box is open.
    curMessageCenterData_ = itemArray_.at(static_cast<size_t>(ip.row));
    std::weak_ptr<MWMessageCenterController> weak =
        std::static_pointer_cast<MWMessageCenterController>(shared_from_this());
    if (curMessageCenterData_->typeValue() == MWMessageCenterData::kTypeComment) {
        sheet_ = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "",
                                                   std::vector<std::string>{"回复评论"});
        sheet_->setClickHandler([weak](ui::ActionSheet& sheet, int index) {
            auto page = weak.lock();
            if (page && sheet.buttonTitleAtIndex(index) == "回复评论") page->comment();
        });
        sheet_->showInView(view());
        return;
    }
    // A second tap replaces a fetch still under way, so only the row tapped last can open its
    // story.
    if (msgInfoAction_) {
        msgInfoAction_->setActionDelegate({});
        msgInfoAction_->cancel();
    }
    msgInfoAction_ = std::make_shared<MWGetStoryInfoAction>(curMessageCenterData_->storyid);
    msgInfoAction_->setActionDelegate(weak);
    msgInfoAction_->start();
}

void MWMessageCenterController::comment() {
    // A box still open goes; the reply target stays.
    auto target = curMessageCenterData_;
    // closeReplyBox() clears curMessageCenterData_, which is why the target is copied before the
    // call and put back after it.
    closeReplyBox();
    curMessageCenterData_ = target;
    const auto bounds = view()->bounds();
    // The shade stops 65 points above the page's foot: on a page 504 points high it covers the
    // upper 439.
    shadeView_ = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.size.width, bounds.size.height - 65});
    shadeView_->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    std::weak_ptr<MWMessageCenterController> weak =
        std::static_pointer_cast<MWMessageCenterController>(shared_from_this());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // A tap on the shade closes the box without sending.
    tap->addHandler([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->closeReplyBox();
    });
    shadeView_->addGestureRecognizer(tap);
    view()->addSubview(shadeView_);

    // The box: one line high at the page's foot, growing upwards with its text up to six lines.
    containerView_ = MWCommentInputBox::create(bounds.size.width, bounds.size.height, 30, 26);
    // If the page is already gone there is nobody to judge the change, and it is let through.
    containerView_->setShouldChangeText([weak](ui::TextView& box, const std::string& replacement) {
        auto self = weak.lock();
        return !self || self->replyShouldChange(box, replacement);
    });
    inputView_ = containerView_->textView();
    inputView_->setPlaceholderColor(ui::Color::rgb(170, 170, 170));
    // A message titled "Bao" gives "回复Bao:", and one without a title gives "回复:".
    if (curMessageCenterData_)
        inputView_->setPlaceholder("回复" + curMessageCenterData_->title.value_or("") + ":");
    view()->addSubview(containerView_);
    // Focus comes last because it raises the keyboard, and keyboardWillChange() ignores the notice
    // unless containerView_ is already set.
    inputView_->becomeFirstResponder();
}

void MWMessageCenterController::keyboardWillChange(double keyboardHeight, double duration, unsigned curve) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Keyboard notices arrive for any text field in the app, so without an open box there is
    // nothing to move.
    if (!containerView_ || !isViewLoaded()) return;
    // The keyboard rises from the window's foot: the box sits on its top edge, in the page's own
    // coordinates (the page starts below the navigation bar), and returns to the page's foot after it.
    containerView_->moveFootTo(MWCommentInputBox::footAboveKeyboard(*view(), keyboardHeight), duration,
                               curve);
}

// May be called with nothing open, as comment() does on a first reply. It also forgets the reply
// target, so a caller that still needs the target or the text must copy them first.
void MWMessageCenterController::closeReplyBox() {
    if (inputView_) {
        inputView_->resignFirstResponder();
        inputView_->setHidden(true);
    }
    if (shadeView_) shadeView_->removeFromSuperview();
    if (containerView_) containerView_->removeFromSuperview();
    shadeView_.reset();
    containerView_.reset();
    curMessageCenterData_.reset();
}

bool MWMessageCenterController::acceptsReplyChange(std::string& text, ui::TextRange range,
                                                   const std::string& replacement) {
    (void)range;
    // 139 units plus 1 make 140, which is below 141 and accepted; 140 plus 1 is refused. A
    // deletion has an empty replacement, so it passes even at the limit. A refused paste is
    // dropped whole: 139 units plus 5 leave the 139 as they were.
    if (core::utf16Length(text) + core::utf16Length(replacement) < kMaxReplyLength + 1) return true;
    text = core::utf16Prefix(text, kMaxReplyLength);
    return false;
}

bool MWMessageCenterController::replyShouldChange(ui::TextView& box, const std::string& replacement) {
    if (replacement == ui::TextView::kReturnKeyText) {
        sendReply();
        return false; // the Send key never puts a line break into the reply
    }
    std::string text = box.text();
    // acceptsReplyChange() works on this local copy, so after a refusal the possibly shortened
    // text has to be written back into the box.
    if (acceptsReplyChange(text, ui::TextRange{core::utf16Length(text), 0}, replacement)) return true;
    box.setText(text);
    return false;
}

void MWMessageCenterController::sendReply() {
    // Without a box or a target there is nothing to send, and only the leftovers are cleared away.
    if (!inputView_ || !curMessageCenterData_) {
        closeReplyBox();
        return;
    }
    const std::string text = inputView_->text();
    const auto target = curMessageCenterData_;
    closeReplyBox();
    // A blank reply is not sent: the box closes and the user is told.
    if (!MWPostCommentAction::addStoryID(target->storyid, text, target->replyid, -1)) {
        notice("发送评论失败.");
        return;
    }
    // The outcome of the post arrives later in one of the two onAction() methods, which show the
    // success or failure notice.
    MWPostCommentAction::setDelegate(std::static_pointer_cast<MWMessageCenterController>(shared_from_this()));
}

void MWMessageCenterController::notice(const std::string& text) {
    MWDownLoadAlertView::sharedAlertView()->showDownLoadCompleteAlertWithString(text);
    // The bar shows only once it is on the key window.
    MWDownLoadAlertView::showAlert();
}

void MWMessageCenterController::showEmptyView(const std::string& text, bool canTap) {
    removeEmptyView();
    auto empty = MWEmptyView::initWithContent(text, canTap);
    empty->setBackgroundColor(ui::Color::clear());
    empty->setFrame(ui::Rect{0, 80, view()->bounds().size.width, view()->bounds().size.height});
    // The picture area near the top of the view (not at its middle) and the text under the picture.
    empty->emptyBackgroundView()->setFrame(kEmptyPictureArea);
    empty->emptyTextlabel()->setFrame(kEmptyTextFrame);
    empty->setTag(kEmptyViewTag);
    // A tap reaches touchEmptyView(), which loads again. The callers pass canTap as true for load
    // errors only, not for a list that is simply empty.
    empty->setEmptyViewTouchDelegate(std::static_pointer_cast<MWMessageCenterController>(shared_from_this()));
    tableView_->addSubview(empty);
}

void MWMessageCenterController::removeEmptyView() {
    if (!tableView_) return;
    // Each pass takes one tagged view out of the table, so the loop ends once none is left, even
    // if several had been added.
    while (auto v = tableView_->viewWithTag(kEmptyViewTag))
        v->removeFromSuperview();
}

// The waiting view put up here stays until the load reports: both the success and the error path
// of onAction() remove it.
void MWMessageCenterController::touchEmptyView() {
    removeEmptyView();
    showWaiting();
    reloadTableViewDataSource();
}

void MWMessageCenterController::showLoginView() {
    // Scrolling stays off under the login view until a later list load succeeds and onAction()
    // turns it on again.
    tableView_->setScrollEnabled(false);
    itemArray_.clear();
    tableView_->reloadData();
    removeEmptyView();
    auto login = MWEmptyView::initWithContent("帐号失效，请重新登录", false);
    login->setBackgroundColor(ui::Color::clear());
    login->setImageName("zirudazijianying_brown.png");
    login->setChangeTextColor(ui::Color::rgb(146, 119, 85));
    login->update();
    const auto t = tableView_->frame();
    // The table starts at y = 20, so the view's top lies at -25, above the page's edge. It is
    // added to the page and not to the table, which puts it out of reach of removeEmptyView().
    login->setFrame(ui::Rect{0, t.origin.y - 45, t.size.width, t.size.height});
    login->setTag(kLoginViewTag);
    // Centred on the screen's width, its top 20 points above the foot of the picture area (under the text).
    const double areaBottom = login->emptyBackgroundView()->frame().maxY();
    // x is (320 - 90) / 2 = 115, so the button spans 115 to 205 on a width of 320.
    auto button = std::make_shared<ui::Button>(ui::Rect{(320 - 90) / 2.0, areaBottom - 20, 90, 30});
    button->setBackgroundImageNamed("activity_loginBtn.png");
    button->setAccessibilityLabel("登录");
    std::weak_ptr<MWMessageCenterController> weak =
        std::static_pointer_cast<MWMessageCenterController>(shared_from_this());
    button->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (!self) return;
        GWSignUpManager::signInWithQQ(self);
    });
    login->addSubview(button);
    view()->addSubview(login);
}

MWMessageCenterController::EntryPlayPageOpener& MWMessageCenterController::entryPlayPageOpener() {
    // Set once at launch and kept for the whole run.
    static auto* opener = new EntryPlayPageOpener();
    return *opener;
}

void MWMessageCenterController::openStory(const std::shared_ptr<MWGVData>& data) {
    // A missing story, a page outside a navigation stack and an unset opener all end quietly, with
    // no notice to the user.
    if (!data || data->itemList.empty()) return;
    auto nav = navigationController();
    if (!nav) return;
    const auto& open = entryPlayPageOpener();
    if (!open) return;
    open(nav, *data);
    MWPlayerManager::sharedInstance()->setPlayingStoryId(std::string("0"));
}

void MWMessageCenterController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                         const MWActionData& data) {
    if (std::dynamic_pointer_cast<MWPostCommentAction>(action)) {
        notice("发送评论成功.");
        return;
    }
    if (action == msgInfoAction_) {
        // Cleared before the play page opens, so that viewWillDisappear(), which that can trigger,
        // finds no finished action to cancel.
        msgInfoAction_.reset();
        openStory(data.as<MWGVData>());
        return;
    }
    auto info = data.as<MWListInfo>();
    // Only the load now held in footerAction_ may change the list; any other result is dropped
    // before it touches the page.
    if (!info || action != footerAction_) return;
    footerAction_.reset();
    tableView_->setScrollEnabled(true);
    removeWaiting();
    removeEmptyView();
    itemArray_.clear();
    // Entries that are not message data are skipped, so the list can be shorter than the result.
    for (const auto& e : info->result()) {
        if (auto m = e.as<MWMessageCenterData>()) itemArray_.push_back(std::move(m));
    }
    countInNet_ = info->countInNet();
    totalPlayCount_ = info->totalPlayCount();
    // The rows are reloaded before showFooter() measures the content height, and the footer is
    // told that loading has ended before removeFooter() may destroy it.
    tableView_->reloadData();
    endFooterLoading();
    // With 10 rows of 12 the footer stays; with 12 of 12 it goes. The cast keeps the comparison
    // signed, since against size_t a negative count would turn into a huge one.
    if (static_cast<int64_t>(itemArray_.size()) < countInNet_) {
        showFooter();
    } else {
        removeFooter();
    }
    if (itemArray_.empty()) showEmptyView(kEmptyText, false);
}

void MWMessageCenterController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                         const core::Error& error) {
    if (std::dynamic_pointer_cast<MWPostCommentAction>(action)) {
        notice("发送评论失败.");
        return;
    }
    if (action == msgInfoAction_) msgInfoAction_.reset();
    if (action == footerAction_) footerAction_.reset();
    removeWaiting();
    // Ends the footer's loading state while the footer still exists, as the next line may remove
    // it.
    endFooterLoading();
    if (error.code == 41) removeFooter();
    // Both code and domain must match, because the same number can mean something else in another
    // domain. This branch returns early, so the login view appears without the network notice.
    if (error.code == kMWLoginExpiredErrorCode && error.domain == kMWLoginExpiredErrorDomain) {
        GWSignUpManager::logOutTencent();
        showLoginView();
        return;
    }
    notice("网络错误，请重试");
    // With messages on screen the notice is enough and the list stays. Only an empty page gets a
    // full error view, worded for being offline or for a failed read, and a tap on either loads
    // again.
    if (itemArray_.empty()) {
        const bool offline = error.domain == "com.garrow.service" && error.code == -4;
        showEmptyView(offline ? "当前无网络\n请点击屏幕刷新\n\n" : "网络信息读取失败\n请点击屏幕重试\n\n",
                      true);
    }
}
