// The command mode's "suits delete" answers "deleted" only for a suit that is gone: its rows and its files,
// also for a suit an earlier version stored under another type than its catalogue item's.
#include <gtest/gtest.h>

#include <algorithm>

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
#include "tools/suitgen/SuitPackage.h"

namespace {

class SuitsDeleteCommandTest : public CommandServerTest {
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

TEST_F(SuitsDeleteCommandTest, ADeletedSuitIsGoneEvenWhenStoredUnderAnotherType) {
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
