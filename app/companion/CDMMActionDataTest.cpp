// The older companion animation records in a temporary store: the built-in actions, server actions and
// their zips' MD5, unpacking their zips, picture paths, and the stamp row.
#include "app/companion/CDMMActionData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Digest.h"
#include "platform/core/NotificationCenter.h"
#include "tools/suitgen/SuitPackage.h"

namespace {

namespace fs = std::filesystem;

// Parent folders are made first, because an ofstream does not create them and would fail without a
// message.
void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The inherited fixture supplies the temporary directory dir_ and the store, so rows and zips made
// by one test live under that directory.
class CDMMActionDataTest : public MWStoreTestHome {
protected:
    // The MD5 is passed separately from the bytes, so a test can build a row that disagrees with
    // its zip. Empty bytes write no file, which stands for an action not downloaded yet. The row's
    // size is always two megabytes, whatever the zip holds.
    std::shared_ptr<CDMMActionData> serverAction(int id, int position, const std::string& zipBytes,
                                                 const std::string& md5) {
        auto action = CDMMActionData::createNewObject();
        action->setTheID(id);
        action->setPosition(position);
        action->setType(1);
        action->setMd5(md5);
        action->setSize(2 * 1048576);
        if (!zipBytes.empty()) writeFile(action->zipPath(), zipBytes);
        return action;
    }
};

TEST_F(CDMMActionDataTest, TheBuiltInActionsAreMadeOnceWithTheirPictures) {
    CDMMActionData::init();
    // The second call must find all six rows and add none; the row count at the end of the test
    // checks this.
    CDMMActionData::init();
    struct Case {
        int32_t id;
        int64_t position;
        int64_t duration;
        size_t pictures;
        std::string first;
        std::string last;
    };
    // Picture counts follow from the table's pieces. The headphones have 7 single stems plus 4
    // rounds of 4, which is 23, and the dance has 1 plus 13, which is 14. First and last names
    // also show that the prefix and the ending were added.
    const Case cases[] = {
        {-1, 0, 7809, 47, "zirudazi_welcome2.png", "zirudazi_welcome30-32-34.png"},
        {-2, 2, 4000, 23, "zirudazi_daierji1.png", "zirudazi_daierji11-15-19-23.png"},
        {-3, 0, 500, 1, "zirudazi_eye1.png", "zirudazi_eye1.png"},
        {-4, 1, 3000, 30, "zirudazi_zhuqingting1.png", "zirudazi_zhuqingting30.png"},
        {-5, 8, 8000, 49, "zirudazi_candy2-4-6.png", "zirudazi_candy7-36.png"},
        {-6, 4, 3000, 14, "zirudazi_titawu1.png", "zirudazi_titawu2-5-8-11-14.png"},
    };
    for (const auto& c : cases) {
        auto action = CDMMActionData::actionWithID(c.id);
        ASSERT_TRUE(action) << c.id;
        EXPECT_EQ(action->position(), c.position) << c.id;
        EXPECT_EQ(action->duration(), c.duration) << c.id;
        auto names = action->imageNames();
        ASSERT_EQ(names.size(), c.pictures) << c.id;
        EXPECT_EQ(names.front(), c.first) << c.id;
        EXPECT_EQ(names.back(), c.last) << c.id;
        // No zip exists in this test, so this passes only because type 0 skips the MD5 check.
        EXPECT_TRUE(action->canUse());
    }
    EXPECT_EQ(CDMMActionData::findAllWithError()->size(), 6u) << "a second init adds nothing";
    EXPECT_EQ(CDMMActionData::welcomeAction()->theID(), -1);
    EXPECT_EQ(CDMMActionData::eyeAction()->theID(), -3);
    EXPECT_TRUE(CDMMActionData::allServerActions().empty());
}

TEST_F(CDMMActionDataTest, AServerActionCountsOnlyWhileItsZipMatchesTheRecord) {
    // These bytes are not a real archive, which is enough because canUse() hashes the file and
    // does not open it. The space after \x04 ends the escape; without it the letter a would be
    // read as another hex digit.
    const std::string zip = "PK\x03\x04 a zip of the headphones";
    serverAction(7, CDMMActionData::kLeg, zip, core::digest::md5Hex(zip));
    serverAction(8, CDMMActionData::kBelly, zip, "0123456789abcdef0123456789abcdef");
    serverAction(9, CDMMActionData::kBelly, "", core::digest::md5Hex(zip)); // no zip yet
    int announced = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        CDMMActionData::kNeedDownloadNotification, [&announced](const core::Notification&) { ++announced; });

    EXPECT_EQ(CDMMActionData::allServerActions().size(), 3u);
    // Row 7 is the only candidate for this body part, so the random choice has a single possible
    // result.
    EXPECT_EQ(CDMMActionData::randomActionWithPosition(CDMMActionData::kLeg)->theID(), 7);
    EXPECT_FALSE(CDMMActionData::randomActionWithPosition(CDMMActionData::kBelly))
        << "wrong MD5, missing zip";
    auto needed = CDMMActionData::needDownloadActions();
    ASSERT_EQ(needed.size(), 2u);
    // Rows 8 and 9 need a download at two megabytes each, giving 4.0; row 7 matches its record and
    // adds nothing.
    EXPECT_DOUBLE_EQ(CDMMActionData::needDownloadTotalSize(), 4.0);
    CDMMActionData::checkFiles();
    // Two actions are waiting, yet a single notification is expected.
    EXPECT_EQ(announced, 1);
}

// A server action's zip made with minizip: an "info.plist" of `info` (none when null), then `extra` entries.
std::shared_ptr<CDMMActionData> zippedAction(int id, const core::Json& info,
                                             std::vector<suitpack::ZipEntry> extra = {}) {
    std::vector<suitpack::ZipEntry> entries;
    if (!info.is_null()) entries.push_back({"info.plist", suitpack::manifestBytes(info)});
    entries.insert(entries.end(), extra.begin(), extra.end());
    auto action = CDMMActionData::createNewObject();
    action->setTheID(id);
    action->setType(1);
    // The zip is written straight into the unpack folder, so that folder has to exist first.
    fs::create_directories(CDMMActionData::unzipPath());
    EXPECT_TRUE(suitpack::writeZip(action->zipPath(), entries).ok());
    // Hashing the file just written makes the record match its zip, so canUse() holds for the new
    // row.
    action->setMd5(core::digest::md5HexOfFile(action->zipPath()).value_or(""));
    return action;
}

TEST_F(CDMMActionDataTest, UnzippingTakesEachActionsFieldsFromItsOwnInfoList) {
    const std::string png = suitpack::drawPng(4, 4, 7, 1, true);
    // The 5 among the names is not a string and must be dropped, leaving b1.png and b2.png in
    // order.
    auto braid = zippedAction(
        21, {{"duration", 2500}, {"position", CDMMActionData::kBraid}, {"names", {"b1.png", 5, "b2.png"}}},
        {{"b1.png", png}, {"b2.png", png}});
    // Members of the wrong kind leave their attributes unset; the pictures still come out.
    auto odd = zippedAction(22, {{"duration", "long"}, {"position", 8}, {"names", "c1.png"}},
                            {{"pics/c1.png", png}});
    // Values set beforehand show that members of the wrong kind clear the attributes; on a fresh
    // row, cleared and untouched would look the same.
    odd->setDuration(100);
    odd->setImageNames({"old.png"});

    // Both zips bring an info.plist into the same folder, so one overwrites the other. The checks
    // below hold only if each row reads its list before the next zip is unpacked.
    CDMMActionData::unzipAllServerFiles();

    EXPECT_EQ(braid->duration(), 2500);
    EXPECT_EQ(braid->position(), CDMMActionData::kBraid);
    EXPECT_EQ(braid->imageNames(), (std::vector<std::string>{"b1.png", "b2.png"}));
    const std::string folder = CDMMActionData::unzipPath();
    EXPECT_EQ(braid->imagePaths(), (std::vector<std::string>{folder + "/b1.png", folder + "/b2.png"}));
    EXPECT_TRUE(braid->canUse()) << "the zip stays beside its pictures";

    EXPECT_EQ(odd->duration(), std::nullopt);
    EXPECT_EQ(odd->position(), CDMMActionData::kBelly);
    EXPECT_TRUE(odd->imageNames().empty());
    EXPECT_TRUE(fs::is_regular_file(folder + "/pics/c1.png"));

    // Without an info list the unpack still counts and the fields stay; without a zip nothing happens.
    auto plain = zippedAction(23, nullptr, {{"d1.png", png}});
    plain->setDuration(900);
    // An info.plist from the earlier zips is still in the folder here. This zip did not list one,
    // so the duration of 900 must survive.
    EXPECT_TRUE(plain->unzipFile());
    EXPECT_EQ(plain->duration(), 900) << "the info list another zip left in the folder is not this one's";
    fs::remove(plain->zipPath());
    EXPECT_FALSE(plain->unzipFile());
}

// Each archive mixes a harmless picture and an info list with an entry that points outside.
// Refusal has to cover the whole archive, so even the harmless entries must not appear on disk.
TEST_F(CDMMActionDataTest, AZipEntryThatCouldLeaveTheFolderWritesNothingAnywhere) {
    const std::string outside = (dir_ / "outside.png").string();
    struct Case {
        const char* what;
        std::vector<suitpack::ZipEntry> hostile;
    };
    // In the second case "pics/.." only returns to the folder, and the next ".." leaves it. In the
    // last case the first entry makes "up" a symbolic link to the parent, and the second entry
    // would then be written through that link.
    const Case cases[] = {
        {"parent step", {{"../outside.png", "x"}}},
        {"parent step inside a folder", {{"pics/../../outside.png", "x"}}},
        {"absolute name", {{outside, "x"}}},
        {"link to the parent", {{"up", "..", 0120777}, {"up/outside.png", "x"}}},
    };
    int id = 30;
    for (const auto& c : cases) {
        std::vector<suitpack::ZipEntry> entries{{"good.png", suitpack::drawPng(4, 4, 3, 1, true)}};
        entries.insert(entries.end(), c.hostile.begin(), c.hostile.end());
        // The id goes up before use, so the cases run as 31 to 34 and each has its own zip file.
        auto action =
            zippedAction(++id, {{"duration", 1234}, {"names", core::Json::array({"good.png"})}}, entries);
        // The info list says 1234, so finding 777 after the refusal proves that no field was taken
        // from it.
        action->setDuration(777);

        EXPECT_FALSE(action->unzipFile()) << c.what;
        EXPECT_EQ(action->duration(), 777) << c.what;
        // The scan covers the whole temporary directory, not just the unpack folder, so a file
        // written at a parent level is found too.
        for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(name, "outside.png") << c.what << ": " << e.path().string();
            EXPECT_NE(name, "good.png") << c.what << ": the refused zip was partly unpacked";
            EXPECT_NE(name, "info.plist") << c.what;
        }
        // The sibling path ending in ".unpacking" must not remain after a refused unpack.
        EXPECT_FALSE(fs::exists(CDMMActionData::unzipPath() + ".unpacking")) << c.what;
    }
}

TEST_F(CDMMActionDataTest, PicturePathsKeepOnlyPlainNamesOfFilesThatExist) {
    auto action = CDMMActionData::createNewObject();
    action->setTheID(12);
    action->setType(1);
    const std::string folder = CDMMActionData::unzipPath();
    writeFile(folder + "/a.png", "png");
    writeFile(folder + "/c.png", "png");
    // This file really exists, so only the check on the name can keep it out of the result. By
    // contrast, b.png has a plain name and is dropped because no such file exists.
    writeFile(folder + "/../outside.png", "png");
    action->setImageNames({"a.png", "b.png", "../outside.png", "/etc/passwd", "c.png"});
    EXPECT_EQ(action->imagePaths(), (std::vector<std::string>{folder + "/a.png", folder + "/c.png"}));
    // The files and names are unchanged; type 3 alone has to empty the result.
    action->setType(3);
    EXPECT_TRUE(action->imagePaths().empty());
}

TEST_F(CDMMActionDataTest, TheStampRowIsMadeOnFirstUseAndCarriesTheDownloadState) {
    auto row = CDMMStamp::theEntity();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->oldStamp(), 0);
    EXPECT_EQ(row->newStamp(), 0);
    // The value is above the signed 32-bit maximum of 2147483647, so a narrower stamp would fail
    // the comparison below.
    CDMMStamp::setNewStampValue(4000000000u);
    CDMMStamp::setNeedFixFlag();
    EXPECT_EQ(CDMMStamp::theEntity()->newStamp(), 4000000000);
    EXPECT_EQ(CDMMStamp::theEntity()->fixFlag(), true);
    CDMMStamp::setNoNeedDownload();
    EXPECT_EQ(CDMMStamp::theEntity()->oldStamp(), 4000000000);
    EXPECT_EQ(CDMMStamp::theEntity()->fixFlag(), false);
    // The calls above each go through theEntity(), and they must all have reused the first row.
    EXPECT_EQ(CDMMStamp::findAllWithError()->size(), 1u);

    // The version update's clean-up empties the table: the next use starts over at 0.
    CDMMStamp::deleteAllObjects();
    // With the table empty, theEntity() makes a fresh row, so the earlier 4000000000 is gone.
    EXPECT_EQ(CDMMStamp::theEntity()->newStamp(), 0);
}

} // namespace
