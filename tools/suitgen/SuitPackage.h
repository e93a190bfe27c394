#pragma once
// Suit packages for the companion character, made by our own means: zip archives written with minizip
// (any entry name, mode or link, so tests can also build hostile archives), and the built-in suits'
// artwork and sounds, drawn with Cairo and synthesised here.
//
//   auto entries = suitpack::builtInSuit(2);            // manifest, icon, pictures, sounds
//   suitpack::writeZip(folder + "/z-2.zip", entries);
//
// Output is deterministic (fixed entry dates, fixed drawing), so regenerated packages only change when
// the artwork does. Any thread; no shared state.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace suitpack {

struct ZipEntry {
    std::string name;
    std::string bytes;
    // Unix mode recorded in the archive (0120777 makes a symbolic link whose target is `bytes`).
    uint32_t unixMode = 0100644;
    // Stored without compression (pictures and sounds gain nothing from deflate).
    bool stored = false;
};

core::Status writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// The ids of the eight built-in suits; 1, 2 and 3 are background suits, the rest animation suits.
const std::vector<int>& builtInSuitIDs();
// Every file of a built-in suit's package ("config.plist" first).
std::vector<ZipEntry> builtInSuit(int suitID);
// A suit package whose background picture is about `pictureBytes` of incompressible pixels, for sizes
// that benchmarks and servers need (manifest, icon and one image object).
std::vector<ZipEntry> sizedSuit(int suitID, int suitType, int objectID, size_t pictureBytes);

// A PNG of w x h pixels: a shape in a colour taken from `seed` on a transparent or filled ground.
std::string drawPng(int w, int h, unsigned seed, int shape, bool filled);
// A 16-bit mono WAV tone (22050 Hz) of `seconds`, fading out.
std::string toneWav(double frequency, double seconds);
// A binary property list of the manifest.
std::string manifestBytes(const core::Json& manifest);

} // namespace suitpack
