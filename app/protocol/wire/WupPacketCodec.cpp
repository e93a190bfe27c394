/*
 * Turns a packet into a request body and a reply body back into a packet. The decode path undoes
 * the encode steps in reverse order with the same key, and the first step that yields nothing ends
 * it.
 */
#include "app/protocol/wire/WupPacketCodec.h"

#include <new>

#include "app/protocol/wire/GWCrypt.h"

JceBytes WupPacketCodec::gzip(JceByteView data) {
    std::string packed =
        core::gzip(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return JceBytes(packed.begin(), packed.end());
}

std::optional<JceBytes> WupPacketCodec::gunzip(JceByteView data, size_t maxSize) {
    auto inflated =
        core::gunzip(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), maxSize);
    if (!inflated) return std::nullopt;
    return JceBytes(inflated->begin(), inflated->end());
}

std::optional<JceBytes> WupPacketCodec::encode(const UniPacket& packet, const std::string& key) {
    auto bytes = packet.toData();
    if (!bytes) return std::nullopt;
    // Compression has to come first, since enciphered bytes have no pattern left to compress.
    return GWCrypt::encrypt(gzip(*bytes), key);
}

std::optional<UniPacket> WupPacketCodec::decode(JceByteView body, const std::string& key) {
    // Running out of memory while unpacking a body is reported like any other undecodable reply.
    try {
        auto plain = GWCrypt::decrypt(body, key);
        if (!plain) return std::nullopt;
        auto inflated = gunzip(*plain);
        if (!inflated) return std::nullopt;
        return UniPacket::fromData(*inflated);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::shared_ptr<JceObject> WupPacketCodec::responseObject(const UniPacket& packet,
                                                          const std::string& className,
                                                          const std::string& attribute) {
    // The two names swap places here: the packet takes the attribute first. Both are strings, so a
    // mix-up would still compile.
    return packet.getObjectAttr(attribute, className);
}
