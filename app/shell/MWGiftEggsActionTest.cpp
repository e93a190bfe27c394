// The gift-eggs campaign against the local content server: counting played stories inside the window,
// the request on the fifth, the answer rules, the reset of the count, and the refusal of addresses that
// are not http(s) on our own hosts.
#include <gtest/gtest.h>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/shell/MWGiftEggsAction.h"

namespace {

// Runs the action against the local server with a campaign that is open, unused and allowed, so
// each test changes only the values it is about. The changes stay in memory until save() writes
// them. The window reaches 100 seconds to each side of 1.5e9 and must hold the base fixture's
// clock, because only the window test sets clock_ itself.
class GiftEggsTest : public ServerCallTest {
protected:
    void SetUp() override {
        // Comes first, since the addresses below are built from the server's base URL.
        ServerCallTest::SetUp();
        std::filesystem::create_directories(MWUtilityClass::getDaduZudodFolderPath());
        std::string base = server().baseUrl();
        plist = {{"start_time", 1.5e9 - 100},
                 {"end_time", 1.5e9 + 100},
                 {"show_times", 3},
                 {"done_times", 0},
                 {"played_count", 0},
                 {"download_url", base + "/gift"},
                 {"run_url", base + "/activity.html"},
                 {"gift_eggs_retry_cancel_flag", true}};
        answer("1");
        delegate = std::make_shared<RecordingActionDelegate>();
        action = std::make_shared<MWGiftEggsAction>();
        action->setActionDelegate(delegate);
    }
    // Called again for the same path, it is meant to take the place of the earlier answer; the
    // loop over wrong answers relies on that.
    void answer(const std::string& body, int status = 200) {
        server().handle("GET", "/gift", [body, status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "text/plain");
        });
    }
    // A failed ASSERT leaves only this helper, so the calling test still runs on.
    void save() { ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(plist, kGiftEggsPlistName)); }
    // A missing file gives a null value, so a comparison with it fails instead of an empty
    // optional being read.
    core::Json stored() {
        return MWUtilityClass::readPlistFileWithPath(kGiftEggsPlistName, 0).value_or(nullptr);
    }

    core::Json plist;
    std::shared_ptr<RecordingActionDelegate> delegate;
    std::shared_ptr<MWGiftEggsAction> action;
};

TEST_F(GiftEggsTest, FifthPlayedStoryAsksAndAnAnswerOfOneOffersThePage) {
    // Starting at 3 puts both sides of the limit into one test: the first call stores 4 and sends
    // nothing, the second finds 4 and asks.
    plist["played_count"] = 3;
    save();
    action->oneStoryHasPlayed();
    EXPECT_EQ(stored()["played_count"], 4);
    EXPECT_EQ(action->service(), nullptr) << "the fourth story sends nothing";

    action->oneStoryHasPlayed();
    ASSERT_NE(action->service(), nullptr) << "the fifth story asks";
    EXPECT_EQ(stored()["played_count"], 4) << "kept until the answer";
    ASSERT_TRUE(waitForAnswers(*delegate));
    ASSERT_EQ(delegate->datas.size(), 1u);
    auto data = delegate->datas[0].as<core::Json>();
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["gift_eggs_return"], "1");
    EXPECT_EQ((*data)["run_url"], server().baseUrl() + "/activity.html");
    EXPECT_EQ(stored()["played_count"], 0);
    // The fixture stores true, so false shows that the successful finish cleared the flag.
    EXPECT_EQ(stored()["gift_eggs_retry_cancel_flag"], false);
}

TEST_F(GiftEggsTest, AnswersOtherThanZeroOrOneAreErrorsAndStillResetTheCount) {
    struct Case {
        std::string body;
        int status;
        int64_t code;
    };
    // "1 " and "10" start with a valid digit and still fail, which shows that the whole text is
    // compared. Only the empty body gives -2.
    for (const Case& c : {Case{"2", 200, -3}, Case{"", 200, -2}, Case{"1 ", 200, -3}, Case{"10", 200, -3}}) {
        answer(c.body, c.status);
        // With 4 stored, one played story is enough to send. Each case gets its own delegate and
        // action, so exactly one error can be expected every time.
        plist["played_count"] = 4;
        save();
        auto d = std::make_shared<RecordingActionDelegate>();
        auto a = std::make_shared<MWGiftEggsAction>();
        a->setActionDelegate(d);
        a->oneStoryHasPlayed();
        ASSERT_TRUE(waitForAnswers(*d)) << c.body;
        ASSERT_EQ(d->errors.size(), 1u) << c.body;
        EXPECT_EQ(d->errors[0].code, c.code) << c.body;
        EXPECT_EQ(d->errors[0].domain, kMWServiceErrorDomain);
        EXPECT_EQ(stored()["played_count"], 0) << c.body;
    }
}

TEST_F(GiftEggsTest, CountsOnlyInsideTheWindowAndWhileOffersRemain) {
    struct Case {
        double now;
        int64_t done;
        int64_t expected;
    };
    // Both ends belong to the window: 1.5e9 + 100 and 1.5e9 - 100 count, one second further out
    // does not. The last case lies in the middle, but 3 of 3 offers are used up, so the count
    // stays 0.
    for (const Case& c : {Case{1.5e9 + 100, 0, 1}, Case{1.5e9 + 101, 0, 0}, Case{1.5e9 - 100, 0, 1},
                          Case{1.5e9 - 101, 0, 0}, Case{1.5e9, 3, 0}}) {
        clock_.set(c.now);
        plist["played_count"] = 0;
        plist["done_times"] = c.done;
        save();
        action->oneStoryHasPlayed();
        EXPECT_EQ(stored()["played_count"], c.expected) << c.now << " " << c.done;
    }
    // Without the file nothing happens.
    std::filesystem::remove(MWUtilityClass::fileWithPath(std::string(kGiftEggsPlistName) + ".plist"));
    action->oneStoryHasPlayed();
    EXPECT_EQ(action->service(), nullptr);
    EXPECT_EQ(delegate->answers(), 0u);
}

// The campaign file comes from outside: values out of any integer's range or of the wrong kind are read
// leniently (saturated, texts by their leading number), never cast blindly.
TEST_F(GiftEggsTest, DamagedValuesAreReadLeniently) {
    struct Case {
        core::Json start, end, played;
        core::Json expected;
    };
    // Bounds of -1e300 and 1e300 leave the window open, so 0 becomes 1. Bounds given as texts are
    // read as numbers, so 2 becomes 3. A count of 1e300 is read as far above 4, so the file is not
    // rewritten and keeps its value. "soon" reads as 0, which puts the end before now, and nothing
    // is counted.
    for (const Case& c : {Case{-1e300, 1e300, 0, 1}, Case{"1499999000", "1500000100.5", 2, 3},
                          Case{1.5e9 - 100, 1.5e9 + 100, 1e300, 1e300}, Case{1.5e9 - 100, "soon", 0, 0}}) {
        plist["start_time"] = c.start;
        plist["end_time"] = c.end;
        plist["played_count"] = c.played;
        save();
        action->oneStoryHasPlayed();
        EXPECT_EQ(stored()["played_count"], c.expected) << c.start << " " << c.end << " " << c.played;
    }
    // Holds for all four cases, as none of them has a readable count of exactly 4 inside the
    // window.
    EXPECT_EQ(action->service(), nullptr);
}

TEST_F(GiftEggsTest, ForeignOrNonWebAddressesAreNeverRequestedNorOffered) {
    // One foreign host, two schemes other than http and https, and one address refused for the
    // user name before its host.
    for (const std::string& bad :
         {std::string("http://evil.example/gift"), std::string("file:///etc/passwd"),
          std::string("javascript:alert(1)"), std::string("http://user@127.0.0.1/gift")}) {
        plist["played_count"] = 4;
        plist["download_url"] = bad;
        save();
        auto d = std::make_shared<RecordingActionDelegate>();
        auto a = std::make_shared<MWGiftEggsAction>();
        a->setActionDelegate(d);
        a->oneStoryHasPlayed();
        // The refusal happens inside start(), before a service is made, so the error is already
        // there and no waiting is needed.
        EXPECT_EQ(a->service(), nullptr) << bad;
        ASSERT_EQ(d->errors.size(), 1u) << bad;
        EXPECT_EQ(d->errors[0].code, -3);
        EXPECT_EQ(stored()["played_count"], 0) << bad;
    }
    // A good answer with a foreign page to offer is not offered.
    plist["played_count"] = 4;
    plist["download_url"] = server().baseUrl() + "/gift";
    // The download address is good here, so the request really runs; the refusal comes only in
    // finish(), when the page address is checked.
    plist["run_url"] = "itms-services://?action=download-manifest";
    save();
    action->oneStoryHasPlayed();
    ASSERT_TRUE(waitForAnswers(*delegate));
    EXPECT_TRUE(delegate->datas.empty());
    ASSERT_EQ(delegate->errors.size(), 1u);
}

TEST(GiftEggsAddressTest, OnlyHttpAndHttpsOnConfiguredHosts) {
    // Configured with a port on purpose: the port is dropped on both sides, so an address without
    // one and one with 8443 both match.
    core::Config::shared().set("host.json", "203.0.113.7:80");
    struct Case {
        const char* address;
        bool allowed;
    };
    // The refused cases cover a longer name that begins with the host, another scheme, the host
    // appearing only in the query, an empty authority, a user name and an empty text.
    for (const Case& c :
         {Case{"http://203.0.113.7/a", true}, Case{"HTTPS://203.0.113.7:8443/a?b#c", true},
          Case{"http://203.0.113.7.evil.example/a", false}, Case{"ftp://203.0.113.7/a", false},
          Case{"http://evil.example/?h=203.0.113.7", false}, Case{"http://", false},
          Case{"http://a@203.0.113.7/", false}, Case{"", false}}) {
        EXPECT_EQ(MWGiftEggsAction::isAllowedAddress(c.address), c.allowed) << c.address;
    }
    // Drops the host set above so that it does not reach later tests. The loop uses EXPECT, so a
    // failed case still gets here.
    core::Config::shared().reload();
}

// Starts from the fixture's true and goes to false and back, so each expectation depends on the
// write just before it.
TEST_F(GiftEggsTest, RetryCancelFlag) {
    save();
    EXPECT_TRUE(MWGiftEggsAction::getRetryCancelFlag());
    MWGiftEggsAction::resetRetryCancelFlag();
    EXPECT_FALSE(MWGiftEggsAction::getRetryCancelFlag());
    MWGiftEggsAction::setRetryCancelFlag();
    EXPECT_TRUE(MWGiftEggsAction::getRetryCancelFlag());
}

} // namespace
