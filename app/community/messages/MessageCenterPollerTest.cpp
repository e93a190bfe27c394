// The message-centre poller against the local content server: when it polls (manual clock), how a batch
// is merged into the cached list, what is written to the user's cache file and what is posted.
#include <gtest/gtest.h>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWAccountNotifications.h"
#include "app/community/MWMessageCenterManage.h"
#include "app/community/messages/MWMessageCenterData.h"
#include "app/community/messages/MWMessageCenterFootAction.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "testing/content-server/MessageServant.h"

namespace {

using content_server::MessageServant;
using List = MWMessageCenterFootAction::MessageList;

// Runs the message-centre poller, its fetch action and the cache file end to end against a local
// content server, with a manual clock instead of waiting. A test signs a user in and prepares the
// server's reply, then tick moves the clock and waits until the fetch has taken its answer. The
// outcome is read from the notifications the fixture collects and from the cache file, which is
// read back after the poll. The reply and the sign-in have to be in place before the fetch starts.
// The merge, file-name and damaged-file tests call the static functions directly and need no
// server reply.
constexpr int64_t kUser = 4096;

// Without an icon the key is left out altogether, so the reader meets a missing value and not an
// empty string.
core::Json message(int32_t id, int type = 1, std::optional<std::string> icon = std::nullopt) {
    core::Json m = {{"id", id},        {"type", type}, {"title", "t" + std::to_string(id)},
                    {"text", "hello"}, {"ctime", 100}, {"story_id", 7},
                    {"ex", id + 1},    {"ex1", 0},     {"send_user", 5}};
    if (icon) m["icon"] = *icon;
    return m;
}

// Ids run upwards from firstId, so listOf(1, 3) holds 1, 2, 3. Position and id stay in step, which
// lets the merge tests tell from the ids at either end what was dropped.
List listOf(int32_t firstId, size_t n) {
    List list;
    for (size_t i = 0; i < n; ++i)
        list.push_back(MWMessageCenterData::fromDictionary(message(firstId + static_cast<int32_t>(i))));
    return list;
}

// Keeps the list order, so comparing the result checks the order as well as the content.
std::vector<int32_t> ids(const List& list) {
    std::vector<int32_t> out;
    for (const auto& m : list)
        out.push_back(m->msgid);
    return out;
}

class MessageCenterPollerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        // A statistics id other than 0 keeps device registration out of these tests; the last test
        // sets it back to 0 to bring it about.
        MWUserDefaults::setInteger(77, "gwretstat");
        // The callbacks write into the fixture through this, so their tokens are members and end
        // with it. Only userInfo is kept, one entry per notification, which makes the size of
        // posted the number of posts.
        observations_.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kMWMessageCenterNotification,
            [this](const core::Notification& n) { posted.push_back(n.userInfo); }));
        observations_.push_back(core::NotificationCenter::defaultCenter().addObserver(
            kMWShowBadgeIconNotification, [this](const core::Notification&) { ++badges; }));
    }
    void TearDown() override {
        // The poller is a shared instance that would carry its timer and fetch into the next test.
        // It goes before the base class tears down what the test ran against.
        MWMessageCenterManage::destroyInstance();
        ServerCallTest::TearDown();
    }

    // Writes the stored login only and posts nothing: a poller that is already there learns of it
    // through the login notification or a new start().
    static void signIn() {
        account_test::writeLoginRecord("ticket-1", "open-1", std::to_string(kUser));
        account_test::writeProfile("Bao");
    }

    // Moves the clock by `seconds`, runs what became due and waits for a fetch that started to answer.
    bool tick(double seconds) {
        clock_.advance(seconds);
        core::RunLoop::main()->runUntilIdle();
        auto poller = MWMessageCenterManage::initMessageManage();
        auto action = poller->messageAction();
        // No action means that no fetch was started, so a false result before the interval is over
        // is the proof of silence.
        if (!action) return false;
        // The action lets go of its service once it is answered. tick(0) therefore also serves to
        // wait for a fetch that a test started by hand. If no answer comes within ten seconds the
        // result is false too.
        return core::RunLoop::main()->runUntil([&] { return action->service() == nullptr; },
                                               std::chrono::milliseconds(10000));
    }

    // The server's count runs on within a test, so a test with several cases compares it with an
    // earlier value.
    static size_t polls() { return MessageServant::shared().pollCount(); }

    std::vector<core::Json> posted;
    int badges = 0;
    std::vector<core::ObserverToken> observations_;
};

TEST_F(MessageCenterPollerTest, PollsOnlyWhileSignedInOneIntervalAfterTheStart) {
    auto poller = MWMessageCenterManage::initMessageManage();
    poller->start();
    EXPECT_FALSE(poller->isRunning());

    signIn();
    // The start() made while signed out left the timer off; the notification alone turns it on.
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
    ASSERT_TRUE(poller->isRunning());
    poller->start(); // idempotent: still one timer

    // No setting gives 60 s: nothing before, one poll at the minute.
    EXPECT_FALSE(tick(59));
    EXPECT_EQ(polls(), 0u);
    ASSERT_TRUE(tick(1));
    // A second timer from the repeated start() would show here as two polls.
    EXPECT_EQ(polls(), 1u);
    ASSERT_EQ(posted.size(), 1u); // the sample batch of a new user
    EXPECT_EQ(posted[0]["count"], 3);
    EXPECT_EQ(posted[0]["newmsg"], true);
    EXPECT_EQ(badges, 1);

    poller->stop();
    EXPECT_FALSE(poller->isRunning());
    // Ten intervals of 60 s, so a timer that survived stop() would have polled by now.
    clock_.advance(600);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(polls(), 1u);
}

// 0 (no interval given), a negative interval and one under 10 s poll every 60 s; from 10 s on the interval is
// kept as it is.
TEST_F(MessageCenterPollerTest, TheIntervalSettingAndItsDefault) {
    signIn();
    struct Case {
        int64_t stored;
        double interval;
    };
    // The limit lies between 9 and 10: a stored 9 falls back to 60 s, a stored 10 is used as it
    // is.
    for (Case c : {Case{0, 60}, Case{-5, 60}, Case{1, 60}, Case{9, 60}, Case{10, 10}, Case{120, 120}}) {
        SCOPED_TRACE(c.stored);
        MWUserDefaults::setMessageCenterInterval(c.stored);
        const size_t before = polls();
        auto poller = MWMessageCenterManage::initMessageManage();
        poller->start();
        // For a stored 10 this is 9 s without a poll; the one second that follows completes the
        // interval and brings exactly one.
        EXPECT_FALSE(tick(c.interval - 1));
        EXPECT_EQ(polls(), before);
        ASSERT_TRUE(tick(1));
        EXPECT_EQ(polls(), before + 1);
        // start() does nothing on a running timer, so the next case needs a new instance to take
        // up its setting. A new instance also has no fetch yet, on which the false result of the
        // early tick depends.
        MWMessageCenterManage::destroyInstance();
    }
}

TEST_F(MessageCenterPollerTest, ABatchGoesInFrontOfTheCachedListAndTheFileIsRewritten) {
    signIn();
    const std::string user = std::to_string(kUser);
    // Fills the list to its limit of 1000, so that each new message has to push out an old one.
    ASSERT_TRUE(MWMessageCenterData::writeCache(user, listOf(1, 1000), 1000));
    std::vector<core::Json> batch;
    // Nine plain messages and, as the tenth, one of type 2 with an icon of its own.
    for (int32_t i = 0; i < 10; ++i)
        batch.push_back(message(5000 + i, i == 9 ? 2 : 1,
                                i == 9 ? std::optional<std::string>("http://x/n.png") : std::nullopt));
    MessageServant::shared().queueMessages(kUser, batch);
    MessageServant::shared().queueMessages(kUser, {}); // not a new user: no sample messages

    auto poller = MWMessageCenterManage::initMessageManage();
    poller->start();
    ASSERT_TRUE(tick(60));

    auto cache = MWMessageCenterData::readCache(user);
    ASSERT_EQ(cache.messages.size(), 1000u);
    // count is the number of entries stored, while total now follows the poll: ten, although the
    // file holds a thousand.
    EXPECT_EQ(cache.count, 1000);
    EXPECT_EQ(cache.total, 10);
    // The ten new ones first, then the 990 newest of the old list.
    EXPECT_EQ(cache.messages[0]->msgid, 5000);
    EXPECT_EQ(cache.messages[9]->msgid, 5009);
    EXPECT_EQ(cache.messages[9]->icon, "http://x/n.png");
    EXPECT_EQ(cache.messages[10]->msgid, 1);
    // The old list ran from 1 to 1000; its last ten, 991 to 1000, made room for the batch.
    EXPECT_EQ(cache.messages[999]->msgid, 990);
    // A system notice with its own icon still marks the batch as new.
    ASSERT_EQ(posted.size(), 1u);
    // count is the size of the batch, not of the merged list.
    EXPECT_EQ(posted[0], (core::Json{{"newmsg", true}, {"count", 10}}));
    // The file is a whole XML property list and no temporary file is left beside it.
    auto path = MWMessageCenterData::cachePath(user);
    ASSERT_TRUE(path);
    auto bytes = core::files::readAll(*path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->rfind("<?xml", 0), 0u);
    // The user's own file is the single entry; a temporary file left by the atomic write would be
    // a second one.
    EXPECT_EQ(core::files::list(core::AppFolders::documents() + "/cacheFolder/messageCache").size(), 1u);
}

TEST_F(MessageCenterPollerTest, MergeDropsOnlyTheExcessFromTheOldEnd) {
    struct Case {
        // 950 and 99 make 1049, so 49 must go, and they come from the end of the old list in both
        // modes: ids 902 to 950. Polling puts the batch first and ends at 901. Page mode puts the
        // old list first, so 901 is followed directly by 10000 and the batch stays whole up to
        // 10098. With no old entries, a batch of 1200 is itself cut to its first 1000.
        size_t old, batch;
        bool pageMode;
        size_t size;
        int32_t first, last;
    };
    // Old ids start at 1, batch ids at 10000.
    for (Case c : {Case{950, 99, false, 1000, 10000, 901}, Case{950, 99, true, 1000, 1, 10098},
                   Case{10, 5, false, 15, 10000, 10}, Case{10, 5, true, 15, 1, 10004},
                   Case{0, 1200, false, 1000, 10000, 10999}, Case{500, 0, false, 500, 1, 500}}) {
        SCOPED_TRACE(testing::Message() << c.old << "+" << c.batch << (c.pageMode ? " page" : " poll"));
        auto merged =
            MWMessageCenterFootAction::addMessageList(listOf(1, c.old), listOf(10000, c.batch), c.pageMode);
        ASSERT_EQ(merged.size(), c.size);
        EXPECT_EQ(merged.front()->msgid, c.first);
        EXPECT_EQ(merged.back()->msgid, c.last);
    }
}

TEST_F(MessageCenterPollerTest, TheCacheFileIsNamedOnlyByADigitUserId) {
    auto list = listOf(1, 2);
    // The whole string has to be digits: one trailing space, a sign or a line break inside is
    // enough to refuse it, as are path parts and the empty string.
    for (std::string bad : {"", "../4096", "12/3", "abc", "4096 ", "-1", "1\n2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(MWMessageCenterData::cachePath(bad));
        EXPECT_FALSE(MWMessageCenterData::writeCache(bad, list, 2));
        EXPECT_TRUE(MWMessageCenterData::readCache(bad).messages.empty());
    }
    EXPECT_FALSE(
        core::files::exists(core::AppFolders::documents() + "/cacheFolder/messageCache/..message.plist"));
    ASSERT_TRUE(MWMessageCenterData::writeCache("4096", list, 2));
    EXPECT_EQ(ids(MWMessageCenterData::readCache("4096").messages), (std::vector<int32_t>{1, 2}));
}

TEST_F(MessageCenterPollerTest, DamagedCacheFilesGiveAnEmptyOrBoundedList) {
    const auto path = *MWMessageCenterData::cachePath("4096");
    // The damaged files are written directly and not through writeCache, so the folder has to be
    // made first.
    core::files::createFolders(core::AppFolders::documents() + "/cacheFolder/messageCache");
    struct Case {
        const char* name;
        core::Json file;
        size_t expected;
    };
    // A count of 0 or of the wrong type gives an empty list even though entry "0" is there. The
    // huge count is cut to the file's three members (count, total and "0"), so three entries come
    // back. An entry that is no dictionary still takes its place in the list, hence 2 in the last
    // case.
    for (const Case& c : {Case{"count 0", {{"count", 0}, {"0", message(1)}}, 0},
                          Case{"count a string", {{"count", "1"}, {"0", message(1)}}, 0},
                          // A count beyond what the file holds reads no more entries than it has members.
                          Case{"huge count", {{"count", 2000000000}, {"total", 1}, {"0", message(1)}}, 3},
                          Case{"entry of another type", {{"count", 2}, {"0", "x"}, {"1", message(2)}}, 2}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(core::files::writeAtomically(path, *core::PropertyList::toXml(c.file)).ok());
        auto cache = MWMessageCenterData::readCache("4096");
        EXPECT_EQ(cache.messages.size(), c.expected);
    }
    ASSERT_TRUE(core::files::writeAtomically(path, "not a plist").ok());
    EXPECT_TRUE(MWMessageCenterData::readCache("4096").messages.empty());
}

TEST_F(MessageCenterPollerTest, OddRepliesGiveThePartsCountsAndStoreNothingHalfWay) {
    signIn();
    const std::string user = std::to_string(kUser);
    ASSERT_TRUE(MWMessageCenterData::writeCache(user, listOf(1, 3), 3));
    const auto path = *MWMessageCenterData::cachePath(user);
    const auto before = *core::files::readAll(path);
    struct Case {
        const char* name;
        core::Json response;
        // The notification follows the reply's count and the file follows msgs, so the two can
        // differ: a count of 3 without messages posts 3 and writes nothing, two messages with
        // count 0 are stored silently. A count of 1e12 saturates to INT32_MAX.
        std::optional<int32_t> postedCount; // nothing: no notification
        bool rewritten;
    };
    const core::Json two = core::Json::array({message(50), message(51)});
    for (const Case& c : {
             Case{"count without messages",
                  {{"total", 9}, {"count", 3}, {"msgs", core::Json::array()}},
                  3,
                  false},
             Case{"messages with count 0", {{"total", 9}, {"count", 0}, {"msgs", two}}, std::nullopt, true},
             Case{"huge count",
                  {{"total", 1e300}, {"count", 1e12}, {"msgs", core::Json::array()}},
                  INT32_MAX,
                  false},
             Case{"wrong types", {{"total", "9"}, {"count", "3"}, {"msgs", "none"}}, std::nullopt, false},
             Case{"response not an object", core::Json::array({1, 2}), std::nullopt, false},
             Case{
                 "entries of the wrong types",
                 {{"count", 1},
                  {"msgs", core::Json::array({{{"id", "x"}, {"type", "2"}, {"text", 5}, {"ctime", -3}}, 7})}},
                 1,
                 true},
         }) {
        SCOPED_TRACE(c.name);
        // Puts the same three cached messages back, so that a case does not merge into the result
        // of the one before.
        ASSERT_TRUE(core::files::writeAtomically(path, before).ok());
        posted.clear();
        MessageServant::shared().setNextPollResponse(c.response);
        auto poller = MWMessageCenterManage::initMessageManage();
        // Starts the fetch without the timer; tick(0) then only waits for its answer.
        poller->getCenterMessage();
        ASSERT_TRUE(tick(0));
        if (c.postedCount) {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0]["count"], *c.postedCount);
        } else {
            EXPECT_TRUE(posted.empty());
        }
        EXPECT_EQ(*core::files::readAll(path) != before, c.rewritten);
    }
    // The last case: the string type "2" is a system notice; other wrong-typed values read as 0.
    auto cache = MWMessageCenterData::readCache(user);
    ASSERT_EQ(cache.messages.size(), 5u); // two new (one not even a dictionary) before the three cached
    EXPECT_EQ(cache.messages[0]->typeValue(), MWMessageCenterData::kTypeSystem);
    EXPECT_EQ(cache.messages[0]->msgid, 0);
    // The field is unsigned, so the -3 of the reply is clamped to 0.
    EXPECT_EQ(cache.messages[0]->msgctime, 0u);
    // The number 5 is not turned into text: the field has no value at all, which differs from an
    // empty string.
    EXPECT_FALSE(cache.messages[0]->text);
    EXPECT_EQ(cache.messages[1]->msgid, 0);
}

TEST_F(MessageCenterPollerTest, AnExpiredLoginReachesDelegatesAsItsOwnError) {
    struct Case {
        int32_t ret;
        int expectedCode;
    };
    // Codes 11 and 12 both become the login-expired error with its own domain and code, so a
    // delegate can tell them from a plain failure such as 3.
    for (Case c : {Case{11, kMWLoginExpiredErrorCode}, Case{12, kMWLoginExpiredErrorCode}, Case{3, 2}}) {
        SCOPED_TRACE(c.ret);
        MessageServant::shared().failNext(MessageServant::kPollCID, c.ret);
        auto delegate = std::make_shared<RecordingActionDelegate>();
        auto action = MWMessageCenterFootAction::initWithMessageLastItem({});
        // The delegate is set before start() so that it is there when the answer arrives. The
        // action runs on its own here, without the poller.
        action->setActionDelegate(delegate);
        action->start(true);
        ASSERT_TRUE(waitForAnswers(*delegate));
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].code, c.expectedCode);
        if (c.ret != 3) {
            EXPECT_EQ(delegate->errors[0].domain, kMWLoginExpiredErrorDomain);
        }
    }
}

TEST_F(MessageCenterPollerTest, ALogoutStopsTheTimerButTheFetchUnderWayStillReports) {
    signIn();
    auto poller = MWMessageCenterManage::initMessageManage();
    poller->start();
    poller->getCenterMessage(); // what the tick does; its answer waits for the main loop
    // Holding the action here lets the test watch this very fetch to its end, whatever the poller
    // does with its own reference at logout.
    auto action = poller->messageAction();
    ASSERT_TRUE(action);
    // The user logs out while the fetch is on the wire.
    GWLoginKeyChainHelper::removeAuthValueForKey("garrowUser", "Tencent");
    core::NotificationCenter::defaultCenter().post(kMWAccountLogoutNotification);
    EXPECT_FALSE(poller->isRunning());
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return action->service() == nullptr; },
                                                std::chrono::milliseconds(10000)));
    // The batch is still announced, but with no signed-in user it raises no badge and is written
    // to no cache file.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(badges, 0);
    EXPECT_FALSE(core::files::exists(*MWMessageCenterData::cachePath(std::to_string(kUser))));
}

TEST_F(MessageCenterPollerTest, EveryTickRegistersTheDeviceWhileItHasNoStatisticsId) {
    MWUserDefaults::setInteger(0, "gwretstat");
    // The server answers with id 0, so the device still has none after the first registration and
    // the second call has to register again.
    protocol().statServant().setDeviceID(0);
    auto poller = MWMessageCenterManage::initMessageManage();
    for (int i = 1; i <= 2; ++i) {
        poller->getCenterMessage();
        ASSERT_TRUE(core::RunLoop::main()->runUntil(
            [&] { return protocol().statServant().calls("regist").size() >= static_cast<size_t>(i); },
            std::chrono::milliseconds(10000)));
    }
    EXPECT_FALSE(poller->messageAction()); // not signed in: no fetch
}

} // namespace
