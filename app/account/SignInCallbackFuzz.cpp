// libFuzzer target for the sign-in callback's address (cmake/Fuzz.cmake); corpus in
// fuzz-corpus/signin_callback_fuzz.
#include "app/account/SignInCallbackFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)signin_callback_fuzz::judgeHostileCallback(data, size);
    return 0;
}
