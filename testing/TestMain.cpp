// The main of every test executable: the thread that runs main() is the app's main thread, and it owns
// core::RunLoop::main(). Work a test leaves on the main loop is dropped when the test ends, so that it
// never runs inside the next test (where its captures would be gone).
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

namespace {

class DrainMainLoop : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { core::RunLoop::main()->clear(); }
};

} // namespace

int main(int argc, char** argv) {
    core::RunLoop::bindMainToCurrentThread();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainMainLoop);
    core::Log::setLevel(core::LogLevel::Warning);
    return RUN_ALL_TESTS();
}
