// The story-record compatibility refresh end to end: the request to the local content server, the library
// update on the serial work queue, then the mark and the report on the main thread.
#include "app/protocol/MWCompatibilityAction.h"
#include "app/protocol/CompatibilityTestSupport.h"

#include <gtest/gtest.h>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/UniPacket.h"

namespace {

using content_server::WupReply;

// Fixture with two stored stories and a server whose answer is the same whichever ids are asked
// for.
class MWCompatibilityActionTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        GWStore::resetRegistry();
        GWStore::init();
        // The folders and stories are made on the work queue, and SetUp() waits for that, so they
        // exist before a test reads them.
        runOnQueue([] {
            MWLocalStoryHandler::createLocalFolder();
            MWLocalStoryHandler::createMyLoveFolder();
            for (int64_t id : {1, 2}) {
                auto s = std::make_shared<MWAStory>();
                s->setStoryID(id);
                s->setHstory("old");
                MWLocalStoryHandler::addStoryToLocal(s); // age unknown (0)
            }
        });
        // The server knows story 1 (under album 30) and no longer knows story 2.
        protocol().handleWup("story", "compatibility", [this](const UniPacket& packet) {
            auto request = packet.getObjectAttr<SCompatibilityReq>("req");
            // A request that cannot be read is answered all the same but not recorded, so the
            // checks on asked would show it.
            if (request) asked.push_back(request->vecStoryID);
            auto answer = std::make_shared<SCompatibilityResp>();
            answer->vecStorys.push_back(compatibility_testing::freshRecord(1, 30));
            answer->vecNotFount = std::vector<uint32_t>{2};
            return WupReply{0, "resp", answer};
        });
    }
    void TearDown() override {
        // The queue goes first, then what it may have left on the main loop, and the store
        // registry after both, so that no leftover completion runs in the next test.
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        ServerCallTest::TearDown();
    }

    static void runOnQueue(std::function<void()> work) {
        // ASSERT_TRUE needs a function returning void and leaves just this helper: after a failure
        // the caller goes on.
        ASSERT_TRUE(runOnWorkQueueAndWait(std::move(work)));
    }

    std::vector<std::vector<uint32_t>> asked; // written on the server's thread, read after the answer
};

TEST_F(MWCompatibilityActionTest, TheSharedInstanceUpdatesTheLibraryThenMarksAndReports) {
    auto ids = MWLocalStoryHandler::needUpdataStorysID_4_3();
    ASSERT_EQ(ids.size(), 2u);
    auto delegate = std::make_shared<RecordingActionDelegate>();
    // The instance outlives the test, so its delegate is taken off again at the end.
    auto action = MWCompatibilityAction::instance();
    action->setActionDelegate(delegate);
    action->setArray(ids);
    action->start();
    ASSERT_TRUE(waitForAnswers(*delegate));
    ASSERT_EQ(delegate->datas.size(), 1u);
    // The server answers on another thread, but the report has to arrive on the test's own thread,
    // which acts as the main thread.
    EXPECT_EQ(delegate->threads[0], std::this_thread::get_id());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].size(), 2u);

    auto report = delegate->datas[0].as<MWCompatibilityReport>();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->found.size(), 1u);
    EXPECT_EQ(report->found[0]->storyID(), 1);
    EXPECT_EQ(report->unfound, (std::vector<int64_t>{2}));
    EXPECT_EQ(report->array, ids);
    // The completion sets the mark before it reports, so it can be checked as soon as the delegate
    // was told.
    EXPECT_TRUE(MWUserDefaults::isDBUpdateToLastest());

    // The stored records were updated before the report arrived.
    EXPECT_TRUE(MWLocalStoryHandler::needUpdataStorysID_4_3().empty());
    auto local = MWLocalStoryHandler::readStorysFromLocal();
    ASSERT_EQ(local.size(), 2u);
    for (const auto& s : local) {
        // Found and unfound stories alike leave the unknown age 0 for 99.
        EXPECT_EQ(s->ageID(), 99u);
        if (s->storyID() == 1) {
            // The address comes from the second entry of vecRes, the high quality file: id 1 gives
            // h1.mp3. Story 2 was not found and keeps "old".
            EXPECT_EQ(s->hstory(), std::optional<std::string>("http://cdn/h1.mp3"));
            EXPECT_EQ(s->categoryName(), std::optional<std::string>("album 30"));
        } else {
            EXPECT_EQ(s->hstory(), std::optional<std::string>("old"));
        }
    }
    action->setActionDelegate({});
}

TEST_F(MWCompatibilityActionTest, AnOwnInstanceSetsNoMarkAndAFailureChangesNothing) {
    // Cleared by hand, since an earlier test may have left the mark set and the check below would
    // then prove nothing.
    MWUserDefaults::setIsUpdateToLastest(false);
    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto own = std::make_shared<MWCompatibilityAction>(std::vector<int64_t>{1});
    own->setActionDelegate(delegate);
    own->start();
    ASSERT_TRUE(waitForAnswers(*delegate));
    EXPECT_EQ(delegate->datas.size(), 1u);
    EXPECT_FALSE(MWUserDefaults::isDBUpdateToLastest());

    // From here on the server answers with code 5 and no record, which has to reach the delegate
    // as an error.
    protocol().handleWup("story", "compatibility", [](const UniPacket&) {
        return WupReply{5, "resp", nullptr};
    });
    // The first answer covered stories 1 and 2, so neither needs an update any more. Story 3 is
    // then the one id left, and finding exactly {3} after the failure shows that the library was
    // not touched.
    runOnQueue([] {
        auto s = std::make_shared<MWAStory>();
        s->setStoryID(3);
        MWLocalStoryHandler::addStoryToMyLove(s);
    });
    // The shared instance is used on purpose: it would set the mark on success, so a missing mark
    // here is due to the failure.
    auto failing = MWCompatibilityAction::instance();
    auto second = std::make_shared<RecordingActionDelegate>();
    failing->setActionDelegate(second);
    failing->setArray({3});
    failing->start();
    ASSERT_TRUE(waitForAnswers(*second));
    EXPECT_EQ(second->errors.size(), 1u);
    EXPECT_FALSE(MWUserDefaults::isDBUpdateToLastest());
    EXPECT_EQ(MWLocalStoryHandler::needUpdataStorysID_4_3(), (std::vector<int64_t>{3}));
    failing->setActionDelegate({});
}

} // namespace
