// The statistics servant's calls against the local content server: what each packet carries, the register
// gate and its replay, and the two queues cleared only by an accepted answer and only by what was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "app/foundation/GWLoginKeyChainHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWDeviceFacts.h"
#include "app/statistics/MWWupFuncitonStatService.h"
#include "app/statistics/StatisticsTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/net/LoopbackServer.h"

namespace {

using content_server::StatServant;

// Stores played-count rows on the main thread (no loop turn: a reply cannot slip in between).
void putPlayedCount(int64_t storyID, int64_t count) {
    auto store = GWStore::storeForObject("MWStatStoryPlayedCount");
    store::FetchRequest request("MWStatStoryPlayedCount");
    request.predicate = store::Key("storyID") == store::Value(storyID);
    auto rows = store->executeFetchRequest(request);
    std::shared_ptr<store::ManagedObject> row = rows && !rows->empty() ? rows->back() : nullptr;
    if (!row) {
        row = store->insertNewObjectForEntityForName("MWStatStoryPlayedCount");
        row->setValue("storyID", storyID);
    }
    row->setValue("playedCount", count);
    ASSERT_TRUE(store->saveContext());
}

void putRecomm(int64_t storyID, int32_t statType, int64_t integrity = 0) {
    auto store = GWStore::storeForObject("MWRecommModel");
    auto row = store->insertNewObjectForEntityForName("MWRecommModel");
    row->setValue("storyID", storyID);
    row->setValue("statType", statType);
    if (statType == 9) row->setValue("dIntegrity", integrity);
    ASSERT_TRUE(store->saveContext());
}

std::map<int64_t, int64_t> playedCounts() {
    std::map<int64_t, int64_t> out;
    for (const auto& row : MWStatHelper::playedCounts())
        out[row.storyID] = row.playedCount;
    return out;
}

std::vector<int64_t> recommStories() {
    std::vector<int64_t> out;
    for (const auto& row : MWStatHelper::recommModels())
        out.push_back(row.storyID);
    std::sort(out.begin(), out.end());
    return out;
}

std::string gateFile() {
    return MWUtilityClass::fileWithPath("registAction.plist");
}

class MWRozAdazServantTest : public StatisticsServerTest {};

// ---- Packets ----

TEST_F(MWRozAdazServantTest, EachCallReachesTheServantWithItsFields) {
    registerDevice(77);
    MWUserDefaults::setInteger(1399000000, "firsttime");
    struct Case {
        const char* function;
        std::function<void()> send;
        std::function<void(const core::Json& request)> check;
    };
    const std::vector<Case> cases = {
        {"regist", [] { MWRozAdazServantHelper::sendRegist(); },
         [](const core::Json& r) {
             EXPECT_EQ(r["strKey"], MWUtilityClass::cfUUIDfromKeyChain());
             EXPECT_EQ(r["strOS"], "iOS");
             EXPECT_EQ(r["usWidth"], 320);
             EXPECT_EQ(r["usHeight"], 480);
         }},
        {"report", [] { MWRozAdazServantHelper::sendReport(110003); },
         [](const core::Json& r) {
             EXPECT_EQ(r["uDevice"], 77);
             EXPECT_EQ(r["uLc"], 141);
             EXPECT_EQ(r["uKey"], 110003);
         }},
        {"reports", [] { MWRozAdazServantHelper::sendHomeFun(100012); },
         [](const core::Json& r) {
             ASSERT_EQ(r["vecActoinsLog"].size(), 1u);
             const auto& log = r["vecActoinsLog"][0];
             EXPECT_EQ(log["uKey"], 100012);
             EXPECT_EQ(log["uFirstTime"], 1399000000);
             EXPECT_EQ(log["vecLogs"], core::Json::array({static_cast<int64_t>(kNoon)}));
         }},
        {"listenStory",
         [] {
             MWRozAdazServantHelper::sendListenStories({{5, 3, {}}, {0, 2, {}}, {6, 0, {}}});
         },
         [](const core::Json& r) {
             EXPECT_EQ(r["sComm"]["uDevice"], 77);
             EXPECT_EQ(r["sComm"]["uLC"], 141);
             EXPECT_EQ(r["sComm"]["lUser"], 0);
             ASSERT_EQ(r["vecListens"].size(), 1u); // a zero id or count is not sent
             EXPECT_EQ(r["vecListens"][0]["uID"], 5);
             EXPECT_EQ(r["vecListens"][0]["uCount"], 3);
         }},
        {"reportToken", [] { MWRozAdazServantHelper::sendReportToken("ab12cd"); },
         [](const core::Json& r) {
             EXPECT_EQ(r["strToken"], "ab12cd");
             EXPECT_EQ(r["sComm"]["lUser"], 1);
         }},
        {"commReport", [] { MWRozAdazServantHelper::sendCommReportWithType(1001, 31); },
         [](const core::Json& r) {
             ASSERT_EQ(r["vecKeys"].size(), 1u);
             EXPECT_EQ(r["vecKeys"][0]["eKey"], 1001);
             EXPECT_EQ(r["vecKeys"][0]["uID"], 31);
             EXPECT_EQ(r["sComm"]["lUser"], 0); // signed out
         }},
        {"listenCourse", [] { MWRozAdazServantHelper::sendListenCourse(-42); },
         [](const core::Json& r) {
             ASSERT_EQ(r["vecListens"].size(), 1u);
             EXPECT_EQ(r["vecListens"][0]["uID"], 42);
             EXPECT_EQ(r["vecListens"][0]["uCount"], 1);
         }},
        {"reportIndRecommRawData",
         [] {
             MWRozAdazServantHelper::sendRecommModel({{8, 4, 0, {}}, {0, 2, 0, {}}, {9, 9, 45, {}}});
         },
         [](const core::Json& r) {
             EXPECT_EQ(r["uDevice"], 77);
             ASSERT_EQ(r["vData"].size(), 2u);
             EXPECT_EQ(r["vData"][0]["lID"], 8);
             EXPECT_EQ(r["vData"][0]["sType"], 4);
             EXPECT_TRUE(r["vData"][0]["sData"].is_null());
             EXPECT_EQ(r["vData"][1]["sData"]["uIntegrity"], 45);
         }},
        {"setRadioOpt", [] { MWRozAdazServantHelper::sendRadioOpt(9000000001LL, 2); },
         [](const core::Json& r) {
             EXPECT_EQ(r["radio"], 9000000001LL);
             EXPECT_EQ(r["opt"], 2);
             EXPECT_EQ(r["comm"]["lUser"], 1);
         }},
        {"setDeviceInfo", [] { MWRozAdazServantHelper::sendDeviceInfo(1262304000, 2); },
         [](const core::Json& r) {
             EXPECT_EQ(r["uBirthday"], 1262304000);
             EXPECT_EQ(r["eGender"], 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        c.send();
        settle();
        auto received = calls(c.function);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_FALSE(received[0].problem) << *received[0].problem;
        c.check(received[0].request);
    }
    // The answers' side effects: the servant's time and the accepted token are stored.
    EXPECT_EQ(MWUserDefaults::integerForKey("firsttime"), StatServant::kDefaultUTime);
    EXPECT_EQ(MWUserDefaults::stringForKey("token"), "ab12cd");
    // An accepted token is not sent again; nothing else went out.
    MWRozAdazServantHelper::sendReportToken("ab12cd");
    settle();
    EXPECT_EQ(calls("reportToken").size(), 1u);
    EXPECT_EQ(servant().calls().size(), cases.size());

    // Signed in, a typed report carries the server's user id.
    GWLoginKeyChainHelper::setAuthValue(std::string("5001"), "garrowUser", "Tencent");
    MWRozAdazServantHelper::sendCommReportWithType(1003, 8);
    settle();
    GWLoginKeyChainHelper::removeAuthValueForKey("garrowUser", "Tencent");
    ASSERT_EQ(calls("commReport").size(), 2u);
    EXPECT_EQ(calls("commReport")[1].request["sComm"]["lUser"], 5001);
    EXPECT_EQ(calls("commReport")[1].request["vecKeys"][0]["eKey"], 1003);
}

TEST_F(MWRozAdazServantTest, NothingIsSentWhenThereIsNothingToSend) {
    registerDevice();
    MWRozAdazServantHelper::sendRecommModel({{0, 2, 0, {}}}); // no story id above 0
    MWRozAdazServantHelper::sendReports();                    // no action log file
    settle();
    EXPECT_TRUE(servant().calls().empty());

    // Logged functions travel with all their times, in order.
    MWRozAdazServantHelper::startAction(110002, 100);
    MWRozAdazServantHelper::startAction(110003, 200);
    MWRozAdazServantHelper::startAction(110002, 300);
    MWRozAdazServantHelper::sendReports();
    settle();
    auto reports = calls("reports");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].request["vecActoinsLog"][0]["uKey"], 110002);
    EXPECT_EQ(reports[0].request["vecActoinsLog"][0]["vecLogs"], core::Json::array({100, 300}));
    EXPECT_EQ(reports[0].request["vecActoinsLog"][1]["uKey"], 110003);
}

TEST_F(MWRozAdazServantTest, ListenCourseAnswerPostsTheCoursePlayNotification) {
    registerDevice();
    int posted = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kMWEducationPlayNotification, [&posted](const core::Notification&) { ++posted; });
    MWRozAdazServantHelper::sendListenCourse(5);
    settle();
    EXPECT_EQ(posted, 1);
    // A refused one does not count a play.
    servant().setAnswer(StatServant::Answer::ErrorCode, 3);
    MWRozAdazServantHelper::sendListenCourse(5);
    settle();
    EXPECT_EQ(posted, 1);
}

// The baby-show tab's signed-in log follows the account floor's answer (the root's hook; the wiring test
// proves it reaches MWAccountCommonMethod::isLogin).
TEST_F(MWRozAdazServantTest, BabyShowTabAddsTheSignedInLogOnlyWhenSignedIn) {
    registerDevice();
    const auto installed = MWRozAdazServantHelper::signedInCheck();
    struct Case {
        const char* what;
        std::function<bool()> signedIn;
        std::multiset<int64_t> keys;
    };
    const Case cases[] = {
        {"signed out", [] { return false; }, {110001}},
        {"signed in", [] { return true; }, {110001, 110004}},
        {"no answer: signed out", nullptr, {110001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        servant().reset();
        MWRozAdazServantHelper::signedInCheck() = c.signedIn;
        MWRozAdazServantHelper::sendBabyShowTab();
        settle();
        std::multiset<int64_t> keys;
        for (const auto& call : calls("reports"))
            keys.insert(call.request["vecActoinsLog"][0]["uKey"].get<int64_t>());
        EXPECT_EQ(keys, c.keys);
    }
    MWRozAdazServantHelper::signedInCheck() = installed;
}

// The second registration builder, which nothing in the app starts: it swaps the system fields and leaves
// the device unregistered whatever the servant answers.
TEST_F(MWRozAdazServantTest, TheSecondRegistrationBuilderSendsTheVersionsAndIgnoresTheAnswer) {
    auto action = std::make_shared<MWKidFunStatAction>();
    action->start();
    ASSERT_TRUE(action->service());
    action->start(); // one exchange at a time
    EXPECT_TRUE(
        core::RunLoop::main()->runUntil([&] { return !action->service(); }, std::chrono::seconds(20)));
    settle();
    auto received = calls("regist");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].problem) << *received[0].problem;
    EXPECT_EQ(received[0].request["strOS"], MWDeviceFacts::systemVersion());
    EXPECT_EQ(received[0].request["strOSVer"], MWUtilityClass::getBundleVersion());
    EXPECT_EQ(received[0].request["strKey"], MWUtilityClass::cfUUIDfromKeyChain());
    EXPECT_EQ(received[0].request["usWidth"], 320);
    EXPECT_EQ(MWUserDefaults::integerForKey("gwretstat"), 0);
}

// ---- The register gate ----

TEST_F(MWRozAdazServantTest, HeldBackCallsAreReplayedInOrderAfterTheFirstRegistration) {
    MWRozAdazServantHelper::sendBabyShowTab();
    MWRozAdazServantHelper::sendCommReportWithType(1002, 7);
    MWRozAdazServantHelper::sendCommReportWithType(1002, 9);
    MWRozAdazServantHelper::sendListenCourse(-42);
    MWRozAdazServantHelper::reportDeviceID(999, 1); // a type the replay does not know
    MWRozAdazServantHelper::sendHomeFun(100003);
    // Nothing but registrations went out before the device id came.
    for (const auto& call : servant().calls())
        EXPECT_EQ(call.function, "regist");
    EXPECT_EQ(MWRozAdazServantHelper::pendingReports().size(), 6u);
    EXPECT_EQ(MWRozAdazServantHelper::pendingReports().front().type, 1006);

    settle();
    EXPECT_EQ(MWUserDefaults::integerForKey("gwretstat"), StatServant::kDefaultDeviceID);
    EXPECT_FALSE(core::files::exists(gateFile()));
    // Each held-back call arrived once, in the order it was made (five registrations answered; only the
    // first stored the id and replayed).
    // The calls travel on parallel connections, so they are compared without their arrival order.
    auto comm = calls("commReport");
    ASSERT_EQ(comm.size(), 2u);
    std::multiset<int64_t> commIds, reportKeys;
    for (const auto& c : comm) {
        commIds.insert(c.request["vecKeys"][0]["uID"].get<int64_t>());
        EXPECT_EQ(c.request["sComm"]["uDevice"], StatServant::kDefaultDeviceID);
    }
    EXPECT_EQ(commIds, (std::multiset<int64_t>{7, 9}));
    for (const auto& c : calls("reports"))
        reportKeys.insert(c.request["vecActoinsLog"][0]["uKey"].get<int64_t>());
    EXPECT_EQ(reportKeys, (std::multiset<int64_t>{110001, 100003}));
    ASSERT_EQ(calls("listenCourse").size(), 1u);
    EXPECT_EQ(calls("listenCourse")[0].request["vecListens"][0]["uID"], 42);
    for (const auto& call : servant().calls())
        EXPECT_FALSE(call.problem) << call.function;
}

TEST_F(MWRozAdazServantTest, ALongReplayDeliversEveryHeldBackCallOnce) {
    // A burst five times the server's listen queue: the sender keeps a few exchanges running and the rest
    // waiting, so no call is lost to a refused connection.
    constexpr int kBurst = 5 * net::LoopbackServer::kListenBacklog;
    core::Json file = core::Json::object();
    for (int i = 0; i < kBurst; ++i)
        file[std::to_string(i)] = core::Json{{"type", 1002}, {"id", i + 1}};
    ASSERT_TRUE(core::PropertyList::write(gateFile(), file));
    MWRozAdazServantHelper::sendRegist();
    settle();
    auto comm = calls("commReport");
    ASSERT_EQ(comm.size(), static_cast<size_t>(kBurst));
    std::set<int64_t> ids;
    for (const auto& c : comm)
        ids.insert(c.request["vecKeys"][0]["uID"].get<int64_t>());
    EXPECT_EQ(ids.size(), static_cast<size_t>(kBurst));
    // Started in the order they were held back (a few run at once, so arrival may differ slightly).
    EXPECT_LE(comm.front().request["vecKeys"][0]["uID"].get<int64_t>(),
              static_cast<int64_t>(MWRozAdazServantAction::kMaxInFlight));
}

TEST_F(MWRozAdazServantTest, ARegistrationWithoutAnIdLeavesTheGateClosed) {
    servant().setDeviceID(0);
    MWRozAdazServantHelper::sendRecordFun();
    settle();
    EXPECT_EQ(MWUserDefaults::integerForKey("gwretstat"), 0);
    EXPECT_TRUE(core::files::exists(gateFile()));
    EXPECT_TRUE(calls("reports").empty());
    // An unreadable gate file is replaced by one holding the new entry.
    ASSERT_TRUE(core::files::writeAtomically(gateFile(), "not a property list"));
    MWRozAdazServantHelper::sendBabyShowPlaying();
    settle();
    auto pending = MWRozAdazServantHelper::pendingReports();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].type, 1007);
}

TEST_F(MWRozAdazServantTest, EventsQueuedWhileTheServerIsDownArriveOnceWhenItIsBack) {
    putPlayedCount(11, 2);
    putRecomm(21, 4);
    serverDown();
    MWRozAdazServantHelper::sendBabyShowTab();
    MWRozAdazServantHelper::sendListenStories(MWStatHelper::playedCounts());
    settle();
    EXPECT_EQ(MWUserDefaults::integerForKey("gwretstat"), 0);
    EXPECT_EQ(MWRozAdazServantHelper::pendingReports().size(), 1u);
    EXPECT_EQ(playedCounts(), (std::map<int64_t, int64_t>{{11, 2}}));

    serverBack();
    MWRozAdazServantHelper::sendRegist();
    settle();
    EXPECT_EQ(calls("reports").size(), 1u);
    ASSERT_EQ(calls("listenStory").size(), 1u);
    EXPECT_EQ(calls("listenStory")[0].request["vecListens"][0]["uCount"], 2);
    ASSERT_EQ(calls("reportIndRecommRawData").size(), 1u);
    EXPECT_TRUE(playedCounts().empty());
    EXPECT_TRUE(recommStories().empty());
    EXPECT_TRUE(MWRozAdazServantHelper::pendingReports().empty());

    // A later registration replays nothing again.
    MWRozAdazServantHelper::sendRegist();
    settle();
    EXPECT_EQ(calls("reports").size(), 1u);
    EXPECT_EQ(calls("listenStory").size(), 1u);
}

// ---- The queues ----

TEST_F(MWRozAdazServantTest, QueuesSurviveRefusedGarbledAndMissingAnswers) {
    registerDevice();
    putPlayedCount(11, 2);
    putRecomm(21, 4);
    putRecomm(22, 9, 50);
    const StatServant::Answer faults[] = {StatServant::Answer::ErrorCode, StatServant::Answer::Garbage,
                                          StatServant::Answer::NoAnswer};
    for (auto fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        servant().setAnswer(fault);
        MWRozAdazServantHelper::sendListenStories(MWStatHelper::playedCounts());
        MWRozAdazServantHelper::sendRecommModel(MWStatHelper::recommModels());
        settle();
        EXPECT_EQ(playedCounts(), (std::map<int64_t, int64_t>{{11, 2}}));
        EXPECT_EQ(recommStories(), (std::vector<int64_t>{21, 22}));
        EXPECT_EQ(MWRozAdazServantAction::sharedInstance()->pendingCount(), 0u);
    }
    EXPECT_EQ(calls("listenStory").size(), 3u);
    EXPECT_EQ(calls("reportIndRecommRawData").size(), 3u);

    servant().setAnswer(StatServant::Answer::Normal);
    MWRozAdazServantHelper::sendListenStories(MWStatHelper::playedCounts());
    MWRozAdazServantHelper::sendRecommModel(MWStatHelper::recommModels());
    settle();
    EXPECT_TRUE(playedCounts().empty());
    EXPECT_TRUE(recommStories().empty());
}

TEST_F(MWRozAdazServantTest, AnAcceptedAnswerClearsOnlyWhatItCarried) {
    registerDevice();
    putPlayedCount(11, 2);
    putPlayedCount(12, 1);
    putRecomm(21, 4);
    MWRozAdazServantHelper::sendListenStories(MWStatHelper::playedCounts());
    MWRozAdazServantHelper::sendRecommModel(MWStatHelper::recommModels());
    // While the answers are on their way: three more plays of 11, a first play of 13, another record.
    putPlayedCount(11, 5);
    putPlayedCount(13, 1);
    putRecomm(23, 5);
    // A second send while the first is in flight is not made (the rows would travel twice).
    MWRozAdazServantHelper::sendListenStories(MWStatHelper::playedCounts());
    MWRozAdazServantHelper::sendRecommModel(MWStatHelper::recommModels());
    settle();
    EXPECT_EQ(calls("listenStory").size(), 1u);
    EXPECT_EQ(calls("reportIndRecommRawData").size(), 1u);
    EXPECT_EQ(playedCounts(), (std::map<int64_t, int64_t>{{11, 3}, {13, 1}}));
    EXPECT_EQ(recommStories(), (std::vector<int64_t>{23}));
}

TEST_F(MWRozAdazServantTest, GatedQueueSendsAskForARegistrationInstead) {
    putPlayedCount(11, 2);
    MWRozAdazServantHelper::sendListenStories(MWStatHelper::playedCounts());
    EXPECT_EQ(MWRozAdazServantHelper::registrationRequests(), 1);
    // Not queued in the gate file: without held-back calls there is no replay, and the rows wait in their
    // queue for the next send.
    EXPECT_TRUE(MWRozAdazServantHelper::pendingReports().empty());
    settle();
    EXPECT_EQ(MWUserDefaults::integerForKey("gwretstat"), StatServant::kDefaultDeviceID);
    EXPECT_TRUE(calls("listenStory").empty());
    EXPECT_EQ(playedCounts(), (std::map<int64_t, int64_t>{{11, 2}}));
    MWRozAdazServantHelper::sendListenStories(MWStatHelper::playedCounts());
    settle();
    ASSERT_EQ(calls("listenStory").size(), 1u);
    EXPECT_TRUE(playedCounts().empty());
}

} // namespace
