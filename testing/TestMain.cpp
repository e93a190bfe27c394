// The main of every test executable: the thread that runs main() is the app's main thread, and it owns
// core::RunLoop::main(). When a test ends (after its fixture's TearDown and destructor), every shared
// instance is dropped, newest first, so that the next test starts from fresh ones; then the work the test
// and those destructors left on the main loop is dropped, so that it never runs inside the next test (where
// its captures would be gone).
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"

namespace {

class EndOfTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        core::SharedSlots::resetAll();
        core::RunLoop::main()->clear();
    }
};

} // namespace

int main(int argc, char** argv) {
    core::RunLoop::bindMainToCurrentThread();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndOfTest);
    core::Log::setLevel(core::LogLevel::Warning);
    return RUN_ALL_TESTS();
}
