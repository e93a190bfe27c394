#include "testing/support/OutputTestSupport.h"

#include <cstdlib>

namespace testing_support {

std::filesystem::path outputFolder(const std::string& name) {
    std::filesystem::path base;
    if (const char* env = std::getenv("STORYAPP_TEST_OUTPUT"); env && *env) {
        base = env;
    } else {
        // The executable's own folder: under ctest and when run by hand it is the build tree.
        base = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "test-output";
    }
    auto dir = base / name;
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace testing_support
