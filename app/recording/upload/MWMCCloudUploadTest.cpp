/*
 * Checks the framing of chunk requests and replies on plain byte strings, then runs whole uploads
 * against the test's cloud store and compares what the store saw with what the recording kept. The
 * fixture is itself the delegate of both upload steps: their callbacks fill its fields, and the
 * tests wait on those fields. The address step comes first, because the file step is built from
 * its info. Offsets and the completion flag reach the recording through the serial work queue, so
 * a test lets that queue run before it reads them. Upload tests that loop over cases reset the
 * server first, which keeps one case's requests and chunks out of the next one's counts.
 */
#include "app/recording/upload/MWMCCloudUpload.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/recording/upload/FtnFraming.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/Digest.h"
#include "platform/net/HttpClient.h"

namespace {

using upload_test::bytesOf;
using Fault = content_server::CloudStoreServant::ChunkFault;

// Reads four bytes as a big-endian number: 00 02 00 00 gives 131072. There is no bounds check, so
// the caller makes sure that at + 3 lies inside the string.
uint32_t big32(const std::string& s, size_t at) {
    // The step through uint8_t matters where char is signed: a byte such as 0xAB would otherwise
    // widen to 0xFFFFFFAB and spoil the higher bits.
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

TEST(FtnFramingTest, AChunkRequestIsLaidOutBigEndianWithTheCheckSumZeroFilled) {
    const std::string sha = core::digest::sha1Hex("abc");
    // The size argument is deliberately wider than 32 bits and the check-sum far shorter than its
    // field, to show how the one is cut and the other padded.
    const std::string body = buildChunkBody("0a0B0c", sha, 0x1'0000'0005ull, 131072, "xyz");
    // The data follows 356 bytes of framing. This stops the test on a short body, before the fixed
    // positions below are read.
    ASSERT_EQ(body.size(), 356u + 3u);
    EXPECT_EQ(big32(body, 0), 0xABCD9876u);
    EXPECT_EQ(big32(body, 4), 1000u);
    EXPECT_EQ(big32(body, 8), 0u);
    // The length field counts what follows the first 16 bytes: 340 more bytes of framing and 3 of
    // data.
    EXPECT_EQ(big32(body, 12), 343u);
    // The check-sum field has a two-byte length in front, 0x0130 = 304, which is the full width of
    // the field and not the 3 bytes that were decoded.
    EXPECT_EQ(uint8_t(body[16]), 0x01); // 304
    EXPECT_EQ(uint8_t(body[17]), 0x30);
    EXPECT_EQ(body.substr(18, 3), std::string("\x0a\x0b\x0c", 3));
    // The 3 decoded bytes leave 304 - 3 = 301 to fill, which takes the field up to byte 321. Bytes
    // 322 and 323 then hold the length of the SHA-1.
    EXPECT_EQ(body.substr(21, 301), std::string(301, '\0'));
    EXPECT_EQ(uint8_t(body[323]), 20);
    // The digest goes in as 20 raw bytes, although buildChunkBody is given it as 40 hex digits.
    EXPECT_EQ(body.substr(324, 20), core::digest::sha1("abc"));
    EXPECT_EQ(big32(body, 344), 5u); // low 32 bits of the size
    EXPECT_EQ(big32(body, 348), 131072u);
    // The last framing field is the length of this chunk's data, next to the offset it starts at.
    // Neither is the file's size.
    EXPECT_EQ(big32(body, 352), 3u);
    EXPECT_EQ(body.substr(356), "xyz");
}

TEST(FtnFramingTest, HexDecodingStopsAtTheFirstCharacterThatIsNoHexDigitOrAtTheLimit) {
    struct Case {
        const char* text;
        size_t limit;
        std::string bytes;
    };
    // A limit of 0 means no limit; any other limit counts decoded bytes, not digits, so "010203"
    // with 2 gives two bytes. Digits are taken in pairs, and the single "c" left over in "abc" is
    // dropped. The first case passes its length because its bytes start with a zero, which would
    // end a plain literal.
    const Case cases[] = {
        {"00ff7F", 0, std::string("\x00\xff\x7f", 3)},
        {"0a0bzz0c", 0, "\x0a\x0b"},
        {"abc", 0, "\xab"},
        {"010203", 2, "\x01\x02"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t out[8] = {};
        const size_t n = str2hex(c.text, out, c.limit);
        // Only the first n bytes are compared, n being the count str2hex returns. The buffer's
        // zero fill therefore can't pass for decoded output.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes);
    }
}

TEST(FtnFramingTest, RepliesAreReadWithoutPassingTheirEnd) {
    // Builds a reply as four big-endian words (magic, command, a zero, the length of the rest)
    // followed by the rest, which starts with the status byte.
    auto reply = [](uint32_t magic, uint32_t cmd, std::string rest) {
        std::string s;
        for (uint32_t v : {magic, cmd, 0u, uint32_t(rest.size())})
            for (int shift : {24, 16, 8, 0})
                s.push_back(char((v >> shift) & 0xff));
        return s + rest;
    };
    struct Case {
        const char* name;
        std::string bytes;
        FtnReply::Kind kind;
        uint32_t offset;
    };
    // The status byte picks the kind, and only status 0 needs more: four bytes of offset. In
    // "next" these are 00 02 00 00, or 131072; "offset cut" has just two of them and must come out
    // as Truncated, not as a smaller offset. The header is judged before the status, so a wrong
    // magic or command wins over the valid status 1 behind it.
    const Case cases[] = {
        {"fifteen bytes", reply(kFtnMagic, 0, "").substr(0, 15), FtnReply::Kind::BadHeader, 0},
        {"wrong magic", reply(0x12345678, 0, std::string("\x01", 1)), FtnReply::Kind::BadHeader, 0},
        {"command set", reply(kFtnMagic, 7, std::string("\x01", 1)), FtnReply::Kind::BadCommand, 0},
        {"no status", reply(kFtnMagic, 0, ""), FtnReply::Kind::Truncated, 0},
        {"offset cut", reply(kFtnMagic, 0, std::string("\x00\x00\x02", 3)), FtnReply::Kind::Truncated, 0},
        {"next", reply(kFtnMagic, 0, std::string("\x00\x00\x02\x00\x00", 5)), FtnReply::Kind::Next, 131072},
        {"complete", reply(kFtnMagic, 0, std::string("\x01", 1)), FtnReply::Kind::Complete, 0},
        {"refused", reply(kFtnMagic, 0, std::string("\x02", 1)), FtnReply::Kind::Refused, 0},
        {"unknown", reply(kFtnMagic, 0, std::string("\x09", 1)), FtnReply::Kind::Unknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FtnReply r = parseReply(c.bytes);
        EXPECT_EQ(r.kind, c.kind);
        // The offset stays 0 for the kinds that carry none, so a stale or half-read number never
        // shows up in a reply.
        EXPECT_EQ(r.offset, c.offset);
    }
}

// The services hold their delegate weakly, so a test keeps a shared pointer to the fixture alive
// for as long as it waits for callbacks.
class CloudUploadTest : public UploadTestHome,
                        public MWMCUploadAddServiceDelegate,
                        public MWMCUploadFileServiceDelegate,
                        public std::enable_shared_from_this<CloudUploadTest> {
protected:
    void addressServiceSuccess(const std::shared_ptr<MWMCUploadAddService>&,
                               const MWOneUploadFileInfo& info) override {
        address_ = info;
    }
    void addressServiceFailed(const std::shared_ptr<MWMCUploadAddService>&, const core::Error& e) override {
        error_ = e;
    }
    void fileServiceSuccess(const std::shared_ptr<MWMCUploadfileSerice>&) override { stored_ = true; }
    void fileServiceFailed(const std::shared_ptr<MWMCUploadfileSerice>&, const core::Error& e) override {
        error_ = e;
    }
    void fileServiceUpload(const std::shared_ptr<MWMCUploadfileSerice>&, float p) override {
        progress_.push_back(p);
    }

    // A recording with a picture of `size` bytes.
    std::shared_ptr<CDRecord> recordWithPicture(size_t size) {
        auto record = makeRecord("画画", bytesOf(1000, 1));
        // The same size gives the same bytes at the same path on a later call, which lets two
        // recordings share one picture. The last call's bytes stay in picture_ for comparison with
        // what the store received.
        picture_ = bytesOf(size, 42);
        const std::string path = MWUtilityClass::fileWithPath("recorders/pic.jpg");
        EXPECT_TRUE(core::files::writeAtomically(path, picture_));
        record->setPic_path(path);
        // The name has two dots, so the stored name shows that the time goes in before the last
        // one only.
        EXPECT_TRUE(record->setPic_fileName("my.story.jpg"));
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }

    // Runs both steps for the record's picture; true when it was stored.
    bool uploadPicture(const std::shared_ptr<CDRecord>& record) {
        // Results of an earlier run are cleared first; otherwise the waits below would end at once
        // on an old answer.
        address_.reset();
        error_.reset();
        stored_ = false;
        // The test framework owns the fixture, so this pointer's deleter does nothing. It must
        // stay in scope until both waits are over: once it goes, the weak delegates expire and no
        // callback arrives.
        auto self = std::shared_ptr<CloudUploadTest>(this, [](CloudUploadTest*) {});
        auto address = std::make_shared<MWMCUploadAddService>(0, *record->pic_fileName(), *record->pic_path(),
                                                              record->objectID());
        address->setDelegate(std::static_pointer_cast<MWMCUploadAddServiceDelegate>(self));
        address->start();
        EXPECT_TRUE(waitFor([&] { return address_ || error_; }));
        if (!address_) return false;
        files_ = std::make_shared<MWMCUploadfileSerice>(*address_);
        files_->setDelegate(std::static_pointer_cast<MWMCUploadFileServiceDelegate>(self));
        files_->start();
        EXPECT_TRUE(waitFor([&] { return stored_ || error_; }));
        // The queue is serial, so an empty block run on it comes after the writes the upload has
        // queued. Without it a test could read the recording before its last offset is stored.
        onWorkQueue([] {}); // the stored offsets
        return stored_;
    }

    // Looks the recording up again by its id, since the upload stores its state on the work queue
    // and not through the object the test holds.
    std::shared_ptr<CDRecord> fresh(const std::shared_ptr<CDRecord>& record) {
        return CDRecord::getCurrentThreadRecordWithID(record->objectID());
    }

    std::string picture_;
    std::optional<MWOneUploadFileInfo> address_;
    std::optional<core::Error> error_;
    bool stored_ = false;
    // Grows over the whole test: uploadPicture() does not clear it, so its order means something
    // only after a single upload.
    std::vector<float> progress_;
    // Kept as a member so that the service outlives uploadPicture() and its request count can
    // still be read.
    std::shared_ptr<MWMCUploadfileSerice> files_;
};

TEST_F(CloudUploadTest, APictureGoesUpInChunksAndIsMarkedStored) {
    auto record = recordWithPicture(300000);
    ASSERT_TRUE(uploadPicture(record)) << (error_ ? error_->message : "");
    auto query = cloud().addressRequests().at(0);
    EXPECT_EQ(query["oauth_consumer_key"], core::Config::shared().string("sdk.qq.app_id"));
    EXPECT_EQ(query["access_token"], "ticket-1");
    EXPECT_EQ(query["md5"], core::digest::md5Hex(picture_));
    EXPECT_EQ(query["size"], "300000");
    // "my.story" + the local time + ".jpg"
    EXPECT_EQ(query["name"], "my.story" + core::formatDate(kNoon, "YYYYMMddHHmmss") + ".jpg");
    auto session = cloud().session(address_->file_id);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->complete);
    EXPECT_EQ(session->bytes, picture_);
    std::vector<uint32_t> offsets;
    for (const auto& chunk : cloud().chunks())
        offsets.push_back(chunk.offset);
    // 300000 bytes make two full chunks of 131072 and a last one of 37856, which starts at 262144.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 131072, 262144}));
    auto stored = fresh(record);
    EXPECT_EQ(stored->upload_pic_uploadState(), 1);
    // On completion the stored offset is the file's size, not the start of the last chunk.
    EXPECT_EQ(stored->upload_pic_offset(), 300000);
    EXPECT_FALSE(progress_.empty());
    // The next chunks go from the client's thread; the notices still come in the order of the bytes.
    EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
    for (float p : progress_)
        EXPECT_LE(p, 1.0f);
    // A file marked stored is not sent again.
    const size_t chunks = cloud().chunks().size();
    // The address step still runs here and reuses the stored address. The file step then finds the
    // completion flag on the recording and reports success without a request.
    ASSERT_TRUE(uploadPicture(record));
    EXPECT_EQ(cloud().chunks().size(), chunks);
}

TEST_F(CloudUploadTest, TheAddressIsReusedForADayAndAskedForAgainAfterIt) {
    auto record = recordWithPicture(1000);
    ASSERT_TRUE(uploadPicture(record));
    ASSERT_EQ(cloud().addressRequests().size(), 1u);
    auto r = fresh(record);
    r->setUpload_pic_uploadState(std::nullopt);
    // One second inside the lifetime of 86400 s. With the second date below, exactly 86400 s old,
    // this pins the limit: an address of that age is no longer reused.
    r->setUpload_pic_url_date(core::Clock::current() - 86399);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    address_.reset();
    error_.reset();
    auto self = std::shared_ptr<CloudUploadTest>(this, [](CloudUploadTest*) {});
    auto address = std::make_shared<MWMCUploadAddService>(0, "my.story.jpg", *r->pic_path(), r->objectID());
    address->setDelegate(std::static_pointer_cast<MWMCUploadAddServiceDelegate>(self));
    address->start();
    // The digests are read off the main thread: the answer comes on a later turn, from the record.
    EXPECT_FALSE(address_);
    ASSERT_TRUE(waitFor([&] { return address_.has_value(); }));
    // A reused address still comes with the digests and size of the file, which are read again on
    // each start.
    EXPECT_EQ(address_->sha1Str, core::digest::sha1Hex(picture_));
    EXPECT_EQ(address_->md5Str, core::digest::md5Hex(picture_));
    EXPECT_EQ(address_->fileSize, 1000);
    EXPECT_EQ(cloud().addressRequests().size(), 1u);
    r->setUpload_pic_url_date(core::Clock::current() - 86400);
    ASSERT_TRUE(CDRecord::saveCurrentContext());
    address_.reset();
    // The same service may be started again once its first answer has come; only a start during
    // the digests or the request is ignored.
    address->start();
    EXPECT_FALSE(address_);
    ASSERT_TRUE(waitFor([&] { return address_.has_value(); }));
    EXPECT_EQ(cloud().addressRequests().size(), 2u);
}

// The digests are read on a thread of their own; a file that cannot be read fails there, on a later turn
// of the main loop, before any request, whether or not a stored address could be reused.
TEST_F(CloudUploadTest, AFileThatCannotBeReadFailsTheAddressWithoutARequest) {
    for (bool storedAddress : {false, true}) {
        SCOPED_TRACE(storedAddress ? "stored address" : "no stored address");
        server_->protocol().reset();
        auto record = recordWithPicture(1000);
        if (storedAddress) {
            // A host and a date of now make this address fit for reuse, so the failure below shows
            // that the file is read before the stored address is considered.
            record->setUpload_pic_host_port(std::string("http://127.0.0.1:1/ftn_handler"));
            record->setUpload_pic_url_date(core::Clock::current());
            ASSERT_TRUE(CDRecord::saveCurrentContext());
        }
        address_.reset();
        error_.reset();
        auto self = std::shared_ptr<CloudUploadTest>(this, [](CloudUploadTest*) {});
        auto address = std::make_shared<MWMCUploadAddService>(
            0, "my.story.jpg", MWUtilityClass::fileWithPath("recorders/none.jpg"), record->objectID());
        address->setDelegate(std::static_pointer_cast<MWMCUploadAddServiceDelegate>(self));
        address->start();
        EXPECT_FALSE(error_);
        ASSERT_TRUE(waitFor([&] { return address_ || error_; }));
        EXPECT_FALSE(address_);
        ASSERT_TRUE(error_);
        // The error code is the same for a picture as for music, whatever its name says.
        EXPECT_EQ(error_->code, MWUploadErrors::kAudioFileMissing);
        EXPECT_TRUE(cloud().addressRequests().empty());
    }
}

TEST_F(CloudUploadTest, AnUploadCutShortResumesAfterARestartWhereTheStoreLeftIt) {
    auto record = recordWithPicture(300000);
    // The store takes one chunk and refuses the next, so the recording is left with the offset
    // 131072.
    cloud().setRefuseAfterChunks(1);
    EXPECT_FALSE(uploadPicture(record));
    ASSERT_TRUE(error_);
    EXPECT_EQ(error_->code, 0); // refused by the store
    EXPECT_EQ(error_->domain, "");
    files_.reset();

    // A new launch: the store is opened again and nothing of the first run is in memory.
    GWStore::storeForObject("CDRecord")->resetPersistentStore();
    auto reopened = CDRecord::findAllWithError().value();
    // Finds the recording by its picture, since the objects of the first run must not be used
    // after the store has been reopened.
    auto again =
        std::find_if(reopened.begin(), reopened.end(), [](auto& r) { return r->pic_path().has_value(); });
    ASSERT_NE(again, reopened.end());
    EXPECT_EQ((*again)->upload_pic_offset(), 131072);
    EXPECT_GT((*again)->getProgress(), 0.0f);
    cloud().setRefuseAfterChunks(-1);
    ASSERT_TRUE(uploadPicture(*again)) << (error_ ? error_->message : "");
    EXPECT_EQ(cloud().addressRequests().size(), 1u); // the stored address was reused
    std::vector<uint32_t> offsets;
    for (const auto& chunk : cloud().chunks())
        offsets.push_back(chunk.offset);
    // The first run sent 0 and then 131072, which was refused. The second starts at the stored
    // 131072, so that offset appears twice and 0 only once.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 131072, 131072, 262144}));
    EXPECT_EQ(cloud().session(address_->file_id)->bytes, picture_);
}

// Offsets are written on the work queue, which may be slower than the store (a busy disk). Whatever waits
// there, the recording must end with the newest state the store named: the last offset of an upload cut
// short, the completion of one that ended.
TEST_F(CloudUploadTest, WithTheWorkQueueHeldTheRecordingEndsWithTheNewestOffsetOrTheCompletion) {
    struct Case {
        const char* name;
        int refuseAfter; // -1: the store takes every chunk
        bool stored;
        int64_t offset;
    };
    // 600000 bytes are five chunks: four full ones and 75712 bytes. After three accepted chunks
    // the store has asked for 393216, and that offset must survive the refusal of the fourth.
    const Case cases[] = {
        {"cut short after three chunks", 3, false, 3 * 131072},
        {"complete", -1, true, 600000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->protocol().reset();
        auto record = recordWithPicture(600000);
        auto release = std::make_shared<std::atomic<bool>>(false);
        // Occupies the serial queue until the flag is set, so the writes of the address, the
        // offsets and the completion pile up behind it while the upload runs.
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [release] {
                while (!*release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            {}));
        cloud().setRefuseAfterChunks(c.refuseAfter);
        address_.reset();
        error_.reset();
        stored_ = false;
        auto self = std::shared_ptr<CloudUploadTest>(this, [](CloudUploadTest*) {});
        // Both steps are spelled out because uploadPicture() ends by waiting for the work queue,
        // which stays blocked until the flag is set further down.
        auto address = std::make_shared<MWMCUploadAddService>(0, "my.story.jpg", *record->pic_path(),
                                                              record->objectID());
        address->setDelegate(std::static_pointer_cast<MWMCUploadAddServiceDelegate>(self));
        address->start();
        ASSERT_TRUE(waitFor([&] { return address_ || error_; }));
        ASSERT_TRUE(address_);
        files_ = std::make_shared<MWMCUploadfileSerice>(*address_);
        files_->setDelegate(std::static_pointer_cast<MWMCUploadFileServiceDelegate>(self));
        files_->start();
        // The upload ends while the queue is still held, which shows that it does not wait for its
        // own writes.
        ASSERT_TRUE(waitFor([&] { return stored_ || error_; }));
        EXPECT_EQ(stored_, c.stored);
        // The refused fourth chunk counts as sent. The fifth, read ahead behind it, never went and
        // does not count.
        EXPECT_EQ(files_->requestsSent(), c.stored ? 5 : 4);
        *release = true;
        onWorkQueue([] {});
        auto r = fresh(record);
        EXPECT_EQ(r->upload_pic_offset(), c.offset);
        EXPECT_EQ(r->upload_pic_uploadState().value_or(0), c.stored ? 1 : 0);
        files_.reset();
    }
}

TEST_F(CloudUploadTest, AMisbehavingStoreEndsTheUploadAndTheRecordKeepsItsFile) {
    struct Case {
        const char* name;
        Fault fault;
        int times;
        std::optional<int64_t> code; // nothing: the upload succeeds
        // The chunks the store sees: the one after a chunk goes only when the reply asks for it (the next
        // chunk, read ahead and waiting in the client, never goes after any other reply).
        std::vector<uint32_t> offsets;
        // Marks a broken connection instead of a bad reply. The upload then fails although code is
        // empty, and the error's domain is checked in place of its code.
        bool transport = false;
    };
    // The file has two chunks, at 0 and 131072. A single dropped chunk or restart makes the store
    // ask for 0 again, which is tolerated, and the upload then finishes. With -1 the fault hits
    // every reply, and the third one without progress reaches kMaxStalledReplies, hence three
    // chunks at 0.
    const Case cases[] = {
        {"drops a chunk", Fault::DropChunk, 1, std::nullopt, {0, 0, 131072}},
        {"restarts", Fault::Restart, 1, std::nullopt, {0, 0, 131072}},
        {"offset past the file", Fault::WrongOffset, 1, MWUploadErrors::kCloudUploadFailed, {0}},
        {"never advances", Fault::NeverAdvance, -1, MWUploadErrors::kCloudUploadFailed, {0, 0, 0}},
        {"short reply", Fault::ShortReply, 1, MWUploadErrors::kCloudUploadFailed, {0}},
        {"refuses", Fault::Refuse, 1, 0, {0}},
        {"closes mid-reply", Fault::CloseMidReply, 1, std::nullopt, {0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->protocol().reset();
        auto record = recordWithPicture(200000);
        // With no flag, offset or host on the recording, the upload asks for an address and starts
        // at 0, as the expected offsets assume.
        record->setValue("upload_pic_uploadState", store::Value());
        record->setValue("upload_pic_offset", store::Value());
        record->setValue("upload_pic_host_port", store::Value());
        ASSERT_TRUE(CDRecord::saveCurrentContext());
        cloud().setChunkFault(c.fault, c.times);
        const bool stored = uploadPicture(record);
        // Whatever the client still held has ended: every request that went has reached the store.
        EXPECT_TRUE(net::HttpClient::shared().waitUntilIdle(std::chrono::seconds(5)));
        std::vector<uint32_t> offsets;
        for (const auto& chunk : cloud().chunks())
            offsets.push_back(chunk.offset);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_TRUE(core::files::exists(*record->pic_path()));
        // This asks whether a code is given, not whether it is zero: a refusal expects the code 0
        // and is still a failure.
        if (!c.code && !c.transport) {
            EXPECT_TRUE(stored) << (error_ ? error_->message : "");
            EXPECT_EQ(cloud().session(address_->file_id)->bytes, picture_);
            continue;
        }
        EXPECT_FALSE(stored);
        ASSERT_TRUE(error_);
        if (c.transport) {
            EXPECT_EQ(error_->domain, "net.http");
        } else {
            EXPECT_EQ(error_->code, *c.code);
        }
        // A failed upload must leave the completion flag unset, or the next attempt would report
        // success without sending anything.
        EXPECT_FALSE(fresh(record)->upload_pic_uploadState());
    }
}

// The store decides when it holds a file. One that already keeps the same bytes (another recording's
// upload of the same picture) answers "complete" to a chunk before the last, or to the first: the file is
// stored there and then, and nothing more is sent.
TEST_F(CloudUploadTest, TheStoreMayAnswerCompleteBeforeTheLastChunk) {
    struct Case {
        const char* name;
        bool cutShortFirst; // the recording's own upload stopped after its first chunk, before the other's
        std::vector<uint32_t> offsets; // the chunks of the recording's own upload that the store saw
    };
    const Case cases[] = {
        {"at the first chunk", false, {0}},
        {"at a resumed chunk", true, {0, 131072, 131072}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->protocol().reset();
        auto mine = recordWithPicture(300000);
        if (c.cutShortFirst) {
            cloud().setRefuseAfterChunks(1);
            EXPECT_FALSE(uploadPicture(mine));
            EXPECT_EQ(fresh(mine)->upload_pic_offset(), 131072);
            cloud().setRefuseAfterChunks(-1);
        }
        files_.reset();
        // Another recording with the same picture goes up whole.
        auto other = recordWithPicture(300000);
        ASSERT_TRUE(uploadPicture(other)) << (error_ ? error_->message : "");
        const std::string otherFile = address_->file_id;
        const size_t before = cloud().chunks().size();

        ASSERT_TRUE(uploadPicture(mine)) << (error_ ? error_->message : "");
        // The two uploads have different file ids, so the early "complete" comes from equal
        // contents and not from a shared id.
        EXPECT_NE(address_->file_id, otherFile);
        std::vector<uint32_t> offsets;
        for (const auto& chunk : cloud().chunks())
            offsets.push_back(chunk.offset);
        // The other upload's three chunks lie between the first and the resumed ones.
        std::vector<uint32_t> own(offsets.begin(), offsets.begin() + (c.cutShortFirst ? 2 : 0));
        // In the resumed case the store saw 0, 131072, then the other upload's 0, 131072, 262144,
        // then 131072. With before = 5, the first two and those from index 5 on give 0, 131072,
        // 131072. In the other case before is 3 and only the final 0 remains.
        own.insert(own.end(), offsets.begin() + static_cast<long>(before), offsets.end());
        EXPECT_EQ(own, c.offsets);
        EXPECT_TRUE(net::HttpClient::shared().waitUntilIdle(std::chrono::seconds(5)));
        // The chunk read ahead was waiting in the client when "complete" came. The count is taken
        // once the client is idle, so a chunk sent late would show up here.
        EXPECT_EQ(cloud().chunks().size(), before + 1) << "no chunk after the answer";
        auto stored = fresh(mine);
        EXPECT_EQ(stored->upload_pic_uploadState(), 1);
        // The offset is set to the file's size even though this recording sent only part of the
        // bytes itself.
        EXPECT_EQ(stored->upload_pic_offset(), 300000);
        auto session = cloud().session(address_->file_id);
        ASSERT_TRUE(session);
        EXPECT_TRUE(session->complete);
        EXPECT_EQ(session->bytes, picture_);
        files_.reset();
    }
}

} // namespace
