// The main of every test executable: the thread that runs main() is the app's main thread.
#include <gtest/gtest.h>

#include "platform/core/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    core::Log::setLevel(core::LogLevel::Warning);
    return RUN_ALL_TESTS();
}
