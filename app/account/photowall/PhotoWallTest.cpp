// The photo wall against the local content server: the list mirrored into the store and the photo folder,
// delete and cover changes, and uploads with the server checking the enciphered query and the digests.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallActions.h"
#include "app/account/photowall/MWPhotoWallDownloader.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/account/photowall/MWPhotoWallUploadPhotoAction.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/Keychain.h"
#include "platform/core/PropertyList.h"
#include "testing/content-server/PhotoWallServant.h"

namespace {

using content_server::PhotoWallServant;
// signIn stores this number as the garrowUser record and the cases fill the servant's wall under
// the same number, so the list request and the served wall speak of one user.
constexpr int64_t kUser = 4096;

// Runs the photo wall's actions, downloader and helper against the local content server. A case
// usually signs in, sets a wall with setPhotos, starts an action, pumps the main loop until its
// notification has come and then reads the mirror back through MWPhotoWallHelper. Keychain, store
// registry, work queue, main loop and downloader are shared by the whole process, so SetUp and
// TearDown must hand them over empty.
class PhotoWallTest : public ServerCallTest {
protected:
    // Keychain and store registry are emptied before GWStore::init, so that neither a login record
    // nor an open store of an earlier case is seen.
    void SetUp() override {
        ServerCallTest::SetUp();
        core::Keychain::resetShared();
        GWStore::resetRegistry();
        GWStore::init();
    }
    // The order matters: the loads end first, then the work queue finishes the writes they caused,
    // then the main loop delivers what those writes posted. Queue, loop, store and keychain go
    // only after that; a store taken away earlier would be missing under a write still running.
    void TearDown() override {
        // A list fetch starts loads of the missing files that no case waits for. The downloader is
        // app-wide: a load whose answer the cleared main loop dropped would count as pending for good,
        // and one answered in the next case would write into that case's home.
        EXPECT_TRUE(core::RunLoop::main()->runUntil(
            [] { return MWPhotoWallDownloader::shared()->pendingLoads() == 0; }, std::chrono::seconds(20)))
            << "photo loads still running at the end of the case";
        // The empty job works as a barrier: once it has run, the photo writes queued before it are
        // over.
        EXPECT_TRUE(runOnWorkQueueAndWait({})) << "the writes of the loaded photos";
        // Delivers what the writes handed to the main loop while store and login record still
        // exist; clear() below drops whatever is left.
        core::RunLoop::main()->runUntilIdle();
        MWSingleOperationQueue::destoryQueue();
        core::RunLoop::main()->clear();
        GWStore::resetRegistry();
        core::Keychain::resetShared();
        ServerCallTest::TearDown();
    }

    // Writes the signed-in state directly instead of going through a login. An ASSERT leaves only
    // this function, so a failed write marks the case as failed but the calling case runs on.
    static void signIn() {
        // The local profile with a nickname: part of being signed in once the profile counts.
        core::files::createFolders(MWUtilityClass::fileWithPath("userInfo"));
        ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"),
                                              core::Json{{"userName", "Baby"}}));
        // The first element spells out the pair type; the braced ones after it have no type of
        // their own and take it from there.
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"accessToken", "ticket-1"},
                                         {"openID", "open-1"},
                                         {"garrowUser", std::to_string(kUser)}}) {
            core::KeychainQuery query{std::string(MWAccountCommonMethod::kLoginRecordService), std::nullopt,
                                      key};
            ASSERT_TRUE(core::Keychain::shared()->set(
                query, core::KeychainItem{MWAccountCommonMethod::kLoginRecordService, "", key, value}));
        }
    }

    // A real picture on the server at the addresses the list gives for the photo.
    static void servePicture(uint32_t id) {
        // Eight by eight is enough, as the cases only need bytes that decode as an image.
        auto image = ui::Image::draw(ui::Size{8, 8}, 1.0, [](cairo_t* cr) {
            cairo_set_source_rgb(cr, 0.2, 0.6, 0.3);
            cairo_paint(cr);
        });
        auto png = image->pngData();
        const auto folder = server().dataDir() / "photowall";
        core::files::createFolders(folder.string());
        const std::string bytes(png.begin(), png.end());
        // Picture and icon get the same bytes: photo 301 is served as 301.jpg and 301_icon210. The
        // content is PNG in spite of the .jpg name, so the loading side has to go by the bytes.
        ASSERT_TRUE(core::files::writeAtomically((folder / (std::to_string(id) + ".jpg")).string(), bytes));
        ASSERT_TRUE(
            core::files::writeAtomically((folder / (std::to_string(id) + "_icon210")).string(), bytes));
    }

    // Starts the action and pumps until the named notification from it arrived; its user info.
    template <typename Start>
    static std::optional<core::Json> runUntilPosted(const char* name, const void* action, Start start) {
        std::optional<core::Json> got;
        // The observer is added before start(), so that a notification posted inside that call, as
        // an early failure might be, is caught too.
        auto token =
            core::NotificationCenter::defaultCenter().addObserver(name, [&](const core::Notification& n) {
                // Other actions may post under the same name, and only the sender tells them
                // apart. A second post from the same action would replace the first.
                if (isFromAction(n, action)) got = n.userInfo;
            });
        start();
        bool done =
            core::RunLoop::main()->runUntil([&] { return got.has_value(); }, std::chrono::seconds(10));
        EXPECT_TRUE(done) << name;
        // Runs the work still queued behind the notification, so that the caller reads a settled
        // state.
        core::RunLoop::main()->runUntilIdle();
        return got;
    }

    // Puts a PreOP entry into the action's user info before the start; the first case checks that
    // it comes back in the notification next to GetList. The result is empty if nothing was posted
    // within ten seconds.
    static std::optional<core::Json> fetchList() {
        auto action = std::make_shared<MWPhotoWallGetListAction>();
        action->userInfo()["PreOP"] = "Upload";
        // The local shared pointer keeps the action alive until runUntilPosted returns, so the
        // address used to match the sender stays valid.
        return runUntilPosted(MWPhotoWallGetListNotification, action.get(), [&] { action->start(); });
    }

    // Keeps the order of getAllPhotoData, so comparing the result with a vector checks the order
    // as well as the content.
    static std::vector<uint32_t> storedIds() {
        std::vector<uint32_t> ids;
        for (const auto& p : MWPhotoWallHelper::getAllPhotoData())
            ids.push_back(p.photoID);
        return ids;
    }
};

// Three fetches run one after the other: a filled wall, a refused list and an empty wall. The
// later two start from the mirror that the one before left, so the order cannot be changed.
TEST_F(PhotoWallTest, AListFetchMirrorsTheWallInReverseOrderAndDownloadsItsFiles) {
    signIn();
    // The flags after the id say whether the photo is allowed and whether it is the cover: 302
    // reads back with isInlegal set, and 301 answers the query for the cover's icon address.
    PhotoWallServant::shared().setPhotos(kUser, {{301, true, true}, {302, false, false}, {303, true, false}});
    for (uint32_t id : {301u, 302u, 303u})
        servePicture(id);
    std::vector<core::Json> updates;
    // Observed from before the fetch, because the downloads begin with it and a missed update
    // would leave the count below six.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        MWPhotoWallDataUpdated, [&](const core::Notification& n) { updates.push_back(n.userInfo); });

    auto info = fetchList();
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["GetList"], 0);
    EXPECT_EQ((*info)["PreOP"], "Upload");
    // The server's first photo gets the highest index and is shown last.
    EXPECT_EQ(storedIds(), (std::vector<uint32_t>{303, 302, 301}));
    auto envelope = protocol().lastReceived("/micro_cloud/")->envelope;
    EXPECT_EQ(envelope["api_version"], 3);
    // signIn stored the user as the text "4096"; the envelope must carry it as a number.
    EXPECT_EQ(envelope["user"], kUser);
    EXPECT_EQ(envelope["stamp"], 0);

    // Three photos with a picture and an icon each give 3 x 2 = 6 updates, 302 included although
    // it is not allowed. Before the last one a file may still be missing and its path empty.
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return updates.size() == 6; }, std::chrono::seconds(10)));
    for (const auto& p : MWPhotoWallHelper::getAllPhotoData()) {
        ASSERT_TRUE(p.imagePath()) << p.photoID;
        ASSERT_TRUE(p.iconPath()) << p.photoID;
        EXPECT_TRUE(ui::Image::fromFile(*p.imagePath())) << "stored as a picture";
    }
    // Cover queries: the highest index (301) for legality and path, the flag for the icon address.
    EXPECT_TRUE(MWPhotoWallHelper::isDefaultPhotoLegal());
    // The path is that of the icon file, not of the full picture.
    EXPECT_EQ(MWPhotoWallHelper::defaultPhotoPath(), MWPhotoWallDownloader::iconFilePath(301));
    EXPECT_EQ(MWPhotoWallHelper::defaultIconURL(), server().baseUrl() + "/photowall/301_icon210");
    // Position 1 of 303, 302, 301 is 302.
    EXPECT_TRUE(MWPhotoWallHelper::getAllPhotoData()[1].isInlegal);

    // A failed fetch keeps the mirror and reports the error code.
    protocol().handleCommand(524, [](const core::Json&) { return core::Json{{"ret", 17}}; });
    info = fetchList();
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["GetList"], MWBaseService::errorForJsonReturnCode(17)->code);
    EXPECT_EQ(storedIds().size(), 3u);

    // An empty wall empties the store and the folder.
    protocol().reset();
    PhotoWallServant::shared().setPhotos(kUser, {});
    info = fetchList();
    EXPECT_TRUE(storedIds().empty());
    EXPECT_FALSE(core::files::exists(MWPhotoWallDownloader::photoFolder()));
    EXPECT_FALSE(MWPhotoWallHelper::isDefaultPhotoLegal());
}

// The rows of the table work on one wall, and their order counts: once 402 is deleted, 401 is the
// last photo, whose delete the server refuses with code 5. Code 3 for 402 as cover comes from its
// first flag, which marks it as not allowed.
TEST_F(PhotoWallTest, DeleteAndCoverReportTheServersCodeAndOnlyASuccessfulDeleteChangesTheMirror) {
    signIn();
    PhotoWallServant::shared().setPhotos(kUser, {{401, true, true}, {402, false, false}});
    fetchList();
    ASSERT_EQ(storedIds(), (std::vector<uint32_t>{402, 401}));
    // This case serves no pictures for the two ids, so files are placed by hand to show which of
    // them the delete removes.
    core::files::createFolders(MWPhotoWallDownloader::photoFolder());
    for (uint32_t id : {401u, 402u})
        ASSERT_TRUE(core::files::writeAtomically(MWPhotoWallDownloader::imageFilePath(id), "x"));

    // code is what the notification must carry under "ret"; storedAfter is the whole mirror after
    // the row, in the order of getAllPhotoData.
    struct Case {
        const char* what;
        bool del;
        uint32_t id;
        int64_t code;
        std::vector<uint32_t> storedAfter;
    };
    const Case cases[] = {
        {"a cover that is not allowed", false, 402, 3, {402, 401}},
        {"a cover change leaves the store", false, 401, 0, {402, 401}},
        {"a delete", true, 402, 0, {401}},
        {"the last photo stays", true, 401, 5, {401}},
    };
    for (const auto& c : cases) {
        std::optional<core::Json> info;
        if (c.del) {
            auto action = std::make_shared<MWPhotoWallDeletePhotoAction>(c.id);
            info = runUntilPosted(MWPhotoWallDeletePhotoActionNotification, action.get(),
                                  [&] { action->start(); });
        } else {
            auto action = std::make_shared<MWPhotoWallSetDefaultAction>(c.id);
            info = runUntilPosted(MWPhotoWallSetDefaultActionNotification, action.get(),
                                  [&] { action->start(); });
        }
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ((*info)["ret"], c.code) << c.what;
        EXPECT_EQ(storedIds(), c.storedAfter) << c.what;
    }
    // 402's file went with its row, while 401's outlived the cover changes, the other photo's
    // delete and its own refused one.
    EXPECT_FALSE(core::files::exists(MWPhotoWallDownloader::imageFilePath(402)));
    EXPECT_TRUE(core::files::exists(MWPhotoWallDownloader::imageFilePath(401)));
}

// Gives a 40 by 30 picture as JPEG bytes. ASSERT cannot be used in a function that returns a
// value, so a failed encoding is recorded with EXPECT and yields an empty vector.
std::vector<uint8_t> squareJpeg() {
    auto image = ui::Image::draw(ui::Size{40, 30}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
        cairo_paint(cr);
    });
    auto jpeg = image->jpegData(0.5);
    EXPECT_TRUE(jpeg);
    return jpeg ? jpeg.value() : std::vector<uint8_t>{};
}

TEST_F(PhotoWallTest, AnUploadIsCheckedByTheServerAndAddedOnTopOfTheMirror) {
    signIn();
    // One photo is there beforehand, so that the place of the new row can be seen.
    PhotoWallServant::shared().setPhotos(kUser, {{501, true, true}});
    fetchList();
    auto action = std::make_shared<MWPhotoWallUploadPhotoAction>();
    // Wider than high on purpose: equal sides in the sent image below then prove that
    // startWithImage cut it.
    auto picture = ui::Image::draw(ui::Size{40, 30}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.9);
        cairo_paint(cr);
    });
    auto info = runUntilPosted(MWPhotoWallUploadPhotoActionNotification, action.get(),
                               [&] { action->startWithImage(picture); });
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["ret"], 0);
    auto upload = PhotoWallServant::shared().lastUpload();
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->digestsMatch);
    // User and ticket as the server read them must be the garrowUser and accessToken that signIn
    // stored.
    EXPECT_EQ(upload->user, std::to_string(kUser));
    EXPECT_EQ(upload->ticket, "ticket-1");
    // The uploaded picture is the centred square, and it is what the mirror's files hold.
    auto sent = ui::Image::fromData(action->imageData());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent.value()->size().width, sent.value()->size().height);
    auto photos = MWPhotoWallHelper::getAllPhotoData();
    ASSERT_EQ(photos.size(), 2u);
    // The highest index is listed last, so the old photo stays at 0 and the uploaded one follows
    // at 1.
    EXPECT_EQ(photos[0].photoID, 501u);
    ASSERT_TRUE(photos[1].imagePath());
    auto stored = core::files::readAll(*photos[1].imagePath());
    ASSERT_TRUE(stored);
    // Compared byte for byte, since a picture encoded a second time could look the same and still
    // differ from what was sent.
    EXPECT_EQ(stored.value(), std::string(action->imageData().begin(), action->imageData().end()));
}

// The server took the photo but this device could not keep its row (a full disk, a damaged store): the
// upload must not be reported as a success, and no files are left for a row that does not exist.
TEST_F(PhotoWallTest, AnUploadWhoseRowCannotBeStoredIsReportedAsAFailure) {
    signIn();
    PhotoWallServant::shared().setPhotos(kUser, {});
    ASSERT_TRUE(MWPhotoWallHelper::getAllPhotoData().empty()); // opens the store
    const auto execOnStore = [](const std::string& sql) { execOnStoreOf("CDPhoto", sql); };
    // The trigger makes SQLite abort an insert into the photo table, which gives a failed save
    // without a full disk. The table must exist for it, hence the read above that opens the store.
    execOnStore("CREATE TRIGGER fail_insert BEFORE INSERT ON ZCDPhoto BEGIN SELECT RAISE(ABORT, 'injected'); "
                "END;");
    auto action = std::make_shared<MWPhotoWallUploadPhotoAction>();
    auto info = runUntilPosted(MWPhotoWallUploadPhotoActionNotification, action.get(),
                               [&] { action->startWithImageData(squareJpeg()); });
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["ret"], -1);
    ASSERT_TRUE(PhotoWallServant::shared().lastUpload()) << "the photo did reach the server";
    EXPECT_FALSE(core::files::exists(MWPhotoWallDownloader::photoFolder()));

    // The refused row does not come back with the next save of the work queue's context.
    execOnStore("DROP TRIGGER fail_insert;");
    auto again = std::make_shared<MWPhotoWallUploadPhotoAction>();
    info = runUntilPosted(MWPhotoWallUploadPhotoActionNotification, again.get(),
                          [&] { again->startWithImageData(squareJpeg()); });
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["ret"], 0);
    // Had the refused row stayed pending in the context, this second save would have written both
    // and the count would be 2.
    EXPECT_EQ(storedIds().size(), 1u);
}

// A query decoder reads a bare + as a space, which would spoil the Base64 text. So + becomes %2B,
// / becomes %2F and = becomes %3D.
TEST_F(PhotoWallTest, TheUploadQueryIsPercentEncodedSoBase64SurvivesTheQueryDecoding) {
    const std::string url = MWPhotoWallUploadPhotoService::uploadURL("ab+c/d==");
    EXPECT_NE(url.find("?path=ab%2Bc%2Fd%3D%3D"), std::string::npos) << url;
}

TEST_F(PhotoWallTest, UploadFailuresPostTheirCodeAndStoreNothing) {
    struct Case {
        const char* what;
        bool signedIn;
        bool emptyPicture;
        std::optional<std::string> reply; // replaces the server's answer
        size_t wall;                      // photos already on the server's wall
        int64_t code;
    };
    // Codes 3 and 5 reach the notification unchanged, while 9 and unusable replies become -1. A
    // reply with ret 0 but no id is unusable, and so is one whose zoomurl is a number.
    const Case cases[] = {
        {"signed out", false, false, std::nullopt, 0, -1},
        {"no picture", true, true, std::nullopt, 0, -1},
        {"wall full", true, false, std::nullopt, PhotoWallServant::kWallLimit, 5},
        {"code 3", true, false, std::string(R"({"ret":3})"), 0, 3},
        {"other code", true, false, std::string(R"({"ret":9})"), 0, -1},
        {"success without id", true, false, std::string(R"({"ret":0,"url":"u","zoomurl":"z"})"), 0, -1},
        {"zoomurl of the wrong kind", true, false, std::string(R"({"id":7,"url":"u","zoomurl":3})"), 0, -1},
        {"not JSON", true, false, std::string("<html>"), 0, -1},
        {"empty reply", true, false, std::string(""), 0, -1},
    };
    for (const auto& c : cases) {
        (void)core::Keychain::shared()->remove(core::KeychainQuery::all());
        if (c.signedIn) signIn();
        protocol().reset(); // also empties the server's walls
        std::vector<PhotoWallServant::Photo> wall;
        // Ids count up from 600 and the first photo is the cover. The wall exists on the server
        // only; no list is fetched, so the mirror must be empty even in the row with the full
        // wall.
        for (size_t i = 0; i < c.wall; ++i)
            wall.push_back({static_cast<uint32_t>(600 + i), true, i == 0});
        PhotoWallServant::shared().setPhotos(kUser, wall);
        if (c.reply) {
            // The handler captures its own copy of the text, because it is called after this block
            // has ended.
            const std::string body = *c.reply;
            server().handle("POST", PhotoWallServant::kUploadPath,
                            [body](const httplib::Request&, httplib::Response& res) {
                                res.set_content(body, "application/json");
                            });
        }
        auto action = std::make_shared<MWPhotoWallUploadPhotoAction>();
        auto info = runUntilPosted(MWPhotoWallUploadPhotoActionNotification, action.get(), [&] {
            action->startWithImageData(c.emptyPicture ? std::vector<uint8_t>{} : squareJpeg());
        });
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ((*info)["ret"], c.code) << c.what;
        EXPECT_TRUE(storedIds().empty()) << c.what;
        EXPECT_FALSE(core::files::exists(MWPhotoWallDownloader::photoFolder())) << c.what;
    }
    protocol().reset();
}

// Calls didLoadImage directly, without a server, so that sign-in, type and an existing file can be
// combined at will.
TEST_F(PhotoWallTest, ALoadedPictureIsWrittenOnceOnlyWhileSignedInAndOnlyForKnownTypes) {
    auto picture = ui::Image::draw(ui::Size{4, 4}, 1.0, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    });
    struct Case {
        const char* what;
        bool signedIn;
        int type;
        bool fileBefore; // a file already there (an upload wrote it)
        bool posted;
        std::string content; // after: "" none, "old" kept, "png" written
    };
    // A file that is already there still gives an update, as the picture can be shown from it. The
    // signed-out row and the one with type 7 must end with neither a post nor a file.
    const Case cases[] = {
        {"full image", true, 1, false, true, "png"},
        {"icon", true, 0, false, true, "png"},
        {"an existing file is kept", true, 1, true, true, "old"},
        {"signed out", false, 1, false, false, ""},
        {"unknown type", true, 7, false, false, ""},
    };
    uint32_t id = 700;
    for (const auto& c : cases) {
        // A new id for each row, 701 to 705, gives it a path of its own, so a file from an earlier
        // row cannot be taken for this one's.
        ++id;
        (void)core::Keychain::shared()->remove(core::KeychainQuery::all());
        // Only the keychain is emptied between rows. The profile file of an earlier signIn stays,
        // so "signed out" here means without a login record.
        if (c.signedIn) signIn();
        // Type 7 falls to the picture's path, where nothing may appear.
        const std::string path =
            c.type == 0 ? MWPhotoWallDownloader::iconFilePath(id) : MWPhotoWallDownloader::imageFilePath(id);
        if (c.fileBefore) {
            core::files::createFolders(MWPhotoWallDownloader::photoFolder());
            ASSERT_TRUE(core::files::writeAtomically(path, "old"));
        }
        std::vector<core::Json> posts;
        auto token = core::NotificationCenter::defaultCenter().addObserver(
            MWPhotoWallDataUpdated, [&](const core::Notification& n) { posts.push_back(n.userInfo); });
        MWPhotoWallDownloader::shared()->didLoadImage(id, c.type, picture);
        // The file is written on the work queue and the update arrives through the main loop, so
        // both are drained before anything is counted.
        ASSERT_TRUE(runOnWorkQueueAndWait({})) << c.what;
        core::RunLoop::main()->runUntilIdle();
        ASSERT_EQ(posts.size(), c.posted ? 1u : 0u) << c.what;
        if (c.posted) {
            EXPECT_EQ(posts[0]["path"], path) << c.what;
            EXPECT_EQ(posts[0]["id"], id) << c.what;
            EXPECT_EQ(posts[0]["type"], c.type) << c.what;
        }
        auto content = core::files::readAll(path);
        if (c.content.empty()) {
            EXPECT_FALSE(content) << c.what;
        } else if (c.content == "old") {
            EXPECT_EQ(content.value_or(""), "old") << c.what;
        } else {
            ASSERT_TRUE(content) << c.what;
            EXPECT_TRUE(ui::Image::fromFile(path)) << c.what;
        }
    }
}

// The server answers for both files, but with bytes that do not decode. The photo must keep its
// row in the mirror while both paths read as empty.
TEST_F(PhotoWallTest, ABodyThatIsNotAPictureLeavesTheFileMissing) {
    signIn();
    PhotoWallServant::shared().setPhotos(kUser, {{801, true, true}});
    const auto folder = server().dataDir() / "photowall";
    core::files::createFolders(folder.string());
    ASSERT_TRUE(core::files::writeAtomically((folder / "801.jpg").string(), "<html>not a picture</html>"));
    ASSERT_TRUE(core::files::writeAtomically((folder / "801_icon210").string(), std::string(64, '\xFF')));
    fetchList();
    // Waits for the pending count, which must fall for failed loads too, and not for updates.
    ASSERT_TRUE(core::RunLoop::main()->runUntil(
        [] { return MWPhotoWallDownloader::shared()->pendingLoads() == 0; }, std::chrono::seconds(10)));
    // Only after the work queue has drained does a missing file mean that none was written.
    ASSERT_TRUE(runOnWorkQueueAndWait({}));
    auto photos = MWPhotoWallHelper::getAllPhotoData();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_FALSE(photos[0].imagePath());
    EXPECT_FALSE(photos[0].iconPath());
}

} // namespace
