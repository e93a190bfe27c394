#pragma once
// The audio file-stream parser driven by untrusted bytes, shared by the libFuzzer target
// (Mp3StreamFuzz.cpp) and the test that replays its corpus. The stream arrives in pieces as from the
// network: the first input byte chooses the piece size, so the fuzzer explores splits inside headers,
// tags and frames; a second pass feeds everything at once and then seeks.
#include <cstddef>
#include <cstdint>

#include "platform/media/AudioFileStream.h"

struct Mp3StreamOutcome {
    bool ready = false;
    uint64_t packets = 0;
};

inline Mp3StreamOutcome parseHostileAudioStream(const uint8_t* data, size_t size) {
    Mp3StreamOutcome outcome;
    if (size == 0) return outcome;
    size_t piece = size_t{data[0]} * 7 + 1;
    ++data;
    --size;
    auto count = [&outcome](const uint8_t*, uint32_t, uint32_t packets, const media::PacketDescription*) {
        outcome.packets += packets;
    };
    auto stream = media::AudioFileStream::open([](media::StreamProperty, uint32_t&) {}, count);
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        if (!stream->parseBytes(data + at, n).ok()) break;
    }
    outcome.ready = stream->readyToProducePackets();

    auto whole = media::AudioFileStream::open([](media::StreamProperty, uint32_t&) {}, count);
    if (whole->parseBytes(data, size).ok() && whole->readyToProducePackets()) {
        (void)whole->seek(3);
        (void)whole->parseBytes(data, size, true);
    }
    return outcome;
}
