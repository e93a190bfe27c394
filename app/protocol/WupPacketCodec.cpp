/*
 * Turns a UniPacket into an encrypted call body and back. encode() serialises, gzips and then
 * encrypts; decode() undoes this in reverse order, decrypting, inflating and parsing with the key
 * it is given. A step that fails in decode() ends it with no value, so its caller gets a whole
 * packet or nothing.
 */
#include "app/protocol/WupPacketCodec.h"

#include <zlib.h>

#include <climits>

#include "app/protocol/GWCrypt.h"

JceBytes WupPacketCodec::gzip(JceByteView data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound() gives room for the whole result, which lets the single Z_FINISH call below
    // end with Z_STREAM_END. Any other code counts as failure and gives an empty buffer.
    JceBytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t written = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    out.resize(written);
    return out;
}

std::optional<JceBytes> WupPacketCodec::gunzip(JceByteView data, size_t maxSize) {
    if (data.empty() || data.size() > UINT_MAX) return std::nullopt;
    z_stream zs{};
    // 32 + MAX_WBITS: detect gzip or zlib framing from the header.
    if (inflateInit2(&zs, 32 + MAX_WBITS) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    JceBytes out;
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t produced = sizeof chunk - zs.avail_out;
        // Tested before the chunk is kept, so the output never grows past maxSize however far the
        // input expands. With maxSize 20000, a first full chunk (16384) is kept and a second one
        // (32768 in all) ends the call with no value.
        if (out.size() + produced > maxSize) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        // Input used up without the end of the stream: truncated data.
        if (rc == Z_OK && zs.avail_in == 0 && produced == 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<JceBytes> WupPacketCodec::encode(const UniPacket& packet, const std::string& key) {
    auto bytes = packet.toData();
    if (!bytes) return std::nullopt;
    return GWCrypt::encrypt(gzip(*bytes), key);
}

std::optional<UniPacket> WupPacketCodec::decode(JceByteView body, const std::string& key) {
    auto plain = GWCrypt::decrypt(body, key);
    if (!plain) return std::nullopt;
    auto inflated = gunzip(*plain);
    if (!inflated) return std::nullopt;
    return UniPacket::fromData(*inflated);
}

// The class name comes before the attribute here, but getObjectAttr() takes them the other way
// round; both are strings, so a mix-up would still compile.
std::shared_ptr<JceObject> WupPacketCodec::responseObject(const UniPacket& packet,
                                                          const std::string& className,
                                                          const std::string& attribute) {
    return packet.getObjectAttr(attribute, className);
}
