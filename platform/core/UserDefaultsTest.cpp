#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

using core::Json;
using core::UserDefaults;
using testing_support::TempDir;

TEST(UserDefaultsTest, EveryWriteIsOnDiskWhenItReturns) {
    TempDir dir;
    std::string path = (dir / "prefs.plist").string();
    UserDefaults defaults(path);
    ASSERT_TRUE(defaults.setInteger("count", 3).ok());
    ASSERT_TRUE(defaults.setString("day", "2014-05-01").ok());
    ASSERT_TRUE(defaults.set("info", Json::object({{"hasShow", true}})).ok());
    auto onDisk = core::PropertyList::read(path);
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ((*onDisk)["count"], 3);

    UserDefaults reopened(path);
    EXPECT_EQ(reopened.integer("count"), 3);
    EXPECT_EQ(reopened.string("day"), "2014-05-01");
    EXPECT_EQ(reopened.object("info"), Json::object({{"hasShow", true}}));
    ASSERT_TRUE(reopened.remove("count").ok());
    EXPECT_FALSE(UserDefaults(path).has("count"));
}

TEST(UserDefaultsTest, TypedReadsConvertLikeThePlatform) {
    TempDir dir;
    UserDefaults d((dir / "p.plist").string());
    struct Case {
        Json stored;
        int64_t integer;
        bool boolean;
        double real;
    };
    const Case cases[] = {
        {Json(), 0, false, 0.0},     {Json(7), 7, true, 7.0},      {Json(0), 0, false, 0.0},
        {Json(true), 1, true, 1.0},  {Json(2.75), 2, true, 2.75},  {Json("12"), 12, true, 12.0},
        {Json("YES"), 0, true, 0.0}, {Json("abc"), 0, false, 0.0}, {Json::array({1}), 0, false, 0.0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(d.set("k", c.stored).ok());
        EXPECT_EQ(d.integer("k"), c.integer) << c.stored.dump();
        EXPECT_EQ(d.boolean("k"), c.boolean) << c.stored.dump();
        EXPECT_DOUBLE_EQ(d.doubleValue("k"), c.real) << c.stored.dump();
    }
    EXPECT_FALSE(d.string("missing").has_value());
}

TEST(UserDefaultsTest, ACorruptFileOpensEmptyAndIsKeptAside) {
    TempDir dir;
    std::string path = (dir / "p.plist").string();
    ASSERT_TRUE(core::files::writeAtomically(path, "\x01\x02 not a plist").ok());
    UserDefaults d(path);
    EXPECT_TRUE(d.dictionaryRepresentation().empty());
    ASSERT_TRUE(d.setBoolean("flag", true).ok());
    EXPECT_EQ(core::files::list(dir.str()).size(), 2u);
    EXPECT_TRUE(UserDefaults(path).boolean("flag"));
}

TEST(UserDefaultsTest, WritesFromManyThreadsAllArrive) {
    TempDir dir;
    std::string path = (dir / "p.plist").string();
    UserDefaults d(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 10; ++i)
                (void)d.setInteger("k" + std::to_string(t * 10 + i), i);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation().size(), 40u);
}

TEST(UserDefaultsTest, StandardFollowsTheHome) {
    TempDir a, b;
    {
        core::AppHomeScope scope(a.str());
        ASSERT_TRUE(UserDefaults::standard()->setInteger("x", 1).ok());
        EXPECT_EQ(UserDefaults::standard()->path().rfind(a.str() + "/Library/Preferences/", 0), 0u);
    }
    {
        core::AppHomeScope scope(b.str());
        EXPECT_FALSE(UserDefaults::standard()->has("x"));
    }
    {
        core::AppHomeScope scope(a.str());
        EXPECT_EQ(UserDefaults::standard()->integer("x"), 1);
    }
}

} // namespace
