// WUP calls end to end against the local content server: paging a list, return codes, bad replies,
// transport failures, cancellation and the cache path of an action.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWStatSink.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/net/LoopbackServer.h"

namespace {

// Runs a small list action against the local server and checks both what its delegate heard and
// what the server received. AlbumStorysAction either answers from the list held in MWDataManager
// or sends a service, and receiveData turns the reply into list entries, stores the list and
// reports it. Tests within one run of the fixture therefore build on each other's fetches, while
// TearDown drops the held lists. Answers from the server come through the main run loop, so a test
// has to wait on the delegate before it reads it.
constexpr uint32_t kAlbum = 101; // two sample stories: 1001, 1002

// A list action as list features write them: first page from the catalogue cache when held, next pages
// by the id of the last story held, every page appended to the cached list.
class AlbumStorysAction : public MWBaseAction {
public:
    AlbumStorysAction(uint32_t album, uint32_t pageSize, bool nextPage)
        : album_(album), pageSize_(pageSize), nextPage_(nextPage) {}

    // The page size is not part of the key, so actions with different page sizes share one list
    // per album, here "album_101".
    std::string key() const { return "album_" + std::to_string(album_); }
    std::shared_ptr<MWListInfo> cached() const {
        auto& dic = MWDataManager::shareInstance()->bookStoryDic();
        auto it = dic.find(key());
        return it == dic.end() ? nullptr : it->second.as<MWListInfo>();
    }

    void start() override {
        auto list = cached();
        // A held list is reported before start returns and no service is created. A next page
        // skips this branch, because it has to ask the server even when a list is held.
        if (!nextPage_ && list) {
            reportData(MWActionData(list));
            return;
        }
        // While a call is in flight a second start ends here. receiveData releases the service,
        // after which the action can send again.
        if (service()) return;
        // Zero asks from the beginning of the album. It also stands when a next page is requested
        // with no list, or an empty one, held. With 1001 as the last story held, 1001 is sent.
        uint32_t lastId = 0;
        if (nextPage_ && list && !list->result().empty()) {
            lastId = static_cast<uint32_t>(list->result().back().as<MWAStory>()->storyID());
        }
        sendService(std::make_shared<AlbumStorysService>(album_, lastId, pageSize_));
    }

    void receiveData(const MWServiceResponse& response) override {
        // Keeps the action alive to the end of this method, even if releasing the service or the
        // delegate's reaction drops the last other reference.
        auto keep = shared_from_this();
        // Released before anything is reported, so a delegate that starts the action again from
        // its callback is not stopped by the service() check.
        releaseService();
        // A failed call leaves before the dictionary is touched, so a list already held stays as
        // it was.
        if (onError(response)) return;
        auto page = response.dataAs<SGetAlbumStorysResp>();
        // A next page extends the held list in place, so whoever holds that pointer sees the new
        // entries too. A first page, or a next page with nothing held, begins a new list.
        auto list = nextPage_ ? cached() : nullptr;
        if (!list) list = std::make_shared<MWListInfo>();
        // The story vector is optional in the reply. When it is absent nothing is appended, but
        // the total below is still updated.
        if (page->vecStorys) {
            for (const auto& story : *page->vecStorys) {
                list->editableResult().push_back(
                    MWCacheValue(getStoryWithJceStory(story, album_, "Night Sky", 0)));
            }
        }
        list->setCountInNet(static_cast<int32_t>(page->uTotal));
        // Stored before reporting, so the delegate already finds the new state under the key when
        // it is called.
        MWDataManager::shareInstance()->bookStoryDic()[key()] = MWCacheValue(list);
        reportData(MWActionData(list));
    }

private:
    uint32_t album_, pageSize_;
    bool nextPage_;
};

class MWWupServiceTest : public ServerCallTest {
protected:
    // Without this, a list fetched by one test would answer the first-page fetch of the next from
    // the cache, and its request counts and error checks would fail.
    void TearDown() override {
        MWDataManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    // One page through a new action; the delegate is kept for inspection.
    std::shared_ptr<MWListInfo> fetch(bool nextPage) {
        lastDelegate = std::make_shared<RecordingActionDelegate>();
        // With a page size of 1 the two sample stories take two fetches, which makes paging
        // visible.
        auto action = std::make_shared<AlbumStorysAction>(kAlbum, 1, nextPage);
        action->setActionDelegate(lastDelegate);
        action->start();
        EXPECT_TRUE(waitForAnswers(*lastDelegate));
        EXPECT_TRUE(lastDelegate->errors.empty());
        // Null when only an error arrived, so callers assert the result before using it.
        return lastDelegate->datas.empty() ? nullptr : lastDelegate->datas.back().as<MWListInfo>();
    }
    std::shared_ptr<RecordingActionDelegate> lastDelegate;

    static std::vector<int64_t> ids(const MWListInfo& list) {
        std::vector<int64_t> out;
        for (const auto& entry : list.result())
            out.push_back(entry.as<MWAStory>()->storyID());
        return out;
    }

    // Works only while no list is held for the album, since start would otherwise report data and
    // no error. If no error came, a default one is returned so that the caller's checks fail
    // instead of an index running past the end.
    core::Error errorOf() {
        auto delegate = startAndWait(std::make_shared<AlbumStorysAction>(kAlbum, 1, false));
        EXPECT_EQ(delegate->errors.size(), 1u);
        return delegate->errors.empty() ? core::Error{} : delegate->errors[0];
    }
};

TEST_F(MWWupServiceTest, ListPagesThroughAnAlbumUntilTheEnd) {
    auto list = fetch(false);
    ASSERT_TRUE(list);
    EXPECT_EQ(ids(*list), std::vector<int64_t>({1001}));
    // The total comes from the server and counts the whole album, so it is 2 although one story is
    // held.
    EXPECT_EQ(list->countInNet(), 2);
    ASSERT_EQ(lastDelegate->threads.size(), 1u);
    EXPECT_EQ(lastDelegate->threads[0], core::RunLoop::main()->threadId());

    // What the server received: a story-servant packet with the request under "req", sent with the
    // statistics headers only.
    auto received = protocol().lastReceived("/");
    ASSERT_TRUE(received && received->packet);
    EXPECT_EQ(received->packet->sServantName, "story");
    EXPECT_EQ(received->packet->sFuncName, "getAlbumStorys");
    auto request = received->packet->getObjectAttr<SGetAlbumStorysReq>("req");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sComm.uLC, 141u);
    EXPECT_EQ(request->sComm.uLastID, 0u);
    EXPECT_EQ(received->headers.find("QQ-S-Encrypt")->second, "mttecr2");
    EXPECT_EQ(received->headers.find("QQ-S-ZIP")->second, "gzip");
    for (const char* absent : {"Accept-Encoding", "Content-Encoding", "Accept-Encrypt", "Content-Encrypt"}) {
        EXPECT_EQ(received->headers.count(absent), 0u) << absent;
    }

    list = fetch(true);
    ASSERT_TRUE(list);
    // The second page was appended to the list of the first, not returned alone.
    EXPECT_EQ(ids(*list), std::vector<int64_t>({1001, 1002}));
    EXPECT_EQ(protocol().lastReceived("/")->packet->getObjectAttr<SGetAlbumStorysReq>("req")->sComm.uLastID,
              1001u);

    // End of the list: the page after the last story is empty and the list stays whole.
    list = fetch(true);
    ASSERT_TRUE(list);
    EXPECT_EQ(ids(*list), std::vector<int64_t>({1001, 1002}));
    EXPECT_EQ(list->countInDataManager(), list->countInNet());
    // The empty page past the end costs a request as well: three fetches, three requests.
    EXPECT_EQ(protocol().requestCount("/"), 3u);
}

TEST_F(MWWupServiceTest, CachedAnswerArrivesDuringStartWithoutARequest) {
    auto list = fetch(false);
    ASSERT_TRUE(list);

    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<AlbumStorysAction>(kAlbum, 1, false);
    action->setActionDelegate(delegate);
    action->start();
    ASSERT_EQ(delegate->datas.size(), 1u); // before start returned
    // The same object, not an equal copy.
    EXPECT_EQ(delegate->datas[0].as<MWListInfo>(), list);
    EXPECT_EQ(protocol().requestCount("/"), 1u);
}

TEST_F(MWWupServiceTest, StartTwiceWhileBusySendsOneRequest) {
    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<AlbumStorysAction>(kAlbum, 1, false);
    action->setActionDelegate(delegate);
    action->start();
    // The loop has not run since the first start, so its service is still held and this call must
    // send nothing.
    action->start();
    ASSERT_TRUE(waitForAnswers(*delegate));
    EXPECT_EQ(delegate->answers(), 1u);
    EXPECT_EQ(protocol().requestCount("/"), 1u);
}

TEST_F(MWWupServiceTest, ReturnCodesAreReadAsFull32BitValues) {
    struct Case {
        int32_t ret;
        bool withObject;
        // What the delegate should see: 3 is passed on as it is, while 256, 259 and -1 all become
        // -200.
        int64_t expected;
    };
    // 256 and 259 must not pass for 0 and 3 (their low 8 bits); 0 without the response object is error 0.
    for (const Case& c : {Case{256, true, -200}, Case{259, true, -200}, Case{3, true, 3},
                          Case{-1, true, -200}, Case{0, false, 0}}) {
        // The case is captured by value because the handler runs on the server's side of the call.
        // Each round replaces the handler, and as errors store no list, each round reaches the
        // server.
        protocol().handleWup("story", "getAlbumStorys", [c](const UniPacket&) {
            return content_server::WupReply{c.ret, "resp",
                                            c.withObject ? std::make_shared<SGetAlbumStorysResp>() : nullptr};
        });
        auto error = errorOf();
        EXPECT_EQ(error.domain, "com.garrow.service") << c.ret;
        EXPECT_EQ(error.code, c.expected) << c.ret;
    }
}

TEST_F(MWWupServiceTest, ReplyThatFailsTeaOrGunzipIsBadAnswer) {
    std::string key = core::Config::shared().string("tea.key.stat");
    std::string notGzip = "this is not gzip data";
    // Sealed with the key the client deciphers with, so this body gets past TEA and the failure
    // comes from the gzip step.
    auto sealedNotGzip =
        GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(notGzip.data()), notGzip.size()), key);
    // The first body is 64 bytes long, a multiple of 8 and above the minimum of 16, so it passes
    // the length checks and is refused by the content check after deciphering.
    std::vector<std::string> replies = {
        std::string(64, '\x5a'),                                 // does not verify under TEA
        std::string(sealedNotGzip.begin(), sealedNotGzip.end()), // deciphers, then fails to inflate
    };
    for (const auto& body : replies) {
        server().handle("POST", "/", [body](const httplib::Request&, httplib::Response& res) {
            res.set_header("QQ-S-Encrypt", "mttecr2");
            res.set_header("QQ-S-ZIP", "gzip");
            res.set_content(body, "application/octet-stream");
        });
        auto error = errorOf();
        EXPECT_EQ(error.code, 1);
    }
}

TEST_F(MWWupServiceTest, ConnectionRefusedIsMinus4) {
    uint16_t closedPort;
    {
        // The probe goes out of scope at the end of this block, which leaves a port number on
        // which nothing listens any more.
        net::LoopbackServer probe;
        ASSERT_TRUE(probe.start().ok());
        closedPort = probe.port();
    }
    // Overrides the address set by SetUp for this test; the base TearDown reloads the
    // configuration.
    pointAppAt(content_server::ServerPaths::appConfig("127.0.0.1:" + std::to_string(closedPort)));
    EXPECT_EQ(errorOf().code, -4);
}

TEST_F(MWWupServiceTest, TimeOutAfterRetriesIsMinus3) {
    // The handler state is shared, not borrowed from the test's frame: a retried request may still reach the
    // server thread after the test has returned.
    struct Gate {
        // Guards release, which the test thread sets and the server thread reads.
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
    };
    auto gate = std::make_shared<Gate>();
    server().handle("POST", "/", [gate](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(gate->m);
        // Holds the reply back until the test opens the gate. The bound of 10 s keeps a server
        // thread from waiting forever.
        gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->release; });
        res.status = 500;
    });
    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<AlbumStorysAction>(kAlbum, 1, false);
    action->setActionDelegate(delegate);
    action->start();
    // Each attempt times out once the clock passes 80 s without progress; two retries follow the first.
    for (int i = 0; i < 12 && delegate->answers() == 0; ++i) {
        clock_.clock().advance(MWWupBaseService::kTimeOutSeconds + 1);
        core::RunLoop::main()->runUntil([&] { return delegate->answers() > 0; },
                                        std::chrono::milliseconds(300));
    }
    {
        // Set under the mutex so that a handler between testing the flag and going to sleep cannot
        // miss the notification.
        std::lock_guard lock(gate->m);
        gate->release = true;
    }
    gate->cv.notify_all();
    // Three attempts, but the action reports a single error.
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, -3);
}

TEST_F(MWWupServiceTest, CancelledActionHearsNothing) {
    auto cancelled = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<AlbumStorysAction>(kAlbum, 1, false);
    action->setActionDelegate(cancelled);
    action->start();
    // The loop has not run since start, so no answer can have been delivered yet.
    action->cancel();

    // A later call on the same loop completes; by then the cancelled one would have answered.
    auto list = fetch(false);
    ASSERT_TRUE(list);
    EXPECT_EQ(cancelled->answers(), 0u);
}

// Every WUP call reports its function, outcome, time and the size of the packet it sent (before gzip and
// TEA) to the statistics; a failure carries its code.
TEST_F(MWWupServiceTest, EachCallReportsItsOutcomeAndPlainPacketSize) {
    struct Report {
        std::string serviceId;
        bool isSucceed;
        double costTime, packageSize;
        core::Json params;
    };
    std::vector<Report> reports;
    // A reference to the shared slot, so assigning to it replaces the sink for the whole process
    // until it is restored.
    auto& slot = MWStatSink::slots().onServiceID;
    auto saved = slot;
    slot = [&](const std::string& id, bool ok, double cost, double size, const core::Json& params) {
        reports.push_back(Report{id, ok, cost, size, params});
    };
    // Built with the same album, last id and count as the requests of errorOf and fetch, so its
    // size is the one both reports must carry.
    const double packetSize = static_cast<double>(AlbumStorysService(kAlbum, 0, 1).getPostData()->size());

    protocol().handleWup("story", "getAlbumStorys", [](const UniPacket&) {
        return content_server::WupReply{3, "resp", std::make_shared<SGetAlbumStorysResp>()};
    });
    // The failing call goes first because it stores no list. After a success the second call would
    // be answered from the cache and never be reported.
    EXPECT_EQ(errorOf().code, 3);
    protocol().handleWup("story", "getAlbumStorys", [](const UniPacket&) {
        return content_server::WupReply{0, "resp", std::make_shared<SGetAlbumStorysResp>()};
    });
    EXPECT_TRUE(fetch(false));
    // Restored before the first ASSERT, which returns from the test on failure and would leave the
    // slot holding references to dead locals.
    slot = saved;

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].serviceId, "getAlbumStorys");
    EXPECT_FALSE(reports[0].isSucceed);
    EXPECT_EQ(reports[0].params, (core::Json{{"param_FailCode", 3}}));
    EXPECT_TRUE(reports[1].isSucceed);
    EXPECT_TRUE(reports[1].params.is_null());
    for (const auto& r : reports) {
        EXPECT_GT(packetSize, 0);
        EXPECT_EQ(r.packageSize, packetSize);
        EXPECT_GE(r.costTime, 0);
    }
}

// Needs no server or fixture: getPostData yields the plain packet, which can be parsed back
// directly without deciphering or inflating.
TEST(MWWupServicePacket, BodyIsTheStoryServantPacketWithTheRequestUnderReq) {
    AlbumStorysService service(kAlbum, 7, 20);
    auto body = service.getPostData();
    ASSERT_TRUE(body);
    auto packet =
        UniPacket::fromData(JceByteView(reinterpret_cast<const uint8_t*>(body->data()), body->size()));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->sServantName, "story");
    EXPECT_EQ(packet->sFuncName, "getAlbumStorys");
    auto request = packet->getObjectAttr<SGetAlbumStorysReq>("req");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->uAlbumID, kAlbum);
    EXPECT_EQ(request->sComm.uLastID, 7u);
    EXPECT_EQ(request->sComm.uCount, 20u);
}

} // namespace
