// Replays the suit package fuzz target's corpus through its harness: sound archives unpack their files
// (private, within the caps), and every way out of the folder or past a cap (zip slip, absolute and
// backslash names, links and special files, bombs, a directory that lies about sizes, too many entries,
// encrypted or damaged entries) is refused with the folder left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/companion/SuitPackageFuzzHarness.h"
#include "testing/support/FileTestSupport.h"

namespace suitpackagecorpus_test {

namespace fs = std::filesystem;

TEST(SuitPackageCorpus, EveryFileGoesThroughTheHarness) {
    const fs::path folder = fs::path(STORYAPP_SOURCE_DIR) / "app/companion/fuzz-corpus/suit_package_fuzz";
    const std::map<std::string, int> expected = {
        {"suit.zip", 2},           {"stored.zip", 2},
        {"folders.zip", 1},        {"duplicate.zip", 1},
        {"overwrite-keep.zip", 1}, {"slip.zip", -1},
        {"absolute.zip", -1},      {"backslash.zip", -1},
        {"dot-segment.zip", -1},   {"control-character.zip", -1},
        {"symlink.zip", -1},       {"fifo.zip", -1},
        {"bomb.zip", -1},          {"total-past-cap.zip", -1},
        {"many-entries.zip", -1},  {"lying-size.zip", -1},
        {"encrypted.zip", -1},     {"damaged.zip", -1},
        {"garbage.bin", -1},       {"empty.bin", -1},
    };
    std::map<std::string, int> got;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = testing_support::readFileBytes(entry.path());
        const int files = suit_package_fuzz::unpackHostilePackage(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string name = entry.path().filename().string();
        if (expected.count(name)) got[name] = files;
    }
    std::error_code ec;
    fs::remove_all(suit_package_fuzz::workFolder(), ec);
    EXPECT_EQ(got, expected);
}

} // namespace suitpackagecorpus_test
