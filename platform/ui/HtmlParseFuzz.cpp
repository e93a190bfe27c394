// libFuzzer target for web pages (cmake/Fuzz.cmake); corpus in fuzz-corpus/html_parse_fuzz, dictionary
// html_parse_fuzz.dict beside it. A page whose engine document passes the limits is a finding too.
#include "platform/ui/HtmlParseFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!withinDocumentLimits(showHostilePage(data, size).counts)) __builtin_trap();
    return 0;
}
