// The command mode's `catalogue`: the sample ids of the server the app points at, read from the server's
// catalogue over HTTP, and ids that the other commands then open and play.
#include "app/driver/CatalogueCommand.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/catalogue/MWOneBookStorysController.h"
#include "app/driver/CommandServerTestSupport.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace {

// Adds two ways to look for a line in a command's output: an exact match, and a prefix match for
// records whose remaining fields may vary.
class CatalogueCommandTest : public CommandServerTest {
protected:
    static bool has(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    static bool hasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
        // With position 0, rfind can only match at the start, so this tests for a prefix without
        // scanning the rest of the line.
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

TEST_F(CatalogueCommandTest, ListsTheServersSampleIdsInChinese) {
    const auto lines = run("catalogue\n");
    const auto all = ::testing::PrintToString(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ok") << all;
    EXPECT_TRUE(has(lines, "category 2001 age 1 \"童话故事\"")) << all;
    EXPECT_TRUE(has(lines, "category 2301 age 99 \"童话故事\"")) << all;
    EXPECT_TRUE(hasPrefix(lines, "album 20010 \"")) << all;
    EXPECT_TRUE(has(lines, "album 20010 \"经典童话故事\" 300 stories")) << all;
    EXPECT_TRUE(hasPrefix(lines, "story 200000 \"")) << all;
    EXPECT_TRUE(has(lines, "story 1001 \"小星星\" album 101")) << all;
    EXPECT_TRUE(hasPrefix(lines, "course 70")) << all;
    EXPECT_TRUE(has(lines, "contest 101 \"春天的故事会\"")) << all;
    for (const auto& line : lines) {
        // Every listed name is Chinese: no Latin letter inside the quotes.
        const auto open = line.find('"');
        if (open == std::string::npos) continue;
        // Cuts out the text between the quotes. In story 1001 "小星星" album 101 the quotes are at
        // bytes 11 and 21, so the length is 21 - 11 - 1 = 9, three bytes for each character.
        const std::string name = line.substr(open + 1, line.find('"', open + 1) - open - 1);
        // In UTF-8 the bytes of Chinese characters are all 0x80 or above, so testing byte by byte
        // cannot mistake one for a Latin letter.
        EXPECT_FALSE(std::any_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) << line;
    }
}

TEST_F(CatalogueCommandTest, ListedIdsOpenAndPlay) {
    launchLater();
    const auto lines = run("catalogue\nopen album 20010\nplay 200000\n");
    const auto all = ::testing::PrintToString(lines);
    // One ok per command, so a failure of any of the three brings the count below 3.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ok"), 3) << all;
    auto album = std::dynamic_pointer_cast<MWOneCategoryController>(top());
    ASSERT_TRUE(album) << all;
    EXPECT_EQ(album->albumid(), "20010");
}

TEST_F(CatalogueCommandTest, AServerWithoutTheCatalogueFails) {
    core::Config::shared().set("host.wup", "127.0.0.1:1"); // nothing listens on port 1
    const auto lines = run("catalogue\n");
    ASSERT_FALSE(lines.empty());
    // Only the prefix is checked, because the text after it depends on how the request failed.
    EXPECT_EQ(lines.back().rfind("failed: catalogue: ", 0), 0u) << lines.back();
}

TEST(CatalogueGuideTest, MalformedCataloguesListNothingAndOddRecordsAreMarked) {
    struct Case {
        const char* body;
        const char* lines;
    };
    // In the sixth case albums is not an array and the story 1 is not an object, so both are
    // skipped; the remaining story has a text id and neither name nor album, so all three fields
    // print as dashes.
    const Case cases[] = {
        {"", ""},
        {"not json", ""},
        {"[]", ""},
        {R"({"stories": []})", ""},
        {R"({"guide": 7})", ""},
        {R"({"guide": {"albums": 3, "stories": [1, {"id": "x"}]}})", "story - \"-\" album -\n"},
        {R"({"guide": {"contests": [{"id": 101, "name": "春天的故事会"}]}})",
         "contest 101 \"春天的故事会\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeCatalogueGuide(c.body), c.lines) << c.body;
}

} // namespace
