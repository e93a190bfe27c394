// Replays the loopback request fuzz target's corpus through its harness: each seed (ranges of every kind,
// pipelined and interim replies, bodies past the limit or never ending, malformed heads) gets the status
// the HTTP rules give it (0: the connection closed without a reply), with a reply that carries exactly what
// it claims; files found by fuzzing since are handled without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/net/LoopbackRequestFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace loopbackrequestcorpus_test {

namespace fs = std::filesystem;

TEST(LoopbackRequestCorpus, EveryFileGoesThroughTheHarness) {
    const fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "platform/net/fuzz-corpus/loopback_request_fuzz";
    const std::map<std::string, int> expected = {
        {"get-one-range.http", 206},
        {"get-several-ranges.http", 206},
        {"get-merged-ranges.http", 206},
        {"get-past-the-end.http", 416},
        {"get-backwards-range.http", 200},
        {"get-overflowing-range.http", 416},
        {"get-seventeen-ranges.http", 200},
        {"get-other-unit.http", 200},
        {"get-two-range-headers.http", 206},
        {"get-chunked-with-range.http", 200},
        {"head.http", 200},
        {"http10.http", 200},
        {"pipelined.http", 206},
        {"post-body.http", 200},
        {"post-too-large.http", 413},
        {"post-chunked.http", 400},
        {"post-expect-continue.http", 200},
        {"post-short-body.http", 0},
        {"bad-request-line.http", 400},
        {"long-header.http", 400},
        {"bare-newlines.http", 400},
        {"not-found.http", 404},
        {"empty.http", 0},
    };
    std::map<std::string, int> got;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = testing_support::readFileBytes(entry.path());
        const int status =
            loopback_fuzz::sendHostileRequest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string name = entry.path().filename().string();
        if (expected.count(name)) got[name] = status;
    }
    EXPECT_EQ(got, expected);
}

} // namespace loopbackrequestcorpus_test
