// The content server's statistics servant and request-name answers: each call is decoded and checked, a
// faulty call is refused and kept with its problem, and the fault modes misbehave as told.
#include <gtest/gtest.h>

#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/StatServant.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/core/Config.h"
#include "testing/content-server/ContentServerTestSupport.h"

namespace content_server {
namespace {

// Drives the servant over HTTP and then looks at its stored calls directly, since the server runs
// in the same process. Several tests compare exact call counts, so they need an empty record when
// they start.
class StatServantTest : public ServantSuite {
protected:
    // One key serves both directions: send() encodes the request and decodes the reply with it.
    // Replies to the old envelope are opened with another key, in the last test.
    static std::string key() { return core::Config::shared().string("tea.key.stat"); }

    // Fills in what check() asks of every packet, version 2, and puts the request under "req". It
    // does not suit setRadioOpt, whose values are separate attributes.
    template <typename T> static UniPacket packet(const std::string& function, const T& request) {
        UniPacket p;
        p.iVersion = 2;
        p.sServantName = "stat";
        p.sFuncName = function;
        EXPECT_TRUE(p.putObjectAttr("req", request));
        return p;
    }

    // Keeps apart the ways a call can end. A dropped connection leaves answered false and status
    // 0; a 200 with bytes that are no packet has answered true and an empty reply.
    struct Outcome {
        bool answered = false; // an HTTP reply came
        int status = 0;
        std::optional<UniPacket> reply; // the decoded packet of a 200 reply
    };
    // Posts the packet as the app does.
    static Outcome send(const UniPacket& p) {
        auto wire = WupPacketCodec::encode(p, key());
        EXPECT_TRUE(wire);
        // The body is built from an iterator range, so zero bytes in the encoded packet do not cut
        // it short.
        auto res = client().Post("/", {{"QQ-S-Encrypt", "mttecr2"}, {"QQ-S-ZIP", "gzip"}},
                                 std::string(wire->begin(), wire->end()), "application/octet-stream");
        Outcome out;
        // No HTTP response at all is a result here and not a failure, because the NoAnswer mode is
        // tested through it.
        if (!res) return out;
        out.answered = true;
        out.status = res->status;
        if (res->status == 200) {
            out.reply = WupPacketCodec::decode(
                JceByteView(reinterpret_cast<const uint8_t*>(res->body.data()), res->body.size()), key());
        }
        return out;
    }
    // For tests that need only the packet: a dropped connection, a status other than 200 and an
    // undecodable body all come back empty. Use send() to tell them apart.
    static std::optional<UniPacket> call(const UniPacket& p) { return send(p).reply; }

    // A header that passes checkComm() when user is the one the function expects; the device only
    // has to be non-zero.
    static SRComm comm(int64_t user) {
        SRComm c;
        c.uLC = 141;
        c.uDevice = 77;
        c.lUser = user;
        return c;
    }
    // The very object the server's handlers use, so settings made through it affect the next call.
    static StatServant& servant() { return server_->protocol().statServant(); }
};

TEST_F(StatServantTest, RegistrationIsAnsweredWithTheDeviceIdAndReportsWithTheTime) {
    SRegistReq regist;
    regist.strKey = "K";
    regist.strMachine = "x86_64";
    regist.strOS = "iOS";
    regist.strOSVer = "7.0";
    regist.usHeight = 480;
    regist.usWidth = 320;
    auto reply = call(packet("regist", regist));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->attributes().intValueWithName(""), 0);
    EXPECT_EQ(reply->attributes().longlongValueWithName("uDevice"), StatServant::kDefaultDeviceID);

    SReportsReq reports;
    reports.uDevice = 77;
    reports.uLc = 141;
    SReportActionLog log;
    // A non-zero key and at least one time are what check() asks of each log.
    log.uKey = 110001;
    log.vecLogs = {1400000000};
    reports.vecActoinsLog = {log};
    reply = call(packet("reports", reports));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->attributes().longlongValueWithName("uTime"), StatServant::kDefaultUTime);
    // Both calls are in one record in order of arrival, so index 0 is regist and index 1 is
    // reports.
    auto received = servant().calls();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].problem);
    // The stored JSON is keyed by plain member names, so the key has to be spelled exactly as the
    // structure spells it.
    EXPECT_EQ(received[1].request["vecActoinsLog"][0]["uKey"], 110001);
}

TEST_F(StatServantTest, RegistrationTakesEitherBuildersSystemFields) {
    struct Case {
        const char* os;
        const char* osVer;
        int ret;
    };
    // The start-up's registration names the system "iOS" and its version; the second builder sends the
    // system version and the bundle version in the same two fields.
    const Case cases[] = {{"iOS", "7.0", 0}, {"7.0", "4.6.0", 0}, {"Android", "4.6.0", 1}, {"", "7.0", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        SRegistReq regist;
        regist.strKey = "K";
        regist.strMachine = "x86_64";
        regist.strOS = c.os;
        regist.strOSVer = c.osVer;
        regist.usHeight = 480;
        regist.usWidth = 320;
        auto reply = call(packet("regist", regist));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->attributes().intValueWithName(""), c.ret);
    }
}

TEST_F(StatServantTest, FaultyCallsAreRefusedAndKeptWithTheirProblem) {
    SListenStoryReq listen;
    listen.sComm = comm(1); // listenStory carries user 0
    SCommReportReq report;
    report.sComm = comm(0);
    // One entry satisfies the size rule, so the call is refused for eKey 999, one below the
    // accepted range of 1000 to 1004.
    report.vecKeys = std::vector<SCommReport>{SCommReport{}};
    (*report.vecKeys)[0].eKey = 999;
    SIndRecommReq recomm;
    recomm.uDevice = 77;
    SIndRecomm integrity;
    // A positive id gets the record past the id check, so the refusal comes from type 9 having no
    // sData.
    integrity.lID = 5;
    integrity.sType = 9; // without its integrity
    recomm.vData = {integrity};
    SListenCourseReq course;
    course.sComm = comm(1);
    // checkComm() fails on this before the listens are examined, so the default SListenCourse
    // below plays no part.
    course.sComm.uDevice = 0; // unregistered
    course.vecListens = {SListenCourse{}};
    struct Case {
        const char* name;
        UniPacket packet;
    };
    std::vector<Case> cases = {{"listenStory", packet("listenStory", listen)},
                               {"commReport", packet("commReport", report)},
                               {"reportIndRecommRawData", packet("reportIndRecommRawData", recomm)},
                               {"listenCourse", packet("listenCourse", course)}};
    UniPacket wrongVersion = packet("listenStory", listen);
    // The version is checked first, so this packet is refused for it before its wrong user is
    // looked at, and its request is never decoded.
    wrongVersion.iVersion = 3;
    cases.push_back({"version 3", wrongVersion});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the record for each case, which is what makes the count of one below hold.
        servant().reset();
        auto reply = call(c.packet);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->attributes().intValueWithName(""), 1);
        auto received = servant().calls();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_TRUE(received[0].problem);
    }
}

// Each mode stays in force until the next setAnswer(), so the order of the steps matters. The
// packet is sound throughout, so the odd answers come from the mode alone.
TEST_F(StatServantTest, FaultModesAnswerACodeGarbageOrNothing) {
    SReportReq report;
    report.uDevice = 77;
    report.uLc = 141;
    report.uKey = 1;
    // 7 differs from the default of 5, which shows that the given code is the one sent.
    servant().setAnswer(StatServant::Answer::ErrorCode, 7);
    auto reply = call(packet("report", report));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->attributes().intValueWithName(""), 7);

    servant().setAnswer(StatServant::Answer::Garbage);
    auto garbage = send(packet("report", report));
    EXPECT_TRUE(garbage.answered);
    EXPECT_EQ(garbage.status, 200);
    EXPECT_FALSE(garbage.reply);

    servant().setAnswer(StatServant::Answer::NoAnswer);
    EXPECT_FALSE(send(packet("report", report)).answered); // the connection ended without a reply
    // Calls are stored before the mode is applied and setAnswer() does not clear them, so the
    // error code, garbage and dropped calls all count.
    EXPECT_EQ(servant().calls().size(), 3u);
}

// These reports are plain JSON posted to their own path and do not go through StatServant; a good
// one is answered with ret 100 and a refused one with 900.
TEST_F(StatServantTest, RequestNameReportsAreCheckedByName) {
    struct Case {
        core::Json envelope;
        int ret;
    };
    const core::Json device = {{"app_name", "Mowlo"}, {"app_version", "4.6"}, {"identifier", "ID"},
                               {"model", "PC"},       {"system_name", "iOS"}, {"system_version", "7.0"},
                               {"channel", 213001}};
    // Copies the device fields into each envelope, so the cases differ only in request_info.
    auto records = [&device](core::Json info) {
        core::Json e = device;
        e["request_name"] = "user_behavior_statistic_ex";
        e["request_info"] = std::move(info);
        return e;
    };
    // The first two cases differ only in the count's type: the number 2 is accepted and the text
    // "2" is refused.
    const Case cases[] = {
        {{{"request_name", "accumulation_behavior_statistic"}, {"request_info", {{"Mowlo_S_a_1", 2}}}}, 100},
        {{{"request_name", "accumulation_behavior_statistic"}, {"request_info", {{"Mowlo_S_a_1", "2"}}}},
         900},
        {{{"request_name", "accumulation_behavior_statistic"}, {"request_info", core::Json::object()}}, 900},
        {records({{{"action_id", 1}, {"object_id", 2}, {"message", "m"}, {"timestamp", 1400000000}}}), 100},
        {records({{{"action_id", 1}, {"object_id", 2}, {"timestamp", -1}}}), 900},
        {records(core::Json::object()), 900},
    };
    // The qualified name is needed because the new variable already hides the inherited function
    // inside its own initializer.
    auto client = ContentServerSuite::client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.envelope.dump());
        auto res = client.Post(ServerPaths::kStat, c.envelope.dump(), "application/json");
        ASSERT_TRUE(res);
        // An object without "ret" reads as -1, which no case expects, so a missing code fails the
        // test.
        EXPECT_EQ(core::Json::parse(res->body, nullptr, false).value("ret", -1), c.ret);
    }
    // Three of the cases carry this name and two of them are refused, so the count shows that
    // refused requests are kept too.
    EXPECT_EQ(server_->protocol().plainRequests("accumulation_behavior_statistic").size(), 3u);
}

// The old JSON envelope shares "/" with WUP: told apart by its cipher (the command-id key), checked member by
// member, and answered per command.
TEST_F(StatServantTest, OldEnvelopeReportsAreAnsweredOnTheWupPath) {
    const core::Json header = {{"stamp", 0},
                               {"machine", "x86_64"},
                               {"version", "4.6.0"},
                               {"identifier", "ID"},
                               {"os", "7.0"},
                               {"channel", 213001},
                               {"app", 1}};
    // Adds the command id and request to a copy of the common header. A null request leaves the
    // member out altogether.
    auto envelope = [&header](int64_t cid, core::Json request) {
        core::Json e = header;
        e["cid"] = cid;
        if (!request.is_null()) e["request"] = std::move(request);
        return e;
    };
    const core::Json day = {{"date", "2014-05-01"}, {"itemlist", {{{"id", 42}, {"count", 3}}}}};
    // This envelope and the next each spoil one header member and keep a good token, so the
    // refusal can be put down to that member.
    core::Json noMachine = envelope(313, {{"token", "ab12"}});
    noMachine.erase("machine");
    core::Json otherChannel = envelope(313, {{"token", "ab12"}});
    otherChannel["channel"] = 1;
    struct Case {
        const char* what;
        core::Json envelope;
        int ret;
    };
    // This path answers 0 for a good envelope and 1 for a refused one, unlike the 100 and 900 of
    // the request-name reports.
    const Case cases[] = {
        {"play records", envelope(312, core::Json::array({day})), 0},
        {"no records", envelope(312, core::Json::array()), 1},
        {"an item without a count", envelope(312, {{{"date", "2014-05-01"}, {"itemlist", {{{"id", 42}}}}}}),
         1},
        {"token", envelope(313, {{"token", "ab12"}}), 0},
        {"empty token", envelope(313, {{"token", ""}}), 1},
        {"no machine", noMachine, 1},
        {"another channel", otherChannel, 1},
        {"unknown command", envelope(399, {{"token", "ab12"}}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = client().Post("/", {{"Content-Encrypt", "qencrypt"}, {"Accept-Encrypt", "qencrypt"}},
                                 seal(c.envelope.dump()), "application/octet-stream");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Encrypt"), "qencrypt");
        // The reply is opened with the command-id key; key() is for WUP packets.
        auto plain = GWCrypt::decrypt(
            JceByteView(reinterpret_cast<const uint8_t*>(res->body.data()), res->body.size()),
            core::Config::shared().string("tea.key.cid"));
        ASSERT_TRUE(plain);
        EXPECT_EQ(
            core::Json::parse(std::string(plain->begin(), plain->end()), nullptr, false).value("ret", -1),
            c.ret);
    }
    // Refused envelopes are kept as well: command 312 was sent three times, and 313 four times,
    // with the good token, the empty token, no machine and another channel.
    ASSERT_EQ(server_->protocol().legacyRequests(312).size(), 3u);
    EXPECT_EQ(server_->protocol().legacyRequests(312)[0]["request"][0], day);
    EXPECT_EQ(server_->protocol().legacyRequests(313).size(), 4u);

    // A WUP packet sent with the same cipher header still reaches its servant.
    SReportReq report;
    report.uDevice = 77;
    report.uLc = 141;
    report.uKey = 110003;
    // The body is sealed with the WUP key although the headers below are of the kind the old
    // envelope uses, so the header alone must not decide the route.
    auto wire = WupPacketCodec::encode(packet("report", report), key());
    ASSERT_TRUE(wire);
    auto res = client().Post("/", {{"Content-Encrypt", "qencrypt"}, {"Content-Encoding", "gzip"}},
                             std::string(wire->begin(), wire->end()), "application/octet-stream");
    ASSERT_TRUE(res);
    auto reply = WupPacketCodec::decode(
        JceByteView(reinterpret_cast<const uint8_t*>(res->body.data()), res->body.size()), key());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->attributes().intValueWithName(""), 0);
    // The servant holds just this one report; the old envelopes were read back through
    // legacyRequests() instead.
    EXPECT_EQ(servant().calls("report").size(), 1u);
}

} // namespace
} // namespace content_server
