// libFuzzer target for the app's JSON reply parsing (cmake/Fuzz.cmake); corpus in
// fuzz-corpus/json_reply_fuzz.
#include "platform/core/JsonReplyFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseHostileJsonReply(data, size);
    return 0;
}
