// The older companion animation records in a temporary store: the built-in actions, server actions and
// their zips' MD5, picture paths, and the stamp row.
#include "app/companion/CDMMActionData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Digest.h"
#include "platform/core/NotificationCenter.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class CDMMActionDataTest : public MWStoreTestHome {
protected:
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
    CDMMActionData::init();
    struct Case {
        int32_t id;
        int64_t position;
        int64_t duration;
        size_t pictures;
        std::string first;
        std::string last;
    };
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
        EXPECT_TRUE(action->canUse());
    }
    EXPECT_EQ(CDMMActionData::findAllWithError()->size(), 6u) << "a second init adds nothing";
    EXPECT_EQ(CDMMActionData::welcomeAction()->theID(), -1);
    EXPECT_EQ(CDMMActionData::eyeAction()->theID(), -3);
    EXPECT_TRUE(CDMMActionData::allServerActions().empty());
}

TEST_F(CDMMActionDataTest, AServerActionCountsOnlyWhileItsZipMatchesTheRecord) {
    const std::string zip = "PK\x03\x04 a zip of the headphones";
    serverAction(7, CDMMActionData::kLeg, zip, core::digest::md5Hex(zip));
    serverAction(8, CDMMActionData::kBelly, zip, "0123456789abcdef0123456789abcdef");
    serverAction(9, CDMMActionData::kBelly, "", core::digest::md5Hex(zip)); // no zip yet
    int announced = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        CDMMActionData::kNeedDownloadNotification, [&announced](const core::Notification&) { ++announced; });

    EXPECT_EQ(CDMMActionData::allServerActions().size(), 3u);
    EXPECT_EQ(CDMMActionData::randomActionWithPosition(CDMMActionData::kLeg)->theID(), 7);
    EXPECT_FALSE(CDMMActionData::randomActionWithPosition(CDMMActionData::kBelly))
        << "wrong MD5, missing zip";
    auto needed = CDMMActionData::needDownloadActions();
    ASSERT_EQ(needed.size(), 2u);
    EXPECT_DOUBLE_EQ(CDMMActionData::needDownloadTotalSize(), 4.0);
    CDMMActionData::checkFiles();
    EXPECT_EQ(announced, 1);
}

TEST_F(CDMMActionDataTest, PicturePathsKeepOnlyPlainNamesOfFilesThatExist) {
    auto action = CDMMActionData::createNewObject();
    action->setTheID(12);
    action->setType(1);
    const std::string folder = CDMMActionData::unzipPath();
    writeFile(folder + "/a.png", "png");
    writeFile(folder + "/c.png", "png");
    writeFile(folder + "/../outside.png", "png");
    action->setImageNames({"a.png", "b.png", "../outside.png", "/etc/passwd", "c.png"});
    EXPECT_EQ(action->imagePaths(), (std::vector<std::string>{folder + "/a.png", folder + "/c.png"}));
    action->setType(3);
    EXPECT_TRUE(action->imagePaths().empty());
}

TEST_F(CDMMActionDataTest, TheStampRowIsMadeOnFirstUseAndCarriesTheDownloadState) {
    auto row = CDMMStamp::theEntity();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->oldStamp(), 0);
    EXPECT_EQ(row->newStamp(), 0);
    CDMMStamp::setNewStampValue(4000000000u);
    CDMMStamp::setNeedFixFlag();
    EXPECT_EQ(CDMMStamp::theEntity()->newStamp(), 4000000000);
    EXPECT_EQ(CDMMStamp::theEntity()->fixFlag(), true);
    CDMMStamp::setNoNeedDownload();
    EXPECT_EQ(CDMMStamp::theEntity()->oldStamp(), 4000000000);
    EXPECT_EQ(CDMMStamp::theEntity()->fixFlag(), false);
    EXPECT_EQ(CDMMStamp::findAllWithError()->size(), 1u);

    // The version update's clean-up empties the table: the next use starts over at 0.
    CDMMStamp::deleteAllObjects();
    EXPECT_EQ(CDMMStamp::theEntity()->newStamp(), 0);
}

} // namespace
