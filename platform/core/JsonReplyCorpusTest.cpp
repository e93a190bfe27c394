// Replays the JSON-reply fuzz target's corpus through its harness: replies parse, a payload nested past
// the cap and a top level that is not an object are refused, and every file, seed or crasher found since,
// is handled without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/JsonReplyFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(JsonReplyCorpus, EveryFileGoesThroughTheHarness) {
    fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "platform/core/fuzz-corpus/json_reply_fuzz";
    const std::map<std::string, bool> expected = {{"reply-ok.json", true},
                                                  {"reply-error.json", true},
                                                  {"numbers.json", true},
                                                  {"deep.json", false},
                                                  {"not-object.json", false}};
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::string bytes = testing_support::readFileBytes(entry.path());
        bool parsed = parseHostileJsonReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (auto it = expected.find(name); it != expected.end()) {
            ++seen;
            EXPECT_EQ(parsed, it->second) << name;
        }
    }
    EXPECT_EQ(seen, static_cast<int>(expected.size()));
}

} // namespace
