#pragma once
// The content server's sample data, generated into an empty data folder: a small catalogue
// ("catalogue.json": ages, categories, albums, stories), MP3 stories encoded with LAME from synthesised
// tones ("audio/<story id>.mp3", 32 kbps mono) and pictures drawn with Cairo ("images/*.png").
// Generation is deterministic; every file is written to a temporary name and renamed.
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace content_server {

struct SampleData {
    // Generates the sample data when `dir` is missing or empty; leaves a folder with anything in it alone.
    static core::Status generateIfEmpty(const std::string& dir);
    // Generates into `dir` (created when missing), replacing the sample files.
    static core::Status generate(const std::string& dir);

    // Encodes `seconds` of tones (one frequency after another, in equal parts) as MP3: `sampleRate` Hz,
    // mono, `kbps` constant bit rate, with an ID3v2 title.
    static core::Status encodeTones(const std::string& path, double seconds,
                                    const std::vector<double>& frequencies, const std::string& title,
                                    int sampleRate = 22050, int kbps = 32);
    // Draws a `width` x `height` picture: a colour taken from `seed`, circles, and the low 8 bits of `seed`
    // as stripes.
    static core::Status drawPicture(const std::string& path, int width, int height, int seed);
};

} // namespace content_server
