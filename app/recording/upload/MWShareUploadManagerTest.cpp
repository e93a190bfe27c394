/*
 * Sends recordings' files through the shared manager to the fixture's server and compares the
 * delegate's answer with what the server received. share() takes one upload from start to answer,
 * while the last test calls the manager directly because it needs two uploads to overlap. The
 * manager holds its delegate weakly, so the test has to keep the recorder alive until the answer
 * is in.
 */
#include "app/recording/upload/MWShareUploadManager.h"

#include <algorithm>

#include "app/protocol/wire/GWCrypt.h"
#include "app/recording/upload/UploadTestSupport.h"
#include "platform/core/Base64.h"
#include "platform/core/Digest.h"

namespace {

using upload_test::bytesOf;

// Counts outcomes instead of setting a flag, so a report from an upload that should be silent
// shows up as one too many.
class ShareRecorder : public MWSharePrepareDelegate {
public:
    void sharePrepareWorkFinish() override { ++finished; }
    void sharePrepareWorkFailed() override { ++failed; }
    int answers() const { return finished + failed; }
    int finished = 0;
    int failed = 0;
};

class ShareUploadTest : public UploadTestHome {
protected:
    std::shared_ptr<ShareRecorder> share(const std::string& path) {
        auto delegate = std::make_shared<ShareRecorder>();
        auto manager = MWShareUploadManager::sharedInstance();
        // Set before the upload starts, because a missing or empty file is reported inside the
        // call below.
        manager->setShareDelegate(delegate);
        manager->uploadShareAudioWithFilePath(path);
        EXPECT_TRUE(waitFor([&] { return delegate->answers() > 0; }));
        return delegate;
    }
    // Undoes pathStringWithAudioData() in reverse order, Base64 first and then the cipher. Text
    // that fails either step comes back empty, which matches no expected parameter text.
    static std::string decipher(const std::string& base64) {
        auto sealed = core::base64::decode(base64).value_or("");
        auto plain =
            GWCrypt::decrypt(JceByteView(reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size()),
                             GWTeaKeyGenerator::teaKeyOfCID());
        return plain ? std::string(plain->begin(), plain->end()) : "";
    }
};

TEST_F(ShareUploadTest, TheFileComesBackAsTwoAddressesWithTheParametersIntactInTheQuery) {
    // A file whose parameter text enciphers to Base64 with a "+", which a query would otherwise mangle.
    std::string bytes;
    // Tries seeds 1 to 199 and keeps the first file whose encoded parameters contain a "+".
    for (unsigned seed = 1; seed < 200 && bytes.empty(); ++seed) {
        auto candidate = bytesOf(20000, seed);
        auto path = MWShareUploadManager::pathStringWithAudioData(candidate).value_or("");
        if (path.find('+') != std::string::npos) bytes = candidate;
    }
    // Without a hit the test stops here; going on would pass without having exercised the
    // escaping.
    ASSERT_FALSE(bytes.empty());
    auto record = makeRecord("分享", bytes);
    auto delegate = share(*record->audio_path());
    ASSERT_EQ(delegate->finished, 1);
    auto received = uploads().shares().at(0);
    EXPECT_FALSE(received.problem) << *received.problem;
    EXPECT_EQ(received.file, bytes);
    // The signed-in form: it begins with "uuid" without a leading "&" and carries the user and
    // ticket of the fixture's login.
    const std::string expected = "uuid=" + MWUtilityClass::cfUUIDfromKeyChain() +
                                 "&user=4096&ticket=ticket-1&md5=" + core::digest::md5Hex(bytes) +
                                 "&sha=" + core::digest::sha1Hex(bytes);
    EXPECT_EQ(received.parameters, expected);
    auto manager = MWShareUploadManager::sharedInstance();
    ASSERT_TRUE(manager->shareWebUrl());
    EXPECT_EQ(*manager->shareAudioUrl(), server().baseUrl() + "/share/1.mp3");
    EXPECT_EQ(*manager->shareWebUrl(), server().baseUrl() + "/share/1.html");
    // Checks that the page address stands for a file the server really wrote, not just for a
    // well-formed reply.
    EXPECT_TRUE(core::files::exists((server().dataDir() / "share" / "1.html").string()));
}

TEST_F(ShareUploadTest, SignedOutTheParametersTakeTheShortForm) {
    upload_test::signIn(false);
    const std::string bytes = bytesOf(100, 3);
    // Works on the static method alone; no upload is sent in this test.
    EXPECT_EQ(decipher(*MWShareUploadManager::pathStringWithAudioData(bytes)),
              "&uuid=" + MWUtilityClass::cfUUIDfromKeyChain() + "&md5=" + core::digest::md5Hex(bytes) +
                  "&sha=" + core::digest::sha1Hex(bytes));
    // Empty bytes give no parameters, which is one of the conditions that make an upload fail
    // before sending.
    EXPECT_FALSE(MWShareUploadManager::pathStringWithAudioData(""));
}

TEST_F(ShareUploadTest, EveryFailureIsReportedIncludingAReplyWithoutABody) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<std::string> bytes;
        bool reachesServer;
    };
    // An empty string creates an empty file and nullopt creates none; both fail on the phone. The
    // other two fail on the reply, one through a "ret" of 3 and one through its missing body.
    const Case cases[] = {
        {"empty file", [] {}, std::string(), false},
        {"no file", [] {}, std::nullopt, false},
        {"server refuses", [] { uploads().setShareReturnCode(3); }, bytesOf(500, 1), true},
        {"no body", [] { uploads().setShareEmptyBody(true); }, bytesOf(500, 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->protocol().reset();
        // Runs after the reset, which could otherwise undo the server setting the case needs.
        c.arrange();
        auto record = makeRecord(std::string("share-") + c.name, c.bytes);
        auto delegate = share(*record->audio_path());
        EXPECT_EQ(delegate->failed, 1);
        EXPECT_EQ(delegate->finished, 0);
        // Tells the two kinds of failure apart: no share arrives when the file was unusable, and
        // one arrives when the reply was at fault.
        EXPECT_EQ(uploads().shares().size(), c.reachesServer ? 1u : 0u);
    }
}

// The earlier upload may have reached the server already (cancelling only stops its answer), and the two
// arrive in either order: the newest is the one answered.
TEST_F(ShareUploadTest, ANewUploadCancelsTheEarlierOneSoOnlyTheNewestAnswers) {
    server_->protocol().reset(); // accepted shares are numbered from 1 in the order they arrive
    auto first = makeRecord("first", bytesOf(4000, 1));
    auto second = makeRecord("second", bytesOf(4000, 2));
    // One recorder serves both uploads, so an answer from the cancelled one would be counted too.
    auto delegate = std::make_shared<ShareRecorder>();
    auto manager = MWShareUploadManager::sharedInstance();
    manager->setShareDelegate(delegate);
    manager->uploadShareAudioWithFilePath(*first->audio_path());
    // Follows the first call with no wait between them, so the earlier upload has had no chance to
    // be answered.
    manager->uploadShareAudioWithFilePath(*second->audio_path());
    ASSERT_TRUE(waitFor([&] { return delegate->answers() > 0; }));
    ASSERT_TRUE(waitFor([&] { return !manager->isUploading(); }));
    // Lets whatever is still queued on the main loop run, so that a late report would be counted
    // before the checks below.
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(delegate->failed, 0);
    const auto shares = uploads().shares();
    // Looks the share up by its contents, since its position depends on which upload arrived
    // first.
    const auto newest = std::find_if(shares.begin(), shares.end(),
                                     [](const auto& share) { return share.file == bytesOf(4000, 2); });
    ASSERT_NE(newest, shares.end()) << "the newest file reached the server";
    // Numbered among the shares accepted (a cut-off earlier one is kept as a problem and gets none).
    const std::string number = std::to_string(
        1 + std::count_if(shares.begin(), newest, [](const auto& share) { return !share.problem; }));
    // If the whole first file was accepted ahead of the newest, the number is 2 and the address
    // ends in "/share/2.mp3"; if it was cut off, came later or did not arrive, the number is 1.
    ASSERT_TRUE(manager->shareAudioUrl().has_value());
    EXPECT_TRUE(manager->shareAudioUrl()->ends_with("/share/" + number + ".mp3"))
        << *manager->shareAudioUrl() << " is not the newest file's share " << number;
}

} // namespace
