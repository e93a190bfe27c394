// libFuzzer target for property-list reading (cmake/Fuzz.cmake); corpus in fuzz-corpus/property_list_fuzz.
#include "platform/core/PropertyListFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseHostilePropertyList(data, size);
    return 0;
}
