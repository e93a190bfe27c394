// libFuzzer target for web pages (cmake/Fuzz.cmake); corpus in fuzz-corpus/html_parse_fuzz.
#include "platform/ui/HtmlParseFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)showHostilePage(data, size);
    return 0;
}
