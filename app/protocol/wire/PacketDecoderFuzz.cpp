// libFuzzer target for the packet decoder; built with STORYAPP_FUZZ (see cmake/Fuzz.cmake). Run with the
// seeds:
//   packet_decoder_fuzz -entropic=0 -max_len=4096 <work folder seeded from
//   app/protocol/wire/fuzz-corpus/packet_decoder_fuzz>
// (entropic scheduling spends most of its time on bookkeeping with this many coverage features).
#include "app/protocol/wire/PacketDecoderFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeHostilePacket(data, size);
    return 0;
}
