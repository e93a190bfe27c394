/*
 * Runs changes and deletions of an uploaded recording against the fixture's test servers, then
 * compares what the delegate heard, which requests arrived and what the store holds.
 * uploadedRecord() prepares the recording, modify() or remove() starts the action and waits for an
 * answer, and the test then reads the requests kept by uploads() and cloud(). The action works on
 * the values fromRecord() took, so whatever a test wants sent must be on the record before that
 * call.
 */
#include "app/recording/upload/MWMCModifyAction.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/Digest.h"

namespace {

using upload_test::bytesOf;

class ModifyRecorder : public MWMCModifyActionDelegate {
public:
    void modifySuccess(const std::shared_ptr<MWMCModifyAction>&) override { ++successes; }
    void modifyFailed(const std::shared_ptr<MWMCModifyAction>&, const core::Error& e) override {
        errors.push_back(e);
    }
    void modifyProgress(const std::shared_ptr<MWMCModifyAction>&, float p) override { progress.push_back(p); }
    // Either outcome ends the wait, so an unexpected failure shows up as a recorded error and not
    // as a wait that runs out. Progress alone does not count as an answer.
    bool done() const { return successes > 0 || !errors.empty(); }
    int successes = 0;
    std::vector<core::Error> errors;
    std::vector<float> progress;
};

class DeleteRecorder : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& e) override {
        errors.push_back(e);
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& d) override {
        auto id = d.as<std::string>();
        // A payload that is not a string is kept as an empty id: the wait still ends, and the
        // comparison with the expected id fails.
        ids.push_back(id ? *id : "");
    }
    std::vector<core::Error> errors;
    std::vector<std::string> ids;
};

class ModifyTest : public UploadTestHome {
protected:
    // An uploaded recording changed locally since (and, with a picture, a new picture).
    std::shared_ptr<CDRecord> uploadedRecord(bool newPicture) {
        auto record = makeRecord("小红帽", bytesOf(3000, 1));
        record->setUpload_GWService_ID(std::string("7001"));
        // The two stamps differ by 2980 seconds (kNoon - 3000 against kNoon - 20), which is the
        // "changed locally" state. The tests tell success from failure by whether they become
        // equal.
        record->setServer_update_ts(kNoon - 3000);
        record->setUpdate_ts(kNoon - 20);
        if (newPicture) {
            // Longer than the 131072 bytes recorded below as already sent, so resuming would be
            // possible: it would send just the last 18928 bytes, starting at a non-zero offset.
            picture_ = bytesOf(150000, 9);
            const std::string path = MWUtilityClass::fileWithPath("recorders/new.jpg");
            EXPECT_TRUE(core::files::writeAtomically(path, picture_));
            record->setPic_path(path);
            EXPECT_TRUE(record->setPic_fileName("new.jpg"));
            // fromRecord() takes the picture path only with this flag set; without it the change
            // would go out as a command alone.
            record->setIsModifyImage(true);
            // A half-sent picture of before: the change starts it over.
            record->setUpload_pic_offset(int64_t{131072});
            record->setUpload_pic_host_port(std::string("http://127.0.0.1:1/ftn_handler"));
            record->setUpload_pic_url_date(kNoon - 10);
        }
        // Saved before any action starts, because the action is given the object ID and not the
        // record itself.
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }

    std::shared_ptr<ModifyRecorder> modify(const std::shared_ptr<CDRecord>& record, int32_t gameID = 0) {
        // Must precede fromRecord() below, which takes the game ID along with the other values.
        record->setGameID(gameID);
        auto delegate = std::make_shared<ModifyRecorder>();
        // Kept in the fixture because the steps do not retain the action they report to; it has to
        // outlive this call's asynchronous work.
        action_ = std::make_shared<MWMCModifyAction>(MWMCModifyData::fromRecord(*record, true));
        action_->setDelegate(delegate);
        action_->start();
        EXPECT_TRUE(waitFor([&] { return delegate->done(); }));
        // An empty job sent through the work queue lets earlier jobs finish before a test reads
        // the store.
        onWorkQueue([] {});
        return delegate;
    }

    std::shared_ptr<DeleteRecorder> remove(const std::string& id) {
        auto delegate = std::make_shared<DeleteRecorder>();
        // A local is enough here: it lives until the wait below is over.
        auto action = std::make_shared<MWMCRemoveOneAction>(id);
        action->setActionDelegate(delegate);
        action->start();
        EXPECT_TRUE(waitFor([&] { return delegate->errors.size() + delegate->ids.size() > 0; }));
        return delegate;
    }

    std::string picture_;
    std::shared_ptr<MWMCModifyAction> action_;
};

TEST_F(ModifyTest, AChangeWithoutAPictureSendsOnlyTheCommandAndMarksTheRecordingInSync) {
    auto record = uploadedRecord(false);
    auto delegate = modify(record);
    ASSERT_EQ(delegate->successes, 1);
    EXPECT_TRUE(cloud().addressRequests().empty());
    // An ASSERT, since the next line indexes the first request.
    ASSERT_EQ(uploads().modifies().size(), 1u);
    const core::Json request = uploads().modifies()[0];
    EXPECT_EQ(request["gameid"], 0);
    EXPECT_EQ(request["story"]["id"], "7001");
    EXPECT_EQ(request["story"]["share"], 1);
    EXPECT_EQ(request["story"]["utime"], static_cast<int64_t>(kNoon - 20));
    EXPECT_FALSE(request["story"].contains("pic"));
    EXPECT_EQ(delegate->progress.back(), 1.0f);
    auto stored = CDRecord::getCurrentThreadRecordWithID(record->objectID());
    EXPECT_EQ(stored->server_update_ts(), stored->update_ts());
}

TEST_F(ModifyTest, ANewPictureGoesToTheCloudStoreFromItsStartAndIsNamedInTheChange) {
    auto record = uploadedRecord(true);
    auto delegate = modify(record, 12);
    ASSERT_EQ(delegate->successes, 1) << (delegate->errors.empty() ? "" : delegate->errors[0].message);
    ASSERT_EQ(cloud().addressRequests().size(), 1u); // the stored address was cleared, not reused
    // Offset 0, where a resumed upload would have begun at the leftover 131072.
    EXPECT_EQ(cloud().chunks().front().offset, 0u);
    const core::Json pic = uploads().modifies().at(0)["story"]["pic"];
    // The fid in the command leads back to the upload session, so the check ties the change to the
    // bytes actually stored and not merely to a well-formed request.
    auto session = cloud().session(pic["fid"].get<std::string>());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->bytes, picture_);
    EXPECT_EQ(pic["fname"], "new.jpg");
    EXPECT_EQ(pic["type"], 2);
    EXPECT_EQ(pic["size"], 150000);
    EXPECT_EQ(pic["md5"], core::digest::md5Hex(picture_));
    EXPECT_EQ(uploads().modifies().at(0)["gameid"], 12);
    for (float p : delegate->progress)
        EXPECT_LE(p, 1.0f);
}

TEST_F(ModifyTest, FailuresAreMappedForTheCallersAndLeaveTheRecordingChangedLocally) {
    struct Case {
        const char* name;
        bool picture;
        int64_t addressCode;
        int64_t modifyCode;
        int64_t expected;
        bool signsOut;
    };
    // The first two cases carry a picture and stop at the address step: 100013 lies in the range
    // mapped to an expired login, while 5 is in none of the listed ranges and becomes a cloud
    // store failure. The third has no picture, so it goes straight to command 505, whose answer 12
    // also signs the user out.
    const Case cases[] = {
        {"QQ token refused", true, 100013, 0, MWUploadErrors::kQQLoginExpired, false},
        {"store refuses", true, 5, 0, MWUploadErrors::kCloudUploadFailed, false},
        {"login no longer valid", false, 0, 12, MWUploadErrors::kQQLoginExpired, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->protocol().reset();
        // Signed in anew for each case, because a case may end with the user signed out.
        upload_test::signIn();
        auto record = uploadedRecord(c.picture);
        cloud().setAddressReturnCode(c.addressCode);
        uploads().setModifyReturnCode(c.modifyCode);
        auto delegate = modify(record);
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].domain, "com.garrow.ZazizUvuzoErrorDomain");
        EXPECT_EQ(delegate->errors[0].code, c.expected);
        EXPECT_EQ(MWAccountCommonMethod::tencentAccessToken().has_value(), !c.signsOut);
        auto stored = CDRecord::getCurrentThreadRecordWithID(record->objectID());
        EXPECT_NE(stored->server_update_ts(), stored->update_ts());
    }
    // The modify code 12 from the last case is still set. Had the command been sent, the error
    // would be kQQLoginExpired; kNotSignedIn shows that the action stopped before asking the
    // server.
    upload_test::signIn(false);
    auto record = uploadedRecord(false);
    EXPECT_EQ(modify(record)->errors.at(0).code, MWUploadErrors::kNotSignedIn);
}

TEST_F(ModifyTest, ADeletionSendsTheIdAsANumberAndSignsOutWhenTheLoginIsRefused) {
    auto done = remove("123");
    ASSERT_EQ(done->ids, std::vector<std::string>{"123"});
    EXPECT_EQ(uploads().deletes().at(0)["id"], 123);
    // Needed besides the comparison above, because a JSON 123.0 also equals 123.
    EXPECT_TRUE(uploads().deletes().at(0)["id"].is_number_integer());

    // The same answer 12 that a change reports as kQQLoginExpired is reported by a deletion as
    // kNotSignedIn.
    uploads().setDeleteReturnCode(12);
    auto refused = remove("124");
    ASSERT_EQ(refused->errors.size(), 1u);
    EXPECT_EQ(refused->errors[0].code, MWUploadErrors::kNotSignedIn);
    EXPECT_FALSE(MWAccountCommonMethod::tencentAccessToken());

    // The refusal above has already signed the user out, so the third deletion needs no further
    // setup; the count is taken first to show that it adds no request.
    const size_t sent = uploads().deletes().size();
    auto signedOut = remove("125");
    EXPECT_EQ(signedOut->errors.at(0).code, MWUploadErrors::kNotSignedIn);
    EXPECT_EQ(uploads().deletes().size(), sent); // nothing sent without a login
}

} // namespace
