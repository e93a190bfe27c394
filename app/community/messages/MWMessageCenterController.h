#pragma once
// MWMessageCenterController: the signed-in user's message list (comments and replies on the user's
// recordings, and system notices), read once from the user's cache file when the page loads; the page sends
// no request when it opens. Pulling the footer (from five messages on) loads more in page mode; "清空"
// clears the list and deletes the cache file; a comment row offers "回复评论" (a reply through the shared
// comment queue), any other row opens its recording in the contest play page (command 517 first).
//
//   navigation->pushViewController(std::make_shared<MWMessageCenterController>(), true);
//
// A reply is at most 140 characters (UTF-16 units, as the platform counts) and must not be blank. An expired
// login (kMWLoginExpiredErrorCode) logs the user out and shows the login view.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/base/MWLoadMoreFooterView.h"
#include "app/kit/common/MWCommentInputBox.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TableView.h"

class MWMessageCenterData;
class MWMessageCenterFootAction;
class MWGVData;
class MWNewLoadingView;

// Command 517: one recording with its author, as a one-entry MWGVData (stamp = the reply's "stamp").
class MWGetStoryInfoService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 517;
    explicit MWGetStoryInfoService(uint32_t recordID) : recordID_(recordID) {}
    int64_t theCID() override { return kCID; }
    core::Json postObject() override { return core::Json{{"id", recordID_}}; }

private:
    uint32_t recordID_;
};

class MWGetStoryInfoAction : public MWBaseAction {
public:
    explicit MWGetStoryInfoAction(int32_t recordID) : recordID_(recordID) {}
    ~MWGetStoryInfoAction() override;
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The reply's "response"."story" as a contest entry (nothing when it is missing); pure, for tests.
    static std::shared_ptr<MWGVData> storyData(const core::Json& reply);

private:
    int32_t recordID_;
};

class MWMessageCenterController : public MWBaseViewController,
                                  public MWBaseActionDelegate,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public MWEmptyViewTouchDelegate,
                                  public MWLoadMoreFooterDelegate {
public:
    // Brings the contest entry's play page up on `nav` playing the fetched recording (the first entry of
    // the data's itemList): back to the one in its stack, else a new one pushed. The root sets it at launch
    // (installCommunityEntryPageHooks in app/shell/wiring); unset, a message's story opens nothing.
    using EntryPlayPageOpener =
        std::function<void(const std::shared_ptr<ui::NavigationController>&, const MWGVData& data)>;
    static EntryPlayPageOpener& entryPlayPageOpener();
    static constexpr int kEmptyViewTag = 101;
    static constexpr int kLoginViewTag = 222;
    static constexpr size_t kMaxReplyLength = 140;

    MWMessageCenterController();
    ~MWMessageCenterController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::vector<std::shared_ptr<MWMessageCenterData>>& itemArray() const { return itemArray_; }
    int32_t countInNet() const { return countInNet_; }
    bool canAddMore() const { return canAddMore_; }
    bool isReloading() const { return reloading_; }
    // The reply's growing text view (1 to 6 lines) while the box is open.
    const std::shared_ptr<ui::GrowingTextView>& inputView() const { return inputView_; }
    // The reply box (the picture and the text view) while it is open; it grows upwards with its text.
    const std::shared_ptr<MWCommentInputBox>& containerView() const { return containerView_; }
    // The pull-up footer below the last row while more messages may be loaded (from five messages on, and
    // after a load while fewer are shown than the server counts).
    const std::shared_ptr<MWLoadMoreFooterView>& loadMoreFooterView() const { return loadMoreFooterView_; }
    // The waiting view over the page while a tapped error view loads again.
    const std::shared_ptr<MWNewLoadingView>& waitingView() const { return waitingView_; }

    // Pulling the footer: loads more in page mode.
    void reloadTableViewDataSource();
    // "清空所有消息".
    void clearAllMessages();
    // Opens the reply box for the current message.
    void comment();
    void closeReplyBox();
    // Whether a change of the reply keeps it within kMaxReplyLength; a refused change cuts the text.
    static bool acceptsReplyChange(std::string& text, ui::TextRange range, const std::string& replacement);

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // The reply box's typing: the Send key (a line break) sends and closes the box; another change is
    // taken while the reply stays within kMaxReplyLength.
    bool replyShouldChange(ui::TextView& box, const std::string& replacement);
    void touchEmptyView() override;
    // The keyboard's notices: the reply box rides on a keyboard `keyboardHeight` high (0 when it goes) over
    // its animation time and curve.
    void keyboardWillChange(double keyboardHeight, double duration, unsigned curve = 0);

    // The footer: a pull past the list's end loads more unless a load runs.
    void loadMoreTableFooterDidTriggerRefresh() override { reloadTableViewDataSource(); }
    bool loadMoreTableFooterDataSourceIsLoading() override { return reloading_; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

private:
    void clearButtonPressed(ui::Button& sender);
    void showEmptyView(const std::string& text, bool canTap);
    void removeEmptyView();
    void showLoginView();
    void sendReply();
    void openStory(const std::shared_ptr<MWGVData>& data);
    void notice(const std::string& text);
    void showFooter();
    void removeFooter();
    void endFooterLoading();
    void showWaiting();
    void removeWaiting();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWMessageCenterFootAction> footerAction_;
    std::shared_ptr<MWGetStoryInfoAction> msgInfoAction_;
    std::vector<std::shared_ptr<MWMessageCenterData>> itemArray_;
    int32_t countInNet_ = 0;
    int32_t totalPlayCount_ = 0;
    std::shared_ptr<MWMessageCenterData> curMessageCenterData_;
    bool canAddMore_ = false;
    bool reloading_ = false;
    std::shared_ptr<ui::View> shadeView_;
    std::shared_ptr<MWCommentInputBox> containerView_;
    std::shared_ptr<ui::GrowingTextView> inputView_;
    std::shared_ptr<ui::ActionSheet> sheet_;
    std::shared_ptr<MWLoadMoreFooterView> loadMoreFooterView_;
    std::shared_ptr<MWNewLoadingView> waitingView_;
    core::ObserverToken keyboardShowToken_;
    core::ObserverToken keyboardHideToken_;
    core::ObserverToken keyboardFrameToken_;
};
