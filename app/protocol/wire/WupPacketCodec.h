#pragma once
// The body transforms of a WUP call: a request packet travels as TEA(gzip(packet)) and a reply comes back the
// same way. The HTTP layer decides when to apply them; the content server and the fuzz target use them whole.
//
// Failure contract: every decode step answers nothing on bad input (a body that fails TEA verification,
// data that is not gzip or inflates past kMaxInflatedSize, a packet that does not decode); nothing is thrown.
// Thread contract: pure functions, any thread.
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/wire/UniPacket.h"
#include "platform/core/Gzip.h"

class WupPacketCodec {
public:
    // No reply is this large; the cap stops a small compressed body from inflating without bound.
    static constexpr size_t kMaxInflatedSize = core::kMaxInflatedSize;

    static JceBytes gzip(JceByteView data);
    // Accepts gzip or zlib framing; nothing when the data is corrupt, truncated or inflates past maxSize.
    static std::optional<JceBytes> gunzip(JceByteView data, size_t maxSize = kMaxInflatedSize);

    // TEA(gzip(packet bytes)); nothing when the packet cannot be encoded.
    static std::optional<JceBytes> encode(const UniPacket& packet, const std::string& key);
    // Decipher, inflate and decode a packet.
    static std::optional<UniPacket> decode(JceByteView body, const std::string& key);
    // The structure of the named class under the attribute; null when the class is unknown or the attribute
    // is absent or does not decode.
    static std::shared_ptr<JceObject> responseObject(const UniPacket& packet, const std::string& className,
                                                     const std::string& attribute = "resp");
};
