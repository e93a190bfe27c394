// suitgen OUTPUT_FOLDER: writes the built-in suit packages "z-<id>.zip" and the companion's bundle
// pictures and sounds into the folder.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/Files.h"
#include "tools/suitgen/SuitPackage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: suitgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    for (int id : suitpack::builtInSuitIDs()) {
        const std::string path = out + "/z-" + std::to_string(id) + ".zip";
        if (auto st = suitpack::writeZip(path, suitpack::builtInSuit(id)); !st) {
            std::fprintf(stderr, "suitgen: %s: %s\n", path.c_str(), st.error().describe().c_str());
            return 1;
        }
    }
    // The transition's cloud and sound.
    if (!core::files::writeAtomically(out + "/zire_cloud.png",
                                      suitpack::drawPng(500, 500, 0xF0F4FF, 3, false)) ||
        !core::files::writeAtomically(out + "/zire_switch_background.wav", suitpack::toneWav(523.25, 0.4))) {
        std::fprintf(stderr, "suitgen: cannot write the transition files\n");
        return 1;
    }
    return 0;
}
