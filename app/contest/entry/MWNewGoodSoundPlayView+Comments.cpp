// The online entry page's comments: the list with its paging, the input, posting and the poster's answers.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/kit/common/MWCommentInputBox.h"
#include "app/kit/common/MWTextField.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GrowingTextView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// The local tags of comments written on any entry page, one per comment for the run.
int entryCommentsNextTag() {
    // postAnswered finds a listed comment by this number, so it must not repeat while the process
    // runs. The plain int relies on sendComment running on the main thread.
    static int counter = 0;
    return counter++;
}

std::shared_ptr<MWNewGoodSoundPlayView> entryCommentsSelf(MWNewGoodSoundPlayView& page) {
    return std::static_pointer_cast<MWNewGoodSoundPlayView>(page.shared_from_this());
}

} // namespace

// ---- The list ----

void MWNewGoodSoundPlayView::loadComments(bool firstPage) {
    // Loads one page of comments for the current entry. The first page empties the list and
    // replaces a load in progress, while a further page gives way to it. An entry whose verifyType
    // isn't 0 returns before anything is cleared, so playRecord empties the list itself in that
    // case.
    STORYAPP_DCHECK_MAIN_THREAD();
    auto entry = currentRecord();
    if (!entry || entry->verifyType != 0) return;
    if (firstPage) {
        entry_.itemArray.clear();
        entry_.countInNet = 0;
        updateFooter();
        // The table has to see the emptied array at once, since its row count is taken from
        // itemArray.
        if (views_.tableView) views_.tableView->reloadData();
        // A load of the entry before is dropped: its answer belongs to that entry.
        if (entry_.action) entry_.action->setActionDelegate({});
        entry_.action.reset();
    } else if (entry_.action) {
        return; // one load at a time
    }
    // The paging cursor is the id of the last listed comment, and 0 asks for the start. With ids
    // 90, 85, 80 listed, the next request carries 80.
    const int32_t last = !firstPage && !entry_.itemArray.empty() ? entry_.itemArray.back()->commentID : 0;
    entry_.action = std::make_shared<MWGetCommentListAction>(entry->recordID, last);
    // The action gets a weak pointer, so a load in progress doesn't keep a closed page alive.
    entry_.action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(entryCommentsSelf(*this)));
    entry_.action->start();
}

void MWNewGoodSoundPlayView::loadMoreComments() {
    loadComments(false);
}

// Called by onAction once it has released the load slot. Items of another type are dropped, the
// rest go to the end of the list, and the footer and table are then brought up to date.
void MWNewGoodSoundPlayView::commentsArrived(const MWListInfo& info) {
    std::vector<std::shared_ptr<MWCommentData>> page;
    for (const auto& item : info.result()) {
        if (auto c = item.as<MWCommentData>()) page.push_back(std::move(c));
    }
    // Only an empty answer to an empty list means there are no comments; an empty later page
    // doesn't. The label is made before updateFooter runs, because that method installs it as the
    // footer.
    if (page.empty() && entry_.itemArray.empty()) showNoCommentLabel(true);
    // The total must be stored before updateFooter, which compares it with the listed count.
    entry_.countInNet = info.countInNet();
    entry_.itemArray.insert(entry_.itemArray.end(), page.begin(), page.end());
    updateFooter();
    views_.tableView->reloadData();
}

void MWNewGoodSoundPlayView::updateFooter() {
    if (!views_.tableView) return;
    // With 20 listed of 45 the footer stays; at 45 of 45 it goes.
    const bool more = static_cast<int64_t>(entry_.itemArray.size()) < entry_.countInNet;
    if (!more) {
        // All listed: the footer area is the no-comment label's when it shows, else empty.
        views_.loadMoreFooter.reset();
        // The label pointer is null when no label shows, which clears the footer.
        views_.tableView->setTableFooterView(views_.noCommentLabel);
        return;
    }
    // The button is kept from page to page, so repeated calls don't build a new one.
    if (views_.loadMoreFooter) return;
    auto footer = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, 0, 320, 44});
    footer->setTitle("加载更多");
    footer->setTitleColor(ui::Color::rgb(150, 150, 150));
    footer->setTag(MWEntryPageState::kLoadMoreFooterTag);
    // The page owns the footer through views_, so a strong capture in its handler would make a
    // cycle and neither would be released.
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryCommentsSelf(*this);
    footer->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock()) page->loadMoreComments();
    });
    views_.loadMoreFooter = footer;
    views_.tableView->setTableFooterView(footer);
}

void MWNewGoodSoundPlayView::showNoCommentLabel(bool show) {
    // Without the header the page's views haven't been built, so there is nothing to attach the
    // label to. Asking twice for the same state changes nothing.
    if (!views_.headerView) return;
    if (!show) {
        if (!views_.noCommentLabel) return;
        // The footer may be the load-more button by now, and that one must stay.
        if (views_.tableView && views_.tableView->tableFooterView() == views_.noCommentLabel)
            views_.tableView->setTableFooterView(nullptr);
        views_.noCommentLabel->removeFromSuperview();
        views_.noCommentLabel.reset();
        return;
    }
    if (views_.noCommentLabel) return;
    // Under the author card: the card and the bar follow the header, so the label sits in the footer area.
    views_.noCommentLabel = std::make_shared<ui::Label>(ui::Rect{0, 0, 320, 40});
    views_.noCommentLabel->setText(MWEntryPageState::kNoCommentText);
    views_.noCommentLabel->setFont(ui::Font::system(13));
    views_.noCommentLabel->setTextColor(ui::Color::rgb(150, 150, 150));
    views_.noCommentLabel->setTextAlignment(ui::TextAlignment::Center);
    if (views_.tableView) views_.tableView->setTableFooterView(views_.noCommentLabel);
}

// ---- Table ----

int MWNewGoodSoundPlayView::numberOfRowsInSection(ui::TableView&, int) {
    // Row 0 is the author card, so comment i sits in row i + 1. The other table methods subtract 1
    // again and must change together with this.
    return static_cast<int>(entry_.itemArray.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> MWNewGoodSoundPlayView::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    if (ip.row == 0) {
        auto cell = table.dequeueReusableCell("firstCell");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "firstCell");
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        }
        // There is one card for the page, made here or in playRecord, whichever comes first.
        // playRecord fills in its data, so this method only places it.
        if (!views_.personView) {
            views_.personView = std::make_shared<MWPlayViewPersonInfoView>();
            views_.personView->setDelegate(std::weak_ptr<MWPersonReportDelegate>(entryCommentsSelf(*this)));
            views_.personView->setIsShowReport(entry_.isShowReport);
        }
        // The table may hand out a different cell than the one holding the card. The card then
        // moves over; when it is already in this cell, nothing is done.
        if (views_.personView->superview() != cell->contentView()) {
            views_.personView->removeFromSuperview();
            cell->contentView()->addSubview(views_.personView);
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MWCommentCell>(table.dequeueReusableCell("commontCell"));
    if (!cell) cell = MWCommentCell::create("commontCell");
    cell->setCellDelegate(std::weak_ptr<MWCommentCellDelegate>(entryCommentsSelf(*this)));
    // Row 3 shows itemArray[2]. The bound is tested because the index is taken from the table, not
    // from the array.
    const auto index = static_cast<size_t>(ip.row - 1);
    if (index < entry_.itemArray.size()) cell->setData(entry_.itemArray[index]);
    return cell;
}

double MWNewGoodSoundPlayView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row == 0) return MWEntryPageState::kAuthorRowHeight;
    const auto index = static_cast<size_t>(ip.row - 1);
    if (index >= entry_.itemArray.size()) return MWEntryPageState::kCommentRowHeight;
    auto& comment = *entry_.itemArray[index];
    // Up to two lines fit the fixed height. From three lines on the row grows with the text: a
    // text 60 points high gives a row of 107.
    if (comment.numLineOfText() < 3) return MWEntryPageState::kCommentRowHeight;
    return comment.textRect().height + 47;
}

double MWNewGoodSoundPlayView::heightForHeaderInSection(ui::TableView&, int) {
    return MWSocialView::kHeight;
}

// The section header is one view kept by the page. Its counts are written from entry_.bar each
// time the table asks, so code that changes a count in the view must store it in entry_.bar too,
// or the next reload brings the old number back.
ui::ViewPtr MWNewGoodSoundPlayView::viewForHeaderInSection(ui::TableView&, int) {
    if (!views_.socialView) return nullptr;
    views_.socialView->setListenCount(entry_.bar.listen);
    views_.socialView->setPraiseCount(entry_.bar.praise);
    views_.socialView->setShareCount(entry_.bar.share);
    views_.socialView->setCommentCount(entry_.bar.comment);
    views_.socialView->updateLabel();
    return views_.socialView;
}

void MWNewGoodSoundPlayView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    // The author card isn't a comment and opens no input.
    if (ip.row < 1) return;
    table.deselectRowAtIndexPath(ip, true);
    const auto index = static_cast<size_t>(ip.row - 1);
    if (index >= entry_.itemArray.size()) return;
    openCommentInput(entry_.itemArray[index]);
}

// ---- The input ----

void MWNewGoodSoundPlayView::commentClicked(const ui::ViewPtr&) {
    // The flag blocks the comment button while the input is open and while a sent comment waits
    // for its answer. closeCommentInput, a hidden keyboard, postAnswered and the early exits of
    // openCommentInput release it.
    if (entry_.isCommenting) return;
    entry_.isCommenting = true;
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyCommentClicked");
    openCommentInput(nullptr);
}

bool MWNewGoodSoundPlayView::openCommentInput(const std::shared_ptr<MWCommentData>& answering) {
    // Shows the input, either for a fresh comment (answering is null) or as a reply to a listed
    // one. It returns true only when the input is on screen; both early exits release
    // isCommenting, since no input is there to be closed later.
    STORYAPP_DCHECK_MAIN_THREAD();
    auto entry = currentRecord();
    if (!entry) {
        entry_.isCommenting = false;
        return false;
    }
    // The page can move on to the next entry while the user types. sendComment posts to this
    // remembered id, so the comment still goes to the entry it was begun on.
    entry_.inputEntryID = entry->recordID;
    entry_.currentData = answering;
    if (!MWAccountCommonMethod::isLogin()) {
        entry_.isCommenting = false;
        auto nav = navigationController();
        // Sign-in isn't started while the navigation controller is in the middle of a transition;
        // the tap then just has no effect.
        if (!nav || !nav->isTransitioning()) {
            GWSignUpManager::signInWithQQ(shared_from_this());
        }
        return false;
    }
    // A tap on another comment can come while a box is up. The old box and backdrop leave the page
    // before new ones take their places in views_.
    if (views_.containerView) {
        views_.containerView->removeFromSuperview();
        if (views_.backdrop) views_.backdrop->removeFromSuperview();
    }
    const auto bounds = view()->bounds();
    // The backdrop and the box belong to the page, so their handlers hold it weakly to avoid a
    // cycle.
    std::weak_ptr<MWNewGoodSoundPlayView> weak = entryCommentsSelf(*this);
    views_.backdrop = std::make_shared<ui::View>(bounds);
    views_.backdrop->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addHandler([weak](ui::GestureRecognizer&) {
        if (auto page = weak.lock()) page->closeCommentInput();
    });
    views_.backdrop->addGestureRecognizer(tap);
    view()->addSubview(views_.backdrop);

    // The box: 40 points high at the page's foot, its stretched picture behind a growing text view that
    // shows one line here and grows upwards with the box up to six.
    auto box = MWCommentInputBox::create(bounds.size.width, bounds.size.height, 10, 10);
    views_.containerView = box;
    auto input = box->textView();
    // A reply names the user it answers; a missing name leaves just the prefix and the colon. A
    // fresh comment has no placeholder.
    input->setPlaceholder(answering ? "回复" + answering->userName.value_or("") + ":" : std::string());
    // The page's own scroll-view answers are the table's, so the typing comes through the box's handler.
    box->setShouldChangeText([weak](ui::TextView& view, const std::string& replacement) {
        auto page = weak.lock();
        return !page || page->commentTextShouldChange(view, replacement);
    });
    views_.inputView = input;
    // Brings back the draft that closeCommentInput saved. There is one draft for the page, not one
    // for each comment answered.
    input->setText(entry_.memoryString);
    view()->addSubview(views_.containerView);
    // Comes last, when the box is in the page and in views_.containerView, where
    // keyboardWillChange looks for it to place it above the keyboard.
    input->becomeFirstResponder();
    return true;
}

void MWNewGoodSoundPlayView::closeCommentInput() {
    // The text is saved as the draft before the views are released. With no input open the draft
    // stays as it was, so calling this twice does no harm.
    if (views_.inputView) {
        entry_.memoryString = views_.inputView->text();
        views_.inputView->resignFirstResponder();
    }
    if (views_.containerView) views_.containerView->removeFromSuperview();
    if (views_.backdrop) views_.backdrop->removeFromSuperview();
    views_.containerView.reset();
    views_.backdrop.reset();
    views_.inputView.reset();
    entry_.isCommenting = false;
}

void MWNewGoodSoundPlayView::keyboardWillChange(double keyboardHeight, double duration, unsigned curve) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A height of 0 is how the hide notification arrives. It releases the comment button even when
    // no box exists, hence before the test below.
    if (keyboardHeight <= 0) entry_.isCommenting = false;
    auto box = std::dynamic_pointer_cast<MWCommentInputBox>(views_.containerView);
    if (!box || !isViewLoaded()) return;
    // The keyboard rises from the window's foot: the box sits on its top edge in the page's coordinates.
    box->moveFootTo(MWCommentInputBox::footAboveKeyboard(*view(), keyboardHeight), duration, curve);
}

bool MWNewGoodSoundPlayView::commentTextShouldChange(ui::TextView& box, const std::string& replacement) {
    // The shared text-box rule judges the edit under the same length limit that sendComment cuts
    // to, and is given sendComment as its way to send the text.
    return MWTextField::commentBoxShouldChange(box, replacement, MWEntryPageState::kMaxCommentLength,
                                               [this](const std::string& text) { (void)sendComment(text); });
}

bool MWNewGoodSoundPlayView::sendComment(const std::string& text) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A blank comment is refused here as the poster would refuse it: nothing is listed, the input stays.
    if (!MWPostCommentAction::isPostableText(text)) return false;
    // Cut once, before listing and posting, so the list shows the same text that goes out.
    const std::string message = core::utf16Prefix(text, MWEntryPageState::kMaxCommentLength);
    auto comment = std::make_shared<MWCommentData>();
    comment->userName = MWAccountCommonMethod::userName();
    comment->userID = MWAccountCommonMethod::tencentGarrowUserNumber();
    comment->setMessage(message);
    comment->userIcon = MWAccountCommonMethod::userBabyPic();
    // Stands in until postAnswered writes the id the answer carries.
    comment->commentID = -1;
    // A negative double converted to an unsigned integer is undefined behaviour, so the time is
    // held at 0 or above.
    comment->createTime = static_cast<uint32_t>(std::max(0.0, core::Clock::current()));
    const auto answering = entry_.currentData;
    if (answering) {
        comment->reply_commentID = answering->commentID;
        comment->reply_userID = answering->userID;
        comment->reply_userName = answering->userName;
    }
    // The tag goes out with the post and comes back as "local" in the answer; it ties the answer
    // to this row while the comment has no id yet.
    comment->tag = entryCommentsNextTag();
    const int32_t storyID = entry_.inputEntryID;

    // Only the list of the entry the input was opened for shows the comment.
    auto current = currentRecord();
    // The new comment goes to the top. The comment counter isn't raised here but in postAnswered,
    // once the post has succeeded.
    if (current && storyID == current->recordID) {
        entry_.itemArray.insert(entry_.itemArray.begin(), comment);
        // The label goes before updateFooter, which would otherwise install it as the footer
        // again.
        showNoCommentLabel(false);
        updateFooter();
        views_.tableView->reloadData();
    }
    closeCommentInput();
    // Must follow closeCommentInput, which has just saved the sent text as a draft; the other
    // order would offer it again in the next input.
    entry_.memoryString.clear();
    entry_.isCommenting = true; // until the poster answers
    (void)MWPostCommentAction::addStoryID(storyID, message, answering ? answering->commentID : -1,
                                          comment->tag);
    // The poster is reached through static calls, so the page names itself as the receiver at each
    // send.
    MWPostCommentAction::setDelegate(std::weak_ptr<MWBaseActionDelegate>(entryCommentsSelf(*this)));
    MWStatHelper::reportEvent("MWStat_4_3_MyBabyCommentSendClicked");
    return true;
}

void MWNewGoodSoundPlayView::postAnswered(const core::Json* answer, const core::Error* error) {
    // Both onAction overloads end here, one with an answer and the other with an error. The
    // comment button is released first, so no return below can leave it blocked.
    entry_.isCommenting = false;
    if (error) {
        ui::Toast::show(error->code == -7 ? "评论失败，故事被该用户删除。" : "评论失败，请重新再试。", 1.0);
        return;
    }
    if (!answer || !answer->is_object()) return;
    const auto local = answer->find("local");
    const auto net = answer->find("net");
    // Without an integer "local" the answer can't be tied to a listed comment.
    if (local == answer->end() || !local->is_number_integer()) return;
    const int64_t tag = local->get<int64_t>();
    for (const auto& comment : entry_.itemArray) {
        if (comment->tag != tag) continue;
        if (net != answer->end() && net->is_number_integer())
            comment->commentID =
                static_cast<int32_t>(std::clamp<int64_t>(net->get<int64_t>(), INT32_MIN, INT32_MAX));
        // The view updates its own count, which is then read back into entry_.bar and the entry.
        // Without that the next table reload, or the next play of this entry, would show the old
        // number. If the list was cleared for another entry meanwhile, no tag matches and no
        // counter changes.
        views_.socialView->updateComment();
        entry_.bar.comment = views_.socialView->commentCount();
        if (auto entry = currentRecord())
            entry->commentNum = static_cast<int32_t>(std::min<int64_t>(entry_.bar.comment, INT32_MAX));
        return;
    }
}
