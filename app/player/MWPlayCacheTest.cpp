#include "app/player/MWPlayCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

constexpr uint64_t kMegabyte = 1024 * 1024;
constexpr uint64_t kLimit = 314572800;

// A home whose folder path holds "_1_" and "_3_", so that anything read from the whole path instead of the
// file name goes wrong. The fake disk's free space grows by 1 MB for every cache file deleted since the
// test began; `missingBytes` says how far below the limit (plus the new file) it starts.
class MWPlayCacheTest : public ::testing::Test {
protected:
    MWPlayCacheTest() : home_((dir_ / "home_1_3_x").string()) {
        core::files::createFolders(MWUtilityClass::getStoryCacheFolderPath());
        core::files::setFreeSpaceSource([this](const std::string&) -> std::optional<uint64_t> {
            if (!freeSpaceKnown_) return std::nullopt;
            uint64_t deleted = initialFiles_ - std::min(initialFiles_, cacheFileCount());
            return kLimit + 16 * kMegabyte - missingBytes_ + deleted * kMegabyte;
        });
    }
    ~MWPlayCacheTest() override { core::files::setFreeSpaceSource(nullptr); }

    static std::string cachePath(int quality, const std::string& id) {
        return MWUtilityClass::fileWithCacheFolderPath("cache_" + std::to_string(quality) + "_" + id +
                                                       ".mp3");
    }
    static void touch(const std::string& path, const std::string& bytes = "x") {
        ASSERT_TRUE(core::files::writeAtomically(path, bytes));
    }
    static uint64_t cacheFileCount() {
        uint64_t count = 0;
        for (const auto& name : core::files::list(MWUtilityClass::getStoryCacheFolderPath())) {
            if (name.rfind("cache_", 0) == 0) ++count;
        }
        return count;
    }
    // Lists the ids; "files" ids get a cache file, "stuck" ids a folder in a cache file's place (present,
    // but not removable as a file), the others none (their files vanished).
    void seed(const std::vector<std::string>& ids, const std::vector<std::string>& files,
              const std::vector<std::string>& stuck = {}) {
        for (const auto& id : files)
            touch(cachePath(0, id));
        for (const auto& id : stuck)
            core::files::createFolders(cachePath(1, id));
        ASSERT_TRUE(MWPlayCache::writeCacheList(core::Json(ids)));
        initialFiles_ = cacheFileCount();
    }
    static std::vector<std::string> list() {
        return MWPlayCache::readCacheList().get<std::vector<std::string>>();
    }

    MWPlayCache::LoaderState stateFor(const std::string& path) {
        MWPlayCache::LoaderState state;
        state.allowCache = true;
        state.savingPath = path;
        state.cacheData = &data_;
        return state;
    }
    static std::vector<std::string> ids(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i)
            out.push_back(std::to_string(i));
        return out;
    }

    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    std::string data_ = std::string(1000, 'd');
    uint64_t missingBytes_ = 0; // 0: plenty of room
    bool freeSpaceKnown_ = true;
    uint64_t initialFiles_ = 0;
};

TEST_F(MWPlayCacheTest, FileNamesAreReadFromTheNameOnly) {
    struct Case {
        std::string path;
        std::optional<int> quality;
        std::string id;
    };
    const std::vector<Case> cases = {
        {"cache_0_12.mp3", 0, "12"},
        {"/a_9_b/c_1_d/cache_3_5.mp3", 3, "5"},
        {"/a_1_b/cache_1_77.tmp.mp3", 1, "77"},
        {"/a_1_b/cache_x_5.mp3", std::nullopt, ""},
        {"/a_1_b/cache_1.mp3", std::nullopt, ""},
        {"/a_1_b/cache__5.mp3", std::nullopt, ""},
        {"/a_1_b/cache_1_.mp3", std::nullopt, ""},
        {"/a_1_b/cache_1_..mp3", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto parsed = MWPlayCache::parseCacheFileName(c.path);
        ASSERT_EQ(parsed.has_value(), c.quality.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->quality, *c.quality);
        EXPECT_EQ(parsed->storyId, c.id);
    }
}

TEST_F(MWPlayCacheTest, SavesOnlyWhenAllowedAndListsTheStoryOnce) {
    struct Case {
        const char* what;
        bool allow;
        bool hasData;
        bool partial;
        bool ranged;
        bool saved;
    };
    const Case cases[] = {
        {"finished fetch", true, true, false, false, true},
        {"caching forbidden", false, true, false, false, false},
        {"no buffer", true, false, false, false, false},
        {"dropped mid-fetch, plain response", true, true, true, false, false},
        {"dropped mid-fetch, ranged response", true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::files::remove(cachePath(1, "7"));
        core::files::remove(MWPlayCache::cacheListPath());
        auto state = stateFor(cachePath(1, "7"));
        state.allowCache = c.allow;
        state.cacheData = c.hasData ? &data_ : nullptr;
        state.isBrokenDownloads = c.ranged;
        EXPECT_EQ(MWPlayCache::saveDataToFile(state, c.partial), c.saved);
        EXPECT_EQ(core::files::readAll(cachePath(1, "7")), c.saved ? std::optional(data_) : std::nullopt);
        EXPECT_EQ(list(), c.saved ? std::vector<std::string>{"7"} : std::vector<std::string>{});
    }
    EXPECT_FALSE(MWPlayCache::saveDataToFile(stateFor(""), false));

    // Saving again rewrites the file without a second entry.
    data_ = "newer bytes";
    EXPECT_TRUE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "7")), false));
    EXPECT_EQ(core::files::readAll(cachePath(1, "7")), data_);
    EXPECT_EQ(list(), std::vector<std::string>{"7"});
}

TEST_F(MWPlayCacheTest, FullListEvictsTheOldestUnlessTheStoryIsListed) {
    auto listed = ids(100, 149);
    listed.push_back("7");
    seed(listed, {"100"});

    // Listed already: rewritten, nothing evicted.
    EXPECT_TRUE(MWPlayCache::saveDataToFile(stateFor(cachePath(3, "7")), false));
    EXPECT_TRUE(core::files::exists(cachePath(0, "100")));
    EXPECT_EQ(list(), listed);

    // A new story takes the oldest entry's place.
    EXPECT_TRUE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "8")), false));
    EXPECT_FALSE(core::files::exists(cachePath(0, "100")));
    auto expected = ids(101, 149);
    expected.push_back("7");
    expected.push_back("8");
    EXPECT_EQ(list(), expected);
}

TEST_F(MWPlayCacheTest, VanishedOldestEntryIsDroppedButAStuckOneBlocks) {
    // The oldest entry's files are gone: it can never be deleted, so it leaves the list.
    seed(ids(100, 150), {});
    EXPECT_TRUE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "8")), false));
    auto expected = ids(101, 150);
    expected.push_back("8");
    EXPECT_EQ(list(), expected);

    // The oldest entry's file is there but cannot be deleted: nothing is cached and the list stays.
    core::files::remove(cachePath(1, "8"));
    seed(ids(200, 250), {}, {"200"});
    EXPECT_FALSE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "9")), false));
    EXPECT_FALSE(core::files::exists(cachePath(1, "9")));
    EXPECT_EQ(list(), ids(200, 250));
}

TEST_F(MWPlayCacheTest, LowSpaceEvictsInOrderUntilThereIsRoom) {
    // Three deletions make room; the stuck entry stays, the vanished one is dropped on the way.
    seed({"a", "b", "c", "d", "e", "f"}, {"a", "c", "e", "f"}, {"b"});
    missingBytes_ = 16 * kMegabyte + 2 * kMegabyte + kMegabyte / 2 + data_.size();
    EXPECT_TRUE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "7")), false));
    EXPECT_EQ(list(), (std::vector<std::string>{"b", "f", "7"}));
    EXPECT_TRUE(core::files::exists(cachePath(0, "f")));
}

TEST_F(MWPlayCacheTest, NoRoomOrUnknownSpaceCachesNothing) {
    struct Case {
        const char* what;
        bool known;
        uint64_t missing;
    };
    const Case cases[] = {
        {"every deletion fails and there is still no room", true, 64 * kMegabyte},
        // A volume that cannot be read must not empty the cache.
        {"free space unknown", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seed({"a", "b"}, {"a"}, {"b"});
        freeSpaceKnown_ = c.known;
        missingBytes_ = c.missing;
        EXPECT_FALSE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "7")), false));
        EXPECT_FALSE(core::files::exists(cachePath(1, "7")));
        EXPECT_EQ(list(), (c.known ? std::vector<std::string>{"b"} : std::vector<std::string>{"a", "b"}));
    }
}

TEST_F(MWPlayCacheTest, CompleteFileIsRenamedOnlyWhenWhollyLoaded) {
    struct Case {
        const char* what;
        int quality;
        size_t size;
        int64_t fileLength;
        bool finished;
        std::optional<int> renamedTo;
    };
    const Case cases[] = {
        {"high quality complete", 1, 10, 10, true, 0},
        {"low quality complete", 3, 10, 10, true, 2},
        {"longer than announced", 3, 12, 10, true, 2},
        {"short file", 1, 9, 10, true, std::nullopt},
        {"length unknown", 1, 10, 0, true, std::nullopt},
        {"still loading", 1, 10, 10, false, std::nullopt},
        {"already complete", 0, 10, 10, true, std::nullopt},
    };
    std::vector<core::Json> posted;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        MWPlayCache::kHighQualityCacheFinishedNotification,
        [&](const core::Notification& note) { posted.push_back(note.userInfo); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        const std::string from = cachePath(c.quality, "7");
        touch(from, std::string(c.size, 'b'));
        MWPlayCache::LoaderState state; // caching forbidden does not stop the rename
        state.savingPath = from;
        state.fileLength = c.fileLength;
        state.isFinishLoading = c.finished;
        auto renamed = MWPlayCache::reNameCacheFile(state);
        if (!c.renamedTo) {
            EXPECT_EQ(renamed, std::nullopt);
            EXPECT_TRUE(core::files::exists(from));
            EXPECT_TRUE(posted.empty());
            core::files::remove(from);
            continue;
        }
        const std::string to = cachePath(*c.renamedTo, "7");
        EXPECT_EQ(renamed, to);
        EXPECT_FALSE(core::files::exists(from));
        EXPECT_EQ(core::files::fileSize(to), c.size);
        if (c.quality == 1) {
            EXPECT_EQ(posted, std::vector<core::Json>{core::Json({{"id", "7"}, {"cache_file_path", to}})});
        } else {
            EXPECT_TRUE(posted.empty());
        }
        core::files::remove(to);
    }
    MWPlayCache::LoaderState missing;
    missing.savingPath = cachePath(1, "404");
    missing.fileLength = 1;
    missing.isFinishLoading = true;
    EXPECT_EQ(MWPlayCache::reNameCacheFile(missing), std::nullopt);
}

} // namespace

namespace {

// A full disk under the play cache, at each call of a save and of marking a file complete: nothing is
// listed or named complete that is not whole, the story stays playable from its address, and the same save
// succeeds once there is room.
TEST_F(MWPlayCacheTest, AFullDiskCachesNothingPartialAndTheNextSaveWorks) {
    using core::files::WriteCall;
    for (WriteCall call : {WriteCall::Create, WriteCall::Write, WriteCall::Sync, WriteCall::Rename}) {
        SCOPED_TRACE(int(call));
        core::files::remove(cachePath(1, "7"));
        core::files::remove(cachePath(0, "7"));
        core::files::remove(MWPlayCache::cacheListPath());
        {
            core::files::ScopedWriteFault full({.call = call, .pathContains = "cache_1_7"});
            EXPECT_FALSE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "7")), false));
            ASSERT_TRUE(core::files::writeFaultFired());
        }
        EXPECT_FALSE(core::files::exists(cachePath(1, "7")));
        EXPECT_EQ(list(), std::vector<std::string>{});
        ASSERT_TRUE(MWPlayCache::saveDataToFile(stateFor(cachePath(1, "7")), false));
        EXPECT_EQ(list(), std::vector<std::string>{"7"});

        // Marking the whole file complete is a rename: when it fails, the file keeps its loading name.
        MWPlayCache::LoaderState state;
        state.savingPath = cachePath(1, "7");
        state.fileLength = static_cast<int64_t>(data_.size());
        state.isFinishLoading = true;
        std::optional<std::string> renamed;
        {
            core::files::ScopedWriteFault full({.call = call, .pathContains = "cache_0_7"});
            renamed = MWPlayCache::reNameCacheFile(state);
        }
        if (call == WriteCall::Rename) {
            EXPECT_EQ(renamed, std::nullopt);
            EXPECT_FALSE(core::files::exists(cachePath(0, "7")));
            EXPECT_TRUE(core::files::exists(cachePath(1, "7")));
            renamed = MWPlayCache::reNameCacheFile(state);
        }
        EXPECT_EQ(renamed, cachePath(0, "7"));
        EXPECT_EQ(core::files::readAll(cachePath(0, "7")), data_);
    }
}

} // namespace
