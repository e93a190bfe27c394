// The command mode's suits commands against the local content server's scene catalogue.
#include <gtest/gtest.h>

#include "app/companion/MWCompanionLaunch.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/foundation/GWStore.h"
#include "testing/content-server/SceneServant.h"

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
    EXPECT_TRUE(has("scene 901 background \"Sea shore\" installed"));
    EXPECT_TRUE(has("scene 902 animation \"Falling leaves\""));
    EXPECT_TRUE(has("deleted 901"));
    EXPECT_TRUE(has("suits:"));
    EXPECT_TRUE(has("scene 901 background \"Sea shore\""));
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

} // namespace
