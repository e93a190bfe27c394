#pragma once
// MWCommentController: a recording's comments as a list page (title "评论"), built on the older list
// screen (MWListViewController), which fetches the first page the first time the page appears (behind the
// older loading view), hangs the rope in the table's header after an answer, and loads the next page from
// its load-more footer or loadMore(). Each page asks for the comments after the last shown one (command
// 530) and is appended to the shown ones; deleted comments are not shown. An empty first answer shows
// "这个故事还没有评论哦\n快来评论一下吧"; a failed load on an empty list shows the list's older error view
// (tappable, a tap loads again) with "当前无网络\n请点击屏幕刷新" without a network and
// "列表拉取失败\n请点击屏幕刷新" otherwise.
//
// The page keeps the tab bar and lays its own bar over it while it is shown: a bottom bar (tag 411) on the
// tab bar controller's view with the button "发表评论", which starts a new comment; a tap on a row starts a
// reply to that comment. Without a signed-in user an alert offers the QQ login ("登录后才能发表评论哦").
// Signed in, the reply box opens over a shade (the keyboard's notices carry the box above the keyboard);
// the return key posts through the shared post queue (MWPostCommentAction) and shows the comment at once as
// the first row (commentID -1, tagged with the page's counter) until the server's id comes back. A tap on
// the shade closes the box and keeps the typed text for the next opening. Blank text is not posted: the box
// stays open. A tap on a commenter's avatar opens that user's page.
//
//   navigation->pushViewController(std::make_shared<MWCommentController>(storyID), true);
//
// Thread contract: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/community/messages/MWMessageCells.h"
#include "app/library/MWTableViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

class MWCommentData;

class MWCommentController : public MWListViewController,
                            public MWCommentCellDelegate,
                            public ui::TextFieldDelegate {
public:
    static constexpr int kEmptyViewTag = MWListViewController::kErrorTag;
    static constexpr int kBottomViewTag = 411;
    static constexpr size_t kMaxCommentLength = 140;
    static constexpr const char* kNoCommentText = "这个故事还没有评论哦\n快来评论一下吧";
    static constexpr const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新";
    static constexpr const char* kLoadFailedText = "列表拉取失败\n请点击屏幕刷新";
    static constexpr const char* kPostTitle = "发表评论";
    static constexpr const char* kLoginMessage = "登录后才能发表评论哦";
    static constexpr const char* kStoryDeletedText = "评论失败，故事被该用户删除。";
    static constexpr const char* kPostFailedText = "评论失败，请重新再试。";

    explicit MWCommentController(int32_t storyID);
    ~MWCommentController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The list request: the comments after the last shown one (0 when none is shown), with this page as
    // its delegate.
    std::shared_ptr<MWBaseAction> action() override;
    // Loads the page after the last shown comment; nothing while a load runs.
    void loadMore();
    bool isLoading() const { return actionState() == StateRequesting || reloading(); }
    bool hasMore() const { return static_cast<int64_t>(comments_.size()) < countInNet(); }
    const std::vector<std::shared_ptr<MWCommentData>>& comments() const { return comments_; }
    int32_t storyID() const { return storyID_; }

    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const ui::IndexPath& ip,
                                                                      const std::string& identifier) override;
    using MWListViewController::updateTableViewCell;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // A tap on a row answers that comment.
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

    void requestNullData() override;
    // List answers, and the post queue's answers ({"local": tag, "net": id} or one error per failed post).
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    // ---- Posting ----
    // The bottom bar's button: a new comment (no reply target).
    void postButtonPressed();
    // Opens the reply box for `target` (none: a new comment), or the login alert without a signed-in user.
    void startComment(const std::shared_ptr<MWCommentData>& target);
    // A tap on the shade: the box goes and its text is kept for the next opening.
    void closeReplyBox();
    // Posts the text (the return key): false, and nothing posted, for blank text.
    bool postComment(const std::string& text);
    // Where the reply box sits for a keyboard `keyboardHeight` points high (0: no keyboard).
    void keyboardWillChange(double keyboardHeight, double duration);

    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // A tap on a commenter's avatar: that user's page.
    void fingureClick(int32_t userID) override;

    const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<ui::Button>& postButton() const { return postButton_; }
    const std::shared_ptr<ui::View>& shadeView() const { return shadeView_; }
    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<ui::TextField>& inputView() const { return inputView_; }
    const std::shared_ptr<MWCommentData>& currentData() const { return currentData_; }
    const std::string& memoryString() const { return memoryString_; }

private:
    void makeBottomView();
    void removeBottomView();
    // Where the reply box's foot rests without a keyboard and where the shade ends: the bottom bar's top.
    double restingFoot();
    void showLoginAlert();
    void postAnswered(const core::Json& answer);
    void refreshRows();

    int32_t storyID_;
    std::vector<std::shared_ptr<MWCommentData>> comments_;
    std::shared_ptr<ui::View> shadeView_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::Button> postButton_;
    std::shared_ptr<MWCommentData> currentData_;
    std::string memoryString_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<ui::TextField> inputView_;
    std::shared_ptr<ui::AlertView> loginAlert_;
    core::ObserverToken keyboardShowObserver_;
    core::ObserverToken keyboardHideObserver_;
};
