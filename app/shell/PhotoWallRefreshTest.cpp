// The engine's photo-wall refresh at activation: only while signed in, one at a time, and dropped when its
// list notification arrives (here the request fails fast against a closed port).
#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/Keychain.h"
#include "platform/core/PropertyList.h"

namespace {

class PhotoWallRefreshTest : public ShellTest {
protected:
    static void signIn() {
        // The local profile with a nickname: part of being signed in once the profile counts.
        core::files::createFolders(MWUtilityClass::fileWithPath("userInfo"));
        ASSERT_TRUE(core::PropertyList::write(MWUtilityClass::fileWithPath("userInfo/userInfo.plist"),
                                              core::Json{{"userName", "Baby"}}));
        core::Keychain::resetShared();
        for (const char* key : {"accessToken", "openID", "garrowUser"}) {
            core::KeychainQuery query{std::string(MWAccountCommonMethod::kLoginRecordService), std::nullopt,
                                      key};
            ASSERT_TRUE(core::Keychain::shared()->set(
                query, core::KeychainItem{MWAccountCommonMethod::kLoginRecordService, "", key, "4096"}));
        }
    }
};

TEST_F(PhotoWallRefreshTest, ActivationRefreshesTheWallOnlyWhenSignedInAndOneAtATime) {
    core::Keychain::resetShared();
    auto engine = launchLater();
    engine->applicationDidBecomeActive();
    EXPECT_FALSE(engine->getPhotoListAction()) << "signed out";

    signIn();
    engine->applicationDidBecomeActive();
    auto running = engine->getPhotoListAction();
    ASSERT_TRUE(running);
    engine->applicationDidBecomeActive();
    EXPECT_EQ(engine->getPhotoListAction(), running) << "a running refresh is kept";

    EXPECT_TRUE(core::RunLoop::main()->runUntil([&] { return !engine->getPhotoListAction(); },
                                                std::chrono::seconds(20)))
        << "the refresh is released at its notification";
    core::Keychain::resetShared();
}

} // namespace
