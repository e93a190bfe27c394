/*
 * Copies the file byte for byte through stream iterators; a failed open yields no characters,
 * hence an empty string.
 */
#include "testing/support/FileTestSupport.h"

#include <fstream>
#include <iterator>

namespace testing_support {

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testing_support
