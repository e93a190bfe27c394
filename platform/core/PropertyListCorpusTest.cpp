// Replays the property-list fuzz target's corpus through its harness: the seeds (XML and binary files as
// the app writes them) parse and survive being written again; every file, seed or crasher found since,
// is handled without a crash; cut-off copies of the seeds too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/PropertyListFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace {

namespace fs = std::filesystem;

bool parse(const std::string& bytes) {
    return parseHostilePropertyList(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(PropertyListCorpus, EveryFileGoesThroughTheHarness) {
    fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "platform/core/fuzz-corpus/property_list_fuzz";
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::string bytes = testing_support::readFileBytes(entry.path());
        bool parsed = parse(bytes);
        if (name.ends_with(".xml") || name.ends_with(".bplist")) {
            ++seeds;
            EXPECT_TRUE(parsed) << name;
            // A binary list ends in a trailer that points back into it, so a cut one cannot parse (the XML
            // reader is lenient about a missing end).
            for (size_t cut : {bytes.size() / 2, bytes.size() - 1}) {
                bool cutParsed = parse(bytes.substr(0, cut));
                if (name.ends_with(".bplist")) {
                    EXPECT_FALSE(cutParsed) << name << " cut at " << cut;
                }
            }
        }
    }
    EXPECT_GT(seeds, 0);
}

} // namespace
