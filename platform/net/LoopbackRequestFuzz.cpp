// libFuzzer target for the loopback server's request heads and ranges (cmake/Fuzz.cmake); corpus in
// fuzz-corpus/loopback_request_fuzz.
#include "platform/net/LoopbackRequestFuzzHarness.h"

// Requests that never end cost each run the server's request deadline: kept short while fuzzing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loopback_fuzz::requestDeadline() = std::chrono::milliseconds(100);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)loopback_fuzz::sendHostileRequest(data, size);
    return 0;
}
