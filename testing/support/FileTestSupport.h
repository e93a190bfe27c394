#pragma once
// Reading inputs that tests keep beside them (fuzz corpora, fixtures).
#include <filesystem>
#include <string>

namespace testing_support {

// The whole file as bytes; empty when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

} // namespace testing_support
