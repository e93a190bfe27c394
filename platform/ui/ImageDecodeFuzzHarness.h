#pragma once
// Picture decoding (PNG and JPEG) driven by untrusted bytes, shared by the libFuzzer target
// (ImageDecodeFuzz.cpp) and the test that replays its corpus.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/Image.h"

inline bool decodeHostileImage(const uint8_t* data, size_t size) {
    auto image = ui::Image::fromData(std::vector<uint8_t>(data, data + size));
    return image.ok();
}
