// Replays the web-page fuzz target's corpus through its harness: every committed page (valid pages of the
// kinds the app shows, and crafted hostile markup: huge spans, big grids, CSS-made cells, deep lists, long
// text) is parsed, laid out and drawn without a crash, its engine document within the limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/HtmlParseFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace {

TEST(HtmlParseCorpus, EveryCommittedPageGoesThroughTheHarness) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "platform/ui/fuzz-corpus/html_parse_fuzz";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = testing_support::readFileBytes(entry.path());
        const HostilePage page =
            showHostilePage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(page.drawn);
        EXPECT_TRUE(withinDocumentLimits(page.counts))
            << page.counts.nodes << " nodes, " << page.counts.tableCells << " table cells";
        ++files;
    }
    EXPECT_GT(files, 5);
}

} // namespace
