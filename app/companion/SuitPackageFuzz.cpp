// libFuzzer target for suit packages through the unpacker and its caps (cmake/Fuzz.cmake); corpus in
// fuzz-corpus/suit_package_fuzz.
#include "app/companion/SuitPackageFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)suit_package_fuzz::unpackHostilePackage(data, size);
    return 0;
}
