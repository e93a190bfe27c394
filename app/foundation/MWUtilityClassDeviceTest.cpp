/*
 * Checks what MWUtilityClass reports about the device and the app: the request envelope, the
 * device identifier, memory and disk figures, bundle versions and the frame shift for older
 * systems. The identifier cases revolve around one keychain item found under the generic value
 * "Password", whose account is the identifier, and they compare it with what callers are given.
 * The bundle variable and the free space source belong to the whole process, so the tests that
 * replace them put them back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Keychain.h"
#include "platform/core/PropertyList.h"

namespace {

using core::Json;

class MWUtilityClassDeviceTest : public MWFoundationTestHome {};

TEST_F(MWUtilityClassDeviceTest, EnvelopeMembersAndTypes) {
    Json info = {{"uid", 1}};
    Json plain = Json::parse(MWUtilityClass::requestPacking("checkin", info));
    // The exact size catches members that nobody listed here. The index is an eighth member,
    // present only when it is passed.
    EXPECT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain["app_name"], "Mowlo");
    EXPECT_EQ(plain["identifier"], MWUtilityClass::cfUUIDfromKeyChain());
    EXPECT_EQ(plain["app_version"], MWUtilityClass::getBundleVersion());
    EXPECT_EQ(plain["api_version"], "1.2");
    EXPECT_EQ(plain["request_name"], "checkin");
    EXPECT_EQ(plain["request_info"], info);
    EXPECT_EQ(plain["channel"], 213001);
    // The number type is checked apart from the value, so that the channel goes out as an integer
    // and not as a floating-point number.
    EXPECT_TRUE(plain["channel"].is_number_integer());

    Json indexed = Json::parse(MWUtilityClass::requestPacking("checkin", info, "10086"));
    EXPECT_EQ(indexed.size(), 8u);
    EXPECT_EQ(indexed["index_id"], "10086");
}

TEST_F(MWUtilityClassDeviceTest, DeviceIdIsCanonicalAndSurvivesAReopen) {
    std::string id = MWUtilityClass::cfUUIDfromKeyChain();
    // The 4 opening the third group marks a random UUID, and the fourth group must open with 8, 9,
    // A or B. Lower-case letters do not pass.
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << id;
    // Two fresh ids differ, so the equality after the reopen can only come from a stored id and
    // not from a generator that repeats itself.
    EXPECT_NE(MWUtilityClass::generateUuidString(), MWUtilityClass::generateUuidString());
    reopen();
    EXPECT_EQ(MWUtilityClass::cfUUIDfromKeyChain(), id);
    EXPECT_EQ(core::Keychain::shared()->find(core::KeychainQuery::byGeneric("Password"))->account, id);
}

TEST_F(MWUtilityClassDeviceTest, AFailingKeychainDoesNotMintAnIdPerCall) {
    auto keychain = core::Keychain::shared();
    // A folder where the sealed items should be makes every keychain write fail.
    ASSERT_TRUE(core::files::createFolders(keychain->itemsPath() + "/blocked"));
    std::string first = MWUtilityClass::cfUUIDfromKeyChain();
    // With every write failing, the second call must still repeat the first id, although the
    // keychain holds nothing.
    EXPECT_EQ(MWUtilityClass::cfUUIDfromKeyChain(), first);
    EXPECT_FALSE(keychain->find(core::KeychainQuery::byGeneric("Password")).has_value());

    // Once the keychain can be written again the same id is kept, and found after a reopen.
    core::files::remove(keychain->itemsPath() + "/blocked");
    core::files::remove(keychain->itemsPath());
    // This call has to return the remembered id and also store it now that writing works, or the
    // lookup after the reopen could not find it.
    EXPECT_EQ(MWUtilityClass::cfUUIDfromKeyChain(), first);
    reopen();
    EXPECT_EQ(MWUtilityClass::cfUUIDfromKeyChain(), first);
}

TEST_F(MWUtilityClassDeviceTest, FirstCallsFromManyThreadsAgreeOnOneId) {
    // Several threads ask for the identifier of a device that has none yet, all at once: one id is made,
    // kept, and answered to every one of them.
    constexpr int kThreads = 8;
    // A starting gate: each thread counts itself down and spins until the count is zero, so that
    // the first calls overlap as closely as possible.
    std::atomic<int> waiting{kThreads};
    std::vector<std::string> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            // The vector already has its full size and each thread writes only its own slot, so
            // the writes need no lock. The index is captured by value because the loop goes on
            // changing it.
            ids[i] = MWUtilityClass::cfUUIDfromKeyChain();
        });
    }
    for (auto& t : threads)
        t.join();
    for (const auto& id : ids)
        EXPECT_EQ(id, ids[0]);
    // Agreement among the callers is not enough; the id they share must also be the one that was
    // stored.
    EXPECT_EQ(core::Keychain::shared()->find(core::KeychainQuery::byGeneric("Password"))->account, ids[0]);
}

TEST_F(MWUtilityClassDeviceTest, MemoryFactsAreMegabytes) {
    // This process uses more than one megabyte and far less than a terabyte; the host has some free.
    const double used = MWUtilityClass::appUsedMemory();
    EXPECT_GT(used, 1.0);
    // The bound also catches a figure left in bytes: 10 MB would be 10485760, above the limit of
    // 1048576.
    EXPECT_LT(used, 1024.0 * 1024.0);
    const double available = MWUtilityClass::availableMemory();
    EXPECT_GT(available, 0.0);
    EXPECT_LT(available, 1024.0 * 1024.0);
}

TEST_F(MWUtilityClassDeviceTest, BundleVersions) {
    testing_support::TempDir bundle;
    const char* previous = std::getenv("STORYAPP_BUNDLE");
    // Copied before setenv, because the pointer from getenv may no longer be valid once the
    // variable changes.
    std::string saved = previous ? previous : "";
    ::setenv("STORYAPP_BUNDLE", bundle.str().c_str(), 1);
    std::string info = (bundle / "Info.plist").string();
    EXPECT_EQ(MWUtilityClass::getInternalBundleVersion(), -1) << "no Info.plist";
    ASSERT_TRUE(core::PropertyList::write(info, Json{{"CFBundleVersion", "4.6.0"}}).ok());
    EXPECT_EQ(MWUtilityClass::getBundleVersion(), "4.6.0");
    // The ordinary version text does not stand in for the internal number, which has its own key.
    // The file is rewritten between calls, so each call must see the current content.
    EXPECT_EQ(MWUtilityClass::getInternalBundleVersion(), -1);
    ASSERT_TRUE(core::PropertyList::write(info, Json{{"Internal Bundle version", "abc"}}).ok());
    EXPECT_EQ(MWUtilityClass::getInternalBundleVersion(), -1);
    ASSERT_TRUE(core::PropertyList::write(info, Json{{"Internal Bundle version", 4600}}).ok());
    EXPECT_EQ(MWUtilityClass::getInternalBundleVersion(), 4600);
    // A variable that was not set is removed again rather than set to empty text, which would be a
    // different state for later tests.
    if (previous) {
        ::setenv("STORYAPP_BUNDLE", saved.c_str(), 1);
    } else {
        ::unsetenv("STORYAPP_BUNDLE");
    }
}

TEST_F(MWUtilityClassDeviceTest, FreeDiskSpaceIsZeroWhenItCannotBeTold) {
    core::files::setFreeSpaceSource([](const std::string&) { return std::optional<uint64_t>(); });
    EXPECT_EQ(MWUtilityClass::getFreeDiskspace(), 0.0f);
    // 1 << 20 is 1048576 bytes, a power of two that a float holds exactly, so comparing for
    // equality is sound.
    core::files::setFreeSpaceSource([](const std::string&) { return std::optional<uint64_t>(1u << 20); });
    EXPECT_EQ(MWUtilityClass::getFreeDiskspace(), 1048576.0f);
    core::files::setFreeSpaceSource(nullptr);
}

TEST_F(MWUtilityClassDeviceTest, RectMovesUpOnlyBeforeSeven) {
    // Below 7.0 the top edge moves up by 20, from 64 to 44, and the size stays. 7.0 itself is
    // already unshifted.
    EXPECT_EQ(MWUtilityClass::rectWithiOS7(ui::Rect(0, 64, 320, 44), 6.1), ui::Rect(0, 44, 320, 44));
    EXPECT_EQ(MWUtilityClass::rectWithiOS7(ui::Rect(0, 64, 320, 44), 7.0), ui::Rect(0, 64, 320, 44));
    EXPECT_EQ(MWUtilityClass::rectWithiOS7(ui::Rect(0, 64, 320, 44)), ui::Rect(0, 64, 320, 44));
}

} // namespace
