// The command mode's suits commands against the local content server's scene catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/companion/CDMItem.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWCompanionLaunch.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/companion/MWSceneData.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"
#include "testing/content-server/SceneServant.h"
#include "tools/suitgen/SuitPackage.h"

namespace {

class CompanionCommandsTest : public CommandServerTest {
protected:
    void SetUp() override {
        CommandServerTest::SetUp();
        server_->protocol().reset();
        GWStore::init();
        MWCompanionLaunch::reset();
    }
    void TearDown() override {
        MWCompanionLaunch::reset();
        CommandServerTest::TearDown();
    }
};

TEST_F(CompanionCommandsTest, DownloadListAndDeleteAScene) {
    auto lines = run("suits download 901\nsuits list\nsuits delete 901\nsuits list\n");
    auto has = [&lines](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[1], "installed 901");
    EXPECT_EQ(lines[2], "ok");
    EXPECT_EQ(lines[3], "suits: 60/bg@901");
    EXPECT_TRUE(has("scene 901 background \"海边\" installed"));
    EXPECT_TRUE(has("scene 902 animation \"落叶\""));
    EXPECT_TRUE(has("deleted 901"));
    EXPECT_TRUE(has("suits:"));
    EXPECT_TRUE(has("scene 901 background \"海边\""));
}

// The scene list shows each item's icon, title and one-line description to the child: the sample catalogue
// speaks the app's language, with no English or technical words, and its icons are pictures the server has.
TEST_F(CompanionCommandsTest, TheSampleCatalogueSpeaksChineseAndItsIconsResolve) {
    const auto items = content_server::SceneServant::shared().catalogue();
    ASSERT_FALSE(items.empty());
    for (const auto& item : items) {
        EXPECT_EQ(item.sIconUrl, server_->baseUrl() + "/" + content_server::SceneServant::iconPath(item.lID));
        EXPECT_TRUE(core::files::exists(
            (server_->dataDir() / content_server::SceneServant::iconPath(item.lID)).string()))
            << item.lID;
        for (const std::string& text : {item.sTitile, item.sDesc}) {
            EXPECT_FALSE(text.empty()) << item.lID;
            EXPECT_TRUE(std::none_of(text.begin(), text.end(),
                                     [](unsigned char c) { return c < 0x80 && std::isalpha(c) != 0; }))
                << item.lID << ": " << text;
        }
    }
}

TEST_F(CompanionCommandsTest, RefusalsAndBadArgumentsAreReported) {
    auto lines = run("suits download 903\nsuits download 905\nsuits delete 902\nsuits download 1\nsuits x\n"
                     "suits download -3\n");
    const std::vector<std::string> expected = {
        "ready",
        "failed: suits download: package 903 was refused",
        "failed: suits download: package 905 was refused",
        "failed: suits delete: item 902 is not installed",
        "failed: suits download: no catalogue item 1",
        "failed: suits: list, download ID or delete ID",
    };
    ASSERT_GE(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
    EXPECT_EQ(lines[expected.size()].rfind("failed: suits download: ", 0), 0u);
}

// "suits delete" answers "deleted" only for a suit that is gone: its rows and its files, also for a suit an
// earlier version stored under another type than its catalogue item's.
TEST_F(CompanionCommandsTest, ADeletedSuitIsGoneEvenWhenStoredUnderAnotherType) {
    // Catalogue item 901 is a background; an earlier version installed an animation suit from it.
    const std::string archive = MWAnimationDownloadManager::savePath() + "/901.zip";
    ASSERT_TRUE(suitpack::writeZip(archive, suitpack::sizedSuit(6606, 2, 66061, 1000)));
    MWSceneData item;
    item.fileId = 901;
    ASSERT_TRUE(MWMZipAnalysis::analysisZipPath(archive, item)); // kind 0: not checked
    auto row = CDMItem::createNewObject();
    row->set_zire_id(901);
    row->set_type(1);
    row->set_local_flag(true);
    ASSERT_TRUE(CDMSuit::saveCurrentContext());
    ASSERT_TRUE(CDMItem::saveCurrentContext());
    const std::string picture = MWUtilityClass::zireResourceFolderPath() + "/sized-6606.bin";
    ASSERT_TRUE(core::files::isRegularFile(picture));

    auto lines = run("suits list\nsuits delete 901\nsuits list\n");
    const auto deleted = std::find(lines.begin(), lines.end(), std::string("deleted 901"));
    ASSERT_NE(deleted, lines.end()) << "the delete answered";
    auto listsTheSuit = [](const std::string& l) {
        return l.rfind("suits:", 0) == 0 && l.find(" 6606/anim@901") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(lines.begin(), deleted, listsTheSuit), 1) << "listed before the delete";
    EXPECT_EQ(std::count_if(deleted, lines.end(), listsTheSuit), 0) << "gone after it";
    EXPECT_FALSE(core::files::exists(picture));
    EXPECT_FALSE(core::files::exists(archive));
}

} // namespace
