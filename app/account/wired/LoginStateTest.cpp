// The login record in the keychain, the login test, the logout and the recordings' clean-up that follows
// it, and the version migration's logouts.
#include <gtest/gtest.h>

#include <vector>

#include "app/account/AccountTestSupport.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountLogoutManager.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/photowall/MWPhotoWallDownloader.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/shell/MWVersionUpdateManager.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Keychain.h"
#include "platform/net/ImageCache.h"

namespace account_test {
namespace {

using Helper = GWLoginKeyChainHelper;

// The cases share three kinds of stored state: the login record in the keychain, the profile on
// disk and the recordings in the database. Clean-up after a login change runs partly on the work
// queue, so a case drains the queue before it checks, and also after a launch, whose own migration
// logout could otherwise touch the data being prepared.
class LoginStateTest : public ShellTest {};

TEST_F(LoginStateTest, RecordItemsAreStoredUnderTheSharerServiceAndAbsentValuesStoreNothing) {
    Helper::setAuthValue("t1", "accessToken", "Tencent");
    // Read from the keychain directly to fix how items are stored: the service is a fixed prefix
    // followed by the sharer's name, and the key is the account.
    auto item = core::Keychain::shared()->find({"garrow.mowloTencent", std::nullopt, "accessToken"});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, "t1");
    EXPECT_EQ(item->label, "garrow.mowloTencent") << "a new item carries its service as its label";

    Helper::setAuthValue("t1", "accessToken", "Tencent"); // equal: left alone
    // An absent value neither overwrites nor deletes, so "t1" is still there. Removing an item
    // takes the separate remove call.
    Helper::setAuthValue(std::nullopt, "accessToken", "Tencent");
    EXPECT_EQ(Helper::getAuthValueForKey("accessToken", "Tencent"), "t1");
    Helper::setAuthValue("t2", "accessToken", "Tencent");
    EXPECT_EQ(Helper::getAuthValueForKey("accessToken", "Tencent"), "t2");
    // The label is kept on disk with the item.
    core::Keychain::shared()->reload();
    // Read back after the reload, so the new value and the label come from disk. The label has
    // also survived the change from "t1" to "t2".
    item = core::Keychain::shared()->find({"garrow.mowloTencent", std::nullopt, "accessToken"});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, "t2");
    EXPECT_EQ(item->label, "garrow.mowloTencent");
    EXPECT_EQ(Helper::getAuthValueForKey("accessToken", "Other"), std::nullopt) << "another sharer";

    Helper::removeAuthValueForKey("accessToken", "Tencent");
    Helper::removeAuthValueForKey("accessToken", "Tencent"); // a missing item is no error
    EXPECT_EQ(Helper::getAuthValueForKey("accessToken", "Tencent"), std::nullopt);
}

TEST_F(LoginStateTest, SignedInNeedsTicketOpenIdUserAndAProfileNickname) {
    struct Case {
        const char* what;
        bool ticket, openID, user;
        std::optional<std::string> nickname; // nothing: no profile file
        bool expected;
    };
    const std::vector<Case> cases = {
        {"everything", true, true, true, "宝宝", true},
        {"empty nickname still counts", true, true, true, "", true},
        {"no profile file", true, true, true, std::nullopt, false},
        {"no ticket", false, true, true, "宝宝", false},
        {"no open id", true, false, true, "宝宝", false},
        {"no user id", true, true, false, "宝宝", false},
    };
    // The rows share one keychain and one profile folder, so each begins by clearing both.
    // Otherwise the row without a ticket could still find the ticket of the row before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* key : {"accessToken", "openID", "garrowUser"})
            Helper::removeAuthValueForKey(key, "Tencent");
        std::filesystem::remove_all(MWGetActionUserInfo::userInfoFolder());
        writeLoginRecord(c.ticket ? std::optional<std::string>("t") : std::nullopt,
                         c.openID ? std::optional<std::string>("o") : std::nullopt,
                         c.user ? std::optional<std::string>("12") : std::nullopt);
        // The test is whether a nickname was given, not whether it has text, so the row with the
        // empty string does write a profile.
        if (c.nickname) writeProfile(c.nickname);
        EXPECT_EQ(MWAccountCommonMethod::isLogin(), c.expected);
        // The ticket is reported on its own: the row without an open id still has a token although
        // it doesn't count as signed in.
        EXPECT_EQ(MWAccountCommonMethod::tencentAccessToken().has_value(), c.ticket);
    }
}

TEST_F(LoginStateTest, LogoutRemovesTheRecordProfileAvatarAndPhotosButKeepsQQNumberAndBirthday) {
    launchLater();
    // A first launch ends the logins of older builds, and that logout clears the photo folder on the work
    // queue: it ends before the photo below is written.
    drainWorkQueue();
    writeLoginRecord();
    // Every item gets the same value, so the checks below tell just which keys remain. QQnum is
    // the one meant to survive.
    for (const char* key : {"expiryTime", "nickname", "QQfigureUrl", "QQnum"})
        Helper::setAuthValue("v", key, "Tencent");
    const std::string avatar = "http://127.0.0.1:1/figure/1.png174";
    writeProfile("宝宝", 1300000000, avatar);
    // The picture is put into the cache under the same address that the profile names, so no
    // download is needed and the logout can find it by that address.
    ASSERT_TRUE(net::ImageCache::shared()->storeData("png-bytes", avatar));
    core::files::createFolders(MWPhotoWallDownloader::photoFolder());
    ASSERT_TRUE(core::files::writeAtomically(MWPhotoWallDownloader::photoFolder() + "/1.jpg", "x"));
    // Makes sure the user is signed in beforehand; without this the signed-out checks below could
    // pass for the wrong reason.
    ASSERT_TRUE(MWAccountCommonMethod::isLogin());

    std::vector<std::string> posted;
    std::vector<bool> recordGoneWhenPosted;
    auto& centre = core::NotificationCenter::defaultCenter();
    std::vector<core::ObserverToken> tokens;
    for (const char* name :
         {kMWAccountWillLogoutNotificationName, kMWAccountLogoutNotification, kMWHideBadgeIconNotification}) {
        // The ticket is looked up while each notification is being delivered, which records the
        // order of the notices and of the removal between them.
        tokens.push_back(centre.addObserver(name, [&](const core::Notification& n) {
            posted.push_back(n.name);
            recordGoneWhenPosted.push_back(!MWAccountCommonMethod::tencentAccessToken());
        }));
    }
    GWSignUpManager::logOutTencent();
    // The photo folder is cleared on the work queue, so the checks wait for it.
    drainWorkQueue();

    EXPECT_EQ(posted, (std::vector<std::string>{kMWAccountWillLogoutNotificationName,
                                                kMWAccountLogoutNotification, kMWHideBadgeIconNotification}));
    // Listeners of the first notice can still read the ticket; by the two later ones it is gone.
    EXPECT_EQ(recordGoneWhenPosted, (std::vector<bool>{false, true, true})) << "the will-notice comes first";
    for (const char* key : {"accessToken", "garrowUser", "openID", "expiryTime", "nickname", "QQfigureUrl"}) {
        EXPECT_EQ(Helper::getAuthValueForKey(key, "Tencent"), std::nullopt) << key;
    }
    EXPECT_EQ(MWAccountCommonMethod::QQnum(), "v");
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());
    EXPECT_EQ(MWAccountCommonMethod::userBabyName(), std::nullopt);
    EXPECT_FALSE(core::files::exists(MWGetActionUserInfo::userInfoFolder()));
    EXPECT_FALSE(core::files::exists(MWPhotoWallDownloader::photoFolder()));
    EXPECT_FALSE(net::ImageCache::shared()->hasDataForURL(avatar));
    // The birthday is kept in a file outside the profile folder, so removing that folder leaves it
    // in place.
    EXPECT_TRUE(core::files::exists(core::AppFolders::documents() + "/ageDate/ageDate.plist"));
}

// Builds a recording with upload state, file id and web share address filled in, so a later check
// that they are empty proves they were cleared. The record is not saved here; the caller saves the
// context once all are made.
std::shared_ptr<CDRecord> makeRecord(const std::string& name, std::optional<std::string> audioUrl,
                                     std::optional<int64_t> localCached) {
    auto record = CDRecord::createNewObject();
    // An EXPECT is used because gtest's ASSERT macros can't stand in a function that returns a
    // value.
    EXPECT_TRUE(record->setDisplay_name(name).ok());
    record->setAudioUrl(std::move(audioUrl));
    record->setLocalCached(localCached);
    record->setUploadState(int64_t{CDRecord::kUploadWaiting});
    record->setUpload_audio_fileID(std::string("file-") + name);
    record->setLocalShareWebUrl(std::string("http://share/") + name);
    return record;
}

TEST_F(LoginStateTest, LogoutDeletesServerOnlyRecordingsAndClearsTheServerStateOfTheOthers) {
    launchLater();
    // The launch's own migration logout finishes (with its pause) before this one is counted.
    drainWorkQueue();
    int pauses = 0;
    // The handler refers to a local counter but is held by the manager, so it is replaced by an
    // empty one before the case ends.
    MWAccountLogoutManager::setPauseUploadsHandler([&pauses] { ++pauses; });
    // A recording with a server address counts as server-only when its cached flag is absent or 0,
    // so this one and the next are deleted. With the flag at 1 the audio is here too and the
    // recording stays. "localOnly" has no server address and stays although its flag is absent.
    makeRecord("cloud", "http://a/1.mp3", std::nullopt);
    makeRecord("cloudNotCached", "http://a/2.mp3", int64_t{0});
    makeRecord("cached", "http://a/3.mp3", int64_t{1});
    makeRecord("localOnly", std::nullopt, std::nullopt);
    // Shared from the server only (no server audio address left): it exists only there too.
    makeRecord("sharedOnly", std::nullopt, std::nullopt)->setAudio_hasShared(int64_t{1});
    ASSERT_TRUE(CDRecord::saveCurrentContext().ok());

    writeLoginRecord();
    writeProfile("宝宝");
    GWSignUpManager::logOutTencent();
    drainWorkQueue();
    MWAccountLogoutManager::setPauseUploadsHandler({});

    // Sorted by name in ascending order, so the names can be compared as a fixed list.
    auto records = CDRecord::findAllSortByKey("display_name", true);
    ASSERT_TRUE(records);
    std::vector<std::string> names;
    for (const auto& r : *records) {
        names.push_back(r->display_name().value_or(""));
        EXPECT_EQ(r->audioUrl(), std::nullopt);
        EXPECT_EQ(r->upload_audio_fileID(), std::nullopt);
        EXPECT_EQ(r->localShareWebUrl(), std::nullopt);
        // The kept recordings were waiting for upload when they were made, so 0 shows that the
        // state was reset.
        EXPECT_EQ(r->uploadState(), 0);
    }
    // Of the five recordings, the three that exist only on the server are gone.
    EXPECT_EQ(names, (std::vector<std::string>{"cached", "localOnly"}));
    EXPECT_EQ(pauses, 1) << "the shell's handler pauses the upload queue once its reset is done";
}

// A sign-in forgets the share addresses of every recording (they were made for the account before) and
// keeps the rest.
TEST_F(LoginStateTest, SignInForgetsTheRecordingsShareAddresses) {
    launchLater();
    // The launch's migration logout must end first, or it could clear the addresses this case
    // wants the sign-in to clear.
    drainWorkQueue();
    for (const char* name : {"a", "b"}) {
        auto record = makeRecord(name, std::string("http://a/") + name + ".mp3", int64_t{1});
        // The web share address is already set by makeRecord; with this one both kinds of share
        // address are there to be forgotten.
        record->setLocalShareAudioUrl(std::string("http://share/audio/") + name);
    }
    ASSERT_TRUE(CDRecord::saveCurrentContext().ok());

    // The notification is posted without a real sign-in, since it is what sets off the clean-up.
    core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
    drainWorkQueue();

    auto records = CDRecord::findAllSortByKey("display_name", true);
    ASSERT_TRUE(records);
    // Both recordings have a server address, yet none is deleted: a sign-in clears fields and
    // removes no recording.
    ASSERT_EQ(records->size(), 2u);
    for (const auto& r : *records) {
        SCOPED_TRACE(r->display_name().value_or(""));
        EXPECT_EQ(r->localShareAudioUrl(), std::nullopt);
        EXPECT_EQ(r->localShareWebUrl(), std::nullopt);
        EXPECT_TRUE(r->audioUrl().has_value()) << "the server state stays";
        EXPECT_TRUE(r->upload_audio_fileID().has_value());
    }
}

TEST_F(LoginStateTest, MigrationFromOldBuildsEndsTheLoginsTheOldBuildsKept) {
    struct Case {
        int64_t previous;
        std::optional<std::string> nickname;
        bool stillSignedIn;
    };
    // 3799 ends the login even with a nickname, 3899 ends it only when there is no profile, and
    // 4000 keeps it. The switch between the first two rules lies somewhere from 3799 to 3899;
    // these rows don't fix the exact number.
    for (const auto& c : std::vector<Case>{{3799, "宝宝", false},
                                           {3899, std::nullopt, false},
                                           {3899, "宝宝", true},
                                           {4000, "宝宝", true}}) {
        SCOPED_TRACE(c.previous);
        // No launch happens in this case, so each row does the needed start steps itself. The
        // registry is emptied before the stores are registered again, which gives every row fresh
        // stores.
        GWStore::resetRegistry();
        MWIPhoneStartEngine::registerStores();
        MWIPhoneStartEngine::createLibraryFolders();
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        // Stored before the migration runs, because it is the build number the migration takes as
        // the previous one.
        MWUserDefaults::setInternalVersion(c.previous);
        writeLoginRecord();
        // Removes the profile of the row before; the second row depends on there being none.
        std::filesystem::remove_all(MWGetActionUserInfo::userInfoFolder());
        if (c.nickname) writeProfile(c.nickname);
        (void)MWVersionUpdateManager::handleWhenVersionUpdate();
        drainWorkQueue();
        // The ticket is checked instead of isLogin, which would be false in the row without a
        // profile whether or not the migration ended the login.
        EXPECT_EQ(MWAccountCommonMethod::tencentAccessToken().has_value(), c.stillSignedIn);
    }
}

} // namespace
} // namespace account_test
