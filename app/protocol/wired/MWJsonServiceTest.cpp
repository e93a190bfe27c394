// Command-id JSON calls against the local content server: envelopes as the server receives them, the
// return-code table, malformed replies, and a contest-entry page converted by the action base.
#include <gtest/gtest.h>

#include "app/account/MWAccountCommonMethod.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Keychain.h"
#include "platform/ui/Screen.h"

namespace {

// Gives any service family a fixed command id and request object, so one test body can be run
// against different envelopes by changing only the template argument.
template <typename Family> class CommandService : public Family {
public:
    CommandService(int64_t cid, core::Json request) : cid_(cid), request_(std::move(request)) {}
    int64_t theCID() override { return cid_; }
    core::Json postObject() override { return request_; }

private:
    int64_t cid_;
    core::Json request_;
};

// Reports the reply dictionary (a core::Json) or the error; the last response is kept for inspection.
class CommandAction : public MWBaseAction {
public:
    // Takes a factory rather than a service, so the service is not built until start() needs it.
    explicit CommandAction(std::function<std::shared_ptr<MWBaseService>()> make) : make_(std::move(make)) {}
    void start() override {
        // While a service is still held, a second start() sends nothing.
        if (!service()) sendService(make_());
    }
    void receiveData(const MWServiceResponse& response) override {
        // Holds a reference to the action until this method ends, so that releasing the service or
        // reporting to the delegate cannot destroy it halfway through.
        auto keep = shared_from_this();
        releaseService();
        // Stored before the error check, so tests can inspect the reply of a failed call too.
        last = response;
        // A true result means the response was a failure and has been dealt with, so no data is
        // reported for it.
        if (onError(response)) return;
        reportData(MWActionData(std::make_shared<core::Json>(response.reply)));
    }
    MWServiceResponse last;

private:
    std::function<std::shared_ptr<MWBaseService>()> make_;
};

class MWJsonServiceTest : public ServerCallTest {
protected:
    // Runs one call to its end and returns the action for inspection. Each run gets a new
    // delegate, so the counts of datas and errors cover the latest call alone. A null request
    // stands for no request object.
    template <typename Family = MWNewBaseService>
    std::shared_ptr<CommandAction> run(int64_t cid, core::Json request = nullptr) {
        delegate = std::make_shared<RecordingActionDelegate>();
        auto action = std::make_shared<CommandAction>(
            [cid, request] { return std::make_shared<CommandService<Family>>(cid, request); });
        action->setActionDelegate(delegate);
        action->start();
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // the action; the tests check the delegate's counts themselves.
        EXPECT_TRUE(waitForAnswers(*delegate));
        return action;
    }
    std::shared_ptr<RecordingActionDelegate> delegate;
};

TEST_F(MWJsonServiceTest, StoryEnvelopeArrivesEncipheredWithItsMembers) {
    // The handler must be registered before the call is run, as run() returns only after the wait
    // for the answer.
    protocol().handleCommand(9001, [](const core::Json&) {
        return core::Json{{"ret", 0}, {"response", {{"ok", 1}}}};
    });
    run(9001, core::Json{{"albumid", 5}});
    ASSERT_EQ(delegate->datas.size(), 1u);
    EXPECT_EQ((*delegate->datas[0].as<core::Json>())["response"]["ok"], 1);

    auto received = protocol().lastReceived("/story/");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->headers.find("Content-Encrypt")->second, "qencrypt");
    EXPECT_EQ(received->headers.find("Accept-Encrypt")->second, "qencrypt");
    const core::Json& e = received->envelope;
    EXPECT_EQ(e["cid"], 9001);
    EXPECT_EQ(e["stamp"], 0);
    EXPECT_EQ(e["lc"], 141);
    EXPECT_EQ(e["condition"], 0);
    EXPECT_EQ(e["definition"], 0);
    EXPECT_EQ(e["user"], 0);
    EXPECT_EQ(e["ticket"], "");
    EXPECT_FALSE(e["device"].get<std::string>().empty());
    EXPECT_EQ(e["request"], core::Json({{"albumid", 5}}));
    // The eight members checked above and the device make nine, so an unexpected extra member
    // fails here.
    EXPECT_EQ(e.size(), 9u);
}

TEST_F(MWJsonServiceTest, EnvelopeWithoutRequestObjectLeavesRequestOut) {
    protocol().handleCommand(9001, [](const core::Json&) { return core::Json{{"ret", 0}}; });
    run(9001);
    auto received = protocol().lastReceived("/story/");
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->envelope.contains("request"));
}

TEST_F(MWJsonServiceTest, MicroCloudEnvelopesSignedOutAndSignedIn) {
    protocol().handleCommand(9002, [](const core::Json&) { return core::Json{{"ret", 0}}; });
    // This family carries the API version and the open id but neither condition nor definition;
    // the family run next adds the definition, the user and the ticket.
    run<MWMCBaseService>(9002);
    auto plain = protocol().lastReceived("/micro_cloud/")->envelope;
    EXPECT_EQ(plain["api_version"], 4);
    EXPECT_EQ(plain["openid"], "");
    EXPECT_FALSE(plain.contains("condition"));
    EXPECT_FALSE(plain.contains("definition"));

    run<MWNewMCBaseService>(9002);
    auto signedOut = protocol().lastReceived("/micro_cloud/")->envelope;
    EXPECT_EQ(signedOut["user"], 0);
    EXPECT_EQ(signedOut["ticket"], "");
    EXPECT_EQ(signedOut["openid"], "");
    EXPECT_EQ(signedOut["definition"], 2); // the screen's scale is 2

    auto keychain = core::Keychain::shared();
    // The login record is one keychain item per key under a shared service name. The user is
    // stored as the text "42" and must appear in the envelope as the number 42.
    for (auto [key, value] : {std::pair{"garrowUser", "42"}, {"openID", "OPEN"}, {"accessToken", "TICKET"}}) {
        core::KeychainQuery query{MWAccountCommonMethod::kLoginRecordService, std::nullopt, key};
        ASSERT_TRUE(keychain->set(query, {MWAccountCommonMethod::kLoginRecordService, "", key, value}).ok());
    }
    // The same call as before, with only the keychain changed, so any difference in the envelope
    // comes from the stored login.
    run<MWNewMCBaseService>(9002);
    auto signedIn = protocol().lastReceived("/micro_cloud/")->envelope;
    EXPECT_EQ(signedIn["user"], 42);
    EXPECT_EQ(signedIn["openid"], "OPEN");
    EXPECT_EQ(signedIn["ticket"], "TICKET");
    // With the scale of 2 seen above, these show that scale 1 gives 1 while scales 2 and 3 both
    // give 2.
    EXPECT_EQ(MWNewMCBaseService::definitionForScale(1.0), 1);
    EXPECT_EQ(MWNewMCBaseService::definitionForScale(3.0), 2);
}

TEST_F(MWJsonServiceTest, ReturnCodesMapToTheServiceErrors) {
    struct Case {
        core::Json ret;
        std::optional<int64_t> error; // nothing: success
    };
    // The pairs sit at the edges of ranges: 199 gives 2, 200 and 299 give 1, and 300 gives -5. The
    // codes 11, 26 and 42 come through unchanged, while 5 becomes -7. Text "0" counts as success,
    // but text that is no number gives 2. The last value is 2 to the power 32, whose low 32 bits
    // are all zero: cut to 32 bits it would pass for success.
    const std::vector<Case> cases = {
        {0, std::nullopt}, {"0", std::nullopt},
        {13, 2},           {199, 2},
        {200, 1},          {299, 1},
        {300, -5},         {-1, -5},
        {5, -7},           {26, 26},
        {11, 11},          {42, 42},
        {"abc", 2},        {core::Json::array(), 2},
        {4294967296LL, 2},
    };
    for (const auto& c : cases) {
        // The case is captured by copy, because the handler stays registered after this turn of
        // the loop has ended.
        protocol().handleCommand(9003, [c](const core::Json&) {
            return core::Json{{"ret", c.ret}, {"msg", "m"}};
        });
        auto action = run(9003);
        if (!c.error) {
            EXPECT_EQ(delegate->datas.size(), 1u) << c.ret;
            EXPECT_TRUE(delegate->errors.empty()) << c.ret;
            continue;
        }
        ASSERT_EQ(delegate->errors.size(), 1u) << c.ret;
        EXPECT_EQ(delegate->errors[0].domain, "com.garrow.service");
        EXPECT_EQ(delegate->errors[0].code, *c.error) << c.ret;
        EXPECT_EQ(action->last.reply["msg"], "m") << "the failure keeps the reply under ret";
    }
    // A reply without any ret is an error of its own, -1, and not a success by default.
    protocol().handleCommand(9003, [](const core::Json&) { return core::Json{{"no_ret", 1}}; });
    run(9003);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, -1);
}

TEST_F(MWJsonServiceTest, MalformedRepliesGiveTheirErrors) {
    std::string key = core::Config::shared().string("tea.key.cid");
    // Enciphers a text as the server would, so that the body passes decipherment and the fault
    // under test lies in the text itself.
    auto seal = [key](const std::string& text) {
        auto b =
            GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()), key);
        return std::string(b.begin(), b.end());
    };
    struct Case {
        std::string body;
        int64_t error;
        core::Json ret;
    };
    // Code 0 in this table is still a failure: it arrives among the errors. A well-formed array
    // fails as well, since a reply must be an object, but it is kept as the reply. The last text
    // is balanced JSON nested 2000 levels deep, and gives 1 instead of 0.
    const std::vector<Case> cases = {
        {"", -2, core::Json::object()},
        {seal("[1,2]"), 0, core::Json::array({1, 2})},
        {seal("not json"), 0, core::Json::object()},
        {std::string(40, '\x11'), 0, core::Json::object()}, // announced enciphered, does not verify
        {seal(std::string(2000, '[') + std::string(2000, ']')), 1, core::Json::object()},
    };
    for (const auto& c : cases) {
        // Replaces the whole route instead of a command handler, so the body can be bytes that are
        // not a JSON reply. The empty body is sent without the cipher header.
        server().handle("POST", "/story/", [body = c.body](const httplib::Request&, httplib::Response& res) {
            if (!body.empty()) res.set_header("Content-Encrypt", "qencrypt");
            res.set_content(body, "application/octet-stream");
        });
        auto action = run(9004);
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].code, c.error);
        EXPECT_EQ(action->last.reply, c.ret);
    }
}

TEST_F(MWJsonServiceTest, UserUploadListBecomesAContestPage) {
    // A child of the contest samples (the eighth author) has one entry in each of the three contests.
    auto action = run<MWNewMCBaseService>(532, {{"user", 5008}, {"lastid", 0}, {"percount", 20}});
    ASSERT_EQ(delegate->datas.size(), 1u);
    // The conversion is a static function of the action base, so it can be applied directly to the
    // reply that the test action reported.
    auto page = MWBaseAction::saveResponseData(*delegate->datas[0].as<core::Json>());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 3u);
    ASSERT_EQ(page->itemList.size(), 3u);
    EXPECT_EQ(page->itemList[0]->recordID, 101008);
    for (const auto& entry : page->itemList) {
        // The last three digits of a record id identify the author's entry within its contest:
        // 101008 leaves 8, and so must the other two.
        EXPECT_EQ(entry->recordID % 1000, 8);
        EXPECT_FALSE(entry->recordName.value_or("").empty());
        EXPECT_EQ(entry->perPlayCount, 127);
    }
}

TEST_F(MWJsonServiceTest, PlainGetAnnouncesGzipAndCipherOnly) {
    // The route stays on the suite's server after this test: it must not hold this frame's locals.
    auto seenBox = std::make_shared<core::Json>();
    // The handler copies the shared pointer, so the box lives as long as the route does. A header
    // that was not sent is recorded as empty text.
    server().handle("GET", "/probe", [seenBox](const httplib::Request& req, httplib::Response& res) {
        for (const char* name : {"Accept-Encoding", "Accept-Encrypt", "Content-Encrypt", "QQ-S-Encrypt"}) {
            (*seenBox)[name] = req.has_header(name) ? req.get_header_value(name) : "";
        }
        res.set_content("hello", "application/octet-stream");
    });
    core::Json& seen = *seenBox;
    auto request = MWNetCallRequest::requestWithURL(server().baseUrl() + "/probe");
    bool done = false;
    request->setCompletionHandler([&](const auto&) { done = true; });
    request->startAsynchronous();
    // The completion handler is awaited by running the main loop, since startAsynchronous() does
    // not wait for the reply.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return done; }));
    EXPECT_EQ(seen["Accept-Encoding"], "gzip");
    EXPECT_EQ(seen["Accept-Encrypt"], "qencrypt");
    // A GET has no body to encipher, so it announces only what it accepts in return. The reply
    // carries no cipher header either, and its text arrives unchanged.
    EXPECT_EQ(seen["Content-Encrypt"], "");
    EXPECT_EQ(seen["QQ-S-Encrypt"], "");
    EXPECT_EQ(request->responseData(), "hello");
}

} // namespace
