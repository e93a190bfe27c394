// libFuzzer target for the content server's request heads, paths and ranges (cmake/Fuzz.cmake); corpus in
// fuzz-corpus/content_request_fuzz.
#include "testing/content-server/ContentRequestFuzzHarness.h"

// Fontconfig and Pango (the pictures the server draws on its first answers) keep process-lifetime caches that
// LeakSanitizer reports at exit; they are not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libglib\n";
}

// Requests that never end cost each run the server's request deadline: kept short while fuzzing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    content_request_fuzz::requestDeadline() = std::chrono::milliseconds(100);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)content_request_fuzz::sendHostileRequest(data, size);
    return 0;
}
