// The contest requests against the local content server: what they send, how replies are read (odd lists
// included), what they leave in the cache and the settings, and the rank pages' memory cache.
#include <gtest/gtest.h>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWMyParticipatedAction.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/ContestTestSupport.h"
#include "app/contest/MWBusinessAction.h"
#include "app/contest/MWGVMatchListAction.h"
#include "app/contest/MWMatchRankAction.h"
#include "app/contest/MWMatchRankDataManager.h"
#include "app/contest/MWRankClassListAction.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBusinessData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Files.h"
#include "platform/core/Keychain.h"
#include "testing/content-server/ContestCatalogue.h"

namespace {

using content_server::ContestCatalogue;

// Runs contest actions against the local content server with fresh local state for each case. The
// store registry, the two contest caches and the data manager are process-wide, so what one case
// leaves there would otherwise answer the next one's lookups. A case starts an action with run,
// reads the delegate for the result and sentRequest for what went out, and calls drain before it
// looks at anything written on the work queue.
class ContestRequestsTest : public ContestServerTest {
protected:
    // The base comes first, then the store is reset and opened again, and last the objects that
    // hold pages in memory are dropped, so that no page from an earlier case hides what the newly
    // opened store holds.
    void SetUp() override {
        ContestServerTest::SetUp();
        GWStore::resetRegistry();
        GWStore::init();
        BGVCacheHelper::forgetMemoryCopy();
        MWMatchRankDataManager::destroyInstance();
    }
    // The order matters: queued work is waited for while the store is still registered, then the
    // queue goes, then callbacks still waiting on the main run loop are cleared so that they
    // cannot run into the next case. The caches and singletons follow, and the base, set up first,
    // is taken down last.
    void TearDown() override {
        drain();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        BGVCacheHelper::forgetMemoryCopy();
        MWMatchRankDataManager::destroyInstance();
        MWDataManager::destroyInstance();
        ContestServerTest::TearDown();
    }
    // Waits by sending an empty job through the work queue, so jobs queued earlier have had their
    // turn when it returns. ASSERT_TRUE leaves only this function: a failed wait marks the test as
    // failed, but the caller carries on.
    static void drain() {
        ASSERT_TRUE(runOnWorkQueueAndWait([] {}));
    }
    // Removes the three login items that signIn stores, under the same service name. The results
    // are ignored, so an item that is already gone does not fail the test. The profile that signIn
    // also writes stays.
    static void signOut() {
        auto keychain = core::Keychain::shared();
        for (const char* key : {"garrowUser", "openID", "accessToken"})
            (void)keychain->remove(
                core::KeychainQuery{MWAccountCommonMethod::kLoginRecordService, std::nullopt, key});
    }
};

// Follows one successful reply to each place it ends up: the delegate, the settings and the cache.
// The settings are checked straight after the run, the cache only after drain, because it is
// filled through the work queue.
TEST_F(ContestRequestsTest, ContestListFillsCacheAndSettingsFromTheSampleServer) {
    auto delegate = run(MWGVMatchListAction::initActionWith(0, 100));
    ASSERT_EQ(delegate->datas.size(), 1u);
    auto matches = delegate->datas[0].as<MWMatchDataList>();
    ASSERT_TRUE(matches);
    ASSERT_EQ(matches->size(), 3u);
    EXPECT_EQ((*matches)[0]->ID, ContestCatalogue::kRunningContest);
    EXPECT_TRUE((*matches)[0]->hasHot);
    EXPECT_EQ((*matches)[0]->titles, (std::vector<std::string>{"金奖", "银奖", "铜奖"}));

    auto sent = sentRequest();
    EXPECT_EQ(sent["cid"], 514);
    EXPECT_EQ(sent["stamp"], 0);
    EXPECT_EQ(sent["request"], core::Json({{"lastid", 0}, {"percount", 100}}));

    // Three contests arrive but the count is 1: the ended and the upcoming one are reported and
    // cached without being counted.
    EXPECT_EQ(MWUserDefaults::integerForKey("MWCurrentActivityCount"), 1); // running only
    EXPECT_EQ(MWUserDefaults::integerForKey("match_list_last_request_stmap"), 1500000000);
    drain();
    auto cached = BGVCacheHelper::getMatchList();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->matchList.size(), 3u);
    EXPECT_EQ(cached->matchList[2]->ID, ContestCatalogue::kUpcomingContest);
}

// Feeds the list action hand-made replies and checks two results for each: the list handed to the
// delegate and the stored running count. An empty array is a real answer and stores 0, while a
// list without a single usable contest is reported as no data and leaves the count untouched.
TEST_F(ContestRequestsTest, ContestListRepliesTable) {
    const double now = 1500000000;
    struct Case {
        const char* name;
        core::Json response;  // null: no "response"
        bool reportsList;     // an array (possibly empty) rather than no data
        std::vector<int> ids; // contests reported
        int64_t runningCount; // stored count, or -1 for "left as it was"
    };
    // In the mixed case only id 8 survives, and since it begins and ends exactly now it counts as
    // running, giving 1. In the bounds case contest 1 begins now and contest 2 ends now, so both
    // count; contest 3 ended a second ago and contest 4 starts in a second, which gives 2 out of 4
    // reported.
    const Case cases[] = {
        {"explicitly empty list", {{"total", 0}, {"itemlist", core::Json::array()}}, true, {}, 0},
        {"missing list", {{"total", 5}}, false, {}, -1},
        {"list that is no array", {{"itemlist", {{"id", 1}}}}, false, {}, -1},
        {"no response", nullptr, false, {}, -1},
        {"ids 0, negative, text and non-objects dropped",
         {{"itemlist",
           core::Json::array(
               {{{"id", 0}}, {{"id", -3}}, {{"id", "7"}}, 5, {{"id", 8}, {"begin", now}, {"end", now}}})}},
         true,
         {8},
         1},
        {"only bad ids: no list", {{"itemlist", core::Json::array({{{"id", 0}}})}}, false, {}, -1},
        {"bounds are inclusive; ended and upcoming are not running",
         {{"itemlist", core::Json::array({{{"id", 1}, {"begin", now}, {"end", now + 5}},
                                          {{"id", 2}, {"begin", now - 5}, {"end", now}},
                                          {{"id", 3}, {"begin", now - 9}, {"end", now - 1}},
                                          {{"id", 4}, {"begin", now + 1}, {"end", now + 9}}})}},
         true,
         {1, 2, 3, 4},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is preset to -1, which no reply produces, so "left as it was" can be told
        // apart from a stored 0.
        MWUserDefaults::setInteger(-1, "MWCurrentActivityCount");
        core::Json answer{{"ret", 0}, {"stamp", 3}};
        // A null response leaves the key out of the reply altogether, rather than sending it with
        // a null value.
        if (!c.response.is_null()) answer["response"] = c.response;
        // The reply is captured by value because the handler outlives this pass of the loop. The
        // next pass replaces the handler for the same command.
        protocol().handleCommand(514, [answer](const core::Json&) { return answer; });
        auto delegate = run(MWGVMatchListAction::initActionWith(0, 100));
        // Even a reply without a usable list counts as success: the delegate gets one data
        // callback, and only its content is empty.
        ASSERT_EQ(delegate->datas.size(), 1u);
        auto list = delegate->datas[0].as<MWMatchDataList>();
        EXPECT_EQ(static_cast<bool>(list), c.reportsList);
        std::vector<int> ids;
        if (list)
            for (const auto& m : *list)
                ids.push_back(m->ID);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(MWUserDefaults::integerForKey("MWCurrentActivityCount"), c.runningCount);
    }
}

// A non-zero "ret" must leave no trace. The request stamp has to stay unset as well, since it
// feeds the frequency query, and drain runs before the cache check so that a late write would be
// noticed.
TEST_F(ContestRequestsTest, AFailedContestListStoresNothing) {
    protocol().handleCommand(514, [](const core::Json&) { return core::Json{{"ret", 5}}; });
    auto delegate = run(MWGVMatchListAction::initActionWith(0, 100));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].domain, kMWServiceErrorDomain);
    EXPECT_TRUE(MWUserDefaults::valueForKey("match_list_last_request_stmap").is_null());
    drain();
    EXPECT_FALSE(BGVCacheHelper::getMatchList());
}

// Passing false answers true here, and so does passing true while no request stamp is stored.
// After that the answer depends on the distance between the stored stamp and the clock, compared
// with the 86400 seconds kept in "next_req_time".
TEST_F(ContestRequestsTest, FrequencyQuery) {
    EXPECT_TRUE(MWGVMatchListAction::setRequestFrequencySwitchEnabled(false));
    EXPECT_TRUE(MWGVMatchListAction::setRequestFrequencySwitchEnabled(true)); // never asked before
    EXPECT_EQ(MWUserDefaults::integerForKey("next_req_time"), 86400);
    struct Case {
        int64_t last;
        bool due;
    };
    // The limit itself is not yet due: 86400 seconds after the last request gives false, 86401
    // gives true. A stamp 86401 seconds in the future gives true too, so a clock that was set back
    // cannot block requests until it catches up.
    for (const Case& c : {Case{1500000000 - 86400, false}, Case{1500000000 - 86401, true},
                          Case{1500000000 + 86401, true} /* clock set back */}) {
        MWUserDefaults::setInteger(c.last, "match_list_last_request_stmap");
        EXPECT_EQ(MWGVMatchListAction::setRequestFrequencySwitchEnabled(true), c.due) << c.last;
    }
}

// The user is signed in on purpose: the empty "ticket" and "openid" and the user 0 below then show
// that rank requests leave the login out, not that there was none to send.
TEST_F(ContestRequestsTest, RankActionsSendTheirTypesAndAPlainEnvelope) {
    signIn();
    struct Case {
        std::shared_ptr<MWMatchRankAction> action;
        int wireType, lastID, perCount;
    };
    // Refresh and load-more share wire type 3 and differ only in "lastid": a refresh sends 0, a
    // load-more sends the id it was given. The 77 passed to the other three actions does not
    // appear in the request.
    const Case cases[] = {
        {std::make_shared<MWMatchRankHotAction>(101, 77u), 2, 0, 51},
        {std::make_shared<MWMatchRankNewRefreshAction>(101, 77u), 3, 0, 21},
        {std::make_shared<MWMatchRankNewLoadMoreAction>(101, 101005), 3, 101005, 21},
        {std::make_shared<MWMatchRankTotalAction>(101, 77u), 1, 0, 99},
    };
    for (const auto& c : cases) {
        auto delegate = run(c.action);
        ASSERT_EQ(delegate->datas.size(), 1u);
        auto sent = sentRequest();
        EXPECT_EQ(sent["cid"], 515);
        // The whole request object is compared, so an additional field would fail the test just as
        // a missing one would.
        EXPECT_EQ(
            sent["request"],
            core::Json(
                {{"gameid", 101}, {"lastid", c.lastID}, {"percount", c.perCount}, {"type", c.wireType}}));
        EXPECT_EQ(sent["stamp"], 0);
        EXPECT_EQ(sent["user"], 0);
        EXPECT_EQ(sent["ticket"], "");
        EXPECT_EQ(sent["openid"], "");
        EXPECT_EQ(sent["api_version"], 3);
        EXPECT_EQ(sent["definition"], 2);
        auto page = delegate->datas[0].as<MWGVData>();
        ASSERT_TRUE(page);
        // The total is the number of entries in the contest, not the number on this page.
        EXPECT_EQ(page->total, static_cast<uint32_t>(ContestCatalogue::kEntriesPerContest));
        EXPECT_FALSE(page->itemList.empty());
    }
    // Any other client type sends no "type".
    run(std::make_shared<MWMatchRankAction>(101, 9, 0, 5, 0));
    EXPECT_FALSE(sentRequest()["request"].contains("type"));
    signOut();
}

// Checks the order of the hot page, then pages through the newest entries by handing the last
// record id of one page to the load-more action.
TEST_F(ContestRequestsTest, HottestPageComesInPraiseOrderAndPagesOn) {
    auto first = run(std::make_shared<MWMatchRankHotAction>(101, 0u))->datas[0].as<MWGVData>();
    ASSERT_TRUE(first);
    ASSERT_GE(first->itemList.size(), 2u);
    auto a = std::dynamic_pointer_cast<MWGVMetaData>(first->itemList[0]);
    auto b = std::dynamic_pointer_cast<MWGVMetaData>(first->itemList[1]);
    ASSERT_TRUE(a && b);
    EXPECT_GE(a->gamePraise, b->gamePraise);
    EXPECT_TRUE(a->audioUrl && a->audioUrl->starts_with("http://"));
    EXPECT_EQ(a->gameID, 101);

    auto newest = run(std::make_shared<MWMatchRankNewRefreshAction>(101, 0u))->datas[0].as<MWGVData>();
    const int32_t last = newest->itemList.back()->recordID;
    auto more = run(std::make_shared<MWMatchRankNewLoadMoreAction>(101, last))->datas[0].as<MWGVData>();
    ASSERT_FALSE(more->itemList.empty());
    // The two pages together hold two full pages or the whole contest, whichever is smaller. With
    // 20 entries on the first page and 30 in the contest, the second would bring 10, and min(40,
    // 30) is 30.
    EXPECT_EQ(newest->itemList.size() + more->itemList.size(),
              std::min<size_t>(2 * newest->itemList.size(), ContestCatalogue::kEntriesPerContest));
    // The id passed as "lastid" is exclusive: the next page starts after that entry and does not
    // repeat it.
    EXPECT_NE(more->itemList[0]->recordID, last);
}

// Moves the test clock around one saved page to find the edges of its lifetime, then drops the
// manager to see the persistent cache take over.
TEST_F(ContestRequestsTest, RankPageMemoryCacheFreshness) {
    auto manager = MWMatchRankDataManager::sharedInstance();
    EXPECT_FALSE(manager->getInfoWithMatchID(42, kMatchRankHot));

    auto page = std::make_shared<MWGVData>();
    auto e = std::make_shared<MWGVMetaData>();
    e->recordID = 1;
    page->itemList.push_back(e);
    manager->saveInfo(page, 42, kMatchRankHot);
    struct Step {
        double since; // seconds after the page was stored
        bool needRequest;
    };
    // Fresh up to 1800 s; a clock set back before the stored stamp asks for a request too.
    const double savedAt = clock_.now();
    // Each step sets the clock from the same saved time, so the steps do not add up. The page is
    // handed out in every case, even when stale; only its isNeedRequest flag tells the caller to
    // ask the server again.
    for (const Step& s : {Step{0, false}, Step{1800, false}, Step{1801, true}, Step{-1, true}}) {
        clock_.set(savedAt + s.since);
        auto got = manager->getInfoWithMatchID(42, kMatchRankHot);
        ASSERT_EQ(got, page);
        EXPECT_EQ(got->isNeedRequest, s.needRequest) << s.since;
    }
    clock_.set(savedAt + 5000);
    // At 5000 seconds the page is well past its 1800, and renewing the stamp alone makes it fresh
    // again without saving it anew.
    manager->modifyStampWithMatchID(42, kMatchRankHot);
    EXPECT_FALSE(manager->getInfoWithMatchID(42, kMatchRankHot)->isNeedRequest);

    // After the drop, the persistent cache answers: stale at first, fresh a minute later.
    drain();
    // Destroying the manager drops the pages held in memory. The drain before it matters: the copy
    // for the persistent cache is written on the work queue and has to be there before the new
    // manager looks for it.
    MWMatchRankDataManager::destroyInstance();
    manager = MWMatchRankDataManager::sharedInstance();
    auto stored = manager->getInfoWithMatchID(42, kMatchRankHot);
    ASSERT_TRUE(stored);
    // A different object with the same key shows that the page was rebuilt from storage and did
    // not survive in memory.
    EXPECT_NE(stored, page);
    EXPECT_TRUE(stored->isNeedRequest);
    clock_.advance(60);
    EXPECT_FALSE(manager->getInfoWithMatchID(42, kMatchRankHot)->isNeedRequest);
    // Pages are kept by contest and rank type together, so a saved hot page does not answer for
    // the total ranking of the same contest.
    EXPECT_FALSE(manager->getInfoWithMatchID(42, kMatchRankTotal));
}

// Covers the list of rank classes with its cache, then the list of one class. Well-formed sample
// replies come first, followed by hand-made ones with odd elements.
TEST_F(ContestRequestsTest, RankClassesAndRankListReplies) {
    auto classes = run(std::make_shared<MWRankClassListAction>(20, 0))->datas[0].as<MWGVData>();
    ASSERT_TRUE(classes);
    ASSERT_EQ(classes->classList.size(), 3u);
    EXPECT_EQ(classes->classList[2]->ctype, 2);
    // Children of a ctype 2 class are users, so the reading fills the general entry fields from
    // the author's: the record id from the author id, the summary from the name and the icon from
    // the figure.
    const auto& user = classes->classList[2]->storyChildren.at(0);
    EXPECT_EQ(user->recordID, user->authorID);
    EXPECT_EQ(user->summary, user->author);
    EXPECT_EQ(user->iconPicUrl, user->userFigure);
    EXPECT_EQ(sentRequest()["request"], core::Json({{"lastid", 0}, {"percount", 20}}));
    drain();
    EXPECT_EQ(BGVCacheHelper::getRankList(), classes); // kept at once in memory

    // A class of another ctype is dropped; a reply without "response" is an empty page left uncached.
    protocol().handleCommand(538, [](const core::Json&) {
        return core::Json{{"ret", 0},
                          {"stamp", 4},
                          {"response",
                           {{"total", 3},
                            {"itemlist", core::Json::array({{{"id", 1}, {"ctype", 1}},
                                                            {{"id", "2"}, {"ctype", 2}},
                                                            {{"id", 3}, {"ctype", 3}},
                                                            8})}}}};
    });
    auto odd = run(std::make_shared<MWRankClassListAction>(20, 0))->datas[0].as<MWGVData>();
    // Of the four elements, ctype 3 and the bare number 8 are dropped. The class whose id came as
    // text is kept, with id 0.
    ASSERT_EQ(odd->classList.size(), 2u);
    EXPECT_EQ(odd->classList[1]->baseID, 0); // an id sent as text
    protocol().handleCommand(538, [](const core::Json&) { return core::Json{{"ret", 0}, {"stamp", 4}}; });
    auto none = run(std::make_shared<MWRankClassListAction>(20, 0))->datas[0].as<MWGVData>();
    EXPECT_TRUE(none->classList.empty());
    // The stamp is read from the envelope, so it arrives even when "response" is missing.
    EXPECT_EQ(none->stamp, 4u);
    // The cache still returns the previous list, the very same object, so an empty page does not
    // overwrite a good one.
    EXPECT_EQ(BGVCacheHelper::getRankList(), odd);

    auto users =
        run(std::make_shared<MWRanklistAction>(ContestCatalogue::kUserClass, 21, 0))->datas[0].as<MWGVData>();
    EXPECT_FALSE(users->itemList.empty());
    EXPECT_EQ(sentRequest()["request"],
              core::Json({{"id", ContestCatalogue::kUserClass}, {"lastid", 0}, {"percount", 21}}));
    protocol().handleCommand(539, [](const core::Json&) {
        return core::Json{
            {"ret", 0},
            {"response", {{"total", 9}, {"ctype", 5}, {"itemlist", core::Json::array({{{"id", 1}}})}}}};
    });
    auto other = run(std::make_shared<MWRanklistAction>(1, 21, 0))->datas[0].as<MWGVData>();
    // The list's own ctype of 5 discards its entries, but the total of 9 is still read.
    EXPECT_TRUE(other->itemList.empty());
    EXPECT_EQ(other->total, 9u);
}

// Goes through the login states in order: signed out, signed in, and signed in with a login the
// server refuses. The odd replies in between need the valid login.
TEST_F(ContestRequestsTest, MyEntriesPagesSignedInAndFailsSignedOut) {
    auto signedOut = run(std::make_shared<MWMyParticipatedAction>(0));
    ASSERT_EQ(signedOut->errors.size(), 1u);
    EXPECT_EQ(signedOut->errors[0].code, -30002);
    // The missing login is noticed before anything is sent, so the server sees no request at all.
    EXPECT_EQ(protocol().requestCount("/micro_cloud/"), 0u);

    signIn();
    auto delegate = run(std::make_shared<MWMyParticipatedAction>(0));
    for (const auto& e : delegate->errors)
        ADD_FAILURE() << e.describe();
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_EQ(sentRequest()["request"], core::Json({{"lastid", 0}, {"percount", 99}}));
    auto info = delegate->datas[0].as<MWListInfo>();
    ASSERT_TRUE(info);
    EXPECT_GT(info->countInNet(), 0);
    EXPECT_EQ(static_cast<int32_t>(info->result().size()), info->countInNet());
    EXPECT_GT(info->totalPraiseCount(), 0);
    auto firstEntry = info->result()[0].as<MWParticipatedData>();
    ASSERT_TRUE(firstEntry);
    EXPECT_EQ(firstEntry->authorID, 5001);

    // Reading stops at the first element that is not an object; a missing list gives no entries.
    protocol().handleCommand(508, [](const core::Json&) {
        return core::Json{{"ret", 0},
                          {"response",
                           {{"total", 150001},
                            {"itemlist", core::Json::array({{{"id", 1}}, {{"id", 2}}, 7, {{"id", 3}}})}}}};
    });
    // Entries 1 and 2 come before the number 7 and are kept; entry 3 is a valid object but comes
    // after it and is lost. The total is passed on as sent, whatever the number of entries read.
    auto cut = run(std::make_shared<MWMyParticipatedAction>(0))->datas[0].as<MWListInfo>();
    EXPECT_EQ(cut->result().size(), 2u);
    EXPECT_EQ(cut->countInNet(), 150001);
    protocol().handleCommand(508, [](const core::Json&) {
        return core::Json{{"ret", 0}, {"response", {{"total", 2}}}};
    });
    auto empty = run(std::make_shared<MWMyParticipatedAction>(0))->datas[0].as<MWListInfo>();
    EXPECT_TRUE(empty->result().empty());
    EXPECT_EQ(empty->countInNet(), 2);

    // A login the server no longer accepts signs the user out.
    protocol().handleCommand(508, [](const core::Json&) { return core::Json{{"ret", 12}}; });
    // The action is held in a variable because needResend is read from it after the run.
    auto action = std::make_shared<MWMyParticipatedAction>(0);
    auto refused = run(action);
    ASSERT_EQ(refused->errors.size(), 1u);
    EXPECT_EQ(refused->errors[0].code, -30001);
    EXPECT_EQ(refused->errors[0].domain, MWMyParticipatedAction::kErrorDomain);
    EXPECT_TRUE(action->needResend());
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());
}

// These requests go to the "/story/" servant, so their envelopes are looked up directly;
// sentRequest only sees the micro-cloud one.
TEST_F(ContestRequestsTest, BusinessItemsByType) {
    // Activities carry the stored activity stamp; recommended apps keep stamp 0.
    core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
    // The stamp is stored as the real number 123.0 and must compare equal to 123 in the envelope.
    // It is still on disk when type 2 is requested below, which shows that this type ignores it.
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(core::Json{{"stamp", 123.0}}, "activityData"));
    auto activities = run(std::make_shared<MWBusinessAction>(3));
    EXPECT_EQ(protocol().lastReceived("/story/")->envelope["stamp"], 123);
    EXPECT_EQ(protocol().lastReceived("/story/")->envelope["request"],
              core::Json({{"type", 3}, {"height", 0}, {"width", 0}}));
    run(std::make_shared<MWBusinessAction>(2));
    EXPECT_EQ(protocol().lastReceived("/story/")->envelope["stamp"], 0);

    auto info = activities->datas.at(0).as<MWListInfo>();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->result().size(), 2u);
    auto item = info->result()[0].as<MWBusinessData>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ID, 301);
    EXPECT_EQ(item->businessType, 3);
    EXPECT_EQ(item->hot, 1);
    // Each reply is also kept in the shared data manager under its type written as text. TearDown
    // destroys that manager, so the entries do not reach the next case.
    auto& dic = MWDataManager::shareInstance()->businessDic();
    EXPECT_TRUE(dic.count("2") && dic.count("3"));

    protocol().handleCommand(427, [](const core::Json&) {
        return core::Json{{"ret", 0}, {"response", {{"itemlist", core::Json::array({{{"id", 1}}, 5})}}}};
    });
    // One element that is not an object fails the whole reply with code -5. The contest list skips
    // such an element, and my entries stop reading at it.
    auto bad = run(std::make_shared<MWBusinessAction>(2));
    ASSERT_EQ(bad->errors.size(), 1u);
    EXPECT_EQ(bad->errors[0].code, -5);
}

} // namespace
