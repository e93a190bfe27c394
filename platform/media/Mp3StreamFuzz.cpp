// libFuzzer target for the audio file-stream parser (cmake/Fuzz.cmake); corpus in
// fuzz-corpus/mp3_stream_fuzz.
#include "platform/media/Mp3StreamFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseHostileAudioStream(data, size);
    return 0;
}
