/*
 * Exercises the preferences domain against real files in temporary folders, checking both what
 * memory answers and what reaches the disk. The tests drive the main run loop by hand: posted
 * blocks make changes inside a turn, and runUntilIdle() lets the save at its end happen. To see
 * only what was written, they open a second domain on the same path or read the property list
 * directly. Further cases cover failed writes, damaged and huge files, writes from several threads
 * and a change of the app home.
 */
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sanitizers.h"
#include "testing/support/TempDirTestSupport.h"

#if STORYAPP_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using core::Json;
using core::RunLoop;
using core::UserDefaults;
using testing_support::TempDir;

// Tells whether the file was rewritten. A save renames a new temporary file over the old one, and
// both exist until then, so their inode numbers differ; an unchanged number means no save took
// place. Answers 0 when the file cannot be examined.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(UserDefaultsTest, TheWritesOfOneTurnAreSavedOnceWhenItEnds) {
    TempDir dir;
    std::string path = (dir / "prefs.plist").string();
    UserDefaults defaults(path);
    auto loop = RunLoop::main();
    // Starts as true so that the check below also fails if the posted block never runs.
    bool sawFileDuringTurn = true;
    loop->post([&] {
        // Fifty changes to one key leave 49, the last value, in memory; only the first of them
        // queues a save.
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(defaults.setInteger("count", i).ok());
        ASSERT_TRUE(defaults.setString("day", "2014-05-01").ok());
        ASSERT_TRUE(defaults.set("info", Json::object({{"hasShow", true}})).ok());
        EXPECT_EQ(defaults.integer("count"), 49) << "reads see what is not saved yet";
        sawFileDuringTurn = core::files::exists(path);
    });
    loop->runUntilIdle();
    EXPECT_FALSE(sawFileDuringTurn) << "nothing is written while the turn runs";
    EXPECT_FALSE(defaults.hasPendingChanges());
    auto onDisk = core::PropertyList::read(path);
    ASSERT_TRUE(onDisk.has_value()) << "the turn's end saved the domain";
    EXPECT_EQ((*onDisk)["count"], 49);
    EXPECT_EQ((*onDisk)["info"], Json::object({{"hasShow", true}}));

    // A turn that changes nothing (or sets a value it already has) writes nothing.
    ino_t saved = inodeOf(path);
    // 49 is already stored with the same type, so the call returns before the version is raised
    // and no save is queued.
    loop->post([&] { ASSERT_TRUE(defaults.setInteger("count", 49).ok()); });
    loop->runUntilIdle();
    EXPECT_EQ(inodeOf(path), saved);

    loop->post([&] { ASSERT_TRUE(defaults.remove("count").ok()); });
    loop->runUntilIdle();
    // Removing an existing key is a change like any other, so the file is replaced by a new one.
    EXPECT_NE(inodeOf(path), saved);
    // The temporary domain loads the file afresh, so it cannot see what `defaults` merely holds in
    // memory.
    EXPECT_FALSE(UserDefaults(path).has("count"));
    EXPECT_EQ(UserDefaults(path).string("day"), "2014-05-01");
}

TEST(UserDefaultsTest, SynchronizeAndDestructionSaveWhatIsPending) {
    TempDir dir;
    std::string path = (dir / "prefs.plist").string();
    {
        UserDefaults defaults(path);
        // Set outside any posted block: the save is queued on the main loop, which does not run
        // until the last line of the test. Until then only synchronize() and the destructor can
        // write.
        ASSERT_TRUE(defaults.setBoolean("a", true).ok());
        EXPECT_TRUE(defaults.hasPendingChanges());
        ASSERT_TRUE(defaults.synchronize().ok());
        EXPECT_TRUE(UserDefaults(path).boolean("a"));
        // Left unsaved on purpose, so that only the destructor at the end of this scope can bring
        // it to the file.
        ASSERT_TRUE(defaults.setBoolean("b", true).ok());
    }
    EXPECT_TRUE(UserDefaults(path).boolean("b")) << "destroying the domain saved it";
    RunLoop::main()->runUntilIdle(); // the scheduled save of a domain that is gone does nothing
}

// A deferred change is read at once but written only by a save that something else asks for.
TEST(UserDefaultsTest, ADeferredChangeWaitsForTheNextSave) {
    TempDir dir;
    std::string path = (dir / "prefs.plist").string();
    auto loop = RunLoop::main();
    {
        UserDefaults defaults(path);
        // An ordinary change first creates the file, giving an inode number to compare with later.
        ASSERT_TRUE(defaults.setInteger("count", 1).ok());
        loop->runUntilIdle();
        ino_t saved = inodeOf(path);

        // The turn ends without a queued save: the version moves ahead of the saved one, memory
        // answers 2 and the file still holds 1.
        loop->post([&] { ASSERT_TRUE(defaults.setDeferred("count", Json(2)).ok()); });
        loop->runUntilIdle();
        EXPECT_EQ(defaults.integer("count"), 2);
        EXPECT_TRUE(defaults.hasPendingChanges());
        EXPECT_EQ(inodeOf(path), saved) << "no save of its own";
        EXPECT_EQ(UserDefaults(path).integer("count"), 1);

        // A save writes the whole dictionary, so the one queued for "other" carries the deferred
        // count of 2 as well.
        loop->post([&] { ASSERT_TRUE(defaults.setBoolean("other", true).ok()); });
        loop->runUntilIdle();
        EXPECT_EQ(UserDefaults(path).integer("count"), 2) << "another change's save takes it along";
        EXPECT_FALSE(defaults.hasPendingChanges());

        ASSERT_TRUE(defaults.setDeferred("count", Json(3)).ok());
        ASSERT_TRUE(defaults.synchronize().ok());
        EXPECT_EQ(UserDefaults(path).integer("count"), 3) << "synchronize() writes it";

        ASSERT_TRUE(defaults.setDeferred("count", Json(4)).ok());
        // A null value is passed on to remove(), and as the key is absent nothing changes and no
        // save is queued. The count of 4 therefore reaches the file through the destructor alone.
        ASSERT_TRUE(defaults.setDeferred("gone", Json(nullptr)).ok());
    }
    EXPECT_EQ(UserDefaults(path).integer("count"), 4) << "destroying the domain saved it";
    loop->runUntilIdle();
}

TEST(UserDefaultsTest, AFailedSaveStaysPendingAndIsAnswered) {
    TempDir dir;
    // The folder does not exist yet, so opening gives an empty domain and each save fails until
    // the folder is created.
    std::string folder = (dir / "missing").string();
    UserDefaults defaults(folder + "/prefs.plist");
    ASSERT_TRUE(defaults.setInteger("kept", 5).ok());
    // The queued save runs and fails here. It is not queued again by itself, but the change stays
    // pending because the saved version does not move.
    RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(defaults.hasPendingChanges());
    EXPECT_FALSE(defaults.synchronize().ok());
    ASSERT_TRUE(core::files::createFolders(folder));
    // Nothing was set again in between; the value written is the one kept from the failed
    // attempts.
    ASSERT_TRUE(defaults.synchronize().ok());
    EXPECT_EQ(UserDefaults(folder + "/prefs.plist").integer("kept"), 5);
    // The null inside the array is refused by validation, which comes before the value is stored,
    // so the key stays absent.
    EXPECT_FALSE(defaults.set("bad", Json::array({nullptr})).ok()) << "a value without a file form";
    EXPECT_FALSE(defaults.has("bad"));
}

TEST(UserDefaultsTest, TypedReadsConvertLikeThePlatform) {
    TempDir dir;
    UserDefaults d((dir / "p.plist").string());
    // One stored value with the answer expected from each of the three typed readers.
    struct Case {
        Json stored;
        int64_t integer;
        bool boolean;
        double real;
    };
    // The first row is null, which set() takes as a removal, so it checks the answers for an
    // absent key. "YES" is true yet has no leading integer and reads as 0, while 2.75 is truncated
    // to 2. UINT64_MAX is capped at INT64_MAX as an integer, and as a double rounds to 2 to the
    // power of 64.
    const Case cases[] = {
        {Json(), 0, false, 0.0},
        {Json(7), 7, true, 7.0},
        {Json(0), 0, false, 0.0},
        {Json(true), 1, true, 1.0},
        {Json(2.75), 2, true, 2.75},
        {Json("12"), 12, true, 12.0},
        {Json("YES"), 0, true, 0.0},
        {Json("abc"), 0, false, 0.0},
        {Json::array({1}), 0, false, 0.0},
        // A damaged or hostile stored number reads as the nearest integer, never undefined behaviour.
        {Json(1e300), INT64_MAX, true, 1e300},
        {Json(-1e300), INT64_MIN, true, -1e300},
        {Json(UINT64_MAX), INT64_MAX, true, 18446744073709551616.0},
        {Json("99999999999999999999"), INT64_MAX, true, 1e20},
    };
    for (const auto& c : cases) {
        // All rows reuse one key, so each value replaces the one before it.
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
    ASSERT_TRUE(d.synchronize().ok());
    // Two files are expected: the new preferences file and the damaged one that was set aside.
    EXPECT_EQ(core::files::list(dir.str()).size(), 2u);
    EXPECT_TRUE(UserDefaults(path).boolean("flag"));
}

#if STORYAPP_ASAN
// The largest single allocation made while `watching` is set (the sanitizer's hooks cannot be removed, so
// they are installed once and switched by the flag).
std::atomic<bool> watching{false};
// Atomic because the hook may run on several threads at once.
std::atomic<size_t> largestAllocation{0};

// Keeps the maximum without a lock. A failed exchange reloads `seen`, so the loop ends once this
// size is stored or another thread has stored one at least as large. The hook must not allocate,
// as that would call it again.
void noteAllocation(const volatile void*, size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
// The hooks are installed as a pair; frees do not matter to the measurement.
void noteFree(const volatile void*) {}
#endif

// A preferences file grown to a gigabyte (sparse: no disk is used) opens as an empty domain without being
// loaded, is set aside, and the defaults work and save as usual.
TEST(UserDefaultsTest, AGigabytePreferencesFileIsSetAsideUnread) {
    TempDir dir;
    std::string path = (dir / "p.plist").string();
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The eight bytes are the header of a binary property list, so the start of the file looks
    // genuine and does not by itself give the damage away.
    ASSERT_EQ(::write(fd, "bplist00", 8), 8);
    // Extends the file to 1,073,741,824 bytes; the part after the header is a hole that reads as
    // zeros.
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);

#if STORYAPP_ASAN
    // A function-level static installs the hooks once per process, even when the test is repeated
    // in the same run.
    static const bool hooked = [] {
        return __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    }();
    ASSERT_TRUE(hooked);
    // Reset before the flag is set, so that nothing measured earlier counts.
    largestAllocation = 0;
    watching = true;
#endif
    {
        UserDefaults d(path);
#if STORYAPP_ASAN
        // Switched off right after the constructor, so the peak covers opening the domain and not
        // the checks below.
        watching = false;
        // The limit is 1 MiB, a 1024th of the file, so reading the file into a single buffer would
        // go far beyond it.
        EXPECT_LT(largestAllocation.load(), size_t{1} << 20) << "the file was loaded";
#endif
        EXPECT_TRUE(d.dictionaryRepresentation().empty());
        EXPECT_FALSE(d.boolean("flag"));
        ASSERT_TRUE(d.setBoolean("flag", true).ok());
        ASSERT_TRUE(d.synchronize().ok());
    }
    auto names = core::files::list(dir.str());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "p.plist");
    EXPECT_TRUE(names[1].starts_with("p.plist.corrupt-")) << names[1];
    // The full size shows that the file was moved aside whole, not cut short.
    EXPECT_EQ(core::files::fileSize((dir / names[1]).string()), uint64_t{1} << 30);
    EXPECT_TRUE(UserDefaults(path).boolean("flag"));
}

// Four threads write ten keys each. Thread t uses the numbers from t * 10 to t * 10 + 9, so k0 to
// k39 are all different and a lost write would show as a count below 40.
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
    // The threads must be joined before counting, and they hold a reference to `d`, which must
    // outlive them.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(d.dictionaryRepresentation().size(), 40u);
    // The main loop saves them at the end of its next turn.
    RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(d.hasPendingChanges());
    EXPECT_EQ(core::PropertyList::read(path)->size(), 40u);
}

TEST(UserDefaultsTest, StandardFollowsTheHome) {
    TempDir a, b;
    {
        core::AppHomeScope scope(a.str());
        // No turn runs and nothing is synchronized here, so the value is still only in memory when
        // the scope ends.
        ASSERT_TRUE(UserDefaults::standard()->setInteger("x", 1).ok());
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(UserDefaults::standard()->path().rfind(a.str() + "/Library/Preferences/", 0), 0u);
    }
    {
        core::AppHomeScope scope(b.str());
        // Asking under the other home retires the first domain, which saves it to its own path,
        // and opens a new one from this folder.
        EXPECT_FALSE(UserDefaults::standard()->has("x"));
    }
    {
        core::AppHomeScope scope(a.str());
        // The domain is opened again from the first folder, so the 1 must come from the file
        // written when it was retired.
        EXPECT_EQ(UserDefaults::standard()->integer("x"), 1);
    }
}

} // namespace

namespace {

// A full disk at each call of a preferences save: the save answers the error, the file still reads as the
// last good save, the changes stay pending, and the next save (once there is room) writes them all.
TEST(UserDefaultsDiskFullTest, AFailedSaveAtEveryCallKeepsTheFileAndTheChangesForTheNextSave) {
    using core::files::WriteCall;
    // Each round uses a new folder and makes one step of the atomic write fail: creating the
    // temporary file, writing it, flushing it or renaming it.
    for (WriteCall call : {WriteCall::Create, WriteCall::Write, WriteCall::Sync, WriteCall::Rename}) {
        SCOPED_TRACE(int(call));
        TempDir dir;
        const std::string path = (dir / "prefs.plist").string();
        UserDefaults defaults(path);
        ASSERT_TRUE(defaults.setString("name", "old").ok());
        // Puts a good file in place first, so there is something a failed save could damage.
        ASSERT_TRUE(defaults.synchronize().ok());

        ASSERT_TRUE(defaults.setString("name", "new").ok());
        ASSERT_TRUE(defaults.setInteger("count", 7).ok());
        core::Status saved;
        {
            // The fault lasts for this scope only and is limited to paths containing
            // "prefs.plist".
            core::files::ScopedWriteFault full({.call = call, .pathContains = "prefs.plist"});
            saved = defaults.synchronize();
            // Guards against a save that never reached the chosen call, in which case the round
            // would prove nothing.
            ASSERT_TRUE(core::files::writeFaultFired());
        }
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(core::files::isDiskFull(saved.error())) << saved.error().describe();
        EXPECT_TRUE(defaults.hasPendingChanges());
        auto onDisk = core::PropertyList::read(path);
        ASSERT_TRUE(onDisk) << "the file stays readable";
        EXPECT_EQ((*onDisk)["name"], "old");
        // Only the preferences file may remain, so a temporary file left behind by the failed
        // attempt would be caught here.
        EXPECT_EQ(core::files::list(dir.str()), std::vector<std::string>{"prefs.plist"});

        // With the fault gone, the same pending changes are written without being set again.
        ASSERT_TRUE(defaults.synchronize().ok());
        EXPECT_FALSE(defaults.hasPendingChanges());
        UserDefaults relaunched(path);
        EXPECT_EQ(relaunched.string("name"), "new");
        EXPECT_EQ(relaunched.integer("count"), 7);
    }
}

} // namespace
