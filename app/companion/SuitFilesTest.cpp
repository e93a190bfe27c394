// The files of downloaded suits: a package writes only its own suit's files and only as the kind its
// catalogue item names; an uninstall takes the suit's rows and files or says it could not; and nothing an
// interrupted or refused install leaves stays in the companion's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/companion/CDMItemHelper.h"
#include "app/companion/CompanionTestSupport.h"
#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWCompanionLaunch.h"
#include "app/companion/MWSceneData.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/Files.h"

namespace {

using suitpack::ZipEntry;

class SuitFilesTest : public CompanionStoreTest {
protected:
    // Installs a downloaded package as catalogue item `zireID` of kind `kind`, with its catalogue row
    // marked installed and its archive in the zip folder, as the download manager leaves it.
    bool install(uint32_t zireID, uint32_t kind, const std::vector<ZipEntry>& entries) {
        const std::string archive =
            MWAnimationDownloadManager::savePath() + "/" + std::to_string(zireID) + ".zip";
        EXPECT_TRUE(suitpack::writeZip(archive, entries));
        MWSceneData item;
        item.fileId = zireID;
        item.type = kind;
        if (!MWMZipAnalysis::analysisZipPath(archive, item)) return false;
        auto row = CDMItemHelper::findItemWith(static_cast<int32_t>(zireID));
        if (!row) row = CDMItem::createNewObject();
        row->set_zire_id(zireID);
        row->set_type(kind);
        row->set_local_flag(true);
        EXPECT_TRUE(CDMSuit::saveCurrentContext());
        EXPECT_TRUE(CDMItem::saveCurrentContext());
        return true;
    }
    // Uninstalls and answers what the uninstall reported.
    bool uninstall(uint32_t kind, uint32_t zireID) {
        int outcome = -1;
        CDMItemHelper::deleteLocalSceneItems(kind, {static_cast<int64_t>(zireID)},
                                             [&outcome](bool removed) { outcome = removed ? 1 : 0; });
        onWorkQueue([] {});
        core::RunLoop::main()->runUntilIdle();
        EXPECT_GE(outcome, 0) << "the uninstall answered";
        return outcome == 1;
    }
    static std::string resource(const std::string& name) { return resources() + "/" + name; }
    static std::string bytesOf(const std::string& path) {
        return core::files::readAll(path).value_or("<none>");
    }
    static std::string archiveOf(uint32_t zireID) {
        return MWAnimationDownloadManager::savePath() + "/" + std::to_string(zireID) + ".zip";
    }
};

// A package for suit 6606 may not replace suit 6601's icon nor the picture 6601's package wrote; nor any
// other suit id's icon, installed or not. What it may write: its own files, again on a new install.
TEST_F(SuitFilesTest, APackageWritesOnlyItsOwnSuitsFiles) {
    ASSERT_TRUE(install(6601, 1, suitpack::sizedSuit(6601, 1, 66011, 2000)));
    const std::string icon = bytesOf(resource("icon-6601.png"));
    const std::string picture = bytesOf(resource("sized-6601.bin"));
    ASSERT_NE(picture, "<none>");

    struct Case {
        const char* what;
        ZipEntry extra;
    };
    const std::vector<Case> cases = {
        {"an installed suit's icon", {"icon-6601.png", "not 6601's icon"}},
        {"a file an installed suit's package wrote", {"sized-6601.bin", "not 6601's picture"}},
        {"the icon of a suit id not installed", {"icon-7001.png", "not 7001's icon"}},
        {"the folder of a suit id not installed", {"s7001/bg.png", "not 7001's picture"}},
        {"a file that names no suit", {"bg.png", "anyone's picture"}},
        {"a file of a longer suit id", {"sized-66060.bin", "not 66060's picture"}},
        {"a folder named for no suit", {"pictures/6606.png", "anyone's picture"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto entries = suitpack::sizedSuit(6606, 1, 66061, 1000);
        entries.push_back(c.extra);
        EXPECT_FALSE(install(6606, 1, entries));
        EXPECT_EQ(bytesOf(resource("icon-6601.png")), icon);
        EXPECT_EQ(bytesOf(resource("sized-6601.bin")), picture);
        EXPECT_FALSE(core::files::exists(resource("icon-7001.png")));
        EXPECT_FALSE(core::files::exists(resource("sized-6606.bin"))) << "a refused package writes nothing";
        EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{6601, 1}}));
    }

    // Its own files only: installed beside 6601 (in a folder of its own too), and a new install of 6601
    // rewrites 6601's.
    auto own = suitpack::sizedSuit(6606, 1, 66061, 1000);
    own.push_back({"s6606/bg.png", "6606's picture"});
    EXPECT_TRUE(install(6606, 1, own));
    EXPECT_EQ(bytesOf(resource("s6606/bg.png")), "6606's picture");
    EXPECT_TRUE(install(6601, 1, suitpack::sizedSuit(6601, 1, 66011, 2000)));
    EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{6601, 1}, {6606, 1}}));
}

// One suit, one catalogue item: a second item of an installed suit (id and type) is refused whole, so the
// first keeps its files and its row, and its uninstall takes them all. A suit of the other type under the
// same id is another suit: it installs beside it, and the files they share stay until the last one goes.
TEST_F(SuitFilesTest, ASecondCatalogueItemOfAnInstalledSuitIsRefused) {
    ASSERT_TRUE(install(6601, 1, suitpack::sizedSuit(6601, 1, 66011, 2000)));
    const std::string icon = bytesOf(resource("icon-6601.png"));
    const std::string picture = bytesOf(resource("sized-6601.bin"));

    EXPECT_FALSE(install(6602, 1, suitpack::sizedSuit(6601, 1, 66021, 1500)));
    EXPECT_EQ(bytesOf(resource("icon-6601.png")), icon);
    EXPECT_EQ(bytesOf(resource("sized-6601.bin")), picture);
    EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{6601, 1}}));
    EXPECT_EQ(CDMSuit::findAllWithError().value().front()->zire_id(), 6601) << "the row stays the first's";
    EXPECT_TRUE(install(6601, 1, suitpack::sizedSuit(6601, 1, 66011, 2000))) << "its own item again";

    // The animation of the same id: the same file names, kept while either suit is installed.
    ASSERT_TRUE(install(6603, 2, suitpack::sizedSuit(6601, 2, 66031, 2000)));
    EXPECT_TRUE(uninstall(1, 6601));
    EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{6601, 2}}));
    for (const char* name : {"sized-6601.bin", "icon-6601.png"})
        EXPECT_TRUE(core::files::isRegularFile(resource(name))) << name << " is the animation's too";
    EXPECT_TRUE(uninstall(2, 6603));
    EXPECT_TRUE(storedSuits().empty());
    for (const char* name : {"sized-6601.bin", "icon-6601.png"})
        EXPECT_FALSE(core::files::exists(resource(name))) << name;

    // With the first gone, the suit is free for another item.
    EXPECT_TRUE(install(6602, 1, suitpack::sizedSuit(6601, 1, 66021, 1500)));
    EXPECT_TRUE(core::files::isRegularFile(resource("icon-6601.png")));
}

// Packages installed before their files were recorded are known by their archives: their files are just
// as much their own.
TEST_F(SuitFilesTest, AnUnrecordedInstallIsKnownByItsArchive) {
    ASSERT_TRUE(install(6601, 1, suitpack::sizedSuit(6601, 1, 66011, 2000)));
    ASSERT_TRUE(core::files::remove(MWUtilityClass::zireRootFolderPath() + "/suit-files.json"));
    auto entries = suitpack::sizedSuit(6606, 1, 66061, 1000);
    entries.push_back({"sized-6601.bin", "not 6601's picture"});
    EXPECT_FALSE(install(6606, 1, entries));
    EXPECT_NE(bytesOf(resource("sized-6601.bin")), "not 6601's picture");
}

// An animation listed as a background (or the other way round) is refused whole: uninstalling that kind
// could never find it.
TEST_F(SuitFilesTest, ASuitOfAnotherTypeThanItsCatalogueItemIsRefused) {
    for (auto [listed, actual] : {std::pair{1u, 2}, std::pair{2u, 1}}) {
        SCOPED_TRACE(listed);
        EXPECT_FALSE(install(6606, listed, suitpack::sizedSuit(6606, actual, 66061, 1000)));
        EXPECT_TRUE(storedSuits().empty());
        EXPECT_FALSE(core::files::exists(resource("sized-6606.bin")));
        EXPECT_FALSE(core::files::exists(resources() + "/config.plist"));
    }
}

// "Deleted" means gone: the suit's rows, the files its package wrote and its archive, also for a suit that
// an earlier version stored under another type than its catalogue row's; what other suits need stays.
TEST_F(SuitFilesTest, AnUninstallRemovesTheSuitsRowsAndFilesAndKeepsTheOthers) {
    ASSERT_TRUE(install(6601, 1, suitpack::sizedSuit(6601, 1, 66011, 2000)));
    // Stored as an animation from a catalogue row of backgrounds (an item of no kind is not checked).
    ASSERT_TRUE(install(6606, 0, suitpack::sizedSuit(6606, 2, 66061, 1000)));
    auto row = CDMItemHelper::findItemWith(6606);
    row->set_type(1);
    ASSERT_TRUE(CDMItem::saveCurrentContext());
    ASSERT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{6601, 1}, {6606, 2}}));
    const auto builtIns = MWZipUnpacker::fileNames(MWMHelper::builtInPackagePath(2));
    ASSERT_TRUE(builtIns);

    EXPECT_TRUE(uninstall(1, 6606));
    EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{6601, 1}}));
    EXPECT_FALSE(CDMItemHelper::findItemWith(6606)->local_flag());
    for (const char* name : {"sized-6606.bin", "icon-6606.png"})
        EXPECT_FALSE(core::files::exists(resource(name))) << name;
    EXPECT_FALSE(core::files::exists(archiveOf(6606)));
    for (const char* name : {"sized-6601.bin", "icon-6601.png"})
        EXPECT_TRUE(core::files::isRegularFile(resource(name))) << name;
    EXPECT_TRUE(core::files::isRegularFile(archiveOf(6601)));

    EXPECT_TRUE(uninstall(1, 6601));
    EXPECT_TRUE(storedSuits().empty());
    EXPECT_FALSE(core::files::exists(resource("sized-6601.bin")));
    EXPECT_FALSE(core::files::exists(archiveOf(6601)));
}

// A suit of another kind that an installed catalogue row of its own kind claims is not the uninstall's:
// it stays, and so do its files.
TEST_F(SuitFilesTest, AnUninstallLeavesASuitItsOwnKindsRowClaims) {
    ASSERT_TRUE(install(6606, 2, suitpack::sizedSuit(6606, 2, 66061, 1000)));
    auto other = CDMItem::createNewObject();
    other->set_zire_id(6606);
    other->set_type(1);
    other->set_local_flag(true);
    ASSERT_TRUE(CDMItem::saveCurrentContext());

    EXPECT_TRUE(uninstall(1, 6606));
    EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{6606, 2}}));
    EXPECT_TRUE(core::files::isRegularFile(resource("sized-6606.bin")));
}

// The launch removes a partial download no download owns and a staging folder an unpacking cut short.
TEST_F(SuitFilesTest, TheLaunchRemovesWhatAnInterruptedInstallLeft) {
    const std::string partial = MWAnimationDownloadManager::savePath() + "/903.zip.download";
    const std::string staging = MWUtilityClass::zireRootFolderPath() + "/unpacking";
    ASSERT_TRUE(core::files::writeAtomically(partial, "half a package"));
    ASSERT_TRUE(core::files::createFolders(staging + "/s1"));
    ASSERT_TRUE(core::files::writeAtomically(staging + "/s1/bg.png", "half a picture"));
    const std::string kept = MWAnimationDownloadManager::savePath() + "/903.zip";
    ASSERT_TRUE(core::files::writeAtomically(kept, "an installed package"));
    // A write of the file record cut between writing its copy and renaming it.
    const std::string record = MWUtilityClass::zireRootFolderPath() + "/suit-files.json";
    const std::string recordCopy = MWUtilityClass::zireRootFolderPath() + "/.suit-files.json.tmp-Ab12Cd";
    ASSERT_TRUE(core::files::writeAtomically(record, "{}"));
    ASSERT_TRUE(core::files::writeAtomically(recordCopy, "{\"1\":"));

    MWCompanionLaunch::didFinishLaunching();
    // Looked at on the work queue, right after the launch's clean-up there: once the main loop turns, the
    // built-in install the launch posts stages its packages in that same folder on the work queue.
    bool partialLeft = true, stagingLeft = true, copyLeft = true, keptThere = false, recordThere = false;
    onWorkQueue([&] {
        partialLeft = core::files::exists(partial);
        stagingLeft = core::files::exists(staging);
        copyLeft = core::files::exists(recordCopy);
        keptThere = core::files::isRegularFile(kept);
        recordThere = core::files::isRegularFile(record);
    });
    EXPECT_FALSE(partialLeft);
    EXPECT_FALSE(stagingLeft);
    EXPECT_FALSE(copyLeft);
    EXPECT_TRUE(keptThere);
    EXPECT_TRUE(recordThere);
    core::RunLoop::main()->runUntilIdle(); // the built-in install the launch queued
    onWorkQueue([] {});
    MWCompanionLaunch::reset();
}

// An install finds the copy of the file record that a kill left during the last one, and removes it.
TEST_F(SuitFilesTest, AnInstallRemovesACopyOfTheFileRecordACutWriteLeft) {
    const std::string copy = MWUtilityClass::zireRootFolderPath() + "/.suit-files.json.tmp-Zz9Yy8";
    ASSERT_TRUE(core::files::createFolders(MWUtilityClass::zireRootFolderPath()));
    ASSERT_TRUE(core::files::writeAtomically(copy, "{\"6601\": {\"suit_"));
    ASSERT_TRUE(install(6601, 1, suitpack::sizedSuit(6601, 1, 66011, 2000)));
    EXPECT_FALSE(core::files::exists(copy));
    EXPECT_TRUE(core::files::isRegularFile(MWUtilityClass::zireRootFolderPath() + "/suit-files.json"));
}

} // namespace
