/*
 * Runs the file helpers and the app's folder layout against a real disk, with tests that write
 * working in a TempDir of their own. Failures come from two places: a lowered kernel file-size
 * limit, which makes a genuine write fail, and ScopedWriteFault, which fails a chosen call inside
 * the helpers. The size limit, the umask, the free-space source and the app home belong to the
 * whole process, so inner scopes bound most changes to them. After a failure the tests look at the
 * status, at the bytes under the original name and at the folder listing, which would show a
 * leftover temporary file.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

namespace fs = std::filesystem;
using core::Json;
using testing_support::TempDir;

// Lowers the process's file-size limit for the scope, so that a real write fails with EFBIG part-way.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops: by default SIGXFSZ kills the process, and only
    // when it is ignored does the oversized write return an error.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        // Starts from the current limits so that the hard limit stays as it was. A process may
        // raise its soft limit again up to the hard one without privileges, which the destructor
        // relies on.
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undoes the steps in reverse. The limit goes up before the handler returns, so there is no
    // moment when a large write could kill the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(FilesTest, AtomicWriteReplacesTheFileAndLeavesNoTemporaryFiles) {
    TempDir dir;
    std::string path = (dir / "a.txt").string();
    ASSERT_TRUE(core::files::writeAtomically(path, "first").ok());
    ASSERT_TRUE(core::files::writeAtomically(path, "second").ok());
    EXPECT_EQ(core::files::readAll(path), "second");
    // Comparing the whole listing, not just looking for a.txt, is what catches a temporary file
    // left by either write.
    EXPECT_EQ(core::files::list(dir.str()), std::vector<std::string>{"a.txt"});
}

TEST(FilesTest, AFailedAtomicWriteKeepsTheOldFileWhole) {
    TempDir dir;
    std::string path = (dir / "settings.plist").string();
    ASSERT_TRUE(core::files::writeAtomically(path, "old contents").ok());
    core::Status status;
    {
        // 4096 bytes cannot fit under a limit of 16, so the write fails after at most 16 bytes.
        // The scope closes before the checks, because the limit would also apply to a log file the
        // test runner writes.
        FileSizeLimit limit(16);
        status = core::files::writeAtomically(path, std::string(4096, 'x'));
    }
    EXPECT_FALSE(status.ok());
    // The failed write must not have touched the target: neither cut to 16 bytes nor partly
    // overwritten with x.
    EXPECT_EQ(core::files::readAll(path), "old contents");
    EXPECT_EQ(core::files::list(dir.str()).size(), 1u) << "the temporary file must be removed";
}

TEST(FilesTest, WritingIntoAMissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(core::files::writeAtomically((dir / "no/such/file").string(), "x").ok());
}

TEST(FilesTest, SafeNamesTable) {
    struct Case {
        std::string name;
        bool safe;
    };
    // The name with a zero byte is built with an explicit length of 3. From the bare literal the
    // string would end at the zero byte and become "a", which is a safe name.
    const Case cases[] = {
        {"123_high.mp4", true}, {"故事.mp3", true},   {"a..b", true},
        {".hidden", true},      {"", false},          {".", false},
        {"..", false},          {"a/b", false},       {"../x", false},
        {"/etc/passwd", false}, {"a\\b", false},      {std::string("a\0b", 3), false},
        {"line\nbreak", false}, {"tab\there", false}, {"del\x7f", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::files::isSafeName(c.name), c.safe) << "name: " << c.name;
        // safeName must agree with isSafeName on every row, and hand an accepted name back
        // unchanged rather than a cleaned-up variant.
        auto result = core::files::safeName(c.name);
        EXPECT_EQ(result.ok(), c.safe);
        if (result.ok()) {
            EXPECT_EQ(result.value(), c.name);
        }
    }
}

TEST(FilesTest, InsideFolderResolvesDotsAndLinks) {
    TempDir dir;
    fs::create_directories(dir / "cache/sub");
    fs::create_directories(dir / "other");
    // The link sits inside cache but leads to its sibling, so cache/escape/x is really other/x.
    // Comparing path text alone would accept it.
    fs::create_directory_symlink(dir / "other", dir / "cache/escape");
    std::string cache = (dir / "cache").string();
    EXPECT_TRUE(core::files::isInsideFolder(cache + "/file.mp3", cache));
    EXPECT_TRUE(core::files::isInsideFolder(cache + "/sub/new/file", cache)); // not existing yet
    // The folder does not count as being inside itself.
    EXPECT_FALSE(core::files::isInsideFolder(cache, cache));
    // Starts with the cache path as text, yet resolves to other/x once the dots are applied.
    EXPECT_FALSE(core::files::isInsideFolder(cache + "/../other/x", cache));
    EXPECT_FALSE(core::files::isInsideFolder(cache + "/escape/x", cache));
    EXPECT_FALSE(core::files::isInsideFolder(cache + "2/x", cache)); // a sibling sharing the prefix
}

TEST(FilesTest, MoveAsideKeepsTheBytesUnderANewName) {
    TempDir dir;
    std::string path = (dir / "bad.plist").string();
    ASSERT_TRUE(core::files::writeAtomically(path, "garbage").ok());
    auto first = core::files::moveAside(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(core::files::exists(path));
    EXPECT_EQ(core::files::readAll(*first), "garbage");
    // Only the fixed part of the new name is checked, since what follows it differs from one call
    // to the next.
    EXPECT_NE(first->find("bad.plist.corrupt-"), std::string::npos);
    // A second damaged file within the same second gets a name of its own.
    ASSERT_TRUE(core::files::writeAtomically(path, "again").ok());
    auto second = core::files::moveAside(path);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    // The second move must not have replaced the first file; the differing names and these bytes
    // together show that both were kept.
    EXPECT_EQ(core::files::readAll(*second), "again");
    EXPECT_FALSE(core::files::moveAside(path).has_value()); // nothing left to move
}

TEST(FilesTest, FreeSpaceTellsCannotTellFromNone) {
    TempDir dir;
    EXPECT_TRUE(core::files::freeSpace(dir.str()).has_value());
    // An empty optional means the space could not be measured. Zero is a real answer, a full disk,
    // and the two must stay distinguishable for callers.
    EXPECT_FALSE(core::files::freeSpace((dir / "missing/folder").string()).has_value());
    core::files::setFreeSpaceSource([](const std::string&) { return std::optional<uint64_t>(0); });
    EXPECT_EQ(core::files::freeSpace(dir.str()), std::optional<uint64_t>(0));
    // The replacement source is global and would outlive this test, so it is cleared here;
    // otherwise later callers would still be told that the disk is full.
    core::files::setFreeSpaceSource(nullptr);
}

TEST(FilesTest, SizesListingsAndFolders) {
    TempDir dir;
    ASSERT_TRUE(core::files::createFolders((dir / "x/y").string()));
    ASSERT_TRUE(core::files::writeAtomically((dir / "b").string(), "12345").ok());
    EXPECT_EQ(core::files::fileSize((dir / "b").string()), std::optional<uint64_t>(5));
    EXPECT_FALSE(core::files::fileSize((dir / "x").string()).has_value()); // a folder has no file size
    EXPECT_FALSE(core::files::readAll((dir / "x").string()).has_value());
    // The listing holds files and folders alike, in name order although x was made before b, and
    // does not descend: x/y is absent.
    EXPECT_EQ(core::files::list(dir.str()), (std::vector<std::string>{"b", "x"}));
    // The first append creates the file, and the second adds to its end.
    ASSERT_TRUE(core::files::append((dir / "log").string(), "a").ok());
    ASSERT_TRUE(core::files::append((dir / "log").string(), "b").ok());
    EXPECT_EQ(core::files::readAll((dir / "log").string()), "ab");
}

TEST(AppFoldersTest, HomeScopeCreatesTheStandardFoldersAndRestores) {
    TempDir dir;
    auto before = core::AppFolders::home();
    // The generation identifies the current home. Code that caches something opened under a home
    // compares generations to notice a switch.
    auto generation = core::AppFolders::generation();
    {
        core::AppHomeScope scope(dir.str());
        EXPECT_NE(core::AppFolders::generation(), generation);
        EXPECT_EQ(core::AppFolders::documents(), dir.str() + "/Documents");
        EXPECT_EQ(core::AppFolders::caches(), dir.str() + "/Library/Caches");
        EXPECT_EQ(core::AppFolders::preferences(), dir.str() + "/Library/Preferences");
        EXPECT_EQ(core::AppFolders::tmp(), dir.str() + "/tmp");
        // The accessors above only return strings; this checks that the folders really exist on
        // disk.
        for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"}) {
            EXPECT_TRUE(fs::is_directory(dir / sub)) << sub;
        }
    }
    // Leaving the scope must bring back the home that was in force before it.
    EXPECT_EQ(core::AppFolders::home(), before);
}

// Returns the permission bits without the file type, or 0 when stat fails. As the callers expect
// 0700 or 0600, a missing file fails their check instead of passing unnoticed.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Restores the process umask when the test ends.
struct UmaskScope {
    // umask can only be read by setting it: the call installs the new mask and returns the old
    // one, which is kept for the destructor.
    explicit UmaskScope(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous); }
    mode_t previous;
};

TEST(AppFoldersTest, TheHomeAndWhatTheAppWritesArePrivate) {
    TempDir dir;
    std::string home = dir.str() + "/home";
    ASSERT_TRUE(core::files::createFolders(home + "/Documents"));
    ::chmod(home.c_str(), 0755); // as an earlier version left it
    ::chmod((home + "/Documents").c_str(), 0775);
    // The folders already exist with the loose modes set above, so the 0700 checks below prove
    // that existing folders are tightened, not merely that new ones are created private.
    core::AppHomeScope scope(home);
    core::AppFolders::home();
    // Setting 077 returns the mask in force until now. When the expectation holds, this reading
    // changes nothing.
    EXPECT_EQ(::umask(077), 077) << "the first use of the home makes new files private";
    {
        // Under 022 a file created with mode 0666 would end up 0644. Finding 0600 therefore shows
        // that the writers choose the mode themselves and do not lean on the umask.
        UmaskScope permissive(022); // whatever the umask, the app's own writes are private
        std::vector<std::string> folders = {core::AppFolders::home(),        core::AppFolders::documents(),
                                            core::AppFolders::library(),     core::AppFolders::caches(),
                                            core::AppFolders::preferences(), core::AppFolders::tmp()};
        for (const auto& folder : folders)
            EXPECT_EQ(modeOf(folder), 0700u) << folder;
        std::string written = core::AppFolders::documents() + "/a.plist";
        std::string appended = core::AppFolders::caches() + "/log.txt";
        ASSERT_TRUE(core::files::writeAtomically(written, "x").ok());
        ASSERT_TRUE(core::files::append(appended, "x").ok());
        ASSERT_TRUE(
            core::PropertyList::write(core::AppFolders::preferences() + "/p.plist", Json::object()).ok());
        for (const auto& file : {written, appended, core::AppFolders::preferences() + "/p.plist"})
            EXPECT_EQ(modeOf(file), 0600u) << file;
    }
    // Under the private umask, files that other libraries create (a database, a download) follow.
    int fd = ::open((home + "/other.db").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The permissive scope has ended, so the mask is 077 again, and 0666 without those bits leaves
    // 0600.
    EXPECT_EQ(modeOf(home + "/other.db"), 0600u);
}

} // namespace

// A full disk at every call of each writer: each failure is an error that says so, the old contents stay
// whole, no temporary file is left behind, and once there is room again the same write succeeds.
TEST(FilesWriteFaultTest, EveryFailingCallOfEveryWriterIsReportedAndKeepsTheOldFile) {
    using core::files::WriteCall;
    // One writer under test, with the kinds of call it makes. The flags syncs and renames decide
    // whether a fault on that kind should fire or be ignored.
    struct Writer {
        const char* name;
        std::function<core::Status(const std::string&)> write;
        std::string expected; // the file after a successful write over "old"
        bool syncs;
        bool renames;
    };
    const std::string big(200000, 'n'); // several write calls
    const Writer writers[] = {
        {"writeAtomically", [&](const std::string& p) { return core::files::writeAtomically(p, big); }, big,
         true, true},
        {"writeAtomically, cache only",
         [&](const std::string& p) {
             return core::files::writeAtomically(p, big, core::files::Flush::CacheOnly);
         },
         big, false, true},
        {"append", [&](const std::string& p) { return core::files::append(p, "new"); }, "oldnew", false,
         false},
    };
    const WriteCall calls[] = {WriteCall::Create, WriteCall::Write, WriteCall::Sync, WriteCall::Rename,
                               WriteCall::Any};
    for (const auto& writer : writers) {
        for (WriteCall call : calls) {
            // Only append may leave the target changed after a failure, so the check on the old
            // contents is relaxed for it.
            const bool appends = std::string(writer.name) == "append";
            if ((call == WriteCall::Sync && !writer.syncs) ||
                (call == WriteCall::Rename && !writer.renames)) {
                // The writer never makes that call: a fault on it changes nothing.
                SCOPED_TRACE(std::string(writer.name) + " never makes call " + std::to_string(int(call)));
                TempDir dir;
                const std::string path = (dir / "data").string();
                ASSERT_TRUE(core::files::writeAtomically(path, "old").ok());
                core::files::ScopedWriteFault full({.call = call});
                EXPECT_TRUE(writer.write(path).ok());
                EXPECT_FALSE(core::files::writeFaultFired());
                EXPECT_EQ(core::files::readAll(path), writer.expected);
                continue;
            }
            // Fails the first call of this kind, then the second, and so on, until the fault no
            // longer fires because the writer made fewer than nth such calls. With a single
            // create, nth 1 fails the write and nth 2 goes through untouched, which ends the walk.
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(writer.name) + " call " + std::to_string(int(call)) + " nth " +
                             std::to_string(nth));
                // Each round starts from a new folder holding "old". Reusing it would let the
                // retry below leak into the next round, where append would give "oldnewnew".
                TempDir dir;
                const std::string path = (dir / "data").string();
                ASSERT_TRUE(core::files::writeAtomically(path, "old").ok());
                core::Status status;
                bool fired = false;
                {
                    // The fault lives only for this block: whether it fired is read while it is
                    // installed, and it must be gone before the retry, which stands for a disk
                    // with room again.
                    core::files::ScopedWriteFault full({.call = call, .nth = nth});
                    status = writer.write(path);
                    fired = core::files::writeFaultFired();
                }
                if (!fired) {
                    // If even the first round did not fire, no failure was tested at all, so that
                    // counts as an error.
                    EXPECT_GT(nth, 1) << "the writer never made that call";
                    EXPECT_TRUE(status.ok());
                    EXPECT_EQ(core::files::readAll(path), writer.expected);
                    break;
                }
                ASSERT_FALSE(status.ok());
                EXPECT_TRUE(core::files::isDiskFull(status.error())) << status.error().describe();
                // append is not atomic: a part may have landed, but never a write after the failure.
                const auto after = core::files::readAll(path).value_or("");
                EXPECT_TRUE(after == "old" || appends) << after;
                // Holds for append as well: a failure leaves just the data file, whichever call
                // broke.
                EXPECT_EQ(core::files::list(dir.str()), std::vector<std::string>{"data"});
                ASSERT_TRUE(writer.write(path).ok()) << "room again";
                // Bounds the loop, which would otherwise run forever if the fault kept firing for
                // every nth.
                ASSERT_LT(nth, 50) << "the walk never ended";
            }
        }
    }
}

TEST(FilesWriteFaultTest, AOneOffFaultFailsOnlyTheChosenCallAndTheHelpersReportErrno) {
    TempDir dir;
    const std::string path = (dir / "f").string();
    {
        // Not sticky, so just the second write fails: "a" is stored, "b" is refused, "c" is
        // stored, and the file reads "ac". The error is EDQUOT, to show that an exceeded quota
        // counts as a full disk too.
        core::files::ScopedWriteFault once(
            {.call = core::files::WriteCall::Write, .nth = 2, .error = EDQUOT, .sticky = false});
        std::FILE* out = core::files::openFile(path, "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(core::files::writeFile(out, "a", 1));
        EXPECT_FALSE(core::files::writeFile(out, "b", 1));
        EXPECT_EQ(errno, EDQUOT);
        EXPECT_TRUE(core::files::isDiskFull(errno));
        EXPECT_TRUE(core::files::writeFile(out, "c", 1));
        EXPECT_TRUE(core::files::flushFile(out));
        std::fclose(out);
        // Reading is never failed.
        std::FILE* in = core::files::openFile(path, "rb");
        ASSERT_NE(in, nullptr);
        std::fclose(in);
    }
    EXPECT_EQ(core::files::readAll(path), "ac");
    {
        core::files::ScopedWriteFault full({.call = core::files::WriteCall::Rename});
        auto moved = core::files::rename(path, path + ".2");
        ASSERT_FALSE(moved.ok());
        EXPECT_TRUE(core::files::isDiskFull(moved.error()));
    }
    // The same rename now succeeds, which also shows that the failed attempt left the source file
    // in place.
    EXPECT_TRUE(core::files::rename(path, path + ".2").ok());
    EXPECT_FALSE(core::files::isDiskFull(EACCES));
    // An error code has meaning only within its domain, so ENOSPC under a foreign domain is not
    // taken for a full disk.
    EXPECT_FALSE(core::files::isDiskFull(core::Error{"other", ENOSPC, ""}));
}
