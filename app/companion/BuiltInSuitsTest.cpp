// The built-in suits' install at launch, the picker's order, catalogue rows and the uninstall of packages.
#include <gtest/gtest.h>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMItem.h"
#include "app/companion/CDMItemHelper.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CompanionTestSupport.h"
#include "app/companion/MWSceneData.h"
#include "app/foundation/MWMCCommon.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"

namespace {

// The tests install the built-in suits and small made-up packages, then compare the stored suits,
// the resource files, the picker's order and the current suit. Installs and uninstalls run on a
// work queue, so a test waits for that queue before it looks at the result. Two ids are in play: a
// suit has its own id, while an uninstall goes by the catalogue id and the kind, 1 for backgrounds
// and 2 for animations. Edits to stored objects also need a save of the context before they last.
class BuiltInSuitsTest : public CompanionStoreTest {
protected:
    void installBuiltIns() {
        // Init only queues the installs; the empty job after it comes back once the jobs ahead of
        // it are done. Without that wait the checks would race the install.
        MWMHelper::init();
        onWorkQueue([] {});
    }
    static std::vector<int32_t> pickerOrder() {
        std::vector<int32_t> out;
        for (const auto& s : MWMHelper::getAllSuitsSortedByDownloadStamp())
            out.push_back(s->suit_id());
        return out;
    }
};

TEST_F(BuiltInSuitsTest, FirstLaunchInstallsTheEightSuitsOnceAndPicksSuitTwo) {
    installBuiltIns();
    std::vector<int32_t> ids;
    for (const auto& [id, type] : storedSuits()) {
        ids.push_back(id);
        // Ids below 10 are backgrounds and the rest animations: suit 2 has type 1, suit 10004 type
        // 2.
        EXPECT_EQ(type, id < 10 ? 1 : 2) << id;
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 10002, 10003, 10004, 10006, 10007}));
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 2);
    // The picker lists the three backgrounds and none of the five animations, and its order is not
    // that of the ids.
    EXPECT_EQ(pickerOrder(), (std::vector<int32_t>{2, 3, 1}));
    // Every picture and sound that the built-in manifests name was shipped in their packages.
    const auto events = CDMEvent::findAllWithError().value();
    for (const auto& event : events) {
        for (const auto& path : event->imagePaths())
            EXPECT_TRUE(core::files::isRegularFile(path)) << path;
        if (auto audio = event->audioPath()) {
            EXPECT_TRUE(core::files::isRegularFile(*audio)) << *audio;
        }
    }
    const auto objects = CDMObject::findAllWithError().value();
    for (const auto& object : objects)
        if (auto picture = object->defaultImagePath()) {
            EXPECT_TRUE(core::files::isRegularFile(*picture)) << *picture;
        }

    // A second init in the same process queues nothing.
    MWUserDefaults::setCurrentSuitID(3);
    // An install would make suit 2 current again, so the 3 set above serves as a marker that none
    // took place.
    installBuiltIns();
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 3);
}

TEST_F(BuiltInSuitsTest, LaterLaunchesInstallOnlyWhatIsMissing) {
    installBuiltIns();
    MWUserDefaults::setCurrentSuitID(3);

    // All eight stored: nothing changes, not even the current suit.
    MWMHelper::resetOnceGuard();
    // With the guard reset, init does its work again as in a new process, so here it is the stored
    // suits, and no longer the guard, that keep suit 3 current.
    installBuiltIns();
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 3);

    // One missing: it comes back and suit 2 is current again.
    onWorkQueue([] {
        // The delete and its save run together on the work queue, so the count of seven below
        // already sees them.
        const auto suits = CDMSuit::findAllWithError().value();
        for (const auto& s : suits)
            if (s->suit_id() == 10004) s->deleteSelf();
        (void)CDMSuit::saveCurrentContext();
    });
    ASSERT_EQ(storedSuits().size(), 7u);
    MWMHelper::resetOnceGuard();
    installBuiltIns();
    EXPECT_EQ(storedSuits().size(), 8u);
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 2);
}

TEST_F(BuiltInSuitsTest, DownloadedBackgroundsListBeforeBuiltInsLatestFirst) {
    installBuiltIns();
    for (int id : {40, 41}) {
        // The minute between installs gives the two packages different download stamps; 41 gets
        // the later one and therefore lists ahead of 40.
        clock_.advance(60);
        MWSceneData item;
        item.fileId = static_cast<uint32_t>(id * 10);
        ASSERT_TRUE(MWMZipAnalysis::analysisZipPath(
            writePackage("d.zip", smallSuit(id, 1, id * 10, id * 100)), item));
    }
    ASSERT_TRUE(CDMSuit::saveCurrentContext());
    EXPECT_EQ(pickerOrder(), (std::vector<int32_t>{41, 40, 2, 3, 1}));
}

// Built-in suits are read-only: a downloaded package may not take their ids, files, events or image
// objects, and uninstalling it (by its catalogue id) leaves every built-in suit and file as it was.
TEST_F(BuiltInSuitsTest, DownloadedPackagesCannotTakeOrReplaceABuiltInSuit) {
    installBuiltIns();
    auto builtInFiles = MWZipUnpacker::fileNames(MWMHelper::builtInPackagePath(2));
    ASSERT_TRUE(builtInFiles);
    std::string builtInFile;
    // The loop keeps the last name that is not the manifest, which gives a resource file that a
    // package can try to overwrite.
    for (const auto& name : builtInFiles.value())
        if (name != "config.plist") builtInFile = name;
    ASSERT_FALSE(builtInFile.empty());
    int32_t builtInEvent = 0;
    int32_t builtInImage = 0;
    const auto suits = CDMSuit::findAllWithError();
    ASSERT_TRUE(suits);
    for (const auto& suit : suits.value()) {
        if (suit->suit_id() != 2) continue;
        ASSERT_FALSE(suit->event_ids().empty());
        // The first event and the last image object of suit 2 become the ids that the packages
        // below try to reuse. An object id may find nothing, so the lookup is tested before its
        // type is read.
        builtInEvent = suit->event_ids().front();
        for (int32_t id : suit->object_ids())
            if (auto object = CDMObject::findWithID(id); object && object->object_type() == CDMObject::kImage)
                builtInImage = id;
    }
    ASSERT_NE(builtInImage, 0);
    const auto filesBefore = resourceFiles();
    const auto suitsBefore = storedSuits();

    struct Case {
        const char* what;
        std::vector<suitpack::ZipEntry> entries;
    };
    // The arguments are suit id, kind, object id and event id. All of these are free here, so the
    // added file name is the only clash; the other rows likewise clash in one thing each, which
    // ties every refusal to one rule.
    auto replacing = smallSuit(60, 1, 6001, 60001);
    replacing.push_back({builtInFile, "not the shipped bytes"});
    const Case cases[] = {
        {"a built-in background's id", smallSuit(2, 1, 6101, 61001)},
        {"a built-in animation's id as a background", smallSuit(10002, 1, 6201, 62001)},
        {"a built-in background's id as an animation", smallSuit(3, 2, 6301, 63001)},
        {"a file of a built-in package", replacing},
        {"a built-in event", smallSuit(64, 1, 6401, builtInEvent)},
        {"a built-in image object", smallSuit(65, 1, builtInImage, 65001)},
    };
    int32_t zireID = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MWSceneData item;
        // Each case gets its own catalogue id, 901 to 906, so an uninstall cannot touch what
        // another case might have left.
        item.fileId = static_cast<uint32_t>(++zireID);
        EXPECT_FALSE(MWMZipAnalysis::analysisZipPath(writePackage("hostile.zip", c.entries), item));
        // The save writes out anything a refused package left in the context, so the comparisons
        // below would show it.
        ASSERT_TRUE(CDMSuit::saveCurrentContext());
        // Both kinds are uninstalled because the cases mix them: the third package is an
        // animation, the others are backgrounds.
        CDMItemHelper::deleteLocalSceneItems(1, {zireID});
        CDMItemHelper::deleteLocalSceneItems(2, {zireID});
        onWorkQueue([] {});
        EXPECT_EQ(storedSuits(), suitsBefore);
        EXPECT_EQ(resourceFiles(), filesBefore);
        EXPECT_NE(CDMEvent::findWithID(builtInEvent), nullptr);
        // The type is checked as well as the presence, since a package could keep the object and
        // turn it into another kind.
        EXPECT_EQ(CDMObject::findWithID(builtInImage)->object_type(), CDMObject::kImage);
    }
    // A package of its own ids and files still installs beside them.
    MWSceneData item;
    item.fileId = 999;
    // This also shows that the six refusals leave nothing behind that blocks a later install.
    EXPECT_TRUE(
        MWMZipAnalysis::analysisZipPath(writePackage("own.zip", smallSuit(66, 1, 6601, 66001)), item));
}

TEST_F(BuiltInSuitsTest, UninstallResetsOnlyACurrentBackgroundAndUnhooksTouches) {
    // Background suit 50 (catalogue 500) and animation suit 50 (catalogue 501) share the id; a touch object
    // of a built-in suit also starts the background's event.
    MWSceneData bg;
    bg.fileId = 500;
    MWSceneData anim;
    anim.fileId = 501;
    ASSERT_TRUE(MWMZipAnalysis::analysisZipPath(writePackage("bg.zip", smallSuit(50, 1, 5001, 50001)), bg));
    ASSERT_TRUE(MWMZipAnalysis::analysisZipPath(writePackage("an.zip", smallSuit(50, 2, 5002, 50002)), anim));
    // The built-in suits are not installed in this test, so touch object 13 is made by hand. It
    // starts the background's event 50001 and a second event, 1202, that belongs to neither
    // package.
    CDMObject::touchObjectWithID(13, {}, {}, {}, {50001, 1202}, 1);
    // The rows start out marked as installed; an uninstall clears that mark and keeps the row.
    for (auto [id, type] : {std::pair{500, 1}, std::pair{501, 2}}) {
        auto row = CDMItem::createNewObject();
        row->set_zire_id(id);
        row->set_type(type);
        row->set_local_flag(true);
    }
    ASSERT_TRUE(CDMSuit::saveCurrentContext());
    // The id 50 fits both suits, so only the kind can tell whether the current one is being
    // removed.
    MWUserDefaults::setCurrentSuitID(50);

    int reloads = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "ZiruDaziNeedReload", [&reloads](const core::Notification&) { ++reloads; });

    // Removing the animation suit that shares the current background's id keeps the user's pick.
    CDMItemHelper::deleteLocalSceneItems(2, {501});
    onWorkQueue([] {});
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 50);
    // The pair left is suit 50 of kind 1: the uninstall matched catalogue id 501 and not the
    // shared suit id.
    EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{50, 1}}));
    EXPECT_FALSE(CDMItemHelper::findItemWith(501)->local_flag());
    EXPECT_EQ(CDMEvent::findWithID(50002), nullptr);

    // Removing the current background suit makes suit 2 current and unhooks its events from touches.
    CDMItemHelper::deleteLocalSceneItems(1, {500});
    onWorkQueue([] {});
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 2);
    EXPECT_TRUE(storedSuits().empty());
    // Only the removed suit's event is struck from the list: {50001, 1202} becomes {1202}.
    EXPECT_EQ(CDMObject::findWithID(13)->event_ids(), std::vector<int32_t>{1202});
    EXPECT_NE(CDMObject::findWithID(5001), nullptr);      // objects stay
    EXPECT_NE(CDMItemHelper::findItemWith(500), nullptr); // rows stay, marked

    // An empty list changes nothing but still asks for a reload.
    CDMItemHelper::deleteLocalSceneItems(1, {});
    onWorkQueue([] {});
    // The count goes up once per call, whether or not anything was removed.
    EXPECT_EQ(reloads, 3);
}

// Built-in suits carry catalogue id 0: an uninstall never takes them, whatever ids it is given.
TEST_F(BuiltInSuitsTest, UninstallNeverTakesABuiltInSuit) {
    installBuiltIns();
    const auto suitsBefore = storedSuits();
    ASSERT_EQ(suitsBefore.size(), MWMHelper::kBuiltInSuitIDs.size());
    const auto filesBefore = resourceFiles();
    MWUserDefaults::setCurrentSuitID(3);
    int reloads = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "ZiruDaziNeedReload", [&reloads](const core::Notification&) { ++reloads; });
    for (uint32_t kind : {1u, 2u}) {
        // The 0 given here equals the catalogue id of the built-in suits, so a plain match on id
        // and kind would remove all of them. Both kinds are tried because the built-in set
        // contains both.
        CDMItemHelper::deleteLocalSceneItems(kind, {0});
        onWorkQueue([] {});
    }
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(storedSuits(), suitsBefore);
    EXPECT_EQ(resourceFiles(), filesBefore);
    EXPECT_EQ(MWUserDefaults::currentSuitID(), 3);
    EXPECT_EQ(pickerOrder(), (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(BuiltInSuitsTest, PackageFileMatchesOnlyWithItsDigestAndSize) {
    auto row = CDMItem::createNewObject();
    // A row has no path until it has a catalogue id, because the file name is made from it: 77
    // gives 77.zip.
    EXPECT_FALSE(row->savePath());
    row->set_zire_id(77);
    const std::string path = *row->savePath();
    EXPECT_EQ(path, MWUtilityClass::zireZipFolderPath() + "/77.zip");
    // The path is known by now but no file is there, which counts as no match.
    EXPECT_FALSE(row->isFileInLocalAndMD5Match());
    ASSERT_TRUE(core::files::writeAtomically(path, "package bytes"));
    const std::string md5 = *MWMCCommon::md5WithFilePath(path);
    struct Case {
        std::string md5;
        int64_t size;
        bool match;
    };
    std::string upper = md5;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // The file holds 13 bytes. A size of 0 leaves the size out of the comparison, so the digest
    // alone decides; a size of 12 fails despite the right digest, and a wrong digest fails despite
    // the right size. Letter case in the digest does not matter.
    for (const auto& c : std::vector<Case>{
             {md5, 0, true}, {upper, 13, true}, {md5, 12, false}, {std::string(32, '0'), 13, false}}) {
        row->set_md5(c.md5);
        row->set_size(c.size);
        EXPECT_EQ(row->isFileInLocalAndMD5Match(), c.match) << c.md5 << " " << c.size;
    }
}

TEST_F(BuiltInSuitsTest, CatalogueRowsAreKeptPerIdAndKindAndListedNewestFirst) {
    // {id, kind, catalogue stamp, installed}
    struct Row {
        uint32_t id, type, stamp;
        bool local;
    };
    std::vector<std::shared_ptr<MWSceneData>> items;
    // Id 41 appears once per kind, so the rows must be told apart by id and kind together.
    for (Row r :
         std::vector<Row>{{41, 1, 300, true}, {42, 1, 100, true}, {43, 1, 200, false}, {41, 2, 900, true}}) {
        auto item = std::make_shared<MWSceneData>();
        item->fileId = r.id;
        item->type = r.type;
        item->stamp = r.stamp;
        item->isInLocal = r.local;
        items.push_back(item);
    }
    CDMItemHelper::saveSceneItems(items);
    // Installed in the order 42, 41 (download manager's stamp): the latest install lists first.
    onWorkQueue([] {
        // A lookup by id alone is enough for 42, which has one row. Id 41 has two, so its
        // background row is picked from the list of that kind.
        CDMItemHelper::findItemWith(42)->set_down_stamp(1000);
        const auto backgrounds = CDMItemHelper::getSceneItemsWithType(1);
        ASSERT_TRUE(backgrounds);
        for (const auto& row : *backgrounds)
            if (row->zire_id() == 41) row->set_down_stamp(2000);
        ASSERT_TRUE(CDMItem::saveCurrentContext());
    });
    // A list that could not be fetched comes out as an empty vector, just like a list without
    // rows.
    const auto ids = [](const std::optional<CDMItem::Objects>& rows) {
        std::vector<int64_t> out;
        if (rows)
            for (const auto& row : *rows)
                out.push_back(row->zire_id());
        return out;
    };
    // The full list goes by catalogue stamp, 300, 200, 100. The installed list leaves out 43 and
    // goes by download stamp, 2000 before 1000.
    EXPECT_EQ(ids(CDMItemHelper::getSceneItemsWithType(1)), (std::vector<int64_t>{41, 43, 42}));
    EXPECT_EQ(ids(CDMItemHelper::getLocalSceneItemsWithType(1)), (std::vector<int64_t>{41, 42}));
    EXPECT_EQ(ids(CDMItemHelper::getSceneItemsWithType(2)), (std::vector<int64_t>{41}));

    // A second save of an item updates its row of that kind only; the other kind's row with the same id
    // stays as it was.
    auto update = std::make_shared<MWSceneData>(*items[0]);
    update->stamp = 50;
    update->title = "new";
    CDMItemHelper::saveSceneItems({update});
    onWorkQueue([] {});
    EXPECT_EQ(ids(CDMItemHelper::getSceneItemsWithType(1)), (std::vector<int64_t>{43, 42, 41}));
    EXPECT_EQ(CDMItemHelper::getSceneItemsWithType(2)->front()->stamp(), 900);
    EXPECT_EQ(CDMItemHelper::getSceneItemsWithType(2)->front()->title(), "");

    // Deleting a kind is not saved by itself: the store keeps the rows until the queue's next save.
    CDMItemHelper::deleteItemsWith(1);
    // The empty job lets the delete run but saves nothing, so the three rows are still listed.
    onWorkQueue([] {});
    EXPECT_EQ(ids(CDMItemHelper::getSceneItemsWithType(1)).size(), 3u);
    // The save runs on the work queue, where the delete was made, and only now do the rows go; the
    // animation row 41 is of the other kind and stays.
    onWorkQueue([] { ASSERT_TRUE(CDMItem::saveCurrentContext()); });
    EXPECT_TRUE(ids(CDMItemHelper::getSceneItemsWithType(1)).empty());
    EXPECT_EQ(ids(CDMItemHelper::getSceneItemsWithType(2)), (std::vector<int64_t>{41}));
}

TEST_F(BuiltInSuitsTest, SceneItemsRoundTripThroughRowsWithoutTheirInstalledStamp) {
    MWSceneData item;
    // This id and the stamp 4000000000 are both above 2147483647, the largest signed 32-bit value,
    // so the test covers the upper half of the unsigned range.
    item.fileId = 0xFFFFFFF0u;
    item.type = 2;
    item.title = "Rain";
    item.desc = "drops";
    item.iconUrl = "http://x/i.png";
    item.zipUrl = "http://x/z.zip";
    item.md5Str = "abc";
    item.fileSize = 1234;
    item.stamp = 4000000000u;
    item.isInLocal = true;
    item.localStamp = 9;
    CDMItemHelper::saveSceneItems({std::make_shared<MWSceneData>(item)});
    onWorkQueue([] {});
    auto rows = CDMItemHelper::getSceneItemsWithType(2);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    // The row does receive the installed stamp; it is the way back that drops it.
    EXPECT_EQ(rows->front()->local_stamp(), 9);
    auto back = CDMItemHelper::CDObjectToMemoryObject(*rows);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->fileId, item.fileId);
    EXPECT_EQ(back[0]->stamp, item.stamp);
    EXPECT_EQ(back[0]->title, "Rain");
    EXPECT_EQ(back[0]->fileSize, 1234u);
    EXPECT_TRUE(back[0]->isInLocal);
    // The conversion leaves this field at 0 although the row holds 9, so code that needs the
    // installed stamp has to read it from the row.
    EXPECT_EQ(back[0]->localStamp, 0u);
}

} // namespace
