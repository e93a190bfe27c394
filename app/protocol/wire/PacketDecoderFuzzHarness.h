#pragma once
// The packet decoder driven by untrusted bytes, shared by the libFuzzer target (PacketDecoderFuzz.cpp) and
// the test that replays its seed corpus. It runs every stage a reply goes through: TEA decipherment,
// gunzip, UniPacket decoding and the decoding of a response structure of every registered class, and also
// enters each stage directly with the raw bytes so that the later stages are reached without a valid cipher.
#include <cstddef>
#include <cstdint>

#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/JceObject.h"
#include "app/protocol/wire/UniPacket.h"
#include "app/protocol/wire/WupPacketCodec.h"

// The seeds are enciphered with this fixed key (a test key, not one of the app's keys).
inline constexpr const char* kPacketFuzzKey = "fuzz-corpus-key!";

struct PacketDecodeOutcome {
    bool deciphered = false;
    bool inflated = false;
    int packets = 0; // packets decoded along any path
    int objects = 0; // response structures decoded from those packets
};

inline void decodePacketStages(JceByteView bytes, PacketDecodeOutcome& outcome) {
    auto packet = UniPacket::fromData(bytes);
    if (!packet) return;
    ++outcome.packets;
    const auto& attributes = packet->attributes();
    (void)attributes.intValueWithName("");
    (void)attributes.numberWithName("rsp");
    for (const auto& [name, entry] : JceRegistry::shared().entries()) {
        for (const char* attribute : {"resp", "rsp", "req"}) {
            if (packet->getObjectAttr(attribute, name)) ++outcome.objects;
        }
    }
}

inline PacketDecodeOutcome decodeHostilePacket(const uint8_t* data, size_t size) {
    PacketDecodeOutcome outcome;
    JceByteView raw(data, size);

    auto plain = GWCrypt::decrypt(raw, kPacketFuzzKey);
    outcome.deciphered = plain.has_value();
    JceByteView deciphered = plain ? JceByteView(*plain) : raw;

    auto inflated = WupPacketCodec::gunzip(deciphered);
    outcome.inflated = inflated.has_value();
    if (inflated) decodePacketStages(*inflated, outcome);
    decodePacketStages(deciphered, outcome);
    if (plain) decodePacketStages(raw, outcome);

    // Every structure class straight from the bytes.
    for (const auto& [name, entry] : JceRegistry::shared().entries()) {
        auto object = JceRegistry::shared().decode(name, raw);
        if (object) (void)object->toData();
    }
    return outcome;
}
