// Replays the content server's request fuzz target's corpus through its harness: data files are served with
// the HTTP range rules, every road out of the data folder (dot segments plain and encoded, backslashes,
// control characters, links that lead out) is refused without a byte of what lies outside, and files found
// by fuzzing since are handled without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/content-server/ContentRequestFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace contentrequestcorpus_test {

namespace fs = std::filesystem;

TEST(ContentRequestCorpus, EveryFileGoesThroughTheHarness) {
    const fs::path folder =
        fs::path(STORYAPP_SOURCE_DIR) / "testing/content-server/fuzz-corpus/content_request_fuzz";
    const std::map<std::string, int> expected = {
        {"story-range.http", 206},
        {"story-whole.http", 200},
        {"story-several-ranges.http", 206},
        {"story-past-the-end.http", 416},
        {"story-suffix.http", 206},
        {"lyric-head.http", 200},
        {"dot-dot.http", 403},
        {"encoded-dot-dot.http", 403},
        {"backslash.http", 403},
        {"link-out.http", 403},
        {"link-to-parent.http", 403},
        {"control-character.http", 403},
        {"missing.http", 404},
        {"folder.http", 404},
        {"post-unknown.http", 404},
        {"pipelined.http", 206},
        {"absolute-target.http", 404},
        {"bad-request-line.http", 400},
    };
    std::map<std::string, int> got;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = testing_support::readFileBytes(entry.path());
        const int status = content_request_fuzz::sendHostileRequest(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string name = entry.path().filename().string();
        if (expected.count(name)) got[name] = status;
    }
    EXPECT_EQ(got, expected);
}

} // namespace contentrequestcorpus_test
