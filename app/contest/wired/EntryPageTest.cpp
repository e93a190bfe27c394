// The online entry page against the content server: counters (read, praise once, playbacks once per
// play), the comments (first page, paging, empty and failed answers, posting and answers by tag), shares
// that count only when the page made them, each share target's label, and the author's page.
#include <cairo.h>
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/community/MWRecordSharer.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/contest/MWActivityRecordActions.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/entry/MWEntryPageOpener.h"
#include "app/contest/entry/MWEntryShare.h"
#include "app/contest/entry/MWPlayViewPersonInfoView.h"
#include "app/contest/entry/MWSocialView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/player/MWPlayerManager.h"
#include "app/player/stream/AudioModel.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/recording/MWRecordPlayerAction.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWPlayerFuctionView.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordProgressView.h"
#include "app/shell/ShellTestSupport.h"
#include "app/shell/wiring/FloorHooks.h"
#include "platform/net/ImageCache.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/sdk/QQ.h"
#include "platform/sdk/WeChat.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/TestDriver.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/MessageServant.h"

namespace {

using content_server::ContestCatalogue;
using content_server::MessageServant;

constexpr int32_t kEntry = ContestCatalogue::kRunningContest * 1000 + 5;
constexpr int32_t kOtherEntry = ContestCatalogue::kRunningContest * 1000 + 6;

std::shared_ptr<MWParticipatedData> sampleEntry(int32_t id, int32_t verifyType = 0) {
    auto entry = std::make_shared<MWParticipatedData>();
    entry->recordID = id;
    entry->recordName = "作品" + std::to_string(id);
    entry->author = "小作者";
    entry->authorID = 5001;
    entry->babyGender = 2;
    entry->babyAge = 3 * 31536000;
    entry->duration = 62;
    entry->verifyType = verifyType;
    entry->audioUrl = ""; // nothing to stream: the tests drive the progress themselves
    return entry;
}

core::Json commentJson(int32_t id, const std::string& text) {
    return {
        {"id", id}, {"msg", text}, {"user", {{"id", 9}, {"name", "u" + std::to_string(id)}}}, {"ctime", 1}};
}

class EntryPageTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        installPlayPageHooks(); // the player registry makes the entry page
        ui::Application::reset();
        MessageServant::shared().reset();
        account_test::writeLoginRecord("ticket-1", "open-1", "4096");
        account_test::writeProfile("Bao");
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
        nav = ui::NavigationController::create(std::make_shared<MWBaseViewController>());
        window->setRootViewController(nav);
        ui::TestDriver::runDue();
    }
    void TearDown() override {
        MWPostCommentAction::destoryAction();
        MWEntryPageOpener::setUserPageMaker({});
        page.reset();
        nav.reset();
        window.reset();
        MWPlayerManager::destroySharedInstance();
        ui::Application::reset();
        ServerCallTest::TearDown();
    }
    void open(std::vector<std::shared_ptr<MWParticipatedData>> list, int32_t index,
              MWEntryPageOpening how = {}) {
        page = MWEntryPageOpener::openEntryPage(nav, std::move(list), index, how);
        ASSERT_TRUE(page);
        ui::TestDriver::runDue();
    }
    // Runs the loop until the page has no request of `kind` running (bounded).
    bool settle() {
        return core::RunLoop::main()->runUntil(
            [&] {
                const auto& s = page->entryState();
                return !s.infoAction && !s.praiseAction && !s.playCountAction && !s.action &&
                       !MWPostCommentAction::currentAction();
            },
            std::chrono::milliseconds(10000));
    }
    // The entry's counters as the server answers them now.
    static MWActivityRecordData serverCounters(uint32_t id) {
        auto delegate = startAndWait(std::make_shared<MWARGetInfoAction>(id));
        auto data = delegate->datas.empty() ? nullptr : delegate->datas[0].as<MWActivityRecordData>();
        return data ? *data : MWActivityRecordData{};
    }
    std::vector<std::string> commentTexts() const {
        std::vector<std::string> texts;
        for (const auto& c : page->entryState().itemArray)
            texts.push_back(c->storedMessage().value_or(""));
        return texts;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<MWNewGoodSoundPlayView> page;
};

TEST_F(EntryPageTest, OpeningShowsTheServersCountersAndTheFirstPageOfComments) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->topViewController(), page);
    const auto counters = serverCounters(kEntry);
    ASSERT_GT(counters.listenNum, 0u);
    EXPECT_EQ(page->counterBar().listen, counters.listenNum);
    EXPECT_EQ(page->counterBar().praise, counters.praiseNum);
    EXPECT_EQ(page->entryViews().socialView->labelWithTag(MWSocialView::kListenLabelTag)->text(),
              std::to_string(page->counterBar().listen));
    EXPECT_FALSE(page->entryState().itemArray.empty());
    EXPECT_EQ(page->entryViews().personView->nameLabel()->text(), "小作者");
    EXPECT_EQ(page->entryViews().personView->sexLabel()->text(), "女宝宝");
    EXPECT_EQ(page->entryViews().personView->ageLabel()->text(), "3岁");
}

TEST_F(EntryPageTest, AFinishedContestShowsContestCountersOthersTheOverallOnes) {
    const auto counters = serverCounters(kEntry);
    ASSERT_NE(counters.listenNum, counters.gameListenNum);
    struct Case {
        const char* name;
        MWEntryPageOpening how;
        uint32_t listens;
    };
    for (const Case& c : {Case{"running contest", {true, true, 101, 0, true}, counters.listenNum},
                          Case{"baby show", {false, false, 0, 3, true}, counters.listenNum},
                          Case{"finished contest", {true, false, 101, 0, true}, counters.gameListenNum}}) {
        SCOPED_TRACE(c.name);
        // A page of its own for each: the page remembers counts for as long as it lives.
        MWPlayerManager::destroySharedInstance();
        nav = ui::NavigationController::create(std::make_shared<MWBaseViewController>());
        window->setRootViewController(nav);
        open({sampleEntry(kEntry)}, 0, c.how);
        ASSERT_TRUE(settle());
        EXPECT_EQ(page->counterBar().listen, c.listens);
    }
}

TEST_F(EntryPageTest, PraiseCountsOnceAndASecondPraiseIsRefusedWithItsToast) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    const int64_t before = page->counterBar().praise;
    page->praiseClicked(nullptr);
    page->praiseClicked(nullptr); // ignored while the first runs
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->counterBar().praise, before + 1);
    EXPECT_TRUE(page->counterBar().praised);

    page->praiseClicked(nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->counterBar().praise, before + 1);
    EXPECT_TRUE(page->counterBar().praised);
    ASSERT_FALSE(ui::Application::shared().toastHistory().empty());
    EXPECT_EQ(ui::Application::shared().toastHistory().back(), MWEntryCounterMemory::kPraiseRepeatedToast);
}

// The counter bar and the report button show only pictures and numbers: each answers to its name, so a
// tap by text reaches it as a finger does.
TEST_F(EntryPageTest, ThePictureOnlyItemsAnswerToTheirNames) {
    const auto entry = sampleEntry(kEntry);
    open({entry}, 0);
    ASSERT_TRUE(settle());
    const int64_t before = page->counterBar().praise;
    ASSERT_TRUE(ui::TestDriver::tapText(MWSocialView::kPraiseName));
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->counterBar().praise, before + 1);
    EXPECT_TRUE(page->counterBar().praised);

    ASSERT_TRUE(ui::TestDriver::tapText(MWPlayViewPersonInfoView::kReportName));
    const auto& sheets = ui::Application::shared().visibleActionSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(0), "图片含有不良内容");
    sheets[0]->dismissWithClickedButtonIndex(sheets[0]->cancelButtonIndex(), false);

    ASSERT_TRUE(ui::TestDriver::tapText(MWSocialView::kShareName));
    EXPECT_EQ(page->entryState().currentShareData, entry);
    // Listens only names itself: it takes no tap.
    auto listens = ui::TestDriver::findButton(MWSocialView::kListenName);
    ASSERT_TRUE(listens);
    EXPECT_FALSE(listens->isUserInteractionEnabled());
    EXPECT_TRUE(ui::TestDriver::findButton(MWSocialView::kCommentName));
}

TEST_F(EntryPageTest, APlaybackCountsOncePerPlayAndAgainWhenReplayed) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    const int64_t before = page->counterBar().listen;
    page->progressTick(0); // not started yet: nothing
    page->progressTick(0.5);
    page->progressTick(1.0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->counterBar().listen, before + 1);
    page->playRecord();
    ASSERT_TRUE(settle());
    page->progressTick(0.3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->counterBar().listen, before + 2);
}

TEST_F(EntryPageTest, AnEntryUnderReviewGetsNoCountersNoCommentsAndADisabledBar) {
    open({sampleEntry(kEntry, 2)}, 0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(page->entryState().itemArray.empty());
    EXPECT_TRUE(page->entryViews().socialView->isAuditing());
    page->progressTick(1.0);
    page->praiseClicked(nullptr);
    EXPECT_FALSE(page->entryState().playCountAction);
    EXPECT_FALSE(page->entryState().praiseAction);
}

TEST_F(EntryPageTest, EmptyAndFailedCommentAnswersNeverLeaveThePageWaiting) {
    server().protocol().handleCommand(MessageServant::kCommentListCID, [](const core::Json&) {
        return core::Json{{"ret", 0}, {"response", {{"total", 0}, {"comments", core::Json::array()}}}};
    });
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(page->entryState().itemArray.empty());
    ASSERT_TRUE(page->entryViews().noCommentLabel);
    EXPECT_EQ(page->entryViews().noCommentLabel->text(), MWEntryPageState::kNoCommentText);
    // It shows under the author card, in the table, on the screen.
    EXPECT_EQ(page->entryViews().tableView->tableFooterView(), page->entryViews().noCommentLabel);
    page->entryViews().tableView->layoutIfNeeded();
    EXPECT_EQ(ui::TestDriver::findView(MWEntryPageState::kNoCommentText), page->entryViews().noCommentLabel);
    EXPECT_TRUE(ui::TestDriver::isVisible(*page->entryViews().noCommentLabel));

    // A failed first page: the list stays as it was and no load is left running.
    server().protocol().reset();
    MessageServant::shared().failNext(MessageServant::kCommentListCID, 5);
    page->playRecord();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(page->entryState().itemArray.empty());
    EXPECT_FALSE(page->entryState().action);
    EXPECT_FALSE(page->entryViews().loadMoreFooter);
}

TEST_F(EntryPageTest, CommentsPageOnFromTheLastListedCommentUntilAllAreListed) {
    std::vector<core::Json> all;
    for (int32_t id = 150; id >= 1; --id)
        all.push_back(commentJson(id, "c" + std::to_string(id)));
    std::vector<int64_t> lasts;
    server().protocol().handleCommand(MessageServant::kCommentListCID, [all, &lasts](const core::Json& e) {
        const int64_t last = e["request"]["last"].get<int64_t>();
        lasts.push_back(last);
        core::Json page = core::Json::array();
        for (const auto& c : all) {
            if ((last == 0 || c["id"].get<int64_t>() < last) && page.size() < 99) page.push_back(c);
        }
        return core::Json{{"ret", 0}, {"response", {{"total", all.size()}, {"comments", page}}}};
    });
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->entryState().itemArray.size(), 99u);
    ASSERT_TRUE(page->entryViews().loadMoreFooter);
    EXPECT_EQ(page->entryViews().loadMoreFooter->tag(), MWEntryPageState::kLoadMoreFooterTag);
    page->loadMoreComments();
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->entryState().itemArray.size(), 150u);
    EXPECT_EQ(page->entryState().itemArray.back()->commentID, 1);
    EXPECT_FALSE(page->entryViews().loadMoreFooter);
    EXPECT_EQ(lasts, (std::vector<int64_t>{0, 52}));
}

TEST_F(EntryPageTest, ASentCommentShowsAtOnceAndTakesTheServersIdByItsTag) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    const size_t listed = page->entryState().itemArray.size();
    const int64_t comments = page->counterBar().comment;
    page->commentClicked(nullptr);
    ASSERT_TRUE(page->entryViews().inputView);
    EXPECT_EQ(page->entryViews().inputView->placeholder(), "");

    // Blank text is refused: nothing listed or posted, the input stays open.
    EXPECT_FALSE(page->sendComment("  \u3000 "));
    EXPECT_EQ(page->entryState().itemArray.size(), listed);

    EXPECT_TRUE(page->sendComment("真好听"));
    ASSERT_EQ(page->entryState().itemArray.size(), listed + 1);
    EXPECT_EQ(page->entryState().itemArray.front()->commentID, -1);
    EXPECT_FALSE(page->entryViews().inputView);
    ASSERT_TRUE(settle());
    EXPECT_GT(page->entryState().itemArray.front()->commentID, 0);
    EXPECT_EQ(page->counterBar().comment, comments + 1);
    ASSERT_FALSE(MessageServant::shared().posts().empty());
    EXPECT_EQ(MessageServant::shared().posts().back()["story_id"], kEntry);
    EXPECT_FALSE(MessageServant::shared().posts().back().contains("reply_id"));
}

TEST_F(EntryPageTest, AnAnswerPostsTheAnsweredIdAndShowsItsName) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(page->entryState().itemArray.empty());
    const auto answered = page->entryState().itemArray.front();
    ASSERT_TRUE(page->openCommentInput(answered));
    const std::string hint = "回复" + answered->userName.value_or("") + ":";
    EXPECT_EQ(page->entryViews().inputView->placeholder(), hint);
    // Shown in the empty box, gone once something is typed.
    EXPECT_EQ(ui::TestDriver::textOf(*page->entryViews().inputView).value_or(""), hint);
    ASSERT_TRUE(ui::TestDriver::typeText(page->entryViews().inputView, "谢"));
    EXPECT_EQ(ui::TestDriver::textOf(*page->entryViews().inputView).value_or(""), "谢");
    EXPECT_TRUE(page->sendComment("谢谢"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(MessageServant::shared().posts().back()["reply_id"], answered->commentID);
    // A new comment has no hint.
    ASSERT_TRUE(page->openCommentInput(nullptr));
    EXPECT_EQ(ui::TestDriver::textOf(*page->entryViews().inputView).value_or(""), "");
}

TEST_F(EntryPageTest, ACommentForOneEntryNeverShowsInAnothersList) {
    open({sampleEntry(kEntry), sampleEntry(kOtherEntry)}, 0);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(page->openCommentInput(nullptr));
    // Another entry starts playing before the comment is sent.
    page->setRecordIndex(1);
    page->playRecord();
    ASSERT_TRUE(settle());
    const auto before = commentTexts();
    EXPECT_TRUE(page->sendComment("给第一个作品"));
    EXPECT_EQ(commentTexts(), before);
    ASSERT_TRUE(settle());
    EXPECT_EQ(commentTexts(), before);
    EXPECT_EQ(MessageServant::shared().posts().back()["story_id"], kEntry);
}

TEST_F(EntryPageTest, TypedTextComesBackAndIsCutAt140Units) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(page->openCommentInput(nullptr));
    auto box = page->entryViews().inputView;
    EXPECT_TRUE(ui::TestDriver::typeText(box, std::string(139, 'a')));
    EXPECT_TRUE(ui::TestDriver::typeText(box, "b"));
    EXPECT_EQ(box->text(), std::string(139, 'a') + "b");
    EXPECT_FALSE(ui::TestDriver::typeText(box, "c"));
    EXPECT_EQ(box->text(), std::string(139, 'a') + "b");
    page->closeCommentInput();
    ASSERT_TRUE(page->openCommentInput(nullptr));
    EXPECT_EQ(page->entryViews().inputView->text(), std::string(139, 'a') + "b");
}

// The input rides on the keyboard: on its top edge while it shows or changes its frame (in the window's
// coordinates, the page starting under the bar), back at the page's foot when it goes, which also ends the
// commenting.
TEST_F(EntryPageTest, TheInputSitsOnTheKeyboardAndGoesBackWithIt) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    page->commentClicked(nullptr);
    auto container = page->entryViews().containerView;
    ASSERT_TRUE(container);
    const double pageHeight = page->view()->bounds().size.height;
    const double pageTop = page->view()->convertPoint(ui::Point{0, 0}, nullptr).y;
    ASSERT_DOUBLE_EQ(container->frame().maxY(), pageHeight);
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(
        ui::kKeyboardWillShowNotification, {},
        core::Json{{"height", 216.0}, {"duration", 0.25}, {"curve", ui::AnimationOptionCurveEaseOut}});
    ui::TestDriver::advance(0.3, 0.05);
    EXPECT_DOUBLE_EQ(container->frame().maxY(), 480 - 216 - pageTop);
    EXPECT_DOUBLE_EQ(container->frame().height(), 40);
    EXPECT_TRUE(page->entryState().isCommenting);
    // A keyboard that grows (another input method) takes the input up with it.
    center.post(ui::kKeyboardWillChangeFrameNotification, {},
                core::Json{{"height", 252.0}, {"duration", 0.25}});
    ui::TestDriver::advance(0.3, 0.05);
    EXPECT_DOUBLE_EQ(container->frame().maxY(), 480 - 252 - pageTop);
    EXPECT_TRUE(page->entryState().isCommenting);
    center.post(ui::kKeyboardWillHideNotification, {}, core::Json{{"height", 216.0}, {"duration", 0.25}});
    ui::TestDriver::advance(0.3, 0.05);
    EXPECT_DOUBLE_EQ(container->frame().maxY(), pageHeight);
    EXPECT_FALSE(page->entryState().isCommenting);
}

// Typed text of 1, 3 and 8 lines: the box shows 1, 3 and 6 lines of 15-point text, growing upwards (its
// bottom edge stays on the keyboard's top) and shrinking back the same way.
TEST_F(EntryPageTest, TheBoxGrowsUpwardsWithItsLinesUpToSix) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    page->commentClicked(nullptr);
    auto container = page->entryViews().containerView;
    auto box = page->entryViews().inputView;
    ASSERT_TRUE(container && box);
    EXPECT_TRUE(box->isFirstResponder());
    EXPECT_EQ(box->font(), ui::Font::system(15));
    EXPECT_EQ(box->returnKeyType(), ui::ReturnKeyType::Send);
    core::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification, {},
                                                   core::Json{{"height", 216.0}, {"duration", 0.25}});
    ui::TestDriver::advance(0.3, 0.05);
    const double keyboardTop = container->frame().maxY();
    ASSERT_DOUBLE_EQ(container->frame().height(), 40);
    // The one-line text view fits the 40-point box.
    EXPECT_GE(box->frame().y(), 0);
    EXPECT_LE(box->frame().maxY(), 40);

    struct Case {
        int lines;
        int shown;
    };
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{8, 6}, Case{1, 1}}) {
        SCOPED_TRACE(c.lines);
        std::string text;
        for (int i = 0; i < c.lines; ++i)
            text += (i ? "\n" : "") + std::string("好听的故事");
        box->setText("");
        // Typed (pasted) at once: a text with line breaks inside is not the Send key.
        ASSERT_TRUE(ui::TestDriver::typeText(box, text));
        EXPECT_EQ(box->shownNumberOfLines(), c.shown);
        EXPECT_DOUBLE_EQ(container->frame().height(),
                         40 + box->heightForLines(c.shown) - box->heightForLines(1));
        EXPECT_DOUBLE_EQ(container->frame().maxY(), keyboardTop);
        EXPECT_LE(box->frame().maxY(), container->bounds().height());
    }
    // Text that wraps grows the box the same way.
    std::string longLine;
    for (int i = 0; i < 60; ++i)
        longLine += "好";
    box->setText("");
    ASSERT_TRUE(ui::TestDriver::typeText(box, longLine));
    EXPECT_GT(box->shownNumberOfLines(), 1);
    EXPECT_DOUBLE_EQ(container->frame().height(),
                     40 + box->heightForLines(box->shownNumberOfLines()) - box->heightForLines(1));
    EXPECT_DOUBLE_EQ(container->frame().maxY(), keyboardTop);
}

// The Send key sends the text as typed (no line break) and clears the box for the next comment.
TEST_F(EntryPageTest, TheSendKeySendsWithoutALineBreakAndClears) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    const size_t listed = page->entryState().itemArray.size();
    page->commentClicked(nullptr);
    auto box = page->entryViews().inputView;
    ASSERT_TRUE(box);
    // Blank text is not sent, and the key types nothing into it.
    ASSERT_TRUE(ui::TestDriver::typeText(box, " "));
    ASSERT_TRUE(ui::TestDriver::pressReturn(box));
    EXPECT_EQ(box->text(), " ");
    EXPECT_EQ(page->entryState().itemArray.size(), listed);
    ASSERT_TRUE(ui::TestDriver::typeText(box, "讲得真好"));
    ASSERT_TRUE(ui::TestDriver::pressReturn(box));
    ASSERT_EQ(page->entryState().itemArray.size(), listed + 1);
    EXPECT_EQ(page->entryState().itemArray.front()->storedMessage().value_or(""), " 讲得真好");
    EXPECT_FALSE(page->entryViews().inputView);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(MessageServant::shared().posts().empty());
    EXPECT_EQ(MessageServant::shared().posts().back()["msg"], " 讲得真好");
    ASSERT_TRUE(page->openCommentInput(nullptr));
    EXPECT_EQ(page->entryViews().inputView->text(), "");
    EXPECT_EQ(page->entryViews().inputView->shownNumberOfLines(), 1);
}

TEST_F(EntryPageTest, SignedOutCommentingOpensNoInput) {
    GWLoginKeyChainHelper::removeAuthValueForKey("accessToken", "Tencent");
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    page->commentClicked(nullptr);
    EXPECT_FALSE(page->entryViews().inputView);
    EXPECT_FALSE(page->entryState().isCommenting);
}

TEST_F(EntryPageTest, OnlyTheSharesThePageMadeCountOnIt) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    const int64_t shares = page->counterBar().share;
    // Another screen's share.
    core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
    EXPECT_EQ(page->counterBar().share, shares);
    // The page's own: the QR card counts through the same notification.
    page->shareClicked();
    page->shareItemClick(892);
    core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
    EXPECT_EQ(page->counterBar().share, shares + 1);
    core::NotificationCenter::defaultCenter().post(kMWShareCountReportNotification);
    EXPECT_EQ(page->counterBar().share, shares + 1);
}

TEST_F(EntryPageTest, EachShareTargetReportsItsLabelUnlessTheClientRefused) {
    const auto entry = sampleEntry(kEntry);
    struct Case {
        int tag;
        std::function<void()> set;
        std::string label; // "" when the share did not go ahead
    };
    const std::vector<Case> cases = {
        {889, [] {}, "BWeiChat"},
        {890, [] {}, "WeiFriend"},
        {889, [] { sdk::WXApi::setInstalled(false); }, ""},
        {891, [] { sdk::TencentOAuth::setInstalled(false); }, ""},
        {892, [] {}, "QQZEONE"},
        {893, [] {}, "SinaWB"},
        {894, [] {}, "TencentWB"},
        {895, [] { sdk::MessageComposer::setAvailable(true, false); }, "SMS"},
        {896, [] {}, "QCCode"},
        {897, [] {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        sdk::WXApi::reset();
        sdk::WXApi::registerApp("wxtest");
        sdk::TencentOAuth::reset();
        sdk::QQApiInterface::reset();
        sdk::MessageComposer::reset();
        c.set();
        sdk::TapLog::log().clear();
        EXPECT_EQ(MWEntryShare::share(c.tag, *entry, nav->topViewController()), !c.label.empty());
        core::RunLoop::main()->runUntilIdle();
        const auto events = sdk::TapLog::log().callsNamed("event");
        if (c.label.empty()) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].args.value("event", ""), MWEntryShare::kShareEvent);
            EXPECT_EQ(events[0].args.value("label", ""), c.label);
        }
        if (auto alert = ui::Application::shared().topAlert()) alert->clickButtonAtIndex(0);
    }
    sdk::TencentOAuth::reset();
}

// The entry goes out as the record sharer makes an entry's payload: its icon picture as the preview
// address, and the copy of that picture the image cache holds as the WeChat thumbnail.
TEST_F(EntryPageTest, ASharedEntryCarriesItsIconPictureAndItsCachedThumbnail) {
    const auto entry = sampleEntry(kEntry);
    entry->picUrl = "http://pic.example.com/entry0";
    entry->iconPicUrl = "http://pic.example.com/entry210";
    entry->shareURL = "http://share/5";
    const auto picture = ui::Image::draw(ui::Size{48, 48}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.9, 0.5, 0.1);
        cairo_paint(cr);
    });
    const auto png = picture->pngData();
    ASSERT_TRUE(
        net::ImageCache::shared()->storeData(std::string(png.begin(), png.end()), *entry->iconPicUrl));
    sdk::WXApi::reset();
    sdk::WXApi::registerApp("wxtest");
    sdk::TencentOAuth::reset();
    sdk::QQApiInterface::reset();
    open({entry}, 0);
    ASSERT_TRUE(settle());

    page->shareClicked();
    page->shareItemClick(889);
    auto oauth = sdk::TencentOAuth::create("100371282", {}); // QQ shares for a live sign-in object
    page->shareClicked();
    page->shareItemClick(891);
    const auto wx = sdk::WXApi::sentRequests();
    ASSERT_EQ(wx.size(), 1u);
    const auto& thumb = wx[0].message.thumbData;
    ASSERT_GT(thumb.size(), 2u);
    EXPECT_TRUE(thumb[0] == 0xFF && thumb[1] == 0xD8) << "the cached picture as JPEG, not the icon";
    EXPECT_NE(thumb, ui::Image::named("Icon.png")->pngData());
    const auto qq = sdk::QQApiInterface::sentRequests();
    ASSERT_EQ(qq.size(), 1u);
    EXPECT_EQ(qq[0].request.message.previewImageURL, "http://pic.example.com/entry210");
    EXPECT_EQ(qq[0].request.message.url, "http://share/5");
    net::ImageCache::shared()->removeURL(*entry->iconPicUrl, true);
}

TEST_F(EntryPageTest, ATextMessageCarriesTheEntryAndCountsOnceSent) {
    const auto entry = sampleEntry(kEntry);
    entry->shareURL = "http://share/5";
    sdk::MessageComposer::reset();
    int counted = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWShareCountReportNotification, [&counted](const core::Notification&) { ++counted; });
    ASSERT_TRUE(MWEntryShare::share(895, *entry, nav->topViewController()));
    auto composer = sdk::MessageComposer::presentedComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), MWEntryShare::smsBody(MWEntryShare::convertData(*entry)));
    EXPECT_NE(composer->body().find("http://share/5"), std::string::npos);
    composer->finish(sdk::MessageComposeResult::Sent);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(counted, 1);
    sdk::MessageComposer::reset();
}

// The author's picture opens the author's page: by the delegate's call, and by a tap on the picture found by
// its name.
TEST_F(EntryPageTest, TheAuthorsPictureOpensTheAuthorsPage) {
    for (const bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "tapped by its name" : "the delegate's call");
        int32_t asked = 0;
        MWEntryPageOpener::setUserPageMaker([&asked](int32_t id) {
            asked = id;
            return std::make_shared<MWBaseViewController>();
        });
        open({sampleEntry(kEntry)}, 0);
        ASSERT_TRUE(settle());
        if (byName)
            ASSERT_TRUE(ui::TestDriver::tapText(MWPlayViewPersonInfoView::kAuthorPictureName));
        else
            page->fingureImagePress();
        ui::TestDriver::runDue();
        EXPECT_EQ(asked, 5001);
        EXPECT_NE(nav->topViewController(), page);
        EXPECT_EQ(nav->topViewController()->title(), "个人主页");
    }
}

// Pushed without the system bar, the page goes back by its own title bar's arrow (the audit finds a way
// back), and its join bar, built at the screen's size, stays whole at the window's foot where a tap
// reaches it.
TEST_F(EntryPageTest, ThePageHasAWayBackAndItsJoinBarInTheWindow) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    ASSERT_EQ(nav->topViewController(), page);
    for (const auto& f : ui::ScreenAudit().run().findings) {
        EXPECT_NE(f.rule, ui::AuditRule::NoWayBack) << f.viewPath << ": " << f.reason;
    }
    const auto& join = page->entryViews().joinButton;
    const ui::Rect r = join->convertRect(join->bounds(), nullptr);
    EXPECT_TRUE(window->bounds().contains(r)) << r.y() << "+" << r.height();
    EXPECT_EQ(window->hitTest(ui::Point{r.midX(), r.midY()}), join);
    const ui::Rect bar = join->superview()->convertRect(join->superview()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(bar.maxY(), window->bounds().maxY());
    // The comments end on the join bar: a row cut there is one scrolled partly away, not one cut off.
    const auto& table = page->entryViews().tableView;
    EXPECT_DOUBLE_EQ(table->convertRect(table->bounds(), nullptr).maxY(), bar.y());

    EXPECT_TRUE(nav->isNavigationBarHidden());
    ASSERT_TRUE(ui::TestDriver::tap(page->entryViews().navView->backButton()));
    ui::TestDriver::advance(1);
    EXPECT_NE(nav->topViewController(), page);
}

// The page is kept by the player registry and pushed again on the next open: each time its own title bar
// shows the entry's name and the system bar stays hidden.
TEST_F(EntryPageTest, ReopenedAfterGoingBackTheTitleBarShowsTheEntrysName) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        open({sampleEntry(kEntry + round)}, 0);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(nav->isNavigationBarHidden());
        EXPECT_EQ(page->entryViews().navView->text(), "作品" + std::to_string(kEntry + round));
        ASSERT_TRUE(ui::TestDriver::tap(page->entryViews().navView->backButton()));
        ui::TestDriver::advance(1);
        ASSERT_NE(nav->topViewController(), page);
    }
}

// The button bar's previous and next move through the list, wrapping at both ends, and a second tap
// within a second is ignored; the time strip shows each entry's length.
TEST_F(EntryPageTest, PreviousAndNextMoveThroughTheListASecondApart) {
    open({sampleEntry(kEntry), sampleEntry(kOtherEntry), sampleEntry(kEntry + 7)}, 2);
    ASSERT_TRUE(settle());
    const auto& bar = page->entryViews().functionView;
    const auto& title = page->entryViews().navView;
    page->hideFunBar(false);
    EXPECT_EQ(page->entryViews().progressView->totalTimeLabel()->text(), "01:02");

    ASSERT_TRUE(ui::TestDriver::tapText(MWPlayerFuctionView::kNextLabel));
    EXPECT_EQ(page->recordIndex(), 0) << "next on the last plays the first";
    EXPECT_EQ(title->text(), "作品" + std::to_string(kEntry));
    bar->nextPress();
    EXPECT_EQ(page->recordIndex(), 0) << "a second tap within 1.0 s is ignored";
    ui::TestDriver::advance(1.05);
    page->hideFunBar(false);
    ASSERT_TRUE(ui::TestDriver::tapText(MWPlayerFuctionView::kPreviousLabel));
    EXPECT_EQ(page->recordIndex(), 2) << "previous on the first plays the last";
    EXPECT_EQ(title->text(), "作品" + std::to_string(kEntry + 7));
    ui::TestDriver::advance(1.05);
    bar->nextPress();
    EXPECT_EQ(page->recordIndex(), 0);
    ASSERT_TRUE(settle());
}

// The player's messages show on the button bar (the ring turns while loading), and an entry that plays to
// its end is followed by the next one, the last by the first.
TEST_F(EntryPageTest, TheBarFollowsThePlayerAndTheEndOfAnEntryPlaysTheNext) {
    open({sampleEntry(kEntry), sampleEntry(kOtherEntry)}, 0);
    ASSERT_TRUE(settle());
    const auto& bar = page->entryViews().functionView;
    auto player = page->entryViews().player->delegate().lock();
    ASSERT_TRUE(player);
    player->recordLoading();
    EXPECT_EQ(bar->buttonType(), 3);
    EXPECT_TRUE(bar->ringView()->layer().animationForKey(MWPlayerFuctionView::kLoadingAnimationKey));
    player->recordPlay();
    EXPECT_EQ(bar->buttonType(), 1);
    EXPECT_EQ(bar->playButton()->accessibilityLabel(), MWPlayerFuctionView::kPauseLabel);
    player->recordPause();
    EXPECT_EQ(bar->buttonType(), 2);

    player->recordStop(SoundPipe::StopReasonUser);
    EXPECT_EQ(page->recordIndex(), 0) << "a stop by the user stays on the entry";
    player->recordStop(SoundPipe::StopReasonEOF);
    EXPECT_EQ(page->recordIndex(), 1);
    EXPECT_EQ(page->entryViews().navView->text(), "作品" + std::to_string(kOtherEntry));
    ASSERT_TRUE(settle());
    player->recordStop(SoundPipe::StopReasonEOF);
    EXPECT_EQ(page->recordIndex(), 0) << "after the last, the first";
    ASSERT_TRUE(settle());
}

// The author's photos are the record pages' slideshow (320 points square), filled anew for each entry: it
// changes pictures while the entry plays and rests while it is paused; a tap on it shows or hides the bars.
TEST_F(EntryPageTest, ThePhotosAreASlideshowRunningWhileTheEntryPlays) {
    const auto picture = [](const char* name) {
        return std::string(STORYAPP_SOURCE_DIR) + "/app/resources/images/" + name;
    };
    auto first = sampleEntry(kEntry);
    first->userPhotos = {picture("babyShow_bg@2x.png"), picture("star_shining@2x.png")};
    auto second = sampleEntry(kOtherEntry);
    second->userPhotos = {picture("babyShow_Next@2x.png")};
    open({first, second}, 0);
    ASSERT_TRUE(settle());
    auto photos = std::dynamic_pointer_cast<MWRecordImageView>(page->entryViews().photoView);
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->frame(), ui::Rect(0, 0, 320, 320));
    EXPECT_EQ(photos->imageCount(), 2u);
    auto player = page->entryViews().player->delegate().lock();
    ASSERT_TRUE(player);
    player->recordPlay();
    EXPECT_TRUE(photos->isAnimating());
    player->recordPause();
    EXPECT_FALSE(photos->isAnimating()) << "paused, the photos rest";
    player->recordPlay();
    EXPECT_TRUE(photos->isAnimating());

    const bool hidden = page->barsHidden();
    ASSERT_TRUE(ui::TestDriver::tap(photos));
    EXPECT_NE(page->barsHidden(), hidden);
    ASSERT_TRUE(ui::TestDriver::tap(photos));
    EXPECT_EQ(page->barsHidden(), hidden);

    player->recordStop(SoundPipe::StopReasonEOF);
    ASSERT_EQ(page->recordIndex(), 1);
    EXPECT_EQ(photos->imageCount(), 1u) << "the next entry's photo alone";
    ASSERT_TRUE(settle());
}

// Releasing the slider seeks the entry's stream: a short entry (3 s) is sought to its end, which ends it,
// and the next entry plays.
TEST_F(EntryPageTest, ReleasingTheSliderSeeksTheStream) {
    auto first = sampleEntry(kEntry);
    first->audioUrl = server().baseUrl() + "/audio/1001.mp3";
    first->duration = 3;
    open({first, sampleEntry(kOtherEntry)}, 0);
    ASSERT_TRUE(settle());
    const auto& player = page->entryViews().player;
    // The stream loads on its own thread and plays on the clock: move the clock in small steps until
    // `done` holds (bounded in real time), each step once the feeding thread has caught up with the clock —
    // on a busy machine a clock run ahead of it would play the entry through before the thread took a seek.
    const auto runClockUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto feederSettled = [&] {
            const auto& stream = player->player();
            return !stream || stream->isFeederSettled();
        };
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            while (!feederSettled() && std::chrono::steady_clock::now() < deadline)
                core::RunLoop::main()->runUntil(feederSettled, std::chrono::milliseconds(20));
            clock_.advance(0.01);
            core::RunLoop::main()->runUntilIdle();
        }
        return done();
    };
    ASSERT_TRUE(runClockUntil([&] {
        const auto& stream = player->player();
        return stream && stream->duration() > 0 && stream->loadingProgress() >= stream->duration();
    }));
    ASSERT_EQ(page->recordIndex(), 0) << "the whole entry loaded before it ended";
    const double released = clock_.now();
    page->drugStopAtPoint(0.3f);
    runClockUntil([&] { return page->recordIndex() != 0; });
    EXPECT_EQ(page->recordIndex(), 1);
    EXPECT_LT(clock_.now() - released, 2.5) << "ended by the seek, not by playing the 3 s through";
    ASSERT_TRUE(settle());
}

// The title bar takes its white ground once the table is scrolled by 260 points or more.
TEST_F(EntryPageTest, ScrollingTheTableTurnsTheTitleBarWhite) {
    open({sampleEntry(kEntry)}, 0);
    ASSERT_TRUE(settle());
    const auto& table = page->entryViews().tableView;
    const auto& title = page->entryViews().navView;
    EXPECT_FALSE(title->isWhiteBgShown());
    for (const auto& [offset, white] : std::vector<std::pair<double, bool>>{
             {100, false}, {259, false}, {260, true}, {400, true}, {120, false}}) {
        SCOPED_TRACE(offset);
        table->setContentOffset(ui::Point{0, offset});
        EXPECT_EQ(title->isWhiteBgShown(), white);
    }
}

TEST_F(EntryPageTest, OpeningASecondEntryReusesThePageOnTheStack) {
    open({sampleEntry(kEntry), sampleEntry(kOtherEntry)}, 0);
    ASSERT_TRUE(settle());
    nav->pushViewController(std::make_shared<MWBaseViewController>(), false);
    ui::TestDriver::runDue();
    auto again = MWEntryPageOpener::openEntryPage(nav, page->playList(), 1, {});
    ui::TestDriver::runDue();
    ASSERT_TRUE(settle());
    EXPECT_EQ(again, page);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(page->currentRecord()->recordID, kOtherEntry);
}

} // namespace
