/*
 * Exercises the keychain through its public calls and through the files it leaves, each test in a
 * temporary folder of its own. Persistence is checked by building another instance on the same
 * folder, which has just the files to go by, so whatever it finds must have been written. The
 * failure cases change the folder itself, flipping a bit of the sealed file or putting a folder in
 * its place, and then look at what the keychain still answers.
 */
#include "platform/core/Keychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using core::Keychain;
using core::KeychainItem;
using core::KeychainQuery;
using testing_support::TempDir;

const KeychainItem kLogin{"storyapp.login", "Password", "ticket-owner", "s3cr3t-TICKET-9f8e7d"};

TEST(KeychainTest, AddFindUpdateRemoveAndReopen) {
    TempDir dir;
    {
        // The inner scope destroys this instance before the folder is opened again, so the later
        // checks rest on the files and not on items in memory.
        Keychain keychain(dir.str());
        ASSERT_TRUE(keychain.add(kLogin).ok());
        auto dup = keychain.add(kLogin);
        ASSERT_FALSE(dup.ok());
        EXPECT_EQ(dup.error().code, Keychain::kDuplicateItem);
        auto found = keychain.find(KeychainQuery::byGeneric("Password"));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, kLogin);
        EXPECT_FALSE(keychain.find(KeychainQuery::byGeneric("Other")).has_value());

        KeychainItem changed = kLogin;
        // Only the account changes, so the same query still matches after the update and the
        // account shows which version is stored.
        changed.account = "new-account";
        ASSERT_TRUE(keychain.update(KeychainQuery::byGeneric("Password"), changed).ok());
        EXPECT_EQ(keychain.update(KeychainQuery::byGeneric("Missing"), changed).error().code,
                  Keychain::kItemNotFound);
        // Nothing matches "Token" yet, so this takes the adding path of set.
        ASSERT_TRUE(keychain.set(KeychainQuery::byGeneric("Token"), {"svc", "Token", "a", "tok"}).ok());
    }
    Keychain reopened(dir.str());
    EXPECT_EQ(reopened.find(KeychainQuery::byGeneric("Password"))->account, "new-account");
    EXPECT_EQ(reopened.find(KeychainQuery::byService("svc"))->data, "tok");
    ASSERT_TRUE(reopened.remove(KeychainQuery::byGeneric("Password")).ok());
    EXPECT_EQ(reopened.remove(KeychainQuery::byGeneric("Password")).error().code, Keychain::kItemNotFound);
    // A fresh instance shows that the removal was written too, not just dropped from the memory of
    // `reopened`.
    EXPECT_FALSE(Keychain(dir.str()).find(KeychainQuery::byGeneric("Password")).has_value());
}

// The save that makes a new keychain leaves its key and items in place before it returns (their flush
// follows on another thread): another instance reads the item at once, the sealed file is private, and no
// temporary file is left beside them.
TEST(KeychainTest, ANewKeychainsFirstItemIsInPlaceWhenTheAddReturns) {
    TempDir dir;
    Keychain keychain(dir.str());
    ASSERT_TRUE(keychain.add(kLogin).ok());
    // An empty optional compares unequal to an item, so this one check covers both a missing item
    // and a wrong one.
    EXPECT_EQ(Keychain(dir.str()).find(KeychainQuery::byGeneric("Password")), kLogin);
    struct stat st {};
    ASSERT_EQ(stat(keychain.itemsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto names = core::files::list(dir.str());
    // The exact comparison below needs a fixed order, and the listing's own order is not relied
    // on.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"items.key", "items.sealed"}));
}

TEST(KeychainTest, NothingIsInTheClearAndTheKeyIsPrivate) {
    TempDir dir;
    Keychain keychain(dir.str());
    ASSERT_TRUE(keychain.add(kLogin).ok());
    auto sealed = core::files::readAll(keychain.itemsPath());
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->find(kLogin.data), std::string::npos);
    EXPECT_EQ(sealed->find("ticket-owner"), std::string::npos);
    // A fragment is searched for as well, since the whole secret could be absent while part of it
    // remained readable.
    EXPECT_EQ(sealed->find("s3cr3t"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(stat(keychain.keyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.str().c_str(), &st), 0);
    // The mask keeps the group and other bits: 0700 & 0077 is 0, while 0750 & 0077 would leave
    // 0050 and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the keychain folder is private";
}

TEST(KeychainTest, ADamagedSealedFileIsKeptAsideAndTheKeychainStartsEmpty) {
    TempDir dir;
    {
        Keychain keychain(dir.str());
        ASSERT_TRUE(keychain.add(kLogin).ok());
    }
    auto sealed = *core::files::readAll((dir / "items.sealed").string());
    sealed[sealed.size() - 1] ^= 0x01; // one flipped bit fails authentication
    ASSERT_TRUE(core::files::writeAtomically((dir / "items.sealed").string(), sealed).ok());
    Keychain reopened(dir.str());
    EXPECT_FALSE(reopened.find(KeychainQuery::all()).has_value());
    ASSERT_TRUE(reopened.add(kLogin).ok());
    EXPECT_EQ(core::files::list(dir.str()).size(), 3u); // key, new items, the damaged items aside
}

TEST(KeychainTest, AWriteThatFailsChangesNothing) {
    TempDir dir;
    Keychain keychain(dir.str());
    // A folder where the sealed file should go makes every save fail.
    ASSERT_TRUE(core::files::createFolders(keychain.itemsPath() + "/blocked"));
    EXPECT_FALSE(keychain.add(kLogin).ok());
    // An item whose save failed must not stay in memory, or find would return something a reopened
    // keychain does not have.
    EXPECT_FALSE(keychain.find(KeychainQuery::all()).has_value());
}

} // namespace
