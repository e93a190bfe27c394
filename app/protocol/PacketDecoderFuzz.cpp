// libFuzzer target for the packet decoder; built only with clang (see app/CMakeLists.txt). Run with the
// seeds:
//   packet_decoder_fuzz -entropic=0 -max_len=4096 <work folder seeded from app/protocol/fuzz-corpus>
// (entropic scheduling spends most of its time on bookkeeping with this many coverage features).
#include "app/protocol/PacketDecoderFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeHostilePacket(data, size);
    return 0;
}
