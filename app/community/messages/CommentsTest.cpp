// Comments against the local content server: the list (command 530) with its deletion filter, and the
// single first-in-first-out post queue (command 528) that answers each post by the caller's tag.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "testing/content-server/MessageServant.h"

namespace {

using content_server::MessageServant;

// Each test starts with a stored login (user 4096, ticket-1, open-1), so the credentials a request
// carries can be compared with known values.
class CommentsTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        account_test::writeLoginRecord("ticket-1", "open-1", "4096");
    }
    // The post queue sits in a static slot that outlives a test, so a test that stops early would
    // hand its queued posts and delegate to the next one. It is dropped before the base class
    // tears down because its destructor may still have to cancel a request.
    void TearDown() override {
        MWPostCommentAction::destoryAction();
        ServerCallTest::TearDown();
    }

    // Runs one list action to its end and gives back the MWListInfo it reported, or null when it
    // reported no data. The caller's shared pointer keeps the delegate alive meanwhile, as the
    // action holds it weakly.
    std::shared_ptr<MWListInfo> list(int32_t story, int32_t last,
                                     const std::shared_ptr<RecordingActionDelegate>& d) {
        RecordingActionDelegate& delegate = *d;
        auto action = std::make_shared<MWGetCommentListAction>(story, last);
        action->setActionDelegate(d);
        action->start();
        action->start(); // a second start while the first runs sends nothing
        EXPECT_TRUE(waitForAnswers(delegate));
        return delegate.datas.empty() ? nullptr : delegate.datas[0].as<MWListInfo>();
    }

    // The cast is not checked: MWGetCommentListAction puts nothing but MWCommentData into its
    // result.
    static std::vector<std::shared_ptr<MWCommentData>> comments(const MWListInfo& info) {
        std::vector<std::shared_ptr<MWCommentData>> out;
        for (const auto& e : info.result())
            out.push_back(e.as<MWCommentData>());
        return out;
    }
};

TEST_F(CommentsTest, TheListDropsDeletedCommentsButCountsThemInTheTotal) {
    auto info = list(MessageServant::kSampleRecording, 0, std::make_shared<RecordingActionDelegate>());
    ASSERT_TRUE(info);
    // The total is the server's number, not a count of the rows: 3 here, although only two
    // comments are shown.
    EXPECT_EQ(info->countInNet(), 3);
    auto shown = comments(*info);
    ASSERT_EQ(shown.size(), 2u); // the sample comment with "del" 1 is not shown
    EXPECT_EQ(shown[0]->commentID, 80002);
    // For a reply, message() puts the name of the person answered in front; storedMessage() is the
    // written text alone.
    EXPECT_EQ(shown[0]->message(), "回复小明爸爸:谢谢你的鼓励！");
    EXPECT_EQ(shown[0]->storedMessage(), "谢谢你的鼓励！");
    EXPECT_EQ(shown[1]->message(), "讲得真好听，声音很可爱！");
    EXPECT_EQ(shown[1]->tag, MWCommentData::kNoTag);
    // The height is measured on the whole shown text, prefix included.
    EXPECT_GE(shown[0]->numLineOfText(), 1);
    const double prefixed = shown[0]->textRect().width;
    shown[0]->reply_userName.reset();
    // Called for its measuring and not for its result: the width read next must belong to the text
    // without the prefix.
    shown[0]->numLineOfText();
    EXPECT_GT(prefixed, shown[0]->textRect().width);

    auto request = protocol().lastReceived("/micro_cloud/");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->envelope["cid"], 530);
    EXPECT_EQ(request->envelope["request"],
              (core::Json{{"story_id", MessageServant::kSampleRecording}, {"last", 0}, {"limit", 99}}));
    EXPECT_TRUE(request->envelope.contains("definition"));
    // The list goes out with user 0 although the fixture has stored a login; the posts further
    // down carry 4096.
    EXPECT_EQ(request->envelope["user"], 0);
}

// Each case replaces the server's answer to command 530. Whatever the shape of the reply, the
// action must still report a list, if need be an empty one with a total of 0, and not an error.
TEST_F(CommentsTest, OddListRepliesGiveThePartsResults) {
    struct Case {
        const char* name;
        core::Json response;
        int32_t total;
        std::vector<int32_t> ids;
    };
    // Both values of "del" that hide a comment, 1 and 100, appear here; the "huge numbers" case
    // uses 2, which does not hide its entry.
    const core::Json all = core::Json::array({{{"id", 1}, {"del", 1}}, {{"id", 2}, {"del", 100}}});
    // A total given as text counts as 0. In "huge numbers", 1e15 and 1e12 are both cut to
    // INT32_MAX, and the entries "x" and 3 are passed over because they are not objects.
    for (const Case& c : {
             Case{"every entry deleted", {{"total", 2}, {"comments", all}}, 2, {}},
             Case{"wrong types", {{"total", "2"}, {"comments", {{"a", 1}}}}, 0, {}},
             Case{"huge numbers",
                  {{"total", 1e15}, {"comments", {{{"id", 1e12}, {"del", 2}}, "x", 3}}},
                  INT32_MAX,
                  {INT32_MAX}},
             Case{"no response", nullptr, 0, {}},
         }) {
        SCOPED_TRACE(c.name);
        // Capturing the case by reference is enough, as list() waits for the answer before the
        // loop moves on.
        protocol().handleCommand(530, [&c](const core::Json&) {
            core::Json reply = {{"ret", 0}};
            if (!c.response.is_null()) reply["response"] = c.response;
            return reply;
        });
        auto info = list(5, 0, std::make_shared<RecordingActionDelegate>());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->countInNet(), c.total);
        std::vector<int32_t> ids;
        for (const auto& d : comments(*info))
            ids.push_back(d->commentID);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(CommentsTest, PostsGoOutOneAfterAnotherAndAnswerByTag) {
    auto delegate = std::make_shared<RecordingActionDelegate>();
    // The first post is sent inside addStoryID(), before any delegate is set. That works because
    // its answer is only handled once the test waits.
    ASSERT_TRUE(MWPostCommentAction::addStoryID(7, std::string("first"), -1, 0));
    MWPostCommentAction::setDelegate(delegate);
    auto action = MWPostCommentAction::currentAction();
    ASSERT_TRUE(action);
    auto inFlight = action->service();
    ASSERT_TRUE(inFlight);
    ASSERT_TRUE(MWPostCommentAction::addStoryID(7, std::string("second"), 0, 1));
    MWPostCommentAction::setDelegate(delegate);
    // The second waits behind the first: the same request is still the one in flight.
    EXPECT_EQ(action->service(), inFlight);
    // The post in flight stays at the head of the queue until it is answered, so it counts as
    // pending too.
    EXPECT_EQ(action->pendingCount(), 2u);

    ASSERT_TRUE(waitForAnswers(*delegate, 2));
    ASSERT_EQ(delegate->datas.size(), 2u);
    const auto first = *delegate->datas[0].as<core::Json>();
    const auto second = *delegate->datas[1].as<core::Json>();
    EXPECT_EQ(first["local"], 0);
    EXPECT_EQ(second["local"], 1);
    // The server's ids rise with each post it takes, so this shows the order of arrival.
    EXPECT_LT(first["net"].get<int64_t>(), second["net"].get<int64_t>());
    // The queue ran empty: the instance went, and its delegate with it.
    EXPECT_FALSE(MWPostCommentAction::currentAction());

    // Reply id -1 sends no "reply_id"; 0 sends "reply_id": 0.
    auto posts = MessageServant::shared().posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0], (core::Json{{"msg", "first"}, {"story_id", 7}}));
    EXPECT_EQ(posts[1], (core::Json{{"msg", "second"}, {"reply_id", 0}, {"story_id", 7}}));
    auto header = protocol().lastReceived("/micro_cloud/");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->envelope["user"], 4096);
    EXPECT_EQ(header->envelope["ticket"], "ticket-1");
    EXPECT_EQ(header->envelope["openid"], "open-1");
}

TEST_F(CommentsTest, AFailedPostIsReportedOnceAndTheNextStillGoesOut) {
    // The 5 asked for here reaches the delegate as code -7, the one code for which
    // MWCommentController shows a toast text of its own.
    MessageServant::shared().failNext(MessageServant::kPostCommentCID, 5);
    auto delegate = std::make_shared<RecordingActionDelegate>();
    ASSERT_TRUE(MWPostCommentAction::addStoryID(7, std::string("a"), -1, 10));
    ASSERT_TRUE(MWPostCommentAction::addStoryID(7, std::string("b"), -1, 11));
    MWPostCommentAction::setDelegate(delegate);
    ASSERT_TRUE(waitForAnswers(*delegate, 2));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, -7); // the story was deleted by its author
    ASSERT_EQ(delegate->datas.size(), 1u);
    // Tag 11 is the second post's: the failed head left the queue before the next was sent, so
    // each answer stays paired with its own post.
    EXPECT_EQ((*delegate->datas[0].as<core::Json>())["local"], 11);
}

TEST_F(CommentsTest, BlankTextIsRefusedAndLongTextIsPostedWhole) {
    for (std::optional<std::string> blank :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("   "),
          std::optional<std::string>("\t\n "), std::optional<std::string>("\xE3\x80\x80 ")}) {
        EXPECT_FALSE(MWPostCommentAction::addStoryID(7, blank, -1, 0));
    }
    // The text is checked before the shared instance is asked for, so a refused post does not even
    // create the queue.
    EXPECT_FALSE(MWPostCommentAction::currentAction());

    const std::string longText(10000, 'x');
    auto delegate = std::make_shared<RecordingActionDelegate>();
    ASSERT_TRUE(MWPostCommentAction::addStoryID(7, " " + longText, -1, 3));
    MWPostCommentAction::setDelegate(delegate);
    ASSERT_TRUE(waitForAnswers(*delegate));
    ASSERT_EQ(delegate->datas.size(), 1u);
    auto posts = MessageServant::shared().posts();
    ASSERT_EQ(posts.size(), 1u);
    // The leading space and all 10000 letters arrive: the queue neither trims nor cuts. The length
    // limit is applied by the comment page before it posts.
    EXPECT_EQ(posts[0]["msg"], " " + longText);
}

} // namespace
