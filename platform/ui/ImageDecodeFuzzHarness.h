#pragma once
// Picture decoding (PNG and JPEG) driven by untrusted bytes, shared by the libFuzzer target
// (ImageDecodeFuzz.cpp) and the test that replays its corpus: decoded whole, and decoded on use drawn
// small (the row-by-row decoders that shrink while they read) and then read whole.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/Image.h"

inline bool decodeHostileImage(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    auto image = ui::Image::fromData(bytes);
    if (auto onUse = ui::Image::fromDataDecodedOnUse(bytes); onUse.ok()) {
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
        cairo_t* cr = cairo_create(target);
        onUse.value()->drawInRect(cr, ui::Rect(0, 0, 7, 5));
        cairo_destroy(cr);
        cairo_surface_destroy(target);
        (void)onUse.value()->pixel(0, 0);
    }
    return image.ok();
}
