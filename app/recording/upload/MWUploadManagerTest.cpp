/*
 * Drives the upload queue against a local content server: tests queue recordings on the shared
 * manager, run the main loop until the queue is dry, then check what the server received and what
 * state each record ended in. Outcomes are read from two sides, the manager's delegate and the
 * notifications the fixture collects in successes_, failures_ and progress_. Uploads finish while
 * the main loop runs, so server behaviour and sign-in are set up before queuing and restored only
 * once the outcome has arrived. The last two tests need no server answer: they check which records
 * yield upload data and hand replies straight to an action.
 */
#include "app/recording/upload/MWUploadManager.h"

#include <cmath>

#include "app/account/MWAccountLogoutManager.h"
#include "app/recording/upload/MW501UploadService.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/Digest.h"

namespace {

using upload_test::bytesOf;

class MWUploadManagerTest : public UploadTestHome {};

// Three recordings of different sizes are queued before the main loop runs, so the order seen by
// the server comes from the queue and not from which file is shortest.
TEST_F(MWUploadManagerTest, QueuedRecordingsGoOneAfterAnotherAndAreMarkedUploadedOnTheServersAnswer) {
    auto delegate = std::make_shared<upload_test::ManagerRecorder>();
    manager()->setUploadDelegate(delegate);
    auto a = makeRecord("小红帽", bytesOf(40000, 1));
    auto b = makeRecord("三只小猪", bytesOf(50000, 2));
    auto c = makeRecord("龟兔赛跑", bytesOf(30000, 3));
    for (const auto& r : {a, b, c})
        manager()->addOneUploadActionToQueue(r);
    manager()->addOneUploadActionToQueue(a); // queued already: nothing changes
    EXPECT_EQ(manager()->uploadActions().size(), 3u);
    EXPECT_TRUE(manager()->isOneRecordUploading(b));
    ASSERT_TRUE(waitForIdleQueue());

    auto received = uploads().uploads();
    ASSERT_EQ(received.size(), 3u);
    const std::vector<std::string> order = {"小红帽", "三只小猪", "龟兔赛跑"};
    for (size_t i = 0; i < received.size(); ++i) {
        // The dereference after << is evaluated only when the expectation fails, which is exactly
        // when problem holds a value.
        EXPECT_FALSE(received[i].problem) << *received[i].problem;
        EXPECT_EQ(received[i].envelope["request"]["story"]["name"], order[i]);
    }
    ASSERT_EQ(delegate->finished.size(), 3u);
    ASSERT_EQ(successes_.size(), 3u);
    // The expected ids count up from kFirstID in queue order: a gets kFirstID, b the next, c the
    // one after. The record keeps the id as text, hence std::to_string.
    int64_t id = content_server::UploadServant::kFirstID;
    for (const auto& r : {a, b, c}) {
        EXPECT_EQ(r->upload_GWService_ID(), std::to_string(id++));
        EXPECT_EQ(r->uploadState(), CDRecord::kUploadDone);
        EXPECT_EQ(r->upload_audio_uploadState(), 1);
        EXPECT_EQ(r->audio_hasShared(), 1);
        EXPECT_EQ(r->verifyType(), 2);
    }
    // The fixture records -1.0 for a notification without newProgress, so the lower bound also
    // catches a progress notice that carries no value.
    EXPECT_FALSE(progress_.empty());
    for (double p : progress_) {
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
    }
}

// Each case sends one recording and compares the envelope, the file name in the part header and
// the raw bytes. The quote case shows the escaping: the quote becomes %22 and the line break
// %0D%0A, while the colon and the space stay, so a name cannot start a header line of its own.
TEST_F(MWUploadManagerTest, TheBodyIsLaidOutAsTheServerReadsItWithTheFileNameEscaped) {
    struct Case {
        const char* name;
        std::optional<std::string> fileName; // as stored on the record
        // The name saved in the local profile. The empty string in the last case must leave the
        // author key out of the story.
        std::optional<std::string> author;
        // Zero means no game: the gameid key is then absent, not sent as 0.
        int32_t gameID;
        std::string expectedHeaderName;
    };
    const Case cases[] = {
        {"plain", "plain20140501120000.mp3", "小明", 0, "plain20140501120000.mp3"},
        {"quote", "a\"b\r\nX-Evil: 1.mp3", "小明", 3, "a%22b%0D%0AX-Evil: 1.mp3"},
        {"unnamed", std::nullopt, "", 0, "未命名"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        upload_test::setBabyName(c.author);
        const std::string file = bytesOf(9000, 7);
        auto record = makeRecord(c.name, file);
        // Replaces only the stored name. audio_path still points at the file makeRecord wrote
        // under the case's name, so the same bytes are uploaded whatever the header says, and
        // without a stored name the header falls back to 未命名.
        record->setValue("audio_fileName", c.fileName ? store::Value(*c.fileName) : store::Value());
        record->setGameID(c.gameID);
        // Differs from both the creation time (kNoon - 600) and the update time makeRecord sets
        // (kNoon - 60), so a mix-up of ctime and utime would show.
        record->setUpdate_ts(kNoon - 5);
        manager()->addOneUploadActionToQueue(record);
        ASSERT_TRUE(waitForIdleQueue());
        // The server keeps the uploads of the earlier cases too; the newest entry is the one this
        // case sent.
        auto last = uploads().uploads().back();
        ASSERT_FALSE(last.problem) << *last.problem;
        EXPECT_EQ(last.fileName, c.expectedHeaderName);
        EXPECT_EQ(last.file, file);
        // Nothing follows the file: the body ends with its last byte.
        EXPECT_EQ(last.body.substr(last.body.size() - file.size()), file);
        const auto& e = last.envelope;
        // signIn stores the user as the text "4096"; the envelope is expected to carry the number.
        EXPECT_EQ(e["user"], 4096);
        EXPECT_EQ(e["ticket"], "ticket-1");
        EXPECT_EQ(e["openid"], "open-1");
        const auto& story = e["request"]["story"];
        EXPECT_EQ(story["seconds"], 12);
        EXPECT_EQ(story["ctime"], static_cast<int64_t>(kNoon - 600));
        EXPECT_EQ(story["utime"], static_cast<int64_t>(kNoon - 5));
        EXPECT_EQ(story["md5"], core::digest::md5Hex(file));
        EXPECT_EQ(story.contains("author"), c.author && !c.author->empty());
        EXPECT_EQ(e["request"].contains("gameid"), c.gameID != 0);
        EXPECT_EQ(record->uploadState(), CDRecord::kUploadDone);
    }
}

// Every case makes one upload fail in its own way, then proves with a second recording that the
// queue still moves. Failures found before sending have codes of their own, while the three server
// cases all end in kUnusableReply.
TEST_F(MWUploadManagerTest, FailuresMarkTheRowFailedKeepTheFileAndLetTheNextUploadGo) {
    struct Case {
        const char* name;
        // Runs after the record and its file exist and before it is queued, so it can remove the
        // file, sign out or change the server's answer.
        std::function<void(std::shared_ptr<CDRecord>&)> arrange;
        int64_t code;
    };
    const Case cases[] = {
        {"signed out", [](auto&) { upload_test::signIn(false); }, MWUploadErrors::kNotSignedIn},
        {"no file", [](auto& r) { core::files::remove(*r->audio_path()); },
         MWUploadErrors::kAudioFileMissing},
        {"server refuses", [](auto&) { uploads().setUploadReturnCode(5); }, MWUploadErrors::kUnusableReply},
        {"no id", [](auto&) { uploads().setUploadWithoutID(true); }, MWUploadErrors::kUnusableReply},
        {"login expired", [](auto&) { uploads().setUploadReturnCode(11); }, MWUploadErrors::kUnusableReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->protocol().reset();
        upload_test::signIn();
        // failures_ collects for the whole test, whereas the delegate is new in each round;
        // without clearing, the count of one below would hold only for the first case.
        failures_.clear();
        auto delegate = std::make_shared<upload_test::ManagerRecorder>();
        manager()->setUploadDelegate(delegate);
        auto record = makeRecord(std::string("bad-") + c.name, bytesOf(5000, 9));
        auto next = makeRecord(std::string("next-") + c.name, bytesOf(5000, 10));
        // Set so that the later check proves the failure cleared it, and not that it was never
        // set.
        record->setIsActivity(true);
        c.arrange(record);
        manager()->addOneUploadActionToQueue(record);
        // The failure must have arrived before the conditions are restored. Signing in again or
        // resetting the return code earlier could let the bad upload succeed.
        ASSERT_TRUE(waitFor([&] { return !delegate->errors.empty(); }));
        // Undoes whatever the case arranged, since the next recording would otherwise fail for the
        // same reason.
        upload_test::signIn();
        uploads().setUploadReturnCode(0);
        uploads().setUploadWithoutID(false);
        manager()->addOneUploadActionToQueue(next);
        ASSERT_TRUE(waitForIdleQueue());
        // Still one error after the second upload has finished: the failed recording was reported
        // once and its follower not at all.
        ASSERT_EQ(delegate->errors.size(), 1u);
        ASSERT_TRUE(delegate->errors[0]);
        EXPECT_EQ(delegate->errors[0]->domain, "com.garrow.ZazizUvuzoErrorDomain");
        EXPECT_EQ(delegate->errors[0]->code, c.code);
        ASSERT_EQ(failures_.size(), 1u);
        EXPECT_EQ(failures_[0]["error"]["code"], c.code);
        EXPECT_EQ(record->uploadState(), CDRecord::kUploadFailed);
        EXPECT_FALSE(record->isActivity());
        EXPECT_FALSE(record->upload_GWService_ID());
        EXPECT_EQ(next->uploadState(), CDRecord::kUploadDone);
    }
}

// Covers both kinds of pause, of a waiting recording and of the running one. With b and a removed,
// only c can succeed.
TEST_F(MWUploadManagerTest, PausingRemovesOnlyThatRecordingAndTheNextOneStarts) {
    auto a = makeRecord("a", bytesOf(20000, 1));
    auto b = makeRecord("b", bytesOf(20000, 2));
    auto c = makeRecord("c", bytesOf(20000, 3));
    for (const auto& r : {a, b, c})
        manager()->addOneUploadActionToQueue(r);
    // Used as a mark of which upload is running: it must survive the pause of b and change with
    // the pause of a.
    const uint32_t running = manager()->currentIndex();
    manager()->pauseUploadAction(b); // waiting: the running upload is untouched
    EXPECT_EQ(manager()->currentIndex(), running);
    EXPECT_FALSE(manager()->isOneRecordUploading(b));
    manager()->pauseUploadAction(a); // running: cancelled, the next one starts
    EXPECT_NE(manager()->currentIndex(), running);
    ASSERT_TRUE(waitForIdleQueue());
    ASSERT_EQ(successes_.size(), 1u);
    EXPECT_EQ(successes_[0], c);
    EXPECT_NE(a->uploadState(), CDRecord::kUploadDone);
    EXPECT_NE(b->uploadState(), CDRecord::kUploadDone);
    // Only b is checked here. The upload of a had already started when it was paused, so the test
    // makes no claim about what the server saw of it.
    for (const auto& received : uploads().uploads())
        EXPECT_NE(received.envelope["request"]["story"]["name"], "b");
}

TEST_F(MWUploadManagerTest, ARecordingDeletedWhileItUploadsGetsNothingAndTheNextOneGoes) {
    auto doomed = makeRecord("doomed", bytesOf(60000, 4));
    auto next = makeRecord("next", bytesOf(6000, 5));
    // Copied while the record still exists, because the path is needed after the row is gone.
    const std::string doomedFile = *doomed->audio_path();
    manager()->addOneUploadActionToQueue(doomed);
    manager()->addOneUploadActionToQueue(next);
    // The test does not run the main loop between queuing and deleting, so no outcome has been
    // waited for when the row disappears. Neither a success nor a failure may be reported for it
    // afterwards.
    doomed->deleteSelf();
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    ASSERT_TRUE(waitForIdleQueue());
    ASSERT_EQ(successes_.size(), 1u);
    EXPECT_EQ(successes_[0], next);
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(CDRecord::count(), 1u);
    EXPECT_TRUE(core::files::exists(doomedFile)); // the upload never removes files
}

TEST_F(MWUploadManagerTest, SignOutDuringAnUploadEmptiesTheQueueAndResetsEveryState) {
    auto a = makeRecord("a", bytesOf(80000, 1));
    auto b = makeRecord("b", bytesOf(8000, 2));
    // Both rows start out waiting, so that kUploadNone at the end can only come from the reset.
    a->setUploadState(int64_t{CDRecord::kUploadWaiting});
    b->setUploadState(int64_t{CDRecord::kUploadWaiting});
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    uploads().holdUploads(true); // the first upload is on its way when the user signs out
    manager()->addOneUploadActionToQueue(a);
    manager()->addOneUploadActionToQueue(b);
    ASSERT_TRUE(waitFor([] { return uploads().heldUploads() == 1; }))
        << "the first upload never reached the server";
    bool reset = false;
    // The queue is emptied inside the completion, after the states have been reset. The flag is
    // set last, so once the wait below ends both steps are done.
    MWAccountLogoutManager::setAllUploadStatusToDefault([&reset] {
        MWAccountLogoutManager::pauseAllUploadingRequestInQueue();
        reset = true;
    });
    ASSERT_TRUE(waitFor([&] { return reset; }));
    EXPECT_TRUE(manager()->uploadActions().empty());
    EXPECT_FALSE(manager()->isUploadQueueGo());
    // Lets the held upload finish after the sign-out. Its late answer must neither mark a row nor
    // post a notification, which is why the main loop is drained before the checks.
    uploads().holdUploads(false);
    ASSERT_TRUE(waitFor([] { return !uploads().uploads().empty(); }));
    core::RunLoop::main()->runUntilIdle();
    for (const auto& r : {a, b})
        EXPECT_EQ(r->uploadState(), CDRecord::kUploadNone);
    EXPECT_TRUE(successes_.empty());
    EXPECT_TRUE(failures_.empty());
}

TEST_F(MWUploadManagerTest, AtLaunchEveryRecordingThatWantedToUploadIsPaused) {
    // Pairs of the state before and after: 1 to 4 all end as 2, while 0, 5 and 6 stay as they
    // were.
    const std::pair<int64_t, int64_t> states[] = {{0, 0}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 5}, {6, 6}};
    std::vector<std::shared_ptr<CDRecord>> records;
    for (const auto& [before, after] : states) {
        auto r = makeRecord("r" + std::to_string(before), bytesOf(10, unsigned(before)));
        r->setUploadState(before);
        records.push_back(r);
    }
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    MWUploadManager::setAllUploadToPause();
    onWorkQueue([] {});
    // Reads each row again through its object id instead of trusting the objects the test has held
    // since before the change.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(CDRecord::getCurrentThreadRecordWithID(records[i]->objectID())->uploadState(),
                  states[i].second);
    EXPECT_TRUE(manager()->uploadActions().empty()); // nothing resumes by itself
}

// One field is emptied per round. The refusal shows at once, without running the main loop: the
// queue stays empty and does not start, so the next round begins from the same state.
TEST_F(MWUploadManagerTest, UploadDataIsRefusedWithoutTheFieldsTheServerNeeds) {
    auto good = makeRecord("good", bytesOf(10, 1));
    // The baseline: a complete record is accepted, so the refusals below come from the emptied
    // field.
    EXPECT_TRUE(MWMCUploadData::fromRecord(*good));
    for (const char* key : {"display_name", "audio_duration", "create_ts"}) {
        SCOPED_TRACE(key);
        auto r = makeRecord(std::string("r-") + key, bytesOf(10, 2));
        r->setValue(key, store::Value());
        EXPECT_FALSE(MWMCUploadData::fromRecord(*r));
        manager()->addOneUploadActionToQueue(r);
        EXPECT_TRUE(manager()->uploadActions().empty());
        EXPECT_FALSE(manager()->isUploadQueueGo());
    }
}

// Feeds replies to a single action without queue or network, with ret at 0 so that the id alone
// decides between success and failure.
TEST_F(MWUploadManagerTest, TheReplysIdIsKeptOnlyWhenA32BitIntegerHoldsIt) {
    class ActionRecorder : public MWMCUploadActionDelegate {
    public:
        void uploadActionSuccess(const std::shared_ptr<MWMCUploadAction>&) override { ++successes; }
        void uploadActionFailed(const std::shared_ptr<MWMCUploadAction>&,
                                const std::optional<core::Error>& error) override {
            // A failure without an error is recorded as 0, so it still counts as a call.
            codes.push_back(error ? error->code : 0);
        }
        int successes = 0;
        std::vector<int64_t> codes;
    };
    struct Case {
        const char* name;
        core::Json id;
        std::optional<std::string> kept; // nothing: refused as a reply without an id
    };
    // The limits are exact: 2147483647 is the largest 32-bit value and is kept, 2147483648.0 is
    // one more and is refused. 4294967296 is 2 to the power 32, which would turn into 0 if its
    // upper bits were simply cut off. Text and flags are refused even where they could be
    // converted.
    const Case cases[] = {
        {"integer", 4711, "4711"},
        {"floating, fraction dropped", 4711.9, "4711"},
        {"negative", -5, "-5"},
        {"largest", 2147483647, "2147483647"},
        {"past 32 bits", int64_t{4294967296}, std::nullopt},
        {"past 32 bits, floating", 2147483648.0, std::nullopt},
        {"huge", 1e300, std::nullopt},
        {"huge negative", -1e300, std::nullopt},
        {"not a number", std::nan(""), std::nullopt},
        {"text", "12", std::nullopt},
        {"flag", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = makeRecord(std::string("id-") + c.name, bytesOf(100, 1));
        auto data = MWMCUploadData::fromRecord(*record);
        ASSERT_TRUE(data);
        auto action = std::make_shared<MWMCUploadAction>(*data);
        action->setRecord(record);
        auto recorder = std::make_shared<ActionRecorder>();
        action->setDelegate(recorder);
        MWServiceResponse response;
        response.reply = {{"ret", 0}, {"response", {{"id", c.id}}}};
        action->receiveData(response);
        // Exactly one of the two callbacks may fire, and a refused id must leave the record
        // without any id.
        if (c.kept) {
            EXPECT_EQ(recorder->successes, 1);
            EXPECT_EQ(record->upload_GWService_ID(), c.kept);
        } else {
            EXPECT_EQ(recorder->successes, 0);
            EXPECT_EQ(recorder->codes, std::vector<int64_t>{MWUploadErrors::kUnusableReply});
            EXPECT_FALSE(record->upload_GWService_ID());
        }
    }
}

} // namespace
