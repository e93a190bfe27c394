// Suit packages: hostile archives refused without touching what is installed, the manifest rules, and the
// suit builders' merge and override rules.
#include <gtest/gtest.h>

#include <fstream>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CompanionTestSupport.h"
#include "app/companion/MWRectString.h"
#include "app/companion/MWSceneData.h"
#include "platform/core/Files.h"

namespace {

using suitpack::ZipEntry;

// Keeps one installed suit, 7, as the baseline for packages that must be refused. SetUp stores it
// and records the resource files; a test then gives a package to MWMZipAnalysis::analysisZipPath
// and calls expectUntouched, which compares files and rows with that baseline. Tests whose
// packages are accepted start from the same state, so suit 7 lies beside whatever they install.
class SuitPackageTest : public CompanionStoreTest {
protected:
    void SetUp() override {
        // The base set-up has to run first: the steps after it already write a package and store
        // rows.
        CompanionStoreTest::SetUp();
        // An installed suit whose files and rows every refusal must leave alone.
        MWMZipAnalysis::initZipPath(writePackage("installed.zip", smallSuit(7, 1, 71, 7101)));
        ASSERT_TRUE(CDMSuit::saveCurrentContext());
        // Recorded only after suit 7 is in place; taken earlier, suit 7's own files would look
        // like a change in every later comparison.
        before_ = resourceFiles();
        // Fatal on purpose: when SetUp fails an ASSERT, googletest skips the test body, so no test
        // compares against a baseline that was never installed.
        ASSERT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
    }
    // Uses EXPECT throughout, so a loop over cases goes on after one fails. The rows are compared
    // as well as the files, because a refusal could leave the folder alone and still have stored a
    // suit.
    void expectUntouched() {
        EXPECT_EQ(resourceFiles(), before_);
        EXPECT_EQ(storedSuits(), (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
        // A refusal has to clear its staging folder too, not just keep the resource folder
        // unchanged.
        EXPECT_FALSE(std::filesystem::exists(MWUtilityClass::zireRootFolderPath() + "/unpacking"));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.png"));
    }
    // Set once in SetUp and compared as a whole map, so an added, a missing and an altered entry
    // each show up.
    std::map<std::string, uintmax_t> before_;
};

// The suit is 8, not the installed 7, so a package that got through by mistake would add a second
// pair to storedSuits() instead of hiding behind the existing row.
std::vector<ZipEntry> withEntry(ZipEntry extra) {
    // A valid suit whose archive also carries one bad entry: the whole package is refused.
    auto entries = CompanionStoreTest::smallSuit(8, 1, 81, 8101);
    // Goes after the sound entries, so the list gives an unpacker good files before it meets the
    // one that must stop it.
    entries.push_back(std::move(extra));
    return entries;
}

// Each package is a complete suit apart from one entry, so that entry is the only thing that
// differs from a package that installs.
TEST_F(SuitPackageTest, HostileEntriesRefuseTheWholePackage) {
    struct Case {
        const char* what;
        ZipEntry entry;
    };
    // The optional third value is the entry's Unix mode in octal: 0120777 is a symbolic link,
    // whose content is its target, and 0020644 a character device. "a/../../escaped.png" goes down
    // one folder and up two, so it ends one level outside. "./p8.png" would stay inside the folder
    // and is refused all the same.
    const std::vector<Case> cases = {
        {"absolute path", {"/tmp/escaped.png", "x"}},
        {"parent folder", {"../escaped.png", "x"}},
        {"parent inside", {"a/../../escaped.png", "x"}},
        {"backslash", {"..\\escaped.png", "x"}},
        {"drive prefix", {"C:escaped.png", "x"}},
        {"control character", {"p\n.png", "x"}},
        {"dot folder", {"./p8.png", "x"}},
        {"symbolic link", {"link.png", "/etc/passwd", 0120777}},
        {"link to a folder", {"linkdir", "..", 0120777}},
        {"device", {"dev", "", 0020644}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MWSceneData item;
        item.fileId = 80;
        EXPECT_FALSE(MWMZipAnalysis::analysisZipPath(writePackage("hostile.zip", withEntry(c.entry)), item));
        expectUntouched();
    }
}

// Three archives, each past a cap in its own way: one huge entry, many middling ones, and one that
// understates its size. The installed suit is checked after each, so a partial write is pinned to
// the archive that caused it.
TEST_F(SuitPackageTest, SizeAndCountCapsRefuseBombsBeforeTheFolderChanges) {
    // These caps are 64 entries, 1 MiB for one entry and 3 MiB in total; the sizes used below are
    // chosen against them.
    MWMZipAnalysis::setLimits({.maxEntries = 64, .maxEntryBytes = 1 << 20, .maxTotalBytes = 3 << 20});
    MWSceneData item;
    item.fileId = 80;

    // One entry of zeros that inflates far past the cap (a few kilobytes on disk).
    EXPECT_FALSE(MWMZipAnalysis::analysisZipPath(
        writePackage("bomb.zip", withEntry({"zeros.png", std::string(8 << 20, '\0')})), item));
    expectUntouched();

    // Entries each under the entry cap whose sum passes the total cap.
    std::vector<ZipEntry> many = smallSuit(8, 1, 81, 8101);
    // Each part is 900 KiB, under the 1 MiB entry cap. Three make 2,700 KiB, still under the total
    // of 3,072 KiB; the fourth brings them to 3,600 KiB, so only a running sum can catch it.
    for (int i = 0; i < 4; ++i)
        many.push_back({"part" + std::to_string(i) + ".png", std::string(900 << 10, 'a')});
    EXPECT_FALSE(MWMZipAnalysis::analysisZipPath(writePackage("total.zip", many), item));
    expectUntouched();

    // An entry whose sizes in the archive lie (say 10 bytes, inflate to 2 MiB) is refused, not trusted.
    const std::string liar = writePackage("liar.zip", withEntry({"liar.png", std::string(2 << 20, 'b')}));
    {
        auto bytes = core::files::readAll(liar).value();
        // Overwrites four bytes in place, lowest byte first as zip stores numbers: 10 becomes 0A
        // 00 00 00. The length of the archive doesn't change, so the offsets in its directory
        // still hold.
        auto patch = [&bytes](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        };
        const std::string name = "liar.png";
        // The name stands in the archive twice, after its local header and after its directory
        // entry, and both must tell the same lie. The content is all 'b', so it can't give a false
        // match.
        for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
            // A local header is 30 bytes before its name, with the unpacked size at byte 22; a
            // directory entry is 46 bytes, with that size at byte 24. The packed size is left as
            // it was, so the data can still be found. The name must lie at least 46 bytes in, or
            // the subtraction wraps and compare throws.
            if (bytes.compare(at - 30, 4, "PK\x03\x04") == 0) patch(at - 30 + 22, 10);
            if (bytes.compare(at - 46, 4, "PK\x01\x02") == 0) patch(at - 46 + 24, 10);
        }
        ASSERT_TRUE(core::files::writeAtomically(liar, bytes));
    }
    EXPECT_FALSE(MWMZipAnalysis::analysisZipPath(liar, item));
    expectUntouched();
}

// An archive of `count` empty stored entries, laid out by hand (a zip writer takes seconds for this many).
std::string crowdedArchive(uint32_t count) {
    // Both parts grow in the same loop, since each directory entry must repeat the name and point
    // at its local header; they are joined only at the end.
    std::string local, central;
    // Appends the low `bytes` bytes of `v`, lowest first. The width matters as much as the value:
    // one field of the wrong width shifts all that follow it.
    auto put = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = "f/" + std::to_string(i);
        // Taken before the header is appended, so it is where this entry starts. The first entry
        // takes 30 bytes of header and 3 of name ("f/0"), so the second starts at 33.
        const auto offset = static_cast<uint32_t>(local.size());
        local += "PK\x03\x04";
        put(local, 20, 2), put(local, 0, 2), put(local, 0, 2),
            put(local, 0, 4);                                 // version, flags, method, time
        // Zeros are the true values here: an empty entry has no bytes, and the CRC-32 of nothing
        // is 0.
        put(local, 0, 4), put(local, 0, 4), put(local, 0, 4); // crc, sizes
        put(local, static_cast<uint32_t>(name.size()), 2), put(local, 0, 2);
        local += name;
        central += "PK\x01\x02";
        put(central, 20, 2), put(central, 20, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 4);
        put(central, 0, 4), put(central, 0, 4), put(central, 0, 4);
        put(central, static_cast<uint32_t>(name.size()), 2), put(central, 0, 2), put(central, 0, 2);
        // The last field ties the directory entry to its local header; the zeros before it are the
        // disk number and the attributes.
        put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
        central += name;
    }
    std::string out = local + central;
    out += "PK\x05\x06";
    // Disk numbers, then the entry count twice, for this disk and for the whole archive. The
    // fields hold 16 bits, so the count is masked explicitly.
    put(out, 0, 2), put(out, 0, 2), put(out, count & 0xffff, 2), put(out, count & 0xffff, 2);
    // The directory's size, then its offset. The offset equals local.size() because the directory
    // follows the local entries directly.
    put(out, static_cast<uint32_t>(central.size()), 4), put(out, static_cast<uint32_t>(local.size()), 4);
    put(out, 0, 2);
    return out;
}

TEST_F(SuitPackageTest, HundredThousandEntriesAreRefused) {
    // 100,000 entries (the 16-bit count in the directory's end wraps to 34,464: still far past the cap).
    const std::string path = (dir_ / "crowd.zip").string();
    // Must succeed for the refusal to mean anything: a path with no file is refused as well.
    ASSERT_TRUE(core::files::writeAtomically(path, crowdedArchive(100000)));
    MWSceneData item;
    EXPECT_FALSE(MWMZipAnalysis::analysisZipPath(path, item));
    expectUntouched();
}

TEST_F(SuitPackageTest, BadManifestsStoreNothingAndLeaveNoManifest) {
    const std::string png = suitpack::drawPng(4, 4, 1, 1, true);
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // Puts a given manifest beside a sound picture, so the cases built with it differ in the
    // manifest alone.
    auto manifest = [&png](core::Json m) {
        return std::vector<ZipEntry>{{"config.plist", suitpack::manifestBytes(m)}, {"p.png", png}};
    };
    // A number written as text ("9") is not converted, and an id or type of 0 is treated like a
    // missing one. The last case has no entries, which marks it for the loop below.
    const std::vector<Case> cases = {
        {"no manifest", {{"p.png", png}}},
        {"not a property list", {{"config.plist", "garbage"}, {"p.png", png}}},
        {"root is an array", manifest(core::Json::array({1, 2}))},
        {"suit id 0", manifest({{"suit_id", 0}, {"suit_type", 1}})},
        {"suit id missing", manifest({{"suit_type", 1}})},
        {"suit id as text", manifest({{"suit_id", "9"}, {"suit_type", 1}})},
        {"suit type 0", manifest({{"suit_id", 9}, {"suit_type", 0}})},
        {"suit type missing", manifest({{"suit_id", 9}})},
        {"not a zip", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = writePackage("bad.zip", c.entries);
        // The archive just written is replaced by text that begins with a zip signature and has
        // nothing valid after it, so looking at the first four bytes is not enough to refuse it.
        if (c.entries.empty()) {
            ASSERT_TRUE(core::files::writeAtomically(path, "PK\x03\x04 not really"));
        }
        MWSceneData item;
        item.fileId = 90;
        EXPECT_FALSE(MWMZipAnalysis::analysisZipPath(path, item));
        expectUntouched(); // the installed suit's own manifest included
    }
    // A path with no file is answered with false too, like a damaged one.
    EXPECT_FALSE(MWMZipAnalysis::analysisZipPath((dir_ / "missing.zip").string(), MWSceneData{}));
}

TEST_F(SuitPackageTest, DownloadedPackageStoresItsSuitStampAndCatalogueIdAndDropsItsManifest) {
    MWSceneData item;
    item.fileId = 4242;
    ASSERT_TRUE(MWMZipAnalysis::analysisZipPath(writePackage("ok.zip", smallSuit(9, 2, 91, 9101)), item));
    ASSERT_TRUE(CDMSuit::saveCurrentContext());
    // Type 2 finds the new suit alone, since suit 7 from SetUp is of type 1.
    auto suits = CDMSuit::suitsWithType(2);
    ASSERT_EQ(suits.size(), 1u);
    EXPECT_EQ(suits[0]->suit_id(), 9);
    // The catalogue id comes from the item passed in, while the suit id, 9, comes from the
    // package's manifest.
    EXPECT_EQ(suits[0]->zire_id(), 4242);
    EXPECT_EQ(suits[0]->stamp(), static_cast<int32_t>(kNoon));
    EXPECT_EQ(suits[0]->icon_default_path(), "icon-9.png");
    EXPECT_EQ(suits[0]->object_ids(), std::vector<int32_t>{91});
    EXPECT_EQ(suits[0]->event_ids(), std::vector<int32_t>{9101});
    EXPECT_TRUE(core::files::isRegularFile(resources() + "/p9.png"));
    EXPECT_FALSE(core::files::exists(resources() + "/config.plist"));
    // Files are data, private as the rest of the home: read and write for the user only, never run.
    EXPECT_EQ(std::filesystem::status(resources() + "/p9.png").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Two packages share objects 500 and 501. The first shows which entries are dropped and which
// values are replaced; the second shows what a later package merges into a stored object and what
// it overwrites.
TEST_F(SuitPackageTest, BuildersMergeTouchListsKeepImageListsAndOverrideSwingAndCycle) {
    core::Json first = {
        {"suit_id", 20},
        {"suit_type", 2},
        {"objects",
         {{{"object_id", 500}, {"object_type", 2}, {"execute_type", 1}, {"event_ids", {1, 2}}},
          {{"object_id", 501}, {"object_type", 1}, {"default_image_path", "a.png"}, {"frame_5", 12}},
          {{"object_id", 502}, {"object_type", 2}, {"event_ids", {1}}},                 // no execute_type
          {{"object_id", 0}, {"object_type", 1}},                                       // id below 1
          {{"object_id", 503}, {"object_type", 3}},                                     // unknown type
          {{"object_id", 504}, {"object_type", 1}, {"default_image_path", "../x.png"}}, // unsafe path
          "not a dictionary"}},
        {"events",
         {{{"event_id", 30},
           {"event_type", 4},
           {"object_id", 501},
           {"auto_run", 0},
           {"repeat_count", 2},
           {"audio_path", "s.wav"},
           {"anchor_x", 0.25},
           {"rotation_angle", 1e300}},
          {{"event_id", 31},
           {"event_type", 5},
           {"object_id", 501},
           {"repeat_count", 3},
           {"audio_path", "s.wav"},
           {"rotation_turns", 2}},
          {{"event_id", 32}, {"event_type", 6}},
          {{"event_id", 33}, {"event_type", 2}, {"image_paths", {"a.png", "/etc/passwd", 5, "b.png"}}}}}};
    core::Json second = {
        {"suit_id", 21},
        {"suit_type", 2},
        {"objects",
         {{{"object_id", 500}, {"object_type", 2}, {"execute_type", 2}, {"event_ids", {2, 3}}},
          {{"object_id", 501}, {"object_type", 1}, {"default_image_path", "c.png"}}}},
        {"events", core::Json::array()}};
    MWSceneData item;
    ASSERT_TRUE(MWMZipAnalysis::analysisZipPath(
        writePackage("first.zip", {{"config.plist", suitpack::manifestBytes(first)}}), item));
    // Read before the second package is installed, which adds another suit of type 2.
    auto suits = CDMSuit::suitsWithType(2);
    ASSERT_EQ(suits.size(), 1u);
    auto suit = suits.front();
    // The suit lists just the objects that were stored, in manifest order. Object 504 stays
    // although its path is unsafe: a bad path costs the path, while a bad id or type, or a missing
    // execute_type, costs the object.
    EXPECT_EQ(suit->object_ids(), (std::vector<int32_t>{500, 501, 504}));
    EXPECT_EQ(suit->event_ids(), (std::vector<int32_t>{30, 31, 33}));
    // An image object with the same id as a touch object later keeps the touch's list.
    CDMObject::findWithID(501)->set_event_ids({77});
    ASSERT_TRUE(MWMZipAnalysis::analysisZipPath(
        writePackage("second.zip", {{"config.plist", suitpack::manifestBytes(second)}}), item));

    auto touch = CDMObject::findWithID(500);
    auto merged = touch->event_ids();
    // Sorted because the order of a merged list is not part of the rule. {1, 2} and {2, 3} give
    // {1, 2, 3}, with the shared 2 kept once.
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, (std::vector<int32_t>{1, 2, 3}));
    // Unlike the event list, a single value is taken from the later package.
    EXPECT_EQ(touch->execute_type(), 2);
    // No cut frame was given, and what is stored is the text of an empty rectangle, not an empty
    // string.
    EXPECT_EQ(touch->iphone4_cut_frame(), mwrect::stringFromRect({}));
    auto image = CDMObject::findWithID(501);
    EXPECT_EQ(image->default_image_path(), "c.png");
    EXPECT_EQ(image->event_ids(), std::vector<int32_t>{77});
    // Neither package gives a usable frame: the first has the number 12 where text belongs, the
    // second has none. It reads as an empty rectangle.
    EXPECT_EQ(mwrect::rectFromString(image->frame_5()), ui::Rect());
    EXPECT_EQ(CDMObject::findWithID(504)->default_image_path(), "");
    EXPECT_FALSE(CDMObject::findWithID(504)->defaultImagePath());
    EXPECT_EQ(CDMObject::findWithID(502), nullptr);
    EXPECT_EQ(CDMObject::findWithID(503), nullptr);

    auto swing = CDMEvent::findWithID(30);
    // The manifest asked for auto_run 0, repeat_count 2 and a sound; a swing overrides all three
    // and keeps its anchor.
    EXPECT_TRUE(swing->auto_run());
    EXPECT_EQ(swing->repeat_count(), -1);
    EXPECT_EQ(swing->audio_path(), "");
    EXPECT_DOUBLE_EQ(swing->anchor_x(), 0.25);
    EXPECT_GT(swing->rotation_angle(), 1e38); // held at the single-precision range
    auto cycle = CDMEvent::findWithID(31);
    EXPECT_EQ(cycle->audio_path(), "");
    // A cycle loses its sound as a swing does, but keeps the repeat count it was given.
    EXPECT_EQ(cycle->repeat_count(), 3);
    EXPECT_EQ(cycle->rotation_turns(), 2);
    EXPECT_EQ(CDMEvent::findWithID(32), nullptr);
    // The list is filtered entry by entry: the absolute path and the number 5 go, and the two good
    // names keep their order.
    EXPECT_EQ(CDMEvent::findWithID(33)->image_paths(), (std::vector<std::string>{"a.png", "b.png"}));
}

// Runs on the plain store fixture, without suit 7 and its event, so the row count near the end
// covers only the events made here.
TEST_F(CompanionStoreTest, TypedEventBuildersStoreTheirKindsAttributesOnOneRowPerId) {
    using mwrect::stringFromRect;
    // All six differ, so two frames stored in each other's place would fail the comparison.
    const ui::Rect r1(1, 2, 3, 4), r2(5, 6, 7, 8), r3(9, 10, 11, 12), r4(13, 14, 15, 16), r5(17, 18, 19, 20),
        r6(21, 22, 23, 24);
    // Frames come in pairs, the _4 one before the _5 one, with durations and intervals between the
    // pairs. The times are distinct too, so a swapped argument shows.
    auto move = CDMEvent::moveEventWithID(60, 600, true, 3, "m.mp3", r1, r2, 1.5, r3, r4, 0.5, 2.5, r5, r6,
                                          0.25, 3.5, 0.75);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->event_type(), CDMEvent::kMove);
    EXPECT_EQ(move->object_id(), 600);
    EXPECT_TRUE(move->auto_run());
    EXPECT_EQ(move->repeat_count(), 3);
    EXPECT_EQ(move->audio_path(), "m.mp3");
    EXPECT_EQ((std::vector<std::string>{move->frame1_4(), move->frame1_5(), move->frame2_4(),
                                        move->frame2_5(), move->frame3_4(), move->frame3_5()}),
              (std::vector<std::string>{stringFromRect(r1), stringFromRect(r2), stringFromRect(r3),
                                        stringFromRect(r4), stringFromRect(r5), stringFromRect(r6)}));
    EXPECT_EQ((std::vector<double>{move->duration12(), move->interval12(), move->duration23(),
                                   move->interval23(), move->duration31(), move->interval31()}),
              (std::vector<double>{1.5, 0.5, 2.5, 0.25, 3.5, 0.75}));

    auto images =
        CDMEvent::imagesEventWithID(61, 601, false, -1, "i.mp3", {"f1.png", "f2.png"}, 0.8, 1.2, r1);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->event_type(), CDMEvent::kImages);
    EXPECT_EQ(images->image_paths(), (std::vector<std::string>{"f1.png", "f2.png"}));
    EXPECT_EQ(images->run_duration(), 0.8);
    EXPECT_EQ(images->run_interval(), 1.2);
    EXPECT_EQ(images->iphone4_cut_frame(), stringFromRect(r1));
    EXPECT_EQ(images->repeat_count(), -1);

    auto alpha = CDMEvent::alphaEventWithID(62, 602, true, 1, "", 0.2, 0.4, 0.9, 0.6, 0.7, 0.1);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->event_type(), CDMEvent::kAlpha);
    EXPECT_EQ((std::vector<double>{alpha->alpha1(), alpha->duration12(), alpha->alpha2(), alpha->interval12(),
                                   alpha->duration21(), alpha->interval21()}),
              (std::vector<double>{0.2, 0.4, 0.9, 0.6, 0.7, 0.1}));

    // A swing runs for good and silently; its anchor and angle are kept in single precision.
    auto swing = CDMEvent::swingEventWithID(63, 603, 2.0, 0.5, {0.1, 0.9}, 0.3f);
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->event_type(), CDMEvent::kSwing);
    EXPECT_TRUE(swing->auto_run());
    EXPECT_EQ(swing->repeat_count(), -1);
    EXPECT_EQ(swing->audio_path(), "");
    EXPECT_EQ(swing->run_duration(), 2.0);
    EXPECT_EQ(swing->run_interval(), 0.5);
    // 0.1f widened to double is about 0.10000000149, so an exact comparison with 0.1 would fail.
    EXPECT_EQ(swing->anchor_x(), double(0.1f));
    EXPECT_EQ(swing->anchor_y(), double(0.9f));
    EXPECT_EQ(swing->rotation_angle(), double(0.3f));

    auto cycle = CDMEvent::cycleEventWithID(64, 604, false, 4, 1.25, -3);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->event_type(), CDMEvent::kCycle);
    EXPECT_FALSE(cycle->auto_run());
    EXPECT_EQ(cycle->repeat_count(), 4);
    EXPECT_EQ(cycle->audio_path(), "");
    EXPECT_EQ(cycle->run_duration(), 1.25);
    EXPECT_EQ(cycle->rotation_turns(), -3);

    // An id already stored is the same row, taken over by the new kind: a cycle that was a move keeps no
    // sound, and an event set twice is stored once.
    auto again = CDMEvent::cycleEventWithID(60, 605, true, 2, 0.5, 1);
    ASSERT_TRUE(CDMEvent::saveCurrentContext());
    auto stored = CDMEvent::findAllWithError();
    ASSERT_TRUE(stored);
    // Six builder calls but five rows, 60 to 64, because the last call reused 60.
    EXPECT_EQ(stored.value().size(), 5u);
    auto row = CDMEvent::findWithID(60);
    // The new kind's values replace the move's: object 600 becomes 605, and "m.mp3" is cleared.
    EXPECT_EQ(row->event_type(), CDMEvent::kCycle);
    EXPECT_EQ(row->object_id(), 605);
    EXPECT_EQ(row->audio_path(), "");
    EXPECT_EQ(row->rotation_turns(), 1);
}

// Spaces are optional and exponents are read, so 3e1 is 30. A missing size counts as zero, and
// text that can't be read gives an empty rectangle, not an error.
TEST(MWRectStringTest, ReadsThePlatformFormsLeniently) {
    const std::vector<std::pair<std::string, ui::Rect>> cases = {
        {"{{1, 2}, {3, 4}}", ui::Rect(1, 2, 3, 4)},
        {"{{-1.5,2},{3e1,4}}", ui::Rect(-1.5, 2, 30, 4)},
        {"{{1, 2}}", ui::Rect(1, 2, 0, 0)},
        {"", ui::Rect()},
        {"nonsense", ui::Rect()},
    };
    for (const auto& [text, rect] : cases) {
        EXPECT_EQ(mwrect::rectFromString(text), rect) << text;
        // Compares rectangles, not text, as the written form need not match a loosely spaced
        // input.
        EXPECT_EQ(mwrect::rectFromString(mwrect::stringFromRect(rect)), rect) << text;
    }
}

} // namespace
