// libFuzzer target for picture decoding (cmake/Fuzz.cmake); corpus in fuzz-corpus/image_decode_fuzz.
#include "platform/ui/ImageDecodeFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeHostileImage(data, size);
    return 0;
}
